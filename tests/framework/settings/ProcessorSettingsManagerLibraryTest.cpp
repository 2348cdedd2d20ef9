/*
 * Runs the preset list of a ManagedFakeProcessor against real files in temporary data folders. A
 * test writes its files first and then attaches the processor, which scans the folders; files
 * added later show up only after rebuildPresetList(). The list starts with the built-in Reset at
 * index 0, followed by the factory presets and then the user's, and the same indices appear in the
 * preset tree. Selecting an entry loads it, makes it current and adds an undo step, but only if it
 * could be applied. The remaining tests cover renaming, searching, the check of preset names and
 * saving.
 */
#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

/** A preset document that sets "Amount" (parameter 4) to the value. */
std::string presetSettingAmount (float amount)
{
    // std::to_string writes six decimals, so 10 becomes "10.000000".
    return "<Preset><ParameterSettings processor-id='0f3e2d1c-5b4a-6978-8796a5b4c3d2e1f0'>"
           "<Parameter id='4' value='"
           + std::to_string (amount) + "'/></ParameterSettings></Preset>";
}

// GoogleTest builds a new fixture for each test, so neither files nor a processor carry over from
// one test to the next. Files go in through addFactoryPreset and addUserPreset, then attach()
// creates the processor; the helpers that read the list need it to exist.
class PresetLibraryTest : public ::testing::Test
{
protected:
    // Files are only found if this path and the one in userFolder() match what the manager derives
    // for the fake processor.
    std::filesystem::path factoryFolder() const
    {
        return folders.getCommonDataFolder() / "Kelm Digital" / "Fake Processor" / "Presets";
    }

    std::filesystem::path userFolder() const
    {
        return folders.getUserDataFolder() / "Kelm Digital" / "Fake Processor" / "Presets";
    }

    // The path may name a subfolder, as in "Warm/c.xml". The default of 10 differs from the
    // parameter's own default of 50, so a loaded preset can be told from a reset.
    void addFactoryPreset (const std::string& relativePath, float amount = 10.0f)
    {
        TempDataFolders::writeFile (factoryFolder() / relativePath, presetSettingAmount (amount));
    }

    void addUserPreset (const std::string& relativePath, float amount = 10.0f)
    {
        TempDataFolders::writeFile (userFolder() / relativePath, presetSettingAmount (amount));
    }

    /** The processor scans the folders when it is attached, so it comes after the files. */
    ManagedFakeProcessor& attach()
    {
        processor = std::make_unique<ManagedFakeProcessor>();
        return *processor;
    }

    // Call attach() first: the pointer is null until then.
    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        for (int index = 0; index < processor->getNumPresets(); ++index)
            names.push_back (processor->getPresetName (index).toStdString());
        return names;
    }

    /** "type:Name[index]" of the node's children. */
    static std::vector<std::string> describeChildren (const juce::ValueTree& node)
    {
        std::vector<std::string> result;
        for (const auto& child : node)
        {
            auto text = child.getType().toString() + ":" + child["Name"].toString();
            // Reset has index 0, so the test is whether the property exists, not whether its value
            // is zero. Folder nodes carry no index and get no brackets.
            if (child.hasProperty ("Index"))
                text << "[" << static_cast<int> (child["Index"]) << "]";
            result.push_back (text.toStdString());
        }
        return result;
    }

    // Declared before the processor and therefore destroyed after it, so the folders outlive the
    // object that uses them.
    TempDataFolders folders;
    std::unique_ptr<ManagedFakeProcessor> processor;
};

//==============================================================================
TEST_F (PresetLibraryTest, WithoutPresetFilesOnlyResetIsListed)
{
    auto& p = attach();
    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset" }));
    EXPECT_EQ (p.getPresetEntry (0).filePath, "#RESET#");

    // With a single entry, both directions lead back to index 0. Each call still applies Reset and
    // adds an undo step, which makes the two counted below.
    p.selectNextPreset();
    EXPECT_EQ (p.getCurrentPresetIndex(), 0);
    p.selectPreviousPreset();
    EXPECT_EQ (p.getCurrentPresetIndex(), 0);
    EXPECT_EQ (p.getNumUndoStates(), 2u);

    // Both top folders exist even when no file was found; the user one is then empty.
    const auto tree = p.getPresetTree();
    EXPECT_EQ (tree.getType().toString(), "Root");
    EXPECT_EQ (describeChildren (tree), (std::vector<std::string> { "PresetFolder:Factory presets", "PresetFolder:User presets" }));
    EXPECT_EQ (describeChildren (tree.getChild (0)), (std::vector<std::string> { "Preset:Reset[0]" }));
    EXPECT_EQ (tree.getChild (1).getNumChildren(), 0);
}

TEST_F (PresetLibraryTest, ListAndTreeOrderIgnoreCase)
{
    addFactoryPreset ("b.xml");
    addFactoryPreset ("A.xml");
    addFactoryPreset ("Warm/c.xml");
    addUserPreset ("z.xml");
    addUserPreset ("Mine/y.xml");
    addUserPreset ("alpha/x.xml");
    auto& p = attach();

    // Within each area, the files at the top come before those in subfolders. That is why z
    // precedes x and y, and why alpha's x gets index 5 and Mine's y index 6.
    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset", "A", "b", "c", "z", "x", "y" }));
    EXPECT_EQ (p.getPresetEntry (1).filePath.toStdString(), (factoryFolder() / "A.xml").string());
    EXPECT_EQ (p.getPresetEntry (3).filePath.toStdString(), (factoryFolder() / "Warm" / "c.xml").string());

    const auto factory = p.getPresetTree().getChild (0);
    // The tree puts folders before presets, unlike the list, and shows Reset last here although
    // its index is 0. The index in brackets is what ties a node to its list entry.
    EXPECT_EQ (describeChildren (factory),
               (std::vector<std::string> { "PresetFolder:Warm", "Preset:A[1]", "Preset:b[2]", "Preset:Reset[0]" }));
    EXPECT_EQ (describeChildren (factory.getChild (0)), (std::vector<std::string> { "Preset:c[3]" }));

    const auto user = p.getPresetTree().getChild (1);
    EXPECT_EQ (describeChildren (user), (std::vector<std::string> { "PresetFolder:alpha", "PresetFolder:Mine", "Preset:z[4]" }));
    EXPECT_EQ (describeChildren (user.getChild (0)), (std::vector<std::string> { "Preset:x[5]" }));
    EXPECT_EQ (describeChildren (user.getChild (1)), (std::vector<std::string> { "Preset:y[6]" }));
}

TEST_F (PresetLibraryTest, SortingFoldsToUpperCaseWhateverTheFileSystemKeeps)
{
    // Folded to upper case '_' comes after the letters; names equal but for case keep a fixed order.
    for (const char* name : { "_draft.xml", "Zeta.xml", "zebra.xml", "a.xml", "A.xml", "10.xml", "9.xml" })
        addUserPreset (name);
    attach();
    // "_" (0x5F) lies after "Z" (0x5A) but before "a" (0x61), so folding to lower case would move
    // _draft ahead of the letters. Digits compare as characters, hence 10 before 9. ZEB sorts
    // before ZET whatever the case of the first letter. Having both A and a needs a file system
    // that tells case apart.
    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset", "10", "9", "A", "a", "zebra", "Zeta", "_draft" }));
}

TEST_F (PresetLibraryTest, WhatIsListedAndHowItIsNamed)
{
    // Only the final extension is cut off, so the inner dot of My.Hall survives.
    addFactoryPreset ("My.Hall.xml");
    addFactoryPreset ("Old.Set/Inside.xml");
    addFactoryPreset ("Old.Set/Deeper/Hidden away.xml"); // second level: not scanned
    // The extension matches in any case. The files after it show what is left out: another
    // extension, a name with no extension at all, and a name that starts with a dot.
    addFactoryPreset ("LOUD.XML");
    addFactoryPreset ("notes.txt");
    addFactoryPreset ("xml");
    addFactoryPreset (".secret.xml");
    addFactoryPreset ("back\\slash.xml"); // a plain character in a file name here
    auto& p = attach();

    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset", "back\\slash", "LOUD", "My.Hall", "Inside" }));
    // A dot in a folder name is treated as the start of an extension, so Old.Set appears as Old.
    EXPECT_EQ (describeChildren (p.getPresetTree().getChild (0)),
               (std::vector<std::string> { "PresetFolder:Old", "Preset:back\\slash[1]", "Preset:LOUD[2]", "Preset:My.Hall[3]",
                                           "Preset:Reset[0]" }));
}

TEST_F (PresetLibraryTest, FactoryNamesAreTranslatedUserNamesAreNot)
{
    addFactoryPreset ("Plate.xml");
    addFactoryPreset ("Plate/Room.xml");
    addUserPreset ("Plate.xml");

    // setCurrentMappings takes ownership of the object. The mappings have to be in place before
    // attach(), because the names are translated during the scan.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: German\n\"Plate\" = \"Platte\"\n\"Room\" = \"Raum\"\n\"Reset\" = \"Neutral\"\n"
                                    "\"User presets\" = \"Eigene Presets\"\n",
                                    false));
    auto& p = attach();
    // The mappings are global and would leak into other tests. Removing them before the checks
    // also shows that the translated names are stored, not looked up on each request.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Neutral", "Platte", "Raum", "Plate" }));
    EXPECT_EQ (p.getCurrentPresetName(), "Neutral");
    // "Factory presets" has no entry in the mappings and therefore stays as it is.
    EXPECT_EQ (describeChildren (p.getPresetTree()),
               (std::vector<std::string> { "PresetFolder:Factory presets", "PresetFolder:Eigene Presets" }));
    // Neutral still comes after Platte, though N sorts before P.
    EXPECT_EQ (describeChildren (p.getPresetTree().getChild (0)),
               (std::vector<std::string> { "PresetFolder:Platte", "Preset:Platte[1]", "Preset:Neutral[0]" }));
}

TEST_F (PresetLibraryTest, RebuildSeesNewFilesThroughTheSameTreeHandle)
{
    auto& p = attach();
    // A juce::ValueTree is a handle to shared data. An editor may hold on to it, so a rebuild has
    // to refill this same tree; replacing it would leave the old handle showing the old presets.
    const auto tree = p.getPresetTree();
    addUserPreset ("Later.xml");
    // A new file alone changes nothing: the list is as old as the last scan.
    EXPECT_EQ (p.getNumPresets(), 1);

    p.selectPreset (0);
    p.rebuildPresetList();
    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset", "Later" }));
    EXPECT_EQ (describeChildren (tree.getChild (1)), (std::vector<std::string> { "Preset:Later[1]" }));
    // Still two top folders, so the rebuild did not append a second pair.
    EXPECT_EQ (tree.getNumChildren(), 2);
}

//==============================================================================
TEST_F (PresetLibraryTest, SelectLoadsTheEntryUnderItsNameWithAnUndoStep)
{
    // The two amounts differ, so the value found later tells which file was loaded.
    addFactoryPreset ("Plate.xml", 11.0f);
    addFactoryPreset ("Room.xml", 22.0f);
    auto& p = attach();
    NameEvents names (p);

    p.selectPreset (2);
    EXPECT_EQ (p.getCurrentPresetIndex(), 2);
    EXPECT_EQ (p.getCurrentPresetName(), "Room");
    EXPECT_FLOAT_EQ (p.getParameterValue (FakeProcessor::amountIndex), 22.0f);
    EXPECT_EQ (p.getNumUndoStates(), 1u);

    // The step was taken before loading, so undo brings back the default amount of 50 and the old
    // name together.
    p.undo();
    EXPECT_FLOAT_EQ (p.getParameterValue (FakeProcessor::amountIndex), 50.0f);
    EXPECT_EQ (p.getCurrentPresetName(), "Reset");
    EXPECT_EQ (p.getCurrentPresetIndex(), 2); // snapshots do not carry the index
    EXPECT_EQ (names.names, (std::vector<juce::String> { "Room", "Reset" }));
}

TEST_F (PresetLibraryTest, SelectingResetRestoresDefaultsAndTellsEveryone)
{
    addFactoryPreset ("Plate.xml", 11.0f);
    auto& p = attach();
    p.selectPreset (1);
    setNonDefaultValues (p);

    // Listening starts only now, so the events of the preparation above are not counted.
    NameEvents names (p);
    ProcessorEvents events (p);
    p.selectPreset (0);
    EXPECT_EQ (parameterValues (p), (std::vector<float> { 0.0f, 1.0f, 1.0f, 1000.0f, 50.0f }));
    EXPECT_EQ (p.getCurrentPresetName(), "Reset");
    EXPECT_EQ (names.names, (std::vector<juce::String> { "Reset" }));
    EXPECT_EQ (events.count ("state"), 1);
}

// The host's program number and the editor's header name the current preset: only a preset that
// was applied may become current, and a selection that applied nothing leaves nothing to undo.
TEST_F (PresetLibraryTest, ASelectionThatAppliesNothingChangesNothing)
{
    addFactoryPreset ("Good.xml", 11.0f);
    // Both elements are left open, so the file is listed by its name but cannot be loaded.
    TempDataFolders::writeFile (factoryFolder() / "Broken.xml", "<Preset><ParameterSettings>");
    auto& p = attach();
    ASSERT_EQ (listedNames(), (std::vector<std::string> { "Reset", "Broken", "Good" }));

    // Selecting Good leaves one undo step, the push makes two, and the undo moves one over to
    // redo. The loop therefore expects one of each, still with Good and its amount of 11, as
    // nothing changed in between.
    p.selectPreset (2);
    p.pushUndoState();
    p.undo(); // one redo step that a failed selection must keep
    NameEvents names (p);
    ProcessorEvents events (p);

    for (const int index : { 1, 17, -1 }) // a file that does not load; outside the list
    {
        // Adds the index to failure messages, since the same checks run for all three.
        SCOPED_TRACE (index);
        p.selectPreset (index);
        EXPECT_EQ (p.getCurrentPresetIndex(), 2);
        EXPECT_EQ (p.getCurrentPresetName(), "Good");
        EXPECT_FLOAT_EQ (p.getParameterValue (FakeProcessor::amountIndex), 11.0f);
        EXPECT_EQ (p.getNumUndoStates(), 1u);
        EXPECT_EQ (p.getNumRedoStates(), 1u);
    }
    EXPECT_TRUE (names.names.empty());
    EXPECT_TRUE (events.events.empty());
}

TEST_F (PresetLibraryTest, NavigationWrapsAroundThroughReset)
{
    // The digit in the file name doubles as the amount: "3.xml" sets 3.
    for (const char* name : { "1.xml", "2.xml", "3.xml", "4.xml" })
        addUserPreset (name, static_cast<float> (name[0] - '0'));
    auto& p = attach();
    ASSERT_EQ (p.getNumPresets(), 5);

    std::vector<int> visited;
    // Going back from Reset at index 0 wraps to the last entry, 4, and going forward from there
    // wraps to 0 again. Three more steps end at 3.
    p.selectPreviousPreset();
    visited.push_back (p.getCurrentPresetIndex());
    p.selectNextPreset();
    visited.push_back (p.getCurrentPresetIndex());
    for (int i = 0; i < 3; ++i)
    {
        p.selectNextPreset();
        visited.push_back (p.getCurrentPresetIndex());
    }
    EXPECT_EQ (visited, (std::vector<int> { 4, 0, 1, 2, 3 }));
    EXPECT_FLOAT_EQ (p.getParameterValue (FakeProcessor::amountIndex), 3.0f);
    // Five selections give five steps; the one that landed on Reset counts like the others.
    EXPECT_EQ (p.getNumUndoStates(), 5u);
}

//==============================================================================
TEST_F (PresetLibraryTest, RenameChangesTheEntryAndTheCurrentNameSilently)
{
    addUserPreset ("One.xml");
    addUserPreset ("Two.xml");
    auto& p = attach();
    p.selectPreset (1);
    NameEvents names (p);

    // Entry 1 is the current one, so the current name follows. Renaming entry 2 below must leave
    // it alone.
    p.renamePreset (1, "First");
    EXPECT_EQ (p.getPresetName (1), "First");
    EXPECT_EQ (p.getCurrentPresetName(), "First");

    p.renamePreset (2, "Second");
    EXPECT_EQ (p.getPresetName (2), "Second");
    EXPECT_EQ (p.getCurrentPresetName(), "First");

    // Valid indices are 0 to 2 here. Others are ignored when renaming and give an empty name when
    // asked for.
    p.renamePreset (3, "Nowhere");
    p.renamePreset (-1, "Nowhere");
    EXPECT_EQ (listedNames(), (std::vector<std::string> { "Reset", "First", "Second" }));
    EXPECT_TRUE (names.names.empty());
    EXPECT_TRUE (std::filesystem::exists (userFolder() / "One.xml")); // the file keeps its name
    EXPECT_EQ (p.getPresetName (99), "");
}

TEST_F (PresetLibraryTest, SearchFindsNamesIgnoringCaseInListOrder)
{
    addFactoryPreset ("Hall.xml");
    addFactoryPreset ("Lush Hall.xml");
    addFactoryPreset ("Room.xml");
    addUserPreset ("Hallway.xml");
    auto& p = attach();

    // Starts with a leftover entry to show that a search replaces the results instead of appending
    // to them.
    ProcessorSettingsManager::PresetSearchResults results { { "stale", "stale" } };
    p.findPresets ("hall", results);
    // Each pair holds the file path first and the shown name second. The match may lie anywhere in
    // the name, as in Lush Hall.
    const ProcessorSettingsManager::PresetSearchResults expected {
        { juce::String ((factoryFolder() / "Hall.xml").c_str()), "Hall" },
        { juce::String ((factoryFolder() / "Lush Hall.xml").c_str()), "Lush Hall" },
        { juce::String ((userFolder() / "Hallway.xml").c_str()), "Hallway" },
    };
    EXPECT_EQ (results, expected);

    // An empty search text matches all entries, Reset included: 1 + 3 + 1 = 5.
    p.findPresets ({}, results);
    ASSERT_EQ (results.size(), 5u);
    EXPECT_EQ (results.front(), (std::pair<juce::String, juce::String> { "#RESET#", "Reset" }));

    p.findPresets ("plate", results);
    EXPECT_TRUE (results.empty());
}

//==============================================================================
TEST_F (PresetLibraryTest, PresetNamesCannotLeaveTheUserFolder)
{
    auto& p = attach();
    struct Case
    {
        const char* name;
        bool valid;
    };
    // Dots are fine inside a name but not at its start. Both kinds of slash, the colon, the
    // question mark and control characters are refused, as are names that are empty or only
    // blanks. The third literal is split because a hexadecimal escape takes in all the hex digits
    // after it, so the "e" would become part of it.
    const Case cases[] = {
        { "Hall", true },
        { "My Hall 2", true },
        { "Gr\xc3\xb6\xc3\x9f"
          "e",
          true },
        { "A.B", true },
        { "", false },
        { "   ", false },
        { ".", false },
        { "..", false },
        { "...", false },
        { ".hidden", false },
        { "../escape", false },
        { "a/b", false },
        { "a\\b", false },
        { "/etc/passwd", false },
        { "C:evil", false },
        { "what?", false },
        { "tab\there", false },
        { "line\nbreak", false },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        EXPECT_EQ (ProcessorSettingsManager::isValidPresetName (name), c.valid) << c.name;
        // For a refused name the result is an empty juce::File, so a caller has to check for it
        // before saving.
        const auto file = p.getUserPresetFile (name);
        if (c.valid)
        {
            EXPECT_EQ (file.getParentDirectory(), p.getUserPresetFolder()) << c.name;
            EXPECT_EQ (file.getFileName(), name + ".xml");
        }
        else
        {
            EXPECT_EQ (file, juce::File()) << c.name;
        }
    }

    // With ".xml" added, 251 characters make 255, the usual longest file name; 252 would make 256.
    EXPECT_FALSE (ProcessorSettingsManager::isValidPresetName (juce::String::repeatedString ("x", 252)));
    EXPECT_TRUE (ProcessorSettingsManager::isValidPresetName (juce::String::repeatedString ("x", 251)));
}

TEST_F (PresetLibraryTest, SavingCreatesTheUserFolderAndThePresetAppearsAfterARebuild)
{
    auto& p = attach();
    // Makes sure that the folder checked below can only come from savePreset.
    ASSERT_FALSE (std::filesystem::exists (userFolder()));
    p.setParameterValue (FakeProcessor::amountIndex, 77.0f, nullptr, false);
    ASSERT_TRUE (p.savePreset (p.getUserPresetFile ("Saved")));
    EXPECT_TRUE (std::filesystem::is_regular_file (userFolder() / "Saved.xml"));
    p.rebuildPresetList();
    ASSERT_EQ (listedNames(), (std::vector<std::string> { "Reset", "Saved" }));

    // Reset first puts the amount back to 50, so the 77 at the end must have come from the saved
    // file.
    p.selectPreset (0);
    p.selectNextPreset();
    EXPECT_FLOAT_EQ (p.getParameterValue (FakeProcessor::amountIndex), 77.0f);
}

} // namespace
} // namespace kelm::test
