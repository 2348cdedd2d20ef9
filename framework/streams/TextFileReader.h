#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace kelm::files
{

/** What a reader of outside text files takes as text. Every choice takes UTF-8 and skips a
    leading UTF-8 byte-order mark. */
enum class TextEncodings
{
    utf8,                    ///< UTF-8 only; any other bytes are refused
    utf8OrUtf16,             ///< also UTF-16 after a byte-order mark of either order
    utf8OrUtf16OrWindows1252 ///< as utf8OrUtf16; bytes that are not UTF-8 are read as Windows-1252,
                             ///< as the framework's own file reading does
};

/** Reads a text file that comes from outside (settings, presets, translations) without trusting
    its reported size: at most maximumBytes + 1 bytes are read, whatever the file does meanwhile,
    so a file that grew after its size was checked, or one that reports no size (a pipe), is
    refused rather than read whole.

    Nullopt for a missing, unreadable or empty file, for one longer than maximumBytes, and for
    bytes the encodings do not take. Any thread but the audio thread: does file I/O and
    allocates. Throws nothing but std::bad_alloc. */
std::optional<juce::String> readTextFile (const juce::File& file, std::int64_t maximumBytes,
                                          TextEncodings encodings);

} // namespace kelm::files
