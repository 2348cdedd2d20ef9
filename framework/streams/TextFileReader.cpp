#include "framework/streams/TextFileReader.h"

namespace kelm::files
{

std::optional<std::string> readFileBytes (const juce::File& file, std::int64_t maximumBytes)
{
    // The reported size only spares opening a file that is plainly too large; the bounded read
    // below is what holds.
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return std::nullopt;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;

    // One byte past the limit, so that a file that grew meanwhile is still refused.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumBytes + 1));
    const auto size = static_cast<std::int64_t> (bytes.getSize());
    if (size == 0 || size > maximumBytes)
        return std::nullopt;

    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

std::optional<juce::String> readTextFile (const juce::File& file, std::int64_t maximumBytes, TextEncodings encodings)
{
    const auto bytes = readFileBytes (file, maximumBytes);
    if (! bytes.has_value())
        return std::nullopt;

    const auto text = decodeText (*bytes, encodings);
    if (! text.has_value())
        return std::nullopt;
    return makeString (*text);
}

} // namespace kelm::files
