/*
 * Tests decodeText, which turns bytes into Unicode text under a chosen set of encodings, and the
 * helpers that lead from text back to UTF-8 and to strings. The result is all or nothing: one
 * malformed sequence refuses the whole input, and no replacement character is put in. Tables list
 * inputs with their expected text and run under the choices that must agree on them. Separate
 * checks cover the inputs on which the choices differ.
 */
#include "framework/streams/TextDecoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelm::files
{
namespace
{

struct Case
{
    const char* what;
    // Kept as a std::string because some inputs contain zero bytes; those rows pass an explicit
    // length.
    std::string bytes;
    // An empty text is a success and differs from nullopt: no bytes at all decode to U"".
    std::optional<std::u32string> text; // nullopt: refused
};

// A mismatch is reported with the name of the row and does not stop the loop, so one run shows
// every failing row.
void expectDecoded (const Case& c, TextEncodings encodings)
{
    EXPECT_EQ (decodeText (c.bytes, encodings), c.text) << c.what;
}

// The edges of each multi-byte form: the shortest and longest it may hold, and the first value
// outside on either side.
TEST (TextDecodingTest, Utf8IsDecodedStrictly)
{
    // An overlong form spells a character with more bytes than it needs: c0 bc carries the bits of
    // 0x3c, which is '<', and e0 9f bf those of U+07FF, which fits in two bytes. Such forms are
    // refused, not converted. The surrogates U+D800 to U+DFFF belong to UTF-16 alone, and f4 90 80
    // 80 would be U+110000, one past the last code point.
    const Case cases[] = {
        { "ASCII", "<a/>", U"<a/>" },
        { "nothing", "", U"" },
        { "a byte-order mark is no part of the text", "\xef\xbb\xbfx", U"x" },
        { "a byte-order mark later is a character", "x\xef\xbb\xbf", U"x\uFEFF" },
        { "two bytes, lowest", "\xc2\x80", U"\u0080" },
        { "two bytes, highest", "\xdf\xbf", U"\u07FF" },
        { "three bytes, lowest", "\xe0\xa0\x80", U"\u0800" },
        { "three bytes below the surrogates", "\xed\x9f\xbf", U"\uD7FF" },
        { "three bytes above the surrogates", "\xee\x80\x80", U"\uE000" },
        { "three bytes, highest", "\xef\xbf\xbf", U"\uFFFF" },
        { "four bytes, lowest", "\xf0\x90\x80\x80", U"\U00010000" },
        { "four bytes, highest", "\xf4\x8f\xbf\xbf", U"\U0010FFFF" },
        { "a 0", std::string ("a\0b", 3), std::nullopt },
        { "an overlong 0", "\xc0\x80", std::nullopt },
        { "an overlong <", "\xc0\xbc", std::nullopt },
        { "an overlong two-byte form", "\xc1\xbf", std::nullopt },
        { "an overlong three-byte form", "\xe0\x9f\xbf", std::nullopt },
        { "an overlong four-byte form", "\xf0\x8f\xbf\xbf", std::nullopt },
        { "the first surrogate", "\xed\xa0\x80", std::nullopt },
        { "the last surrogate", "\xed\xbf\xbf", std::nullopt },
        { "past U+10FFFF", "\xf4\x90\x80\x80", std::nullopt },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80", std::nullopt },
        { "0xFF", "\xff", std::nullopt },
        { "a continuation byte on its own", "a\x80", std::nullopt },
        { "two bytes cut short", "a\xc3", std::nullopt },
        { "three bytes cut short", "a\xe4\x80", std::nullopt },
        { "four bytes cut short", "a\xf0\x9f\x8e", std::nullopt },
        { "a lead where a continuation should be", "\xe4\x80\xe4\x80\x80", std::nullopt },
        { "a lead then ASCII", "\xe4<a", std::nullopt },
    };
    // The choice with Windows-1252 is left out, because there bytes that are no UTF-8 may still be
    // read as single-byte characters, and refused rows such as "0xFF" would give text.
    for (const auto& c : cases)
        for (const auto encodings : { TextEncodings::utf8, TextEncodings::utf8OrUtf16 })
            expectDecoded (c, encodings);
}

// Writes the low byte of each unit first, so 0xd83c becomes 3c d8. No byte-order mark is added;
// callers put ff fe in front.
std::string littleEndian (const std::u16string& units)
{
    std::string bytes;
    for (const char16_t unit : units)
    {
        bytes.push_back (static_cast<char> (unit & 0xff));
        bytes.push_back (static_cast<char> (unit >> 8));
    }
    return bytes;
}

// The mirror image: the high byte goes first, and the matching mark is fe ff.
std::string bigEndian (const std::u16string& units)
{
    std::string bytes;
    for (const char16_t unit : units)
    {
        bytes.push_back (static_cast<char> (unit >> 8));
        bytes.push_back (static_cast<char> (unit & 0xff));
    }
    return bytes;
}

TEST (TextDecodingTest, Utf16AfterAByteOrderMarkCombinesSurrogatePairs)
{
    // Five units: one for 'x' and a surrogate pair for each of the others. U+1F3B5 is the pair
    // d83c dfb5, whose halves turn up alone in the refused rows below.
    const std::u16string music = u"x\U0001F3B5\U0010FFFF";
    const Case cases[] = {
        { "little-endian", "\xff\xfe" + littleEndian (music), U"x\U0001F3B5\U0010FFFF" },
        { "big-endian", "\xfe\xff" + bigEndian (music), U"x\U0001F3B5\U0010FFFF" },
        { "nothing after the mark", "\xff\xfe", U"" },
        { "a 0", "\xff\xfe" + littleEndian (std::u16string (u"a\0b", 3)), std::nullopt },
        { "a high surrogate on its own", "\xff\xfe" + littleEndian (u"a") + "\x3c\xd8" + littleEndian (u"b"), std::nullopt },
        { "a high surrogate at the end", "\xff\xfe" + littleEndian (u"a") + "\x3c\xd8", std::nullopt },
        { "a low surrogate on its own", "\xff\xfe" + littleEndian (u"a") + "\xb5\xdf", std::nullopt },
        { "two high surrogates", "\xff\xfe\x3c\xd8\x3c\xd8\xb5\xdf", std::nullopt },
        { "an odd number of bytes", "\xff\xfe" + littleEndian (u"ab") + "c", std::nullopt },
    };
    // The mark settles the encoding, so malformed UTF-16 is refused even where Windows-1252 is
    // allowed. The row with two high surrogates shows this best: it contains no zero byte and
    // would otherwise pass as Windows-1252.
    for (const auto& c : cases)
        for (const auto encodings : { TextEncodings::utf8OrUtf16, TextEncodings::utf8OrUtf16OrWindows1252 })
            expectDecoded (c, encodings);

    // Where UTF-16 is not taken, its byte-order mark is no UTF-8.
    EXPECT_EQ (decodeText ("\xff\xfe" + littleEndian (u"a"), TextEncodings::utf8), std::nullopt);
}

TEST (TextDecodingTest, Windows1252OnlyWhenAskedForAndNeverWithA0)
{
    // fc df is no valid UTF-8, so the bytes are read as Windows-1252. The 0x80 tells that encoding
    // from Latin-1: it is the euro sign here and a control character there.
    EXPECT_EQ (decodeText ("Gr\xfc\xdf"
                           "e \x80",
                           TextEncodings::utf8OrUtf16OrWindows1252),
               std::u32string (U"Gr\u00FC\u00DFe \u20AC"));
    EXPECT_EQ (decodeText ("Gr\xfc\xdf"
                           "e",
                           TextEncodings::utf8OrUtf16),
               std::nullopt);
    // A zero byte is refused under the widest choice too, although fc alone would be readable.
    EXPECT_EQ (decodeText (std::string ("\xfc\0", 2), TextEncodings::utf8OrUtf16OrWindows1252), std::nullopt);
}

TEST (TextDecodingTest, AStringIsReadByItsBytesNotByItsCharacters)
{
    // The framework keeps the bytes it was given: a sequence cut short at the end, which its own
    // character stepping would read past.
    const char cut[] = "<a>\xe4\x80";
    // Five bytes are three of ASCII and the first two of a three-byte character.
    EXPECT_EQ (strictUtf8Bytes (juce::String::fromUTF8 (cut, 5)), std::nullopt);
    // A string is text already: a leading U+FEFF is one of its characters, not a mark to skip
    // (the bytes it came from lost theirs when they were decoded).
    const auto text = juce::String::fromUTF8 ("\xef\xbb\xbf<a>\xc3\xa9</a>");
    EXPECT_EQ (strictUtf8Bytes (text), std::optional<std::string_view> ("\xef\xbb\xbf<a>\xc3\xa9</a>"));
}

// The characters take 1, 2, 3, 4 and 4 bytes, so each length of UTF-8 is covered. The encoded
// bytes are compared with a literal before being decoded again, so that an error shared by encoder
// and decoder would still show.
TEST (TextDecodingTest, DecodedTextBecomesTheSameString)
{
    const std::u32string text = U"a\u00E9\u20AC\U0001F3B5\U0010FFFF";
    std::string utf8;
    for (const char32_t c : text)
        appendUtf8 (utf8, c);
    EXPECT_EQ (utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\xf4\x8f\xbf\xbf");
    EXPECT_EQ (decodeText (utf8, TextEncodings::utf8), text);
    // Building the string straight from code points must give the same result as going through
    // UTF-8.
    EXPECT_EQ (makeString (text), juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size())));
}

} // namespace
} // namespace kelm::files
