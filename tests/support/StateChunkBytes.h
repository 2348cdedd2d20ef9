#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelm::test
{

/** Builds state chunks byte by byte, little-endian, for tests that need exact or broken ones. */
class ChunkBytes
{
public:
    ChunkBytes& u32 (std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back (static_cast<std::uint8_t> (value >> shift));
        return *this;
    }

    ChunkBytes& i32 (std::int32_t value) { return u32 (static_cast<std::uint32_t> (value)); }

    ChunkBytes& u64 (std::uint64_t value)
    {
        for (int shift = 0; shift < 64; shift += 8)
            bytes.push_back (static_cast<std::uint8_t> (value >> shift));
        return *this;
    }

    ChunkBytes& f32 (float value)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return u32 (bits);
    }

    ChunkBytes& text (const std::string& characters)
    {
        bytes.insert (bytes.end(), characters.begin(), characters.end());
        return *this;
    }

    ChunkBytes& raw (std::initializer_list<std::uint8_t> values)
    {
        bytes.insert (bytes.end(), values.begin(), values.end());
        return *this;
    }

    /** Header of a chunk with the given code and version. */
    ChunkBytes& header (std::uint32_t code, std::uint32_t version = 0x00020201u)
    {
        return u32 (0x4B454C4Du).u32 (code).u32 (version);
    }

    /** A processor state block with these values at indices 0, 1, ... */
    ChunkBytes& stateBlock (const std::vector<float>& values)
    {
        i32 (static_cast<std::int32_t> (values.size()));
        for (std::size_t index = 0; index < values.size(); ++index)
            i32 (static_cast<std::int32_t> (index)).f32 (values[index]);
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace kelm::test
