#include "framework/streams/InputStream.h"

#include <algorithm>
#include <stdexcept>

namespace kelm::files
{

namespace
{
// Stores the low numBytes bytes of bits in the machine's own byte order.
void fromInteger (std::uint64_t bits, unsigned char* nativeBytes, int numBytes)
{
    switch (numBytes)
    {
        case 1:
        {
            const auto v = static_cast<std::uint8_t> (bits);
            std::memcpy (nativeBytes, &v, 1);
            break;
        }
        case 2:
        {
            const auto v = static_cast<std::uint16_t> (bits);
            std::memcpy (nativeBytes, &v, 2);
            break;
        }
        case 4:
        {
            const auto v = static_cast<std::uint32_t> (bits);
            std::memcpy (nativeBytes, &v, 4);
            break;
        }
        default:
        {
            std::memcpy (nativeBytes, &bits, 8);
            break;
        }
    }
}
} // namespace

std::int32_t InputStream::readCount (std::int64_t bytesPerItem)
{
    std::int32_t count = 0;
    readValue (count);

    if (count < 0)
        throw std::length_error ("InputStream: negative count");

    // Divide rather than multiply: count times a large item size must not overflow.
    if (count > getRemainingBytes() / std::max<std::int64_t> (bytesPerItem, 1))
        throw std::length_error ("InputStream: count larger than the remaining bytes can hold");

    return count;
}

std::string InputStream::readString()
{
    const auto length = readCount (1);
    std::string text (static_cast<std::size_t> (length), '\0');
    readExactly (text.data(), length);
    return text;
}

void InputStream::readExactly (char* data, int numBytes)
{
    if (numBytes <= 0)
        return;

    if (numBytes > getRemainingBytes())
        throw std::out_of_range ("InputStream: read past the end of the stream");

    // A source whose size overstates its content still fails here rather than passing off a
    // partly filled value as read.
    if (read (data, numBytes) != numBytes)
        throw std::out_of_range ("InputStream: read past the end of the stream");
}

std::int64_t InputStream::getRemainingBytes()
{
    return std::max<std::int64_t> (getSize() - getPosition(), 0);
}

void InputStream::readLittleEndian (unsigned char* nativeBytes, int numBytes)
{
    char littleEndian[8];
    readExactly (littleEndian, numBytes);

    // Through an integer, so that the byte order on the wire never depends on the machine's.
    std::uint64_t bits = 0;

    for (int i = 0; i < numBytes; ++i)
        bits |= static_cast<std::uint64_t> (static_cast<unsigned char> (littleEndian[i])) << (8 * i);

    fromInteger (bits, nativeBytes, numBytes);
}

} // namespace kelm::files
