#pragma once

#include "framework/streams/TextDecoding.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kelm::files
{

/** The bytes of a file that comes from outside, read as readTextFile reads them: nullopt for a
    missing, unreadable or empty file and for one longer than maximumBytes. Any thread but the
    audio thread: does file I/O and allocates. Throws nothing but std::bad_alloc. */
std::optional<std::string> readFileBytes (const juce::File& file, std::int64_t maximumBytes);

/** Reads a text file that comes from outside (settings, presets, translations) without trusting
    its reported size: at most maximumBytes + 1 bytes are read, whatever the file does meanwhile,
    so a file that grew after its size was checked, or one that reports no size (a pipe), is
    refused rather than read whole.

    The bytes become text through decodeText. Nullopt for a missing, unreadable or empty file,
    for one longer than maximumBytes, and for bytes the encodings do not take. Any thread but
    the audio thread: does file I/O and allocates. Throws nothing but std::bad_alloc. */
std::optional<juce::String> readTextFile (const juce::File& file, std::int64_t maximumBytes, TextEncodings encodings);

} // namespace kelm::files
