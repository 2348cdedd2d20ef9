#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelm
{

/** The 16-byte id by which a processor class names itself, written into preset documents as
    text. A plain value; the all-zero id belongs to a processor that names none. */
struct Guid
{
    /** The all-zero id. */
    Guid() = default;

    Guid (std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::array<std::uint8_t, 8>& data4);

    /** Lower-case hexadecimal, 8-4-4-16 digits with three dashes (35 characters); every field is
        padded with leading zeros to its full width. */
    std::string toString() const;

    /** Parses the text form. Dashes anywhere are ignored; what remains is cut at fixed places
        (data1 from 0 to 7, data2 from 8 to 11, data3 from 12 to 15, byte i of data4 from 16 + 2i),
        and each piece is read as hexadecimal of either case after leading blanks, up to its first
        non-hex character. Throws std::out_of_range "invalid string position" when a piece would
        start beyond the end of the text, and std::invalid_argument "invalid stoul argument" when
        a piece has no leading hex digit (an empty piece, a sign or any other character). */
    static Guid fromString (const std::string& text);

    bool operator== (const Guid& other) const;
    bool operator!= (const Guid& other) const;

    /** A strict order over all fields, so that ids can key ordered containers. */
    bool operator<(const Guid& other) const;

    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4 {};
};

} // namespace kelm
