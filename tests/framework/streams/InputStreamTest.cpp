/*
 * Tests how InputStream reads fixed-size values, strings with a length in front, and item counts.
 * Most tests fill a MemoryStream, rewind it to 0 and read it back, since writing leaves the shared
 * position at the end. Two kinds of failure are kept apart: std::out_of_range when the bytes run
 * out, and std::length_error when a count is negative or needs more bytes than remain. A source
 * that delivers less than its size promises shows that checking the size is not enough.
 */
#include "framework/streams/InputStream.h"
#include "framework/streams/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::files
{
namespace
{

// A stream holding exactly these bytes, positioned at 0.
std::shared_ptr<MemoryStream> streamOf (const std::vector<unsigned char>& bytes)
{
    auto stream = std::make_shared<MemoryStream>();
    stream->write (reinterpret_cast<const char*> (bytes.data()), static_cast<int> (bytes.size()));
    stream->setPosition (0);
    return stream;
}

// Lays out a 4-byte count followed by bytesAfter bytes of 'x', the same form as a string. The two
// numbers need not agree, which is how corrupt lengths are made: count 9 with 8 bytes after it.
// bytesAfter must not be negative, as the cast would turn it into a huge size.
std::shared_ptr<MemoryStream> streamWithCount (std::int32_t count, int bytesAfter)
{
    auto stream = std::make_shared<MemoryStream>();
    stream->writeValue (count);
    // The temporary string lives until the end of the statement, so its data stays valid during
    // the call.
    stream->writeExactly (std::string (static_cast<std::size_t> (bytesAfter), 'x').data(), bytesAfter);
    stream->setPosition (0);
    return stream;
}

// T appears in no parameter, so callers must name it, and that choice decides how many bytes are
// consumed. An exception from readValue passes straight through.
template <typename T>
T readBack (InputStream& stream)
{
    T value {};
    stream.readValue (value);
    return value;
}

// The value 0xfffe needs both bytes and has its top bit set, so a lost byte or a sign extension
// would change it.
enum class SmallEnum : std::uint16_t
{
    first = 1,
    last = 0xfffe
};

TEST (InputStream, DecodesLittleEndianBytes)
{
    // The 19 bytes are spelled out rather than written by a stream, so a byte-order mistake made
    // equally in writing and reading cannot cancel out. They split into 4 + 8 + 4 + 2 + 1; for
    // example 00 00 40 c0 is 0xc0400000, the float -3.
    auto stream = streamOf (
        { 0x78, 0x56, 0x34, 0x12, 0xaf, 0xd0, 0x5d, 0x04, 0xeb, 0x05, 0xa0, 0x96, 0x00, 0x00, 0x40, 0xc0, 0xfe, 0xff, 0x02 });

    EXPECT_EQ (readBack<std::int32_t> (*stream), 0x12345678);
    EXPECT_EQ (readBack<std::uint64_t> (*stream), 0x96a005eb045dd0afu);
    EXPECT_EQ (readBack<float> (*stream), -3.0f);
    EXPECT_EQ (readBack<std::int16_t> (*stream), -2);
    EXPECT_TRUE (readBack<bool> (*stream)); // any non-zero byte is true
    // Holds only if each read consumed exactly the width of its type.
    EXPECT_EQ (stream->getPosition(), stream->getSize());
}

// The stream carries no type tags, so the reads below must follow the order of these writes;
// swapping two of different widths would shift everything after them.
TEST (InputStream, EveryPlainTypeRoundTrips)
{
    MemoryStream stream;
    stream.writeValue (std::numeric_limits<std::int8_t>::min());
    stream.writeValue (std::numeric_limits<std::uint8_t>::max());
    stream.writeValue (std::numeric_limits<std::int16_t>::min());
    stream.writeValue (std::numeric_limits<std::uint16_t>::max());
    stream.writeValue (std::numeric_limits<std::int32_t>::min());
    stream.writeValue (std::numeric_limits<std::uint32_t>::max());
    stream.writeValue (std::numeric_limits<std::int64_t>::min());
    stream.writeValue (std::numeric_limits<std::uint64_t>::max());
    stream.writeValue (-0.0f);
    stream.writeValue (std::numeric_limits<float>::denorm_min());
    stream.writeValue (std::numeric_limits<double>::infinity());
    stream.writeValue (std::nan (""));
    stream.writeValue (3.14159265358979);
    stream.writeValue (false);
    stream.writeValue (SmallEnum::last);
    // The widths add up to 65 bytes, with no padding between values. A wrong total ends the test
    // here, because the reads after it would be out of step.
    ASSERT_EQ (stream.getSize(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 8 + 8 + 1 + 2);

    ASSERT_TRUE (stream.setPosition (0));
    EXPECT_EQ (readBack<std::int8_t> (stream), std::numeric_limits<std::int8_t>::min());
    EXPECT_EQ (readBack<std::uint8_t> (stream), std::numeric_limits<std::uint8_t>::max());
    EXPECT_EQ (readBack<std::int16_t> (stream), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ (readBack<std::uint16_t> (stream), std::numeric_limits<std::uint16_t>::max());
    EXPECT_EQ (readBack<std::int32_t> (stream), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ (readBack<std::uint32_t> (stream), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ (readBack<std::int64_t> (stream), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ (readBack<std::uint64_t> (stream), std::numeric_limits<std::uint64_t>::max());

    // -0.0f compares equal to 0.0f, so only the sign bit can show that the sign survived.
    const auto negativeZero = readBack<float> (stream);
    EXPECT_EQ (negativeZero, 0.0f);
    EXPECT_TRUE (std::signbit (negativeZero));

    // The smallest subnormal float becomes 0 if anything on the way flushes subnormals.
    EXPECT_EQ (readBack<float> (stream), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ (readBack<double> (stream), std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so it can't be checked with EXPECT_EQ.
    EXPECT_TRUE (std::isnan (readBack<double> (stream)));
    EXPECT_EQ (readBack<double> (stream), 3.14159265358979);
    EXPECT_FALSE (readBack<bool> (stream));
    EXPECT_EQ (readBack<SmallEnum> (stream), SmallEnum::last);
    EXPECT_EQ (stream.getPosition(), stream.getSize());
}

class StringRoundTrip : public ::testing::TestWithParam<std::string>
{
};

TEST_P (StringRoundTrip, ReadsBackTheSameBytes)
{
    MemoryStream stream;
    stream.writeString (GetParam());
    stream.writeValue (std::int32_t { 99 }); // what follows the text is still in place

    ASSERT_TRUE (stream.setPosition (0));
    EXPECT_EQ (stream.readString(), GetParam());
    EXPECT_EQ (readBack<std::int32_t> (stream), 99);
}

// The text with zero bytes gives its length, 4, because the constructor would otherwise stop at
// the first zero. The literal before "e" is split since 'e' is a hex digit and would be taken into
// the \x9f escape. The 5000-byte text is longer than the stream's growth step of 1024.
INSTANTIATE_TEST_SUITE_P (Texts, StringRoundTrip,
                          ::testing::Values (std::string(), std::string ("Hall"), std::string ("a\0b\0", 4),
                                             std::string ("Gr\xc3\xbc\xc3\x9f"
                                                          "e"),
                                             std::string (5000, 'z')));

TEST (InputStream, AValueCutShortByTheEndFailsAndLeavesTheValueAlone)
{
    auto stream = streamOf ({ 0x01, 0x02 });

    std::int32_t value = 77;
    EXPECT_THROW (stream->readValue (value), std::out_of_range);
    EXPECT_EQ (value, 77);
    EXPECT_EQ (stream->getPosition(), 0); // nothing was consumed

    // The two bytes that were too few for an int32 are still there for an int16: 01 02 reads as
    // 0x0201. After that nothing is left, so the same read fails.
    std::int16_t shortValue = 0;
    stream->readValue (shortValue);
    EXPECT_EQ (shortValue, 0x0201);
    EXPECT_THROW (stream->readValue (shortValue), std::out_of_range);
}

TEST (InputStream, ReadingAtTheEndOfAnEmptyStreamFails)
{
    MemoryStream stream;
    double value = 1.5;
    EXPECT_THROW (stream.readValue (value), std::out_of_range);
    // Fails with out_of_range and not length_error: the 4-byte length itself can't be read, so
    // there is no length to judge.
    EXPECT_THROW (stream.readString(), std::out_of_range);
    EXPECT_EQ (value, 1.5);
}

struct CorruptLength
{
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::int32_t length;
    int bytesAfter;
};

class CorruptStringLength : public ::testing::TestWithParam<CorruptLength>
{
};

// A corrupt count must fail before anything is allocated for it: a 2 GiB length in a chunk of a
// few bytes would otherwise allocate and zero 2 GiB.
TEST_P (CorruptStringLength, FailsWithALengthError)
{
    auto stream = streamWithCount (GetParam().length, GetParam().bytesAfter);
    EXPECT_THROW (stream->readString(), std::length_error);
}

// The closest refused case is 9 with 8 bytes left, one too many. With nothing left, even a length
// of 1 is refused.
INSTANTIATE_TEST_SUITE_P (Lengths, CorruptStringLength,
                          ::testing::Values (CorruptLength { "minusOne", -1, 8 },
                                             CorruptLength { "mostNegative", std::numeric_limits<std::int32_t>::min(), 8 },
                                             CorruptLength { "largest", std::numeric_limits<std::int32_t>::max(), 8 },
                                             CorruptLength { "oneMoreThanRemains", 9, 8 },
                                             CorruptLength { "anyTextInAnEmptyTail", 1, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The limit is inclusive: a length of 8 with exactly 8 bytes remaining is accepted.
TEST (InputStream, AStringThatUsesEveryRemainingByteIsRead)
{
    auto stream = streamWithCount (8, 8);
    EXPECT_EQ (stream->readString(), std::string (8, 'x'));
    EXPECT_EQ (stream->getRemainingBytes(), 0);
}

// readCount is given the size of one item in bytes and checks the count against what remains after
// it. Each check builds its own stream because reading the count moves the position.
TEST (InputStream, ACountMustFitTheRemainingBytes)
{
    // 3 items of 8 bytes need 24 bytes.
    EXPECT_EQ (streamWithCount (3, 24)->readCount (8), 3);
    // 23 bytes hold only two whole items of 8, so a count of 3 is refused, as is a negative count
    // however many bytes follow. A count of 0 needs nothing and passes even at the end.
    EXPECT_THROW (streamWithCount (3, 23)->readCount (8), std::length_error);
    EXPECT_THROW (streamWithCount (-3, 24)->readCount (8), std::length_error);
    EXPECT_EQ (streamWithCount (0, 0)->readCount (8), 0);

    // An item size so large that count times size would overflow still compares correctly.
    EXPECT_THROW (streamWithCount (4, 16)->readCount (std::numeric_limits<std::int64_t>::max() / 2), std::length_error);
}

// A source whose size claims more than it can deliver, like a truncated file.
class OverstatedSource : public InputStream
{
public:
    // Hands over a single byte per call however many are asked for, and nothing for a count of
    // zero or less.
    int read (char* data, int numBytes) override
    {
        const int delivered = numBytes > 0 ? 1 : 0;
        for (int i = 0; i < delivered; ++i)
            data[i] = 0x55;
        position += delivered;
        return delivered;
    }

    bool setPosition (std::int64_t newPosition) override
    {
        position = newPosition;
        return true;
    }
    std::int64_t getPosition() override { return position; }
    std::int64_t getSize() override { return 1000; }

private:
    std::int64_t position = 0;
};

// readValue asks for 4 bytes and receives 1. It must look at the number read returns and treat a
// short read as final: asking again would collect all 4 bytes here and nothing would be thrown.
TEST (InputStream, AShortReadIsAFailureEvenWhenTheSizeSaysTheBytesAreThere)
{
    OverstatedSource source;
    std::uint32_t value = 0;
    EXPECT_THROW (source.readValue (value), std::out_of_range);
}

} // namespace
} // namespace kelm::files
