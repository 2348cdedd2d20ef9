/*
 * Checks where a translation file is looked for, how much damage its reader puts up with, and what
 * a plug-in instance shows as a result. The tests write files below the user and common data
 * folders, at the paths the lookup builds from a product name and a language code. Some call the
 * lookup or the reader directly. The others put a file in place first, then make an instance and
 * ask translate, which takes both steps together.
 */
#include "host/wrapper/LocalisationFile.h"

#include "framework/properties/Translation.h"
#include "framework/properties/UILanguage.h"
#include "host/wrapper/ProcessorWrapper.h"
#include "tests/support/PipeFile.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

class LocalisationFileTest : public WrapperTest
{
protected:
    juce::File userFile (const juce::String& relative) const
    {
        return folderOf (folders.getUserDataFolder()).getChildFile ("Kelm Digital").getChildFile (relative);
    }
    juce::File commonFile (const juce::String& relative) const
    {
        return folderOf (folders.getCommonDataFolder()).getChildFile ("Kelm Digital").getChildFile (relative);
    }
};

TEST_F (LocalisationFileTest, TheUsersOwnCopyComesBeforeTheCommonOne)
{
    // The folder keeps the spaces of the product name but the file name drops them: "Ombrel Dizez
    // 2" leads to OmbrelDizez2_de.loc.
    const auto user = userFile ("Ombrel Dizez 2/Localization/OmbrelDizez2_de.loc");
    const auto common = commonFile ("Ombrel Dizez 2/Localization/OmbrelDizez2_de.loc");

    // Nothing installed: the common place is named, so that the caller's fallbacks still run.
    EXPECT_EQ (findLocalisationFile ("Ombrel Dizez 2", "de"), common);

    writeTextFile (common, oneEntryTranslation ("Hallo"));
    EXPECT_EQ (findLocalisationFile ("Ombrel Dizez 2", "de"), common);

    writeTextFile (user, oneEntryTranslation ("Servus"));
    EXPECT_EQ (findLocalisationFile ("Ombrel Dizez 2", "de"), user);

    // A folder where the file should be is no translation file.
    ASSERT_TRUE (user.deleteFile());
    ASSERT_TRUE (user.createDirectory());
    EXPECT_EQ (findLocalisationFile ("Ombrel Dizez 2", "de"), common);

    // The common file still exists here, yet a language code with a path step in it gives an empty
    // File and not that fallback.
    EXPECT_EQ (findLocalisationFile ("Ombrel Dizez 2", "../de"), juce::File());
}

TEST_F (LocalisationFileTest, AnInstanceFindsTranslationsInstalledForTheUserOnly)
{
    // Set before the instance is made, so that the German file is the one it looks for.
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");
    // No common copy is written, so "Hallo" can only come from the user's folder.
    writeTextFile (userFile ("Fake Processor/Localization/FakeProcessor_de.loc"), oneEntryTranslation ("Hallo"));

    const auto wrapper = makeWrapper (std::make_shared<FakeProcessor>());
    EXPECT_EQ (translate ("Hello"), "Hallo");
}

TEST_F (LocalisationFileTest, DamagedFilesGiveWhatCanBeReadAndNeverThrow)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* expectedHello; // nullptr: no tables at all
    };
    // Quotes and an equals sign among control characters: pieces of the entry syntax that do not
    // add up to an entry.
    const juce::String binary (juce::CharPointer_UTF8 ("\xef\xbf\xbd\x01\x02\"\x7f\xef\xbf\xbd\"\"="));
    const Case cases[] = {
        { "empty", "", nullptr },
        { "only a header", "language: German\ncountries: de at ch\n", nullptr },
        { "binary noise", binary, nullptr },
        { "an empty translation is no entry", "\"Hello\" = \"\"\n", nullptr },
        { "unterminated quotes", "\"Hello\" = \"Hal", "Hal" },
        { "a broken line before a good one", "\"Broken = \n\"Hello\" = \"Hallo\"\n", "Hallo" },
        { "escaped quotes", "\"Hello\" = \"\\\"Hallo\\\"\"\n", "\"Hallo\"" },
    };
    // The cases share one path, so tables remembered from an earlier case would show up as a wrong
    // result.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = commonFile ("damaged.loc");
        writeTextFile (file, c.text);

        const auto strings = readLocalisationFile (file);
        if (c.expectedHello == nullptr)
        {
            // Text without a usable entry gives a null pointer, not empty tables; the continue
            // keeps that null from being dereferenced below.
            EXPECT_EQ (strings, nullptr);
            continue;
        }
        ASSERT_NE (strings, nullptr);
        EXPECT_EQ (strings->translate ("Hello"), juce::String::fromUTF8 (c.expectedHello));
    }
}

TEST_F (LocalisationFileTest, MissingOrOversizedFilesGiveNoTables)
{
    EXPECT_EQ (readLocalisationFile (juce::File()), nullptr);
    EXPECT_EQ (readLocalisationFile (commonFile ("missing.loc")), nullptr);

    const auto folder = commonFile ("folder.loc");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (readLocalisationFile (folder), nullptr);

    // A good entry at the start does not make a file of many megabytes a translation file.
    const auto huge = commonFile ("huge.loc");
    // One good entry, then 5 * 1024 * 1024 = 5242880 filler characters: a refusal cannot be put
    // down to a missing entry.
    const auto hugeText = oneEntryTranslation ("Hallo") + juce::String::repeatedString ("x", 5 * 1024 * 1024);
    writeTextFile (huge, hugeText);
    EXPECT_EQ (readLocalisationFile (huge), nullptr);

    // The size checked before reading is no bound: a file that grows while it is read (a pipe,
    // whose size reads as 0) is refused all the same.
    const PipeFile growing (folders.getCommonDataFolder() / "growing.loc", hugeText.toStdString());
    EXPECT_EQ (readLocalisationFile (folderOf (growing.getPath())), nullptr);
}

TEST_F (LocalisationFileTest, ADamagedFileLeavesAnInstanceUntranslatedButWorking)
{
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");
    // There is no equals sign and the second quoted part runs over a line break, so this gives no
    // entry for "Hello".
    writeTextFile (commonFile ("Fake Processor/Localization/FakeProcessor_de.loc"), "\"Hello\" \"\n\x01\"");

    const auto wrapper = makeWrapper (std::make_shared<FakeProcessor>());
    // The language stays German although no German text could be read; translate then hands back
    // the text it was given.
    EXPECT_EQ (getUILanguageCode(), "de");
    EXPECT_EQ (translate ("Hello"), "Hello");
}

} // namespace
} // namespace kelm::test
