#pragma once

#include <string>

namespace kelm
{

// Failures that an entry point swallows, so that the host keeps running, are reported on the
// standard error stream. stdio rather than iostreams, and nothing formatted beyond one fprintf:
// these also run on the audio thread, where they should do as little as they can. Any thread;
// no lock but the stream's own, nothing allocated here; never throws.

/** One line: "<source>: <operation> failed: <what>". */
void reportFailure (const char* source, const char* operation, const char* what) noexcept;

/** One line for an operation on a named item: "<source>: <operation> of "<item>" failed: <what>". */
void reportFailure (const char* source, const char* operation, const std::string& item,
                    const char* what) noexcept;

/** The failure's own text as it is, with no source and no line end: the shortest report, for
    the block road. */
void reportFailure (const char* what) noexcept;

} // namespace kelm
