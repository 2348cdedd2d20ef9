#pragma once

#include "framework/streams/BinaryInputStream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace kelm::files
{

/** The typed layer over a byte source; the reverse of OutputStream.

    What a stream holds comes from outside (host chunks, snapshots, files), so every typed read
    checks what it gets: a value cut short by the end of the stream throws std::out_of_range, and
    a byte count or item count that the remaining bytes cannot hold throws std::length_error
    before anything is allocated for it. After a throw the position is unspecified; the reader
    treats the whole record as unreadable. */
class InputStream : public BinaryInputStream
{
public:
    /** Reads sizeof (T) little-endian bytes into value (a bool reads one byte, non-zero is
        true). Throws std::out_of_range, leaving value unchanged, when fewer bytes remain. */
    template <typename T>
    void readValue (T& value)
    {
        static_assert (std::is_arithmetic_v<T> || std::is_enum_v<T>, "only plain values have a byte form");
        static_assert (sizeof (T) == 1 || sizeof (T) == 2 || sizeof (T) == 4 || sizeof (T) == 8,
                       "plain values are 1, 2, 4 or 8 bytes wide");

        unsigned char nativeBytes[sizeof (T)];
        readLittleEndian (nativeBytes, static_cast<int> (sizeof (T)));

        if constexpr (std::is_same_v<T, bool>)
            value = nativeBytes[0] != 0;
        else
            std::memcpy (&value, nativeBytes, sizeof (T));
    }

    /** Reads an int32 count of items that take at least bytesPerItem bytes each (at least 1)
        further on in the stream. Throws std::length_error when the count is negative or when
        the remaining bytes cannot hold that many items, so a corrupt count fails here instead of
        driving a huge allocation or a loop of billions. */
    std::int32_t readCount (std::int64_t bytesPerItem);

    /** Reads a length-prefixed text: an int32 byte count, then the bytes. Throws
        std::length_error for a negative count or one larger than the remaining bytes. */
    std::string readString();

    /** Reads exactly numBytes bytes, or throws std::out_of_range without reading any when fewer
        remain. */
    void readExactly (char* data, int numBytes);

    /** The bytes between the position and the size; 0 when the position is at or past the end. */
    std::int64_t getRemainingBytes();

private:
    void readLittleEndian (unsigned char* nativeBytes, int numBytes);
};

} // namespace kelm::files
