#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kelm::files
{
class InputStream;
class MemoryStream;
class OutputStream;
} // namespace kelm::files

namespace kelm::audio
{

/** One named block of bytes that a processor keeps beside its parameter values. The block is the
    whole content of data, from its start to its size. */
struct CustomDataEntry
{
    std::string name;
    std::shared_ptr<files::MemoryStream> data;
};

/** A mix-in for processors that keep named data blocks beside their parameters. Users find it by
    a dynamic cast of the processor; the processor state block, preset documents and settings
    snapshots carry the blocks. Called on the thread that saves or restores state (message thread
    or the host's calling thread), never on the audio thread. */
class BaseCustomData
{
public:
    virtual ~BaseCustomData() = default;

    /** Fills entries with the processor's current blocks (replacing what it held). */
    virtual bool getCustomData (std::vector<CustomDataEntry>& entries) = 0;

    /** Replaces the processor's blocks by entries; an empty list clears them. */
    virtual bool setCustomData (const std::vector<CustomDataEntry>& entries) = 0;
};

//==============================================================================
/** Writes int32 entry count, then per entry int32 name length, the name's bytes, int32 data
    length and the data bytes (an entry without data has length 0). Throws what the stream
    throws when the sink cannot take the bytes. */
void writeCustomDataEntries (files::OutputStream& stream, const std::vector<CustomDataEntry>& entries);

/** Reads what writeCustomDataEntries writes; each data block becomes a new MemoryStream holding
    exactly those bytes, positioned at 0. The bytes come from outside, so every count and length
    is checked against the remaining bytes before anything is allocated for it: a malformed or
    truncated list throws std::length_error or std::out_of_range, with the stream position
    unspecified. */
std::vector<CustomDataEntry> readCustomDataEntries (files::InputStream& stream);

} // namespace kelm::audio
