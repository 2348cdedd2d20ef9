/*
 * Turns a list of named byte blocks into a length-prefixed binary list and back. Writing puts the
 * count first, then each name and block in list order. Reading takes the fields in the same order,
 * so a change to one side needs the same change to the other. Both start at the stream's current
 * position and keep nothing between calls.
 */
#include "framework/processor/BaseCustomData.h"

#include "framework/streams/InputStream.h"
#include "framework/streams/MemoryStream.h"
#include "framework/streams/OutputStream.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kelm::audio
{

namespace
{
std::int32_t checkedInt32 (std::size_t count)
{
    if (count > static_cast<std::size_t> (std::numeric_limits<std::int32_t>::max()))
        throw std::length_error ("custom data too long for an int32 length");
    return static_cast<std::int32_t> (count);
}

// The smallest entry: an int32 name length and an int32 data length.
constexpr std::int64_t minimumEntryBytes = 2 * sizeof (std::int32_t);
} // namespace

void writeCustomDataEntries (files::OutputStream& stream, const std::vector<CustomDataEntry>& entries)
{
    stream.writeValue (checkedInt32 (entries.size()));

    for (const auto& entry : entries)
    {
        stream.writeString (entry.name);

        const auto size = entry.data != nullptr ? entry.data->getSize() : 0;
        if (size > std::numeric_limits<std::int32_t>::max())
            throw std::length_error ("custom data too long for an int32 length");

        stream.writeValue (static_cast<std::int32_t> (size));
        // The test also guards the pointer: an entry with null data has size 0 and is not
        // dereferenced.
        if (size > 0)
            stream.writeExactly (entry.data->getData(), static_cast<int> (size));
    }
}

std::vector<CustomDataEntry> readCustomDataEntries (files::InputStream& stream)
{
    // An entry takes at least 8 bytes, so 80 remaining bytes allow a count of at most 10, which
    // bounds the reserve below.
    const auto count = stream.readCount (minimumEntryBytes);

    std::vector<CustomDataEntry> entries;
    entries.reserve (static_cast<std::size_t> (count));

    std::vector<char> bytes;
    for (std::int32_t i = 0; i < count; ++i)
    {
        CustomDataEntry entry;
        entry.name = stream.readString();

        const auto length = stream.readCount (1);
        entry.data = std::make_shared<files::MemoryStream>();

        if (length > 0)
        {
            bytes.resize (static_cast<std::size_t> (length));
            stream.readExactly (bytes.data(), length);
            entry.data->write (bytes.data(), length);
            entry.data->setPosition (0);
        }

        entries.push_back (std::move (entry));
    }

    return entries;
}

} // namespace kelm::audio
