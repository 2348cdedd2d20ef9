/*
 * Pins down the exact bytes OutputStream produces. Each case pairs a function that writes
 * something with the bytes expected from it; a helper runs the function on a fresh MemoryStream
 * and copies out the content for comparison. Numbers come out with the lowest byte first, and
 * strings as a 4-byte length followed by their bytes, with no terminator. A sink with a fixed
 * capacity then shows that a write taken only in part ends in std::runtime_error.
 */
#include "framework/streams/MemoryStream.h"
#include "framework/streams/OutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::files::output_stream_test
{
namespace
{

using Bytes = std::vector<unsigned char>;

// Takes getSize bytes and not the buffer size, which includes unused room. The bytes are copied
// because the stream that owns them is gone when this returns.
Bytes written (const std::function<void (OutputStream&)>& writeTo)
{
    MemoryStream stream;
    writeTo (stream);
    // Viewed as unsigned, a byte such as 0xfe compares as 254 and not as a negative char.
    const auto* data = reinterpret_cast<const unsigned char*> (stream.getData());
    return Bytes (data, data + stream.getSize());
}

// Two different bytes, so a swapped order shows: 02 01 is right, 01 02 is not.
enum class SmallEnum : std::uint16_t
{
    value = 0x0102
};

// One layout to check; the name also serves as the test name, so it has to be unique among the
// cases.
struct LayoutCase
{
    const char* name;
    std::function<void (OutputStream&)> writeTo;
    Bytes expected;
};

class OutputStreamLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// Comparing whole vectors checks the length too, so one extra byte of tag or padding fails.
TEST_P (OutputStreamLayout, WritesLittleEndianBytesWithoutTagOrPadding)
{
    EXPECT_EQ (written (GetParam().writeTo), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    EveryPlainType, OutputStreamLayout,
    ::testing::Values (
        LayoutCase { "int8", [] (OutputStream& s) { s.writeValue (std::int8_t { -2 }); }, { 0xfe } },
        LayoutCase { "uint8", [] (OutputStream& s) { s.writeValue (std::uint8_t { 0xab }); }, { 0xab } },
        LayoutCase { "char", [] (OutputStream& s) { s.writeValue ('A'); }, { 0x41 } },
        LayoutCase { "bool", [] (OutputStream& s) { s.writeValue (true); }, { 0x01 } },
        LayoutCase { "int16", [] (OutputStream& s) { s.writeValue (std::int16_t { -2 }); }, { 0xfe, 0xff } },
        LayoutCase { "uint16", [] (OutputStream& s) { s.writeValue (std::uint16_t { 0x1234 }); }, { 0x34, 0x12 } },
        LayoutCase { "int32", [] (OutputStream& s) { s.writeValue (std::int32_t { 0x12345678 }); }, { 0x78, 0x56, 0x34, 0x12 } },
        LayoutCase { "int32Negative", [] (OutputStream& s) { s.writeValue (std::int32_t { -2 }); }, { 0xfe, 0xff, 0xff, 0xff } },
        LayoutCase { "uint32", [] (OutputStream& s) { s.writeValue (std::uint32_t { 0xdeadbeef }); }, { 0xef, 0xbe, 0xad, 0xde } },
        LayoutCase { "int64",
                     [] (OutputStream& s) { s.writeValue (std::int64_t { 0x0102030405060708 }); },
                     { 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 } },
        LayoutCase { "uint64",
                     [] (OutputStream& s) { s.writeValue (std::uint64_t { 0x96a005eb045dd0af }); },
                     { 0xaf, 0xd0, 0x5d, 0x04, 0xeb, 0x05, 0xa0, 0x96 } },
        LayoutCase { "float", [] (OutputStream& s) { s.writeValue (1.0f); }, { 0x00, 0x00, 0x80, 0x3f } },
        LayoutCase { "floatNegative", [] (OutputStream& s) { s.writeValue (-3.0f); }, { 0x00, 0x00, 0x40, 0xc0 } },
        LayoutCase { "double", [] (OutputStream& s) { s.writeValue (1.0); }, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f } },
        LayoutCase { "enum", [] (OutputStream& s) { s.writeValue (SmallEnum::value); }, { 0x02, 0x01 } },
        LayoutCase { "sequence",
                     [] (OutputStream& s)
                     {
                         s.writeValue (std::int32_t { 2 });
                         // Starts right behind the four bytes of the integer; 0.5f is 0x3f000000,
                         // which makes 8 bytes in all.
                         s.writeValue (0.5f);
                     },
                     { 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f } },
        LayoutCase { "string", [] (OutputStream& s) { s.writeString ("abc"); }, { 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c' } },
        LayoutCase { "emptyString", [] (OutputStream& s) { s.writeString (""); }, { 0x00, 0x00, 0x00, 0x00 } },
        LayoutCase { "stringWithZeroByte",
                     [] (OutputStream& s) { s.writeString (std::string ("a\0b", 3)); },
                     { 0x03, 0x00, 0x00, 0x00, 'a', 0x00, 'b' } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A sink that takes at most `capacity` bytes in all, like a full disk.
class LimitedSink : public OutputStream
{
public:
    explicit LimitedSink (int capacityInBytes) : capacity (capacityInBytes) {}

    // Ignores the data and only counts. The outer max keeps a negative count from moving the
    // position backwards, and once the sink is full the result is 0.
    int write (const char*, int numBytes) override
    {
        const auto taken = std::max (0, std::min (numBytes, capacity - position));
        position += taken;
        return taken;
    }

    // Refuses every seek, so the position changes through write alone.
    bool setPosition (std::int64_t) override { return false; }
    std::int64_t getPosition() override { return position; }

private:
    int capacity;
    int position = 0;
};

// With room for 6 bytes the first value takes 4. The second gets only 2 of its 4 bytes in and
// throws; those 2 stay counted, so the sink is now full and the string fails as well.
TEST (OutputStream, ASinkThatTakesFewerBytesIsAFailure)
{
    LimitedSink sink (6);
    EXPECT_NO_THROW (sink.writeValue (std::int32_t { 1 }));
    EXPECT_THROW (sink.writeValue (std::int32_t { 2 }), std::runtime_error);
    EXPECT_THROW (sink.writeString ("x"), std::runtime_error);
}

} // namespace
} // namespace kelm::files::output_stream_test
