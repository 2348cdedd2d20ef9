/*
 * Checks the conversion of wide strings to UTF-8 and the path of the temporary folder. The
 * conversion is compared with literal byte sequences for each encoded length, fed a surrogate pair
 * held in two separate units, and given values that have to raise std::range_error.
 */
#include "framework/util/TextHelpers.h"

#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelm
{
namespace
{

TEST (TextHelpersTest, ToUtf8EncodesEveryWidth)
{
    struct Case
    {
        std::wstring text;
        std::string expected;
    };
    // The entry with a null is built by length, so the null counts as content: two characters in,
    // two bytes out.
    const Case cases[] = {
        { L"", "" },
        { L"Reset", "Reset" },
        { L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9" },       // two bytes
        { L"\u20ac 5", "\xE2\x82\xAC 5" },               // three bytes
        { L"\u7e41\u9ad4", "\xE7\xB9\x81\xE9\xAB\x94" }, // CJK
        { L"\U0001F3B5", "\xF0\x9F\x8E\xB5" },           // outside the BMP
        { L"\U0010FFFF", "\xF4\x8F\xBF\xBF" },           // last code point
        { std::wstring (1, L'\0') + L"a", std::string (1, '\0') + "a" },
        { L"\u007f\u0080\u07ff\u0800\uffff\U00010000",
          "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80" }, // range boundaries
    };
    for (const auto& c : cases)
        EXPECT_EQ (toUtf8 (c.text), c.expected);
}

TEST (TextHelpersTest, ToUtf8JoinsASurrogatePair)
{
    // The units combine as 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5, so the four bytes equal those
    // of the single character in the table above.
    const std::wstring utf16Style { static_cast<wchar_t> (0xD83C), static_cast<wchar_t> (0xDFB5) };
    EXPECT_EQ (toUtf8 (utf16Style), "\xF0\x9F\x8E\xB5");
}

TEST (TextHelpersTest, ToUtf8RejectsWhatIsNoCharacter)
{
    // 0x110000 is one past the last code point, 0x10FFFF, which the first test accepts.
    const std::wstring invalid[] = {
        { static_cast<wchar_t> (0xD800) },                                // lone high surrogate
        { static_cast<wchar_t> (0xDC00), L'a' },                          // lone low surrogate
        { static_cast<wchar_t> (0xDFB5), static_cast<wchar_t> (0xD83C) }, // pair in wrong order
        { static_cast<wchar_t> (0x110000) },
        { static_cast<wchar_t> (-1) },
    };
    for (const auto& text : invalid)
        EXPECT_THROW (toUtf8 (text), std::range_error) << "first unit " << static_cast<long> (text[0]);
}

TEST (TemporaryFolderTest, TemporaryFolderPathEndsWithItsSeparator)
{
    // Set without a trailing slash, so the expected one has to be added by the function.
    const test::ScopedEnvironmentVariable tmpdir ("TMPDIR", "/var/tmp/kelm-test");
    EXPECT_EQ (getTemporaryFolderPath(), "/var/tmp/kelm-test/");
}

} // namespace
} // namespace kelm
