/*
 * Checks how a POSIX locale name becomes the product's language tag, and which environment
 * variable supplies that name. The first test feeds names directly to the conversion. The second
 * goes through the environment, using a fixture that saves the three locale variables before the
 * test and restores them afterwards.
 */
#include "platform/system/UserLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kelm::platform
{
namespace
{

TEST (UserLanguageTest, LocaleNames)
{
    struct Case
    {
        std::string locale;
        std::string expected;
    };
    // Encoding and modifier are dropped, the language ends up in lower case and the region in
    // upper case: JA_jp becomes ja and JP, then jp-JP. An unusable region costs only the region,
    // while an unusable language such as d3 turns the whole result into en.
    const Case cases[] = {
        { "de_AT.UTF-8", "de-AT" },
        { "zh_TW.UTF-8", "zh-TW" },
        { "zh_CN", "zh-CN" },
        { "fr_FR@euro", "fr-FR" },
        { "pt_BR.UTF-8@latin", "pt-BR" },
        { "ja", "jp" }, // the product's code for Japanese
        { "ja_JP.UTF-8", "jp-JP" },
        { "JA_jp", "jp-JP" },
        { "jav_ID", "jav-ID" }, // Javanese is not Japanese
        { "ast_ES.UTF-8", "ast-ES" },
        { "es_419.UTF-8", "es-419" },
        { "DE_at", "de-AT" },
        { "en_US", "en-US" },
        { "de_", "de" },        // empty region
        { "de_Bavaria", "de" }, // not a region code
        { "C", "en" },
        { "C.UTF-8", "en" },
        { "POSIX", "en" },
        { "", "en" },
        { ".UTF-8", "en" },
        { "d3_AT", "en" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (userLanguageFromLocaleName (c.locale), c.expected) << "locale \"" << c.locale << "\"";
}

class UserLanguageEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A variable that isn't set leaves its entry empty, which makes TearDown unset it again.
        for (int i = 0; i < 3; ++i)
            if (const char* value = std::getenv (names[i]))
                saved[i] = value;
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            apply (names[i], saved[i]);
    }

    // Saves nothing itself: SetUp has already recorded all three variables, so a test may call
    // this repeatedly for them.
    static void apply (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    // The position in this array ties each name to its entry in saved.
    static constexpr const char* names[3] = { "LC_ALL", "LC_MESSAGES", "LANG" };

private:
    std::optional<std::string> saved[3];
};

TEST_F (UserLanguageEnvironmentTest, FirstSetVariableWins)
{
    using Value = std::optional<std::string>;
    struct Case
    {
        Value lcAll;
        Value lcMessages;
        Value lang;
        std::string expected;
    };
    // The rows follow the precedence LC_ALL, LC_MESSAGES, LANG. A variable is passed over only
    // when unset or empty; C in LC_ALL ends the search, so the French name behind it is not used.
    const Case cases[] = {
        { "de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "de-DE" },
        { std::nullopt, "fr_FR.UTF-8", "it_IT.UTF-8", "fr-FR" },
        { "", "fr_CA.UTF-8", "it_IT.UTF-8", "fr-CA" }, // empty counts as unset
        { std::nullopt, std::nullopt, "zh_HK.UTF-8", "zh-HK" },
        { std::nullopt, std::nullopt, "ja_JP.UTF-8", "jp-JP" },
        { std::nullopt, "", "es_ES", "es-ES" },
        { "C", "fr_FR.UTF-8", "it_IT.UTF-8", "en" }, // a set "C" is still the answer
        { std::nullopt, std::nullopt, std::nullopt, "en" },
    };
    for (const auto& c : cases)
    {
        apply ("LC_ALL", c.lcAll);
        apply ("LC_MESSAGES", c.lcMessages);
        apply ("LANG", c.lang);
        EXPECT_EQ (getUserLanguage(), c.expected);
    }
}

} // namespace
} // namespace kelm::platform
