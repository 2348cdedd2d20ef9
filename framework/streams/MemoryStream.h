#pragma once

#include "framework/streams/InputStream.h"
#include "framework/streams/OutputStream.h"

#include <cstdint>
#include <vector>

namespace kelm::files
{

/** A growable in-memory buffer that is both a sink and a source, with one position shared by
    both sides: after writing, set the position to 0 before reading back.

    The content is the bytes [0, getSize()): size is the highest position any write has reached.
    The buffer may be longer than that; the bytes beyond the size are zero and never reach a
    reader. Owned by one thread at a time; nothing here locks. Writing and seeking allocate. */
class MemoryStream : public OutputStream, public InputStream
{
public:
    MemoryStream() = default;

    /** Copies the bytes in at the position, growing the buffer to the end of the write plus
        growthStep when it is too short (a gap left by an earlier seek reads as zeros). Returns
        numBytes; nothing for numBytes <= 0. */
    int write (const char* data, int numBytes) override;

    /** Copies up to numBytes bytes of content from the position; fewer (down to 0) at the end,
        leaving the rest of data untouched. */
    int read (char* data, int numBytes) override;

    /** Moves the shared position; a position beyond the content makes room in the buffer but
        leaves the size alone. A negative position is refused with false. */
    bool setPosition (std::int64_t newPosition) override;

    std::int64_t getPosition() override;

    /** The number of bytes of content. */
    std::int64_t getSize() override;

    bool isOpen() override;
    void close() override;

    /** The first byte of the buffer; callers read getSize() bytes from it. Null while nothing
        has been allocated. */
    const char* getData() const;

    /** The allocated extent of the buffer, which is at least the size. */
    std::int64_t getBufferSize() const;

    /** Extra bytes allocated whenever the buffer must grow, so that a run of small writes does
        not reallocate on every one. */
    static constexpr std::int32_t growthStep = 1024;

private:
    void ensureBufferSize (std::int64_t minimumSize);

    std::vector<char> buffer;
    std::int64_t position = 0;
    std::int64_t size = 0;
};

} // namespace kelm::files
