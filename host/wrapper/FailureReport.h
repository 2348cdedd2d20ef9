#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace kelm
{

// Failures that an entry point swallows, so that the host keeps running, are reported on the
// standard error stream. stdio rather than iostreams, and nothing formatted beyond one fprintf.
// Any thread but the audio thread, which must not write (a system call, and the stream's lock):
// it notes its failure in a PendingFailure for another thread to write out. Nothing allocated
// here; never throws.

/** One line: "<source>: <operation> failed: <what>". */
void reportFailure (const char* source, const char* operation, const char* what) noexcept;

/** One line for an operation on a named item: "<source>: <operation> of "<item>" failed: <what>". */
void reportFailure (const char* source, const char* operation, const std::string& item, const char* what) noexcept;

/** The failure's own text as it is, with no source and no line end: the shortest report, for
    the block road. */
void reportFailure (const char* what) noexcept;

/** One failure noted where nothing may be written, locked or allocated (the audio thread), kept
    in a fixed-size record until a thread that may write (the message thread) reports it with
    reportFailure (what). It holds one failure at a time: one noted while another waits is
    dropped, so that a processor that fails in every block is reported once a delivery rather
    than hundreds of times a second.

    note: any thread; wait-free, no system call; a text longer than the record is cut.
    writeOut: one thread at a time. */
class PendingFailure
{
public:
    /** The longest text kept, with its terminating zero. */
    static constexpr std::size_t capacity = 256;

    /** Keeps a copy of what, unless a failure already waits. */
    void note (const char* what) noexcept;

    /** Reports the waiting failure, if there is one, and empties the record; true when one was
        written. */
    bool writeOut() noexcept;

private:
    enum State : int
    {
        empty,   // note may take the record
        writing, // note is copying its text in
        full     // the text waits for writeOut
    };

    std::atomic<int> state { empty };
    std::array<char, capacity> text {};
};

} // namespace kelm
