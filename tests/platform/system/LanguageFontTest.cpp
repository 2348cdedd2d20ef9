#include "platform/system/LanguageFont.h"

#include <gtest/gtest.h>

#include <filesystem>

// The font configuration that fontconfig loads on first use lives until the process ends (only
// FcFini would free it, and the library is shared with the rest of the process): the leak
// checker of the sanitizer builds is told that this is no leak of ours. The runtime finds this
// hook among the program's exported symbols, which are hidden unless asked for.
extern "C" __attribute__ ((visibility ("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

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
