/*
 * Checks a file of named settings that several objects, and JUCE's own PropertiesFile, can share.
 * setValue keeps a change in memory until save or the destructor writes it; a delay of 0 writes at
 * once. A save puts only the object's own changes into the file as it stands at that moment. The
 * tests therefore open several objects on one file and look at the result through readFile or a
 * new reader.
 */
#include "host/wrapper/PluginSettingsFile.h"

#include "tests/support/TempDataFolders.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

class PluginSettingsFileTest : public ::testing::Test
{
protected:
    const TempDataFolders folders;
    // Built from folders, which must be declared first because members are initialised in that
    // order. This only names the path and creates nothing.
    const juce::File file =
        juce::File (juce::String (folders.getUserDataFolder().string())).getChildFile ("Kelm Digital/Product.prop");
};

TEST_F (PluginSettingsFileTest, KeepsTextAndXmlValuesInTheFrameworksForm)
{
    {
        PluginSettingsFile settings (file, -1);
        settings.setValue ("UI-Language", "de");
        settings.setXmlValue ("Product-Settings", juce::XmlElement ("UI-SETTINGS"));
        EXPECT_EQ (settings.getValue ("UI-Language"), juce::String ("de")); // pending, not yet saved
        EXPECT_FALSE (file.exists());
    }

    ASSERT_TRUE (file.existsAsFile()); // saved by the destructor

    juce::PropertiesFile::Options options;
    // Switches off JUCE's timed saving, so the file does not change before the save below.
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile framework (file, options);
    EXPECT_EQ (framework.getValue ("UI-Language"), "de");
    const auto element = framework.getXmlValue ("Product-Settings");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "UI-SETTINGS");

    // And the other way round: what the framework writes reads back.
    framework.setValue ("Other", "value");
    ASSERT_TRUE (framework.save());
    PluginSettingsFile settings (file, -1);
    EXPECT_EQ (settings.getValue ("Other"), juce::String ("value"));
    // By now this value has passed through both classes: written by the first object, then loaded
    // and saved again by the framework.
    EXPECT_NE (settings.getXmlValue ("Product-Settings"), nullptr);
    EXPECT_FALSE (settings.getValue ("Absent").has_value());
}

TEST_F (PluginSettingsFileTest, KeysAreCaseSensitive)
{
    PluginSettingsFile settings (file, 0);
    settings.setValue ("Key", "upper");
    settings.setValue ("key", "lower");
    // If case were ignored, the second setValue would have replaced the first and this would read
    // "lower".
    EXPECT_EQ (settings.getValue ("Key"), juce::String ("upper"));
    EXPECT_EQ (PluginSettingsFile::readFile (file)["key"], "lower");
}

TEST_F (PluginSettingsFileTest, ASaveWritesOnlyThisObjectsChangesOverWhatTheFileHoldsNow)
{
    PluginSettingsFile first (file, -1);
    PluginSettingsFile second (file, -1);
    // This read comes before the other object writes, so first has seen a file without "B". Saving
    // everything it knows would lose that entry.
    EXPECT_FALSE (first.getValue ("A").has_value());

    second.setValue ("B", "from second");
    ASSERT_TRUE (second.save());
    first.setValue ("A", "from first");
    ASSERT_TRUE (first.save());

    const auto stored = PluginSettingsFile::readFile (file);
    EXPECT_EQ (stored["A"], "from first");
    EXPECT_EQ (stored["B"], "from second");
}

TEST_F (PluginSettingsFileTest, WritingBackWhatWasReadWritesNothing)
{
    {
        PluginSettingsFile earlier (file, 0);
        earlier.setValue ("Size", "100");
    }

    PluginSettingsFile reader (file, -1);
    ASSERT_EQ (reader.getValue ("Size"), juce::String ("100"));

    {
        PluginSettingsFile newer (file, 0);
        newer.setValue ("Size", "200");
    }

    // Equal to what reader read before, so it is no change and the newer 200 stays. Writing it
    // would undo a change that reader has not seen.
    reader.setValue ("Size", "100");
    EXPECT_FALSE (reader.hasPendingChanges());
    ASSERT_TRUE (reader.save());
    EXPECT_EQ (PluginSettingsFile::readFile (file)["Size"], "200");
}

TEST_F (PluginSettingsFileTest, ADelayOfZeroSavesAtOnce)
{
    PluginSettingsFile settings (file, 0);
    settings.setValue ("Now", "yes");
    EXPECT_FALSE (settings.hasPendingChanges());
    EXPECT_EQ (PluginSettingsFile::readFile (file)["Now"], "yes");
}

TEST_F (PluginSettingsFileTest, AFailedSaveKeepsTheChangesPending)
{
    // A file where its folder should be: the file cannot be written.
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder"));
    PluginSettingsFile settings (file, -1);
    settings.setValue ("Key", "value");
    EXPECT_FALSE (settings.save());
    // The change has to stay pending, or a later save would have nothing left to write.
    EXPECT_TRUE (settings.hasPendingChanges());
}

} // namespace
} // namespace kelm::test
