/*
 * Converts wide text to UTF-8 and passes on the platform's temporary folder path. toUtf8 walks the
 * text once, joins surrogate pairs, throws on invalid values and hands each code point to
 * appendUtf8, which does no checking of its own.
 */
#include "framework/util/TextHelpers.h"

#include "platform/system/SystemFolders.h"

#include <stdexcept>

namespace kelm
{

namespace
{
constexpr char32_t highSurrogateFirst = 0xD800;
constexpr char32_t lowSurrogateFirst = 0xDC00;
constexpr char32_t surrogateEnd = 0xE000;
constexpr char32_t lastCodePoint = 0x10FFFF;

bool isHighSurrogate (char32_t c)
{
    return c >= highSurrogateFirst && c < lowSurrogateFirst;
}
bool isLowSurrogate (char32_t c)
{
    return c >= lowSurrogateFirst && c < surrogateEnd;
}

void appendUtf8 (std::string& out, char32_t c)
{
    const auto byte = [] (char32_t bits) { return static_cast<char> (bits); };

    // The lead byte carries the length and the top bits, each later byte six more: U+20AC takes
    // the three-byte branch and becomes E2 82 AC.
    if (c < 0x80)
    {
        out += byte (c);
    }
    else if (c < 0x800)
    {
        out += byte (0xC0 | (c >> 6));
        out += byte (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += byte (0xE0 | (c >> 12));
        out += byte (0x80 | ((c >> 6) & 0x3F));
        out += byte (0x80 | (c & 0x3F));
    }
    else
    {
        out += byte (0xF0 | (c >> 18));
        out += byte (0x80 | ((c >> 12) & 0x3F));
        out += byte (0x80 | ((c >> 6) & 0x3F));
        out += byte (0x80 | (c & 0x3F));
    }
}
} // namespace

std::string toUtf8 (const std::wstring& text)
{
    static_assert (sizeof (wchar_t) == 4, "wide text is expected to hold UTF-32 code units");

    std::string out;
    out.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        auto c = static_cast<char32_t> (text[i]);

        if (isHighSurrogate (c) && i + 1 < text.size() && isLowSurrogate (static_cast<char32_t> (text[i + 1])))
        {
            // Advancing i consumes the low half; otherwise the next pass would meet it alone and
            // throw.
            const auto low = static_cast<char32_t> (text[++i]);
            // Each half supplies ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - highSurrogateFirst) << 10) + (low - lowSurrogateFirst);
        }
        else if (isHighSurrogate (c) || isLowSurrogate (c))
        {
            throw std::range_error ("toUtf8: unpaired surrogate in wide text");
        }
        else if (c > lastCodePoint)
        {
            throw std::range_error ("toUtf8: wide character beyond U+10FFFF");
        }

        appendUtf8 (out, c);
    }
    return out;
}

std::string getTemporaryFolderPath()
{
    return platform::getTemporaryFolder();
}

} // namespace kelm
