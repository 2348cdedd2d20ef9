/*
 * Keeps the bytes in a vector together with a position and a content size that is tracked apart
 * from the vector's length. Writes and forward seeks grow the vector, but only a write raises the
 * size, and read stops there.
 */
#include "framework/streams/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace kelm::files
{

int MemoryStream::write (const char* data, int numBytes)
{
    if (numBytes <= 0)
        return 0;

    const auto end = position + numBytes;
    // Growing may move the storage, so it comes before the copy, and a pointer taken earlier from
    // getData may dangle afterwards. A first write of 4 bytes leaves a buffer of 1028 and a size
    // of 4.
    ensureBufferSize (end);
    std::memcpy (buffer.data() + position, data, static_cast<std::size_t> (numBytes));
    position = end;
    // Overwriting must not shorten the content: with size 10, 4 bytes written at 2 end at 6 and
    // the size stays 10.
    size = std::max (size, position);
    return numBytes;
}

int MemoryStream::read (char* data, int numBytes)
{
    if (numBytes <= 0)
        return 0;

    // Negative after a seek past the content, hence the clamp to 0.
    const auto available = std::max<std::int64_t> (size - position, 0);
    const auto count = static_cast<int> (std::min<std::int64_t> (numBytes, available));

    if (count > 0)
        std::memcpy (data, buffer.data() + position, static_cast<std::size_t> (count));

    position += count;
    return count;
}

bool MemoryStream::setPosition (std::int64_t newPosition)
{
    if (newPosition < 0)
        return false;

    if (newPosition > size)
        ensureBufferSize (newPosition);

    position = newPosition;
    return true;
}

std::int64_t MemoryStream::getPosition()
{
    return position;
}

std::int64_t MemoryStream::getSize()
{
    return size;
}

bool MemoryStream::isOpen()
{
    return true;
}

void MemoryStream::close() {}

const char* MemoryStream::getData() const
{
    return buffer.data();
}

std::int64_t MemoryStream::getBufferSize() const
{
    return static_cast<std::int64_t> (buffer.size());
}

void MemoryStream::ensureBufferSize (std::int64_t minimumSize)
{
    // New bytes are zero, which is what a gap left by a seek must read as.
    if (minimumSize > static_cast<std::int64_t> (buffer.size()))
        buffer.resize (static_cast<std::size_t> (minimumSize + growthStep));
}

} // namespace kelm::files
