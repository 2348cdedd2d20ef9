/*
 * Gives values and texts their byte form and passes them to the sink's write. Both end in
 * writeExactly, the one place that turns a short write into an exception, so a failure can leave
 * part of a record already in the sink.
 */
#include "framework/streams/OutputStream.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kelm::files
{

namespace
{
// The value held by the first numBytes bytes, read in the machine's own byte order.
std::uint64_t toInteger (const unsigned char* nativeBytes, int numBytes)
{
    switch (numBytes)
    {
        case 1:
        {
            std::uint8_t v;
            std::memcpy (&v, nativeBytes, 1);
            return v;
        }
        case 2:
        {
            std::uint16_t v;
            std::memcpy (&v, nativeBytes, 2);
            return v;
        }
        case 4:
        {
            std::uint32_t v;
            std::memcpy (&v, nativeBytes, 4);
            return v;
        }
        // Stands for 8 bytes, since writeValue admits only widths of 1, 2, 4 and 8.
        default:
        {
            std::uint64_t v;
            std::memcpy (&v, nativeBytes, 8);
            return v;
        }
    }
}
} // namespace

void OutputStream::writeString (const std::string& text)
{
    // Checked before the count is written, so a refused text leaves the sink untouched and the
    // cast below cannot overflow.
    if (text.size() > static_cast<std::size_t> (std::numeric_limits<std::int32_t>::max()))
        throw std::length_error ("OutputStream: text too long for its byte count");

    const auto length = static_cast<std::int32_t> (text.size());
    writeValue (length);
    writeExactly (text.data(), length);
}

void OutputStream::writeExactly (const char* data, int numBytes)
{
    // An empty text ends here: its count of 0 is written, and the sink gets no second call.
    if (numBytes <= 0)
        return;

    if (write (data, numBytes) != numBytes)
        throw std::runtime_error ("OutputStream: the sink did not take all bytes");
}

void OutputStream::writeLittleEndian (const unsigned char* nativeBytes, int numBytes)
{
    // Through an integer, so that the byte order on the wire never depends on the machine's.
    const auto bits = toInteger (nativeBytes, numBytes);
    char littleEndian[8];

    // Lowest byte first: the 16-bit value 0x0102 goes out as 02 01.
    for (int i = 0; i < numBytes; ++i)
        littleEndian[i] = static_cast<char> ((bits >> (8 * i)) & 0xff);

    writeExactly (littleEndian, numBytes);
}

} // namespace kelm::files
