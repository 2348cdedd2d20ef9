#pragma once

#include <cstdint>

namespace kelm::files
{

/** An abstract byte source with a position and a known size. Streams are handed around by
    std::shared_ptr and belong to the thread that reads them; nothing here locks. */
class BinaryInputStream
{
public:
    virtual ~BinaryInputStream() = default;

    /** Reads up to numBytes bytes from the current position and moves past them. Returns the
        number of bytes read: fewer (down to 0) at the end of the source, and the destination's
        remaining bytes are left untouched. */
    virtual int read (char* data, int numBytes) = 0;

    /** Moves the read position; false when the source cannot go there. */
    virtual bool setPosition (std::int64_t newPosition) = 0;

    virtual std::int64_t getPosition() = 0;

    /** The number of bytes of content. */
    virtual std::int64_t getSize() = 0;

    virtual bool isOpen() { return true; }

    virtual void close() {}
};

} // namespace kelm::files
