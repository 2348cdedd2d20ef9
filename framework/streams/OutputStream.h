#pragma once

#include "framework/streams/BinaryOutputStream.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace kelm::files
{

/** The typed layer over a byte sink. A plain value is written as its little-endian bytes with no
    tag or alignment; a text as an int32 byte count followed by the bytes, with no terminator and
    no conversion. A typed write writes all of its bytes or throws: a sink that takes fewer is a
    failure, never a silently shortened record. */
class OutputStream : public BinaryOutputStream
{
public:
    /** Writes value as sizeof (T) little-endian bytes. T is an arithmetic or enumeration type of
        1, 2, 4 or 8 bytes. Throws std::runtime_error when the sink takes fewer bytes. */
    template <typename T>
    void writeValue (T value)
    {
        static_assert (std::is_arithmetic_v<T> || std::is_enum_v<T>, "only plain values have a byte form");
        static_assert (sizeof (T) == 1 || sizeof (T) == 2 || sizeof (T) == 4 || sizeof (T) == 8,
                       "plain values are 1, 2, 4 or 8 bytes wide");

        unsigned char nativeBytes[sizeof (T)];
        std::memcpy (nativeBytes, &value, sizeof (T));
        writeLittleEndian (nativeBytes, static_cast<int> (sizeof (T)));
    }

    /** Writes the int32 byte count, then the bytes. Throws std::length_error for a text longer
        than an int32 can count, and std::runtime_error when the sink takes fewer bytes. */
    void writeString (const std::string& text);

    /** Writes all numBytes bytes or throws std::runtime_error. */
    void writeExactly (const char* data, int numBytes);

private:
    void writeLittleEndian (const unsigned char* nativeBytes, int numBytes);
};

} // namespace kelm::files
