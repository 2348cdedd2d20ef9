// The host changes programs on its own threads while the editor runs undo, redo, A/B and copy on
// the message thread: the settings manager serialises them, and a program change never waits.

#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/support/BlockingNameListener.h"
#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace kelm::test
{
namespace
{

/** Three user presets that set "Amount" to 11, 22 and 33: the list is Reset, A, B, C. */
class SettingsThreadsTest : public ::testing::Test
{
protected:
    SettingsThreadsTest()
    {
        const auto folder = folders.getUserDataFolder() / "Kelm Digital" / "Fake Processor" / "Presets";
        for (const auto& [name, amount] : { std::pair { "A", 11 }, { "B", 22 }, { "C", 33 } })
            TempDataFolders::writeFile (folder / (std::string (name) + ".xml"),
                                        "<Preset><ParameterSettings><Parameter id='4' value='" + std::to_string (amount)
                                            + "'/></ParameterSettings></Preset>");
        processor = std::make_unique<ManagedFakeProcessor>();
    }

    float amount() const { return processor->getParameterValue (FakeProcessor::amountIndex); }

    TempDataFolders folders;
    std::unique_ptr<ManagedFakeProcessor> processor;
};

TEST_F (SettingsThreadsTest, HostProgramChangesAndEditorEditsAtOnceLeaveConsistentSettings)
{
    auto& p = *processor;
    ASSERT_EQ (p.getNumPresets(), 4);
    constexpr int rounds = 300;

    std::thread host ([&p]
    {
        for (int i = 0; i < rounds; ++i)
        {
            p.selectPreset (i % 4);
            p.requestPreset ((i + 2) % 4);
            p.getPresetName (i % 4);
            p.getCurrentPresetName();
        }
    });

    std::thread editor ([&p]
    {
        for (int i = 0; i < rounds; ++i)
        {
            p.pushUndoState();
            p.setParameterValue (FakeProcessor::amountIndex, 44.0f, nullptr, false);
            p.setCurrentPresetName ("Edited");
            p.undo();
            p.redo();
            p.swapAB();
            p.copyToAlternate();
            p.getNumUndoStates();
        }
    });

    host.join();
    editor.join();

    // Every state on the lists is one that some step made whole: a preset, Reset or the edit.
    const std::set<float> amounts { 50.0f, 11.0f, 22.0f, 33.0f, 44.0f };
    const std::set<juce::String> names { "Reset", "A", "B", "C", "Edited" };
    EXPECT_LE (p.getNumUndoStates(), ProcessorSettingsManager::maximumUndoStates);
    EXPECT_LE (p.getNumRedoStates(), ProcessorSettingsManager::maximumUndoStates);
    for (;;)
    {
        EXPECT_EQ (amounts.count (amount()), 1u) << amount();
        EXPECT_EQ (names.count (p.getCurrentPresetName()), 1u) << p.getCurrentPresetName();
        if (p.getNumUndoStates() == 0)
            break;
        p.undo();
    }
}

TEST_F (SettingsThreadsTest, AProgramRequestNeverWaitsAndIsCarriedOutByTheHolder)
{
    auto& p = *processor;
    BlockingNameListener listener;
    p.ProcessorSettingsManager::addListener (&listener);

    // The editor's thread holds the manager (inside a notification) ...
    std::thread editor ([&p] { p.setCurrentPresetName ("Busy"); });
    listener.waitUntilEntered();

    // ... so a request from the host's audio thread returns at once and selects nothing yet.
    auto request = std::async (std::launch::async, [&p] { p.requestPreset (2); });
    const bool returned = request.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    EXPECT_TRUE (returned);
    EXPECT_EQ (p.getCurrentPresetIndex(), 0);

    listener.release();
    editor.join();
    request.wait();
    p.ProcessorSettingsManager::removeListener (&listener);

    // The editor's thread carried it out when it let go.
    EXPECT_EQ (p.getCurrentPresetIndex(), 2);
    EXPECT_EQ (p.getCurrentPresetName(), "B");
    EXPECT_FLOAT_EQ (amount(), 22.0f);
    EXPECT_EQ (p.getNumUndoStates(), 1u);

    // With the manager free, a request is selected at once on the calling thread.
    p.requestPreset (3);
    EXPECT_EQ (p.getCurrentPresetIndex(), 3);
    p.requestPreset (9); // outside the list: nothing
    EXPECT_EQ (p.getCurrentPresetIndex(), 3);
}

} // namespace
} // namespace kelm::test
