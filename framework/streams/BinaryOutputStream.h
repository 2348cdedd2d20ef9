#pragma once

#include <cstdint>

namespace kelm::files
{

/** An abstract byte sink with a position. Streams are handed around by std::shared_ptr and
    belong to the thread that writes them; nothing here locks. */
class BinaryOutputStream
{
public:
    virtual ~BinaryOutputStream() = default;

    /** Writes numBytes bytes at the current position and moves past them. Returns the number of
        bytes written, which a sink may make smaller than numBytes when it cannot take them all. */
    virtual int write (const char* data, int numBytes) = 0;

    /** Pushes buffered bytes to their destination; nothing by default. */
    virtual void flush() {}

    /** Moves the write position; false when the sink cannot go there. */
    virtual bool setPosition (std::int64_t newPosition) = 0;

    virtual std::int64_t getPosition() = 0;

    virtual bool isOpen() { return true; }

    virtual void close() {}
};

} // namespace kelm::files
