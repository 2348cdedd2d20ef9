/*
 * Tests MemoryStream, a growing byte buffer in which reading and writing move one shared position.
 * Size and buffer size are separate: the size is the end of the highest write, while the buffer is
 * larger by spare room added when it grows. Most tests start from a fixture holding the bytes 1 to
 * 10 with the position at 10, so those that want to read the content seek back first.
 */
#include "framework/streams/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace kelm::files
{
namespace
{

// Consecutive values make a misplaced byte visible: bytesFrom (5, 6) gives 5 to 10. Long runs wrap
// around the range of char.
std::vector<char> bytesFrom (char first, int count)
{
    std::vector<char> bytes (static_cast<std::size_t> (count));
    std::iota (bytes.begin(), bytes.end(), first);
    return bytes;
}

class TenByteStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto bytes = bytesFrom (1, 10);
        // A fatal failure in SetUp keeps the test body from running on a half-filled stream.
        ASSERT_EQ (stream.write (bytes.data(), 10), 10);
    }

    MemoryStream stream;
};

TEST (MemoryStream, StartsEmpty)
{
    MemoryStream stream;
    EXPECT_EQ (stream.getPosition(), 0);
    EXPECT_EQ (stream.getSize(), 0);
    EXPECT_EQ (stream.getBufferSize(), 0);
    EXPECT_TRUE (stream.isOpen());
}

// Ten bytes give a buffer of 10 + 1024 = 1034. The step is checked as a number too, because the
// next test relies on 1034.
TEST_F (TenByteStream, WriteGrowsTheBufferToTheEndOfTheWritePlusTheGrowthStep)
{
    EXPECT_EQ (stream.getPosition(), 10);
    EXPECT_EQ (stream.getSize(), 10);
    EXPECT_EQ (stream.getBufferSize(), 10 + MemoryStream::growthStep);
    EXPECT_EQ (MemoryStream::growthStep, 1024);
}

// Growth counts from the end of the write, not from the old buffer size: 1035 + 1024 is 2059,
// where the old size would give 2058.
TEST_F (TenByteStream, WritesInsideTheBufferDoNotGrowIt)
{
    const auto bytes = bytesFrom (0, 1024);
    ASSERT_EQ (stream.write (bytes.data(), 1024), 1024); // ends exactly at 1034
    EXPECT_EQ (stream.getBufferSize(), 1034);

    ASSERT_EQ (stream.write (bytes.data(), 1), 1); // one past: grows to 1035 + 1024
    EXPECT_EQ (stream.getBufferSize(), 1035 + 1024);
    EXPECT_EQ (stream.getSize(), 1035);
}

// From position 4 only 10 - 4 = 6 bytes are left, the values 5 to 10. The other 14 places keep
// their 'x', so the destination is touched no further than the returned count.
TEST_F (TenByteStream, ReadStopsAtTheEndOfTheContent)
{
    ASSERT_TRUE (stream.setPosition (4));

    std::vector<char> destination (20, 'x');
    EXPECT_EQ (stream.read (destination.data(), 20), 6);
    EXPECT_EQ (stream.getPosition(), 10);

    EXPECT_EQ (std::vector<char> (destination.begin(), destination.begin() + 6), bytesFrom (5, 6));
    EXPECT_EQ (std::vector<char> (destination.begin() + 6, destination.end()), std::vector<char> (14, 'x'));
}

TEST_F (TenByteStream, ReadAtTheEndCopiesNothing)
{
    char destination[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ (stream.read (destination, 4), 0);
    EXPECT_EQ (stream.getPosition(), 10);
    EXPECT_EQ (destination[0], 'x');
}

// 5000 lies beyond both the content and the 1034-byte buffer. Seeking there changes only the
// position; the later write of one byte raises the size to 5001 and must clear the 4990 bytes
// between 10 and 5000.
TEST_F (TenByteStream, SeekingPastTheEndKeepsTheSizeAndTheGapReadsAsZeros)
{
    ASSERT_TRUE (stream.setPosition (5000));
    EXPECT_EQ (stream.getSize(), 10);

    char destination = 'x';
    EXPECT_EQ (stream.read (&destination, 1), 0); // nothing to read beyond the content

    const char one = 7;
    ASSERT_EQ (stream.write (&one, 1), 1);
    EXPECT_EQ (stream.getSize(), 5001);

    ASSERT_TRUE (stream.setPosition (10));
    std::vector<char> gap (4990, 'x');
    ASSERT_EQ (stream.read (gap.data(), 4990), 4990);
    EXPECT_EQ (gap, std::vector<char> (4990, 0));

    // Reading the gap has brought the position to 5000, where the written 7 is.
    ASSERT_EQ (stream.read (&destination, 1), 1);
    EXPECT_EQ (destination, 7);
}

TEST_F (TenByteStream, OverwritingKeepsTheSizeAtTheHighestPositionWritten)
{
    ASSERT_TRUE (stream.setPosition (0));
    const char byte = 42;
    ASSERT_EQ (stream.write (&byte, 1), 1);

    EXPECT_EQ (stream.getPosition(), 1);
    EXPECT_EQ (stream.getSize(), 10);
    EXPECT_EQ (stream.getData()[0], 42);
    EXPECT_EQ (stream.getData()[9], 10);
}

TEST_F (TenByteStream, RefusesANegativePosition)
{
    EXPECT_FALSE (stream.setPosition (-1));
    EXPECT_EQ (stream.getPosition(), 10);
}

TEST_F (TenByteStream, NonPositiveCountsDoNothing)
{
    char byte = 'x';
    EXPECT_EQ (stream.write (&byte, 0), 0);
    EXPECT_EQ (stream.write (&byte, -5), 0);
    // Moves away from the end, where a read would return 0 for any count.
    ASSERT_TRUE (stream.setPosition (0));
    EXPECT_EQ (stream.read (&byte, -5), 0);

    EXPECT_EQ (stream.getPosition(), 0);
    EXPECT_EQ (stream.getSize(), 10);
    EXPECT_EQ (byte, 'x');
}

// All three pointers own the same object, so a write through the output side moves the input side
// as well. Reading the value back takes a seek to 0 first.
TEST (MemoryStream, BothSidesShareOnePositionThroughTheirInterfaces)
{
    auto stream = std::make_shared<MemoryStream>();
    std::shared_ptr<OutputStream> output = stream;
    std::shared_ptr<InputStream> input = stream;

    output->writeValue (std::int32_t { 1234 });
    EXPECT_EQ (input->getPosition(), 4);
    EXPECT_EQ (input->getSize(), 4);

    ASSERT_TRUE (input->setPosition (0));
    EXPECT_EQ (output->getPosition(), 0);

    std::int32_t value = 0;
    input->readValue (value);
    EXPECT_EQ (value, 1234);
}

} // namespace
} // namespace kelm::files
