#include "framework/streams/TextFileReader.h"

namespace kelm::files
{

namespace
{
bool startsWithUtf16ByteOrderMark (const char* data, int size) noexcept
{
    return size >= 2
           && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
               || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
}

std::optional<juce::String> decodeText (const char* data, int size, TextEncodings encodings)
{
    if (encodings != TextEncodings::utf8 && startsWithUtf16ByteOrderMark (data, size))
        return juce::String::createStringFromData (data, size);

    const int skip = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;
    if (juce::CharPointer_UTF8::isValidString (data + skip, size - skip))
        return juce::String::fromUTF8 (data + skip, size - skip);

    // The framework's decoding takes what is not UTF-8 as Windows-1252.
    if (encodings == TextEncodings::utf8OrUtf16OrWindows1252)
        return juce::String::createStringFromData (data, size);
    return std::nullopt;
}
} // namespace

std::optional<juce::String> readTextFile (const juce::File& file, std::int64_t maximumBytes,
                                          TextEncodings encodings)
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

    return decodeText (static_cast<const char*> (bytes.getData()), static_cast<int> (size), encodings);
}

} // namespace kelm::files
