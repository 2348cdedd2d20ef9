#include "platform/system/LanguageFont.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelm::platform
{
namespace
{

TEST (LanguageFontTest, FindsAnInstalledFaceForEachCjkInterfaceLanguage)
{
    // scripts/setup installs a CJK font family: the Japanese and Chinese interfaces need it.
    for (const char* language : { "ja", "zh-cn", "zh-tw" })
    {
        for (const bool bold : { false, true })
        {
            SCOPED_TRACE (std::string (language) + (bold ? " bold" : " regular"));
            const auto face = findSansSerifFaceForLanguage (language, bold);
            ASSERT_TRUE (face.has_value());
            EXPECT_TRUE (std::filesystem::is_regular_file (face->file));
            EXPECT_GE (face->index, 0);
        }
    }
}

TEST (LanguageFontTest, ALanguageNoFaceCoversGivesNothing)
{
    EXPECT_FALSE (findSansSerifFaceForLanguage ("", false).has_value());
    // A made-up tag: the configuration's fallback face does not cover it.
    EXPECT_FALSE (findSansSerifFaceForLanguage ("qaa", false).has_value());
}

} // namespace
} // namespace kelm::platform
