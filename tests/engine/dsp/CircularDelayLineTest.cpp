#include "engine/dsp/CircularDelayLine.h"

#include "tests/support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

static_assert (! std::is_copy_constructible_v<CircularDelayLine> && ! std::is_copy_assignable_v<CircularDelayLine>);

/** What a delay line holds, as a queue of exactly its delay: the oldest samples at the front. */
class ModelLine
{
public:
    void restart (int samples) { queue.assign (static_cast<std::size_t> (samples), 0.0f); }

    std::vector<float> read (int numSamples) const { return { queue.begin(), queue.begin() + numSamples }; }

    void write (const std::vector<float>& samples)
    {
        queue.erase (queue.begin(), queue.begin() + static_cast<long> (samples.size()));
        queue.insert (queue.end(), samples.begin(), samples.end());
    }

private:
    std::deque<float> queue;
};

struct RestartCase
{
    const char* name;
    int firstLength;
    int secondLength;
    int piecesBetween; // pieces run between the two restarts
};

class CircularDelayLineTest : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P (CircularDelayLineTest, ReadsWhatWasWrittenItsDelayAgoAndSilenceAfterARestart)
{
    // Pieces of every size up to the delay, with restarts to longer and shorter delays at any
    // point of the ring, even where the old content is still to come round.
    constexpr int capacity = 1000;
    const auto& c = GetParam();
    CircularDelayLine line;
    line.allocate (capacity);
    ModelLine model;
    test::TestNoise noise (11u);

    const auto runPieces = [&] (int numPieces)
    {
        for (int piece = 0; piece < numPieces; ++piece)
        {
            const float share = 0.5f * (noise.uniform (1.0f) + 1.0f);
            const int count = std::clamp (static_cast<int> (share * static_cast<float> (line.getLength())), 1, line.getLength());
            std::vector<float> read (static_cast<std::size_t> (count));
            line.read (read.data(), count);
            ASSERT_EQ (read, model.read (count)) << "piece " << piece;

            std::vector<float> written (static_cast<std::size_t> (count));
            noise.fillUniform (written.data(), count, 1.0f);
            line.write (written.data(), count);
            model.write (written);
        }
    };

    line.restart (c.firstLength);
    model.restart (c.firstLength);
    runPieces (c.piecesBetween);
    line.restart (c.secondLength);
    model.restart (c.secondLength);
    EXPECT_EQ (line.getLength(), c.secondLength);
    runPieces (40);
}

INSTANTIATE_TEST_SUITE_P (Restarts, CircularDelayLineTest,
                          ::testing::Values (RestartCase { "longerMidRing", 300, 1000, 7 },
                                             RestartCase { "shorterMidRing", 1000, 301, 5 },
                                             RestartCase { "sameAfterManyLaps", 257, 257, 60 },
                                             RestartCase { "beforeAnyPiece", 640, 17, 0 },
                                             RestartCase { "singleSample", 500, 1, 3 }),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace kelm::audio
