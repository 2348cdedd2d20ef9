#include "framework/processor/Guid.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <tuple>

namespace kelm
{

namespace
{
int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the hexadecimal number at the start of text[start, start + width): leading blanks
// are skipped, reading stops at the first non-hex character, and a piece cut short by the
// end of the text is read from what remains. No piece is wider than 8 digits, so the value
// always fits.
std::uint32_t parseHexPiece (const std::string& text, std::size_t start, std::size_t width)
{
    if (start > text.size())
        throw std::out_of_range ("invalid string position");

    const auto end = std::min (text.size(), start + width);
    auto i = start;

    while (i < end && std::isspace (static_cast<unsigned char> (text[i])))
        ++i;

    if (i == end || hexDigitValue (text[i]) < 0)
        throw std::invalid_argument ("invalid stoul argument");

    std::uint32_t value = 0;

    for (; i < end && hexDigitValue (text[i]) >= 0; ++i)
        value = value * 16 + static_cast<std::uint32_t> (hexDigitValue (text[i]));

    return value;
}

auto fields (const Guid& g)
{
    return std::tie (g.data1, g.data2, g.data3, g.data4);
}
} // namespace

Guid::Guid (std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::array<std::uint8_t, 8>& d4)
    : data1 (d1),
      data2 (d2),
      data3 (d3),
      data4 (d4)
{
}

std::string Guid::toString() const
{
    char text[36];
    std::snprintf (text, sizeof (text), "%08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x", static_cast<unsigned> (data1),
                   static_cast<unsigned> (data2), static_cast<unsigned> (data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                   data4[5], data4[6], data4[7]);
    return text;
}

Guid Guid::fromString (const std::string& text)
{
    std::string digits = text;
    digits.erase (std::remove (digits.begin(), digits.end(), '-'), digits.end());

    Guid guid;
    guid.data1 = parseHexPiece (digits, 0, 8);
    guid.data2 = static_cast<std::uint16_t> (parseHexPiece (digits, 8, 4));
    guid.data3 = static_cast<std::uint16_t> (parseHexPiece (digits, 12, 4));

    for (std::size_t i = 0; i < guid.data4.size(); ++i)
        guid.data4[i] = static_cast<std::uint8_t> (parseHexPiece (digits, 16 + 2 * i, 2));

    return guid;
}

bool Guid::operator== (const Guid& other) const
{
    return fields (*this) == fields (other);
}

bool Guid::operator!= (const Guid& other) const
{
    return ! (*this == other);
}

bool Guid::operator<(const Guid& other) const
{
    return fields (*this) < fields (other);
}

} // namespace kelm
