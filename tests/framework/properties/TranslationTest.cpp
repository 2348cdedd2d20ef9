/*
 * Exercises the process-wide translation hook: translate sends text through the installed hook and
 * returns it unchanged when there is none. The last test installs translateWithLocalisedStrings as
 * the hook, so a lookup runs from translate through the hook into JUCE's current mappings. Hook
 * and mappings are global state, so the fixture clears both after each test.
 */
#include "framework/properties/Translation.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace kelm
{
namespace
{

/** Leaves no hook and no loaded translation behind. */
class TranslationTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setTranslationHook ({});
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
};

TEST_F (TranslationTest, WithoutHookTextPassesUnchanged)
{
    setTranslationHook ({});
    EXPECT_FALSE (translationHook());
    EXPECT_EQ (translate ("Reset"), "Reset");
    EXPECT_EQ (translate (""), "");
}

TEST_F (TranslationTest, InstalledHookTranslatesAndCanBeReplacedAndRemoved)
{
    setTranslationHook ([] (const std::string& text) { return "[" + text + "]"; });
    EXPECT_TRUE (translationHook());
    EXPECT_EQ (translate ("On"), "[On]");
    EXPECT_EQ (translationHook() ("Off"), "[Off]");

    setTranslationHook ([] (const std::string& text) { return text + "!"; });
    EXPECT_EQ (translate ("On"), "On!");

    setTranslationHook ({});
    EXPECT_EQ (translate ("On"), "On");
}

TEST_F (TranslationTest, LocalisedStringsLookUpEntriesAndFallBackToTheText)
{
    EXPECT_EQ (translateWithLocalisedStrings ("Reset"), "Reset"); // nothing loaded

    // JUCE takes ownership of the mappings object, so nothing here deletes it. The false argument
    // keeps key comparison case-sensitive, which the "reset" lookup below depends on. The literal
    // is split before "cksetzen" because the hex escape would otherwise take the c as a further
    // digit.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 ("language: German\n"
                                                                                                    "\"Reset\" = \"Zur\xC3\xBC"
                                                                                                    "cksetzen\"\n"
                                                                                                    "\"Off\" = \"Aus\"\n"),
                                                                            false));

    setTranslationHook (translateWithLocalisedStrings);
    EXPECT_EQ (translate ("Reset"), "Zur\xC3\xBC"
                                    "cksetzen");
    EXPECT_EQ (translate ("Off"), "Aus");
    EXPECT_EQ (translate ("reset"), "reset"); // keys compare case-sensitively
    EXPECT_EQ (translate ("Not listed"), "Not listed");
}

} // namespace
} // namespace kelm
