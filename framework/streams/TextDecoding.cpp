/*
 * Decodes outside bytes into code points and encodes code points back into UTF-8. decodeText looks
 * for a UTF-16 mark first, then tries strict UTF-8, and falls back to Windows-1252 only if the
 * caller allows it. One UTF-8 decoder serves both decodeText, which collects the code points, and
 * strictUtf8Bytes, which only wants the verdict. Each decoder refuses a zero and gives up on the
 * whole text at its first bad byte or unit.
 */
#include "framework/streams/TextDecoding.h"

#include <cstdint>
#include <cstring>

namespace kelm::files
{

namespace
{
bool startsWith (std::string_view bytes, std::string_view prefix)
{
    // substr clamps to the length, so input shorter than the prefix just compares unequal.
    return bytes.substr (0, prefix.size()) == prefix;
}

bool isSurrogate (char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and fail the
// range checks.
std::uint8_t byteAt (std::string_view bytes, std::size_t index)
{
    return static_cast<std::uint8_t> (bytes[index]);
}

/** Strict UTF-8 (RFC 3629): each lead byte admits only the second bytes that keep the sequence
    shortest, below the surrogates and within U+10FFFF. Hands each code point to the sink; false
    at the first byte that breaks the rules. */
template <typename Sink>
bool decodeUtf8 (std::string_view bytes, Sink&& sink)
{
    for (std::size_t i = 0; i < bytes.size();)
    {
        const auto lead = byteAt (bytes, i);
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            sink (static_cast<char32_t> (lead));
            ++i;
            continue;
        }

        // The lead byte settles the sequence length, its own payload bits and the range of the
        // second byte. C0 and C1 are not accepted as leads because they could only encode values
        // below 0x80, which take one byte.
        std::size_t length = 0;
        std::uint8_t lowest = 0x80, highest = 0xBF; // the range of the second byte
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, c = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3, c = lead & 0x0Fu;
            if (lead == 0xE0)
                lowest = 0xA0; // shorter forms
            if (lead == 0xED)
                highest = 0x9F; // surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4, c = lead & 0x07u;
            if (lead == 0xF0)
                lowest = 0x90; // shorter forms
            if (lead == 0xF4)
                highest = 0x8F; // past U+10FFFF
        }
        else
            return false; // a continuation byte on its own, an overlong lead or no lead at all

        // i is below the size here, so the subtraction cannot wrap, and the check keeps the loop
        // below inside the view.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = byteAt (bytes, i + k);
            if (next < (k == 1 ? lowest : 0x80) || next > (k == 1 ? highest : 0xBF))
                return false;
            // Each further byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29,
            // which is U+00E9.
            c = (c << 6) | (next & 0x3Fu);
        }
        sink (c);
        i += length;
    }
    return true;
}

std::string_view withoutUtf8ByteOrderMark (std::string_view bytes)
{
    return startsWith (bytes, "\xef\xbb\xbf") ? bytes.substr (3) : bytes;
}

// Expects the byte-order mark to be removed already; the caller passes the order it stood for.
std::optional<std::u32string> decodeUtf16 (std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;

    const auto unitAt = [&] (std::size_t index)
    {
        const auto first = byteAt (bytes, 2 * index), second = byteAt (bytes, 2 * index + 1);
        return static_cast<char32_t> (bigEndian ? (first << 8) | second : (second << 8) | first);
    };

    std::u32string text;
    const std::size_t units = bytes.size() / 2;
    text.reserve (units);
    for (std::size_t i = 0; i < units; ++i)
    {
        const char32_t unit = unitAt (i);
        if (unit == 0)
            return std::nullopt;
        if (! isSurrogate (unit))
        {
            text.push_back (unit);
            continue;
        }

        // A high surrogate, then a low one: one code point past the Basic Multilingual Plane.
        if (unit > 0xDBFF || i + 1 == units)
            return std::nullopt;
        // Advances i past the second unit, so the loop does not meet the low surrogate again as a
        // lone one.
        const char32_t low = unitAt (++i);
        if (low < 0xDC00 || low > 0xDFFF)
            return std::nullopt;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        text.push_back (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    }
    return text;
}

std::optional<std::u32string> decodeWindows1252 (std::string_view bytes)
{
    std::u32string text;
    text.reserve (bytes.size());
    for (const char byte : bytes)
    {
        if (byte == 0)
            return std::nullopt;
        text.push_back (static_cast<char32_t> (
            juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (static_cast<juce::uint8> (byte))));
    }
    return text;
}
} // namespace

std::optional<std::u32string> decodeText (std::string_view bytes, TextEncodings encodings)
{
    // Testing these marks before UTF-8 takes nothing away from it, since FE and FF never occur in
    // valid UTF-8. Once a mark is found the result is final: broken UTF-16 is not tried in another
    // encoding.
    if (encodings != TextEncodings::utf8)
    {
        if (startsWith (bytes, "\xfe\xff"))
            return decodeUtf16 (bytes.substr (2), true);
        if (startsWith (bytes, "\xff\xfe"))
            return decodeUtf16 (bytes.substr (2), false);
    }

    bytes = withoutUtf8ByteOrderMark (bytes);
    std::u32string text;
    text.reserve (bytes.size());
    if (decodeUtf8 (bytes, [&text] (char32_t c) { text.push_back (c); }))
        return text;
    // Starts over from the first byte after any UTF-8 mark; what the failed attempt had put into
    // text is dropped.
    if (encodings == TextEncodings::utf8OrUtf16OrWindows1252)
        return decodeWindows1252 (bytes);
    return std::nullopt;
}

std::optional<std::string_view> strictUtf8Bytes (const juce::String& text)
{
    // toRawUTF8 hands over the stored bytes as they are: the strings here are UTF-8 inside.
    const char* const stored = text.toRawUTF8();
    const std::string_view bytes (stored, std::strlen (stored));
    // The sink ignores the code points, so this checks without building a decoded copy.
    if (! decodeUtf8 (bytes, [] (char32_t) {}))
        return std::nullopt;
    return bytes;
}

void appendUtf8 (std::string& utf8, char32_t c)
{
    // The size of c picks one to four bytes, with the top bits in the lead and six in each byte
    // after it: U+20AC becomes E2 82 AC. Surrogates and values past U+10FFFF are not checked for
    // here.
    const auto put = [&utf8] (unsigned value) { utf8.push_back (static_cast<char> (value)); };
    if (c < 0x80)
        put (c);
    else if (c < 0x800)
        put (0xC0 | (c >> 6)), put (0x80 | (c & 0x3F));
    else if (c < 0x10000)
        put (0xE0 | (c >> 12)), put (0x80 | ((c >> 6) & 0x3F)), put (0x80 | (c & 0x3F));
    else
        put (0xF0 | (c >> 18)), put (0x80 | ((c >> 12) & 0x3F)), put (0x80 | ((c >> 6) & 0x3F)), put (0x80 | (c & 0x3F));
}

juce::String makeString (std::u32string_view text)
{
    std::string utf8;
    // A lower bound, as each code point takes at least one byte; text beyond ASCII makes the
    // string grow further.
    utf8.reserve (text.size());
    for (const char32_t c : text)
        appendUtf8 (utf8, c);
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

} // namespace kelm::files
