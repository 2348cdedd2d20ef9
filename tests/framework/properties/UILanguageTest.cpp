/*
 * Checks how a language code becomes the global UI language property and is read back as a code.
 * setUILanguageFromCode stores a UILanguage in the global settings and getUILanguageCode turns the
 * stored value into a code, with English standing in for what it does not recognise. The tests
 * share one settings object, so the fixture saves the property first and restores it afterwards.
 */
#include "framework/properties/UILanguage.h"

#include "framework/properties/GlobalSettings.h"

#include <gtest/gtest.h>

namespace kelm
{
namespace
{

using editing::UILanguage;

/** Keeps the global language property as the test found it. */
class UILanguageTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = getGlobalSettings().getProperty (uiLanguagePropertyId); }
    void TearDown() override
    {
        // A null saved value means there was no property to restore; English is then written
        // instead.
        if (saved)
            getGlobalSettings().setProperty (uiLanguagePropertyId, saved, false);
        else
            getGlobalSettings().setValue (uiLanguagePropertyId, UILanguage::english, false);
    }

private:
    Variant::Value saved;
};

TEST_F (UILanguageTest, KnownCodesMapBothWays)
{
    struct Case
    {
        const char* code;
        UILanguage language;
        // Pinned because the number is the value's text form: the listener test below expects "6"
        // for zh-hant, and reordering the enum would change it.
        int value;
    };
    const Case cases[] = {
        { "en", UILanguage::english, 0 },
        { "de", UILanguage::german, 1 },
        { "fr", UILanguage::french, 2 },
        { "es", UILanguage::spanish, 3 },
        { "it", UILanguage::italian, 4 },
        { "zh-hans", UILanguage::simplifiedChinese, 5 },
        { "zh-hant", UILanguage::traditionalChinese, 6 },
        { "jp", UILanguage::japanese, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        EXPECT_EQ (static_cast<int> (c.language), c.value);
        EXPECT_EQ (editing::getLanguageCode (c.language), c.code);

        setUILanguageFromCode (c.code);
        EXPECT_EQ (getGlobalSettings().getValue (uiLanguagePropertyId, UILanguage::english), c.language);
        EXPECT_EQ (getUILanguageCode(), c.code);
    }
}

TEST_F (UILanguageTest, OtherCodesGiveEnglish)
{
    // Codes match exactly, without case folding, region stripping or trimming, so "DE", "de-AT"
    // and " de" all miss. Japanese is "jp" in the table above, so "ja" misses too.
    for (const char* code : { "DE", "Zh-Hant", "en-US", "de-AT", "ja", "zh", "", " de" })
    {
        SCOPED_TRACE (code);
        // Starting from French shows that an unknown code overwrites the setting with English
        // rather than leaving it alone.
        setUILanguageFromCode ("fr");
        setUILanguageFromCode (code);
        // With German as the default, a property that was missing would not pass for English.
        EXPECT_EQ (getGlobalSettings().getValue (uiLanguagePropertyId, UILanguage::german), UILanguage::english);
        EXPECT_EQ (getUILanguageCode(), "en");
    }
}

TEST_F (UILanguageTest, UnknownOrMissingLanguageReadsAsEnglish)
{
    // 8 is one past the highest language value in the table above.
    getGlobalSettings().setValue (uiLanguagePropertyId, static_cast<UILanguage> (8), false);
    EXPECT_EQ (getUILanguageCode(), "en");

    getGlobalSettings().setValue (uiLanguagePropertyId, 2, false); // an int is not a language
    EXPECT_EQ (getUILanguageCode(), "en");
}

TEST_F (UILanguageTest, SettingTheLanguageNotifiesGlobalListeners)
{
    struct Listener : PropertyContainer::Listener
    {
        void propertyChanged (int propertyId, const Variant::Value& value) override
        {
            heard.emplace_back (propertyId, value->toString());
        }
        std::vector<std::pair<int, std::string>> heard;
    } listener;

    getGlobalSettings().addListener (&listener);
    setUILanguageFromCode ("zh-hant");
    // Setting the same language again still notifies, hence the two equal entries expected below.
    setUILanguageFromCode ("zh-hant");
    getGlobalSettings().removeListener (&listener);

    const std::vector<std::pair<int, std::string>> expected { { 4, "6" }, { 4, "6" } };
    EXPECT_EQ (listener.heard, expected);
}

} // namespace
} // namespace kelm
