// The host changes programs on its own threads, the audio thread included, while the editor runs
// undo, redo, A/B and copy on the message thread: a program request only hands the index over,
// the message thread carries it out, and the settings manager serialises everything else.

#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/support/BlockingNameListener.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelm::test
{
namespace
{

/** Records each preset name announced and the thread that announced it. */
class NameThreads : public ProcessorSettingsManager::Listener
{
public:
    void presetNameChanged (const juce::String& name) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        names.push_back (name);
        threads.push_back (std::this_thread::get_id());
    }

    std::mutex mutex;
    std::vector<juce::String> names;
    std::vector<std::thread::id> threads;
};

/** Three user presets that set "Amount" to 11, 22 and 33: the list is Reset, A, B, C. The test's
    own thread is the message thread. */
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

    juce::ScopedJuceInitialiser_GUI messageThread;
    TempDataFolders folders;
    std::unique_ptr<ManagedFakeProcessor> processor;
};

TEST_F (SettingsThreadsTest, HostProgramChangesAndEditorEditsAtOnceLeaveConsistentSettings)
{
    auto& p = *processor;
    ASSERT_EQ (p.getNumPresets(), 4);
    constexpr int rounds = 300;

    std::thread host (
        [&p]
        {
            for (int i = 0; i < rounds; ++i)
            {
                p.requestPreset ((i + 2) % 4);
                p.getPresetName (i % 4);
                p.getCurrentPresetName();
                p.getCurrentPresetIndex();
            }
        });

    std::atomic<bool> editing { true };
    std::thread editor (
        [&p, &editing]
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
            editing.store (false);
        });

    // The message thread carries the requests out meanwhile.
    while (editing.load())
        deliverQueuedMessages();
    host.join();
    editor.join();
    deliverQueuedMessages();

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

TEST_F (SettingsThreadsTest, AProgramRequestIsCarriedOutOnTheMessageThreadOnlyAndTheNewestWins)
{
    auto& p = *processor;
    NameThreads announced;
    p.ProcessorSettingsManager::addListener (&announced);

    // From the host's thread, with the manager free: nothing is read or applied on that thread.
    std::thread host (
        [&p]
        {
            p.requestPreset (2);
            p.requestPreset (3);
        });
    host.join();
    EXPECT_EQ (p.getCurrentPresetIndex(), 0);
    EXPECT_EQ (p.getNumUndoStates(), 0u);
    EXPECT_TRUE (announced.names.empty());

    // The message thread carries out the newest request, once.
    EXPECT_GE (deliverQueuedMessages(), 1);
    EXPECT_EQ (p.getCurrentPresetIndex(), 3);
    EXPECT_EQ (p.getCurrentPresetName(), "C");
    EXPECT_FLOAT_EQ (amount(), 33.0f);
    EXPECT_EQ (p.getNumUndoStates(), 1u);
    EXPECT_EQ (announced.names, std::vector<juce::String> { "C" });
    EXPECT_EQ (announced.threads, std::vector<std::thread::id> { std::this_thread::get_id() });
    p.ProcessorSettingsManager::removeListener (&announced);

    // While the editor's thread holds the manager, a request returns at once, and the holder
    // leaves it to the message thread when it lets go.
    BlockingNameListener holder;
    p.ProcessorSettingsManager::addListener (&holder);
    std::thread editor ([&p] { p.setCurrentPresetName ("Busy"); });
    holder.waitUntilEntered();
    auto request = std::async (std::launch::async, [&p] { p.requestPreset (1); });
    EXPECT_EQ (request.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    holder.release();
    editor.join();
    request.wait();
    p.ProcessorSettingsManager::removeListener (&holder);
    EXPECT_EQ (p.getCurrentPresetIndex(), 3);
    EXPECT_FLOAT_EQ (amount(), 33.0f);

    deliverQueuedMessages();
    EXPECT_EQ (p.getCurrentPresetIndex(), 1);
    EXPECT_FLOAT_EQ (amount(), 11.0f);

    // A request outside the list selects nothing.
    p.requestPreset (9);
    deliverQueuedMessages();
    EXPECT_EQ (p.getCurrentPresetIndex(), 1);
    EXPECT_EQ (p.getNumUndoStates(), 2u);
}

TEST_F (SettingsThreadsTest, ADroppedProgramRequestIsNeverCarriedOutAndALaterOneIs)
{
    // A host's state restore drops the program request it made before: the restored values
    // stay when the message thread runs.
    auto& p = *processor;
    std::thread host (
        [&p]
        {
            p.requestPreset (2);
            p.dropPresetRequest();
            p.setParameterValue (FakeProcessor::amountIndex, 44.0f, nullptr, false);
        });
    host.join();
    deliverQueuedMessages();
    EXPECT_EQ (p.getCurrentPresetIndex(), 0);
    EXPECT_FLOAT_EQ (amount(), 44.0f);
    EXPECT_EQ (p.getNumUndoStates(), 0u);

    // A request made after the drop is carried out as usual.
    p.requestPreset (3);
    deliverQueuedMessages();
    EXPECT_EQ (p.getCurrentPresetIndex(), 3);
    EXPECT_FLOAT_EQ (amount(), 33.0f);
}

TEST_F (SettingsThreadsTest, ADropWaitsForARequestBeingCarriedOut)
{
    // The message thread is inside a request's load (held in the name listener) when the host
    // drops requests: the drop returns only once that load has landed, so whatever the host
    // restores next comes after it, never under it.
    auto& p = *processor;
    BlockingNameListener holder;
    p.ProcessorSettingsManager::addListener (&holder);

    bool dropWaited = false;
    int indexAfterDrop = -1;
    std::thread host (
        [&]
        {
            holder.waitUntilEntered();
            auto drop = std::async (std::launch::async, [&p] { p.dropPresetRequest(); });
            // It cannot return while the load holds the manager, however slow the machine is.
            dropWaited = drop.wait_for (std::chrono::milliseconds (100)) == std::future_status::timeout;
            holder.release();
            drop.wait();
            indexAfterDrop = p.getCurrentPresetIndex();
        });

    p.requestPreset (2);
    deliverQueuedMessages(); // blocks in the listener until the host thread releases it
    host.join();
    p.ProcessorSettingsManager::removeListener (&holder);
    EXPECT_TRUE (dropWaited);
    EXPECT_EQ (indexAfterDrop, 2);
}

} // namespace
} // namespace kelm::test
