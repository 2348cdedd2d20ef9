#include "ui/widgets/PresetSearch.h"

#include "tests/support/TempDataFolders.h"
#include "tests/support/FakePresets.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace kelm::ui
{
namespace
{

/** Two user presets, P1 (gain -1 dB) and P2 (gain -2 dB), beside Reset. */
class PresetSearchTest : public ::testing::Test
{
protected:
    PresetSearchTest()
    {
        for (const auto& [name, gainDb] : { std::pair<const char*, float> { "P1", -1.0f }, { "P2", -2.0f } })
            test::writeFakePreset (presetFolder().getChildFile (juce::String (name) + ".xml"), gainDb);
        processor = std::make_unique<test::ManagedFakeProcessor>();
        search.setSettingsManager (processor.get());
    }

    juce::File presetFolder() const { return test::fakeUserPresetFolder (folders); }

    float gain() const { return processor->getParameterValue (test::FakeProcessor::gainIndex); }

    juce::ScopedJuceInitialiser_GUI gui;
    test::TempDataFolders folders;
    std::unique_ptr<test::ManagedFakeProcessor> processor;
    PresetSearch search;
};

// A result whose preset left the list since the search (the list was rebuilt while the file was
// away) is loaded from its file, still as a user edit that can be undone.
TEST_F (PresetSearchTest, AResultNoLongerListedIsLoadedFromItsFile)
{
    search.find ("P2");
    ASSERT_EQ (search.getNumResults(), 1);
    EXPECT_EQ (search.getResultName (0), "P2");

    const auto file = presetFolder().getChildFile ("P2.xml");
    const auto away = presetFolder().getSiblingFile ("P2.away");
    ASSERT_TRUE (file.moveFileTo (away));
    processor->rebuildPresetList();
    ASSERT_TRUE (away.moveFileTo (file));

    const auto undoStates = processor->getNumUndoStates();
    search.load (0);

    EXPECT_FLOAT_EQ (gain(), -2.0f);
    EXPECT_EQ (processor->getNumUndoStates(), undoStates + 1);
}

TEST_F (PresetSearchTest, RowsOutOfRangeAndAMissingManagerLoadNothing)
{
    processor->setParameterValue (test::FakeProcessor::gainIndex, -30.0f, nullptr, false);
    search.find ({});
    ASSERT_EQ (search.getNumResults(), 3); // Reset and both presets

    for (const int row : { -1, 3 })
        search.load (row);
    EXPECT_FLOAT_EQ (gain(), -30.0f);

    // Without a manager the results stay as they were and nothing is loaded.
    search.setSettingsManager (nullptr);
    search.find ("P1");
    EXPECT_EQ (search.getNumResults(), 3);
    search.load (0);
    EXPECT_FLOAT_EQ (gain(), -30.0f);
}

} // namespace
} // namespace kelm::ui
