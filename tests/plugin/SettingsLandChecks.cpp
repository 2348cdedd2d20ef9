#include "tests/plugin/SettingsLandChecks.h"

#include "tests/plugin/AudioComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kelm::test
{
namespace
{
constexpr double comparedSeconds = 0.5;
constexpr double rangeDecibels = 60.0;
// The rebuild the values start takes a few milliseconds on a machine that renders in real time,
// longer on a loaded one; waiting for the 0.1 s cadence first (and rebuilding after it) could
// never be heard before this.
constexpr double latestMatchSeconds = 0.09;

/** The reference is what the values sound like: their dry gain at sample 0, and a tail. */
void checkReference (const AudioData& reference)
{
    // "Mix" keeps the dry signal at equal power: 40 % leaves sqrt (0.6) of it. The early
    // reflections add a little at sample 0.
    const float dryGain = std::sqrt (1.0f - fortyPercentMix);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_GE (reference.getNumFrames(), static_cast<int> (comparedSeconds * reference.sampleRate));
    for (const auto& channel : reference.channels)
        ASSERT_NEAR (channel.front(), dryGain, 0.01f) << "the reference has not the values set";
    ASSERT_GT (energyDecibels (reference, reference.sampleRate / 10, reference.sampleRate / 5), -70.0) << "no reverberation";
}

void expectDryGainAtOnce (const AudioData& rendered, const AudioData& reference)
{
    ASSERT_EQ (rendered.getNumChannels(), reference.getNumChannels());
    ASSERT_EQ (rendered.getNumFrames(), reference.getNumFrames());
    float largest = 0.0f;
    for (std::size_t channel = 0; channel < rendered.channels.size(); ++channel)
        largest = std::max (largest, std::abs (rendered.channels[channel].front() - reference.channels[channel].front()));
    EXPECT_LE (largest, 1.0e-3f) << "sample 0: " << rendered.channels.front().front() << " against "
                                 << reference.channels.front().front();
}
} // namespace

void expectOfflineStart (const AudioData& rendered, const AudioData& reference)
{
    checkReference (reference);
    expectDryGainAtOnce (rendered, reference);
    if (::testing::Test::HasFatalFailure())
        return;

    const int window = reference.sampleRate / 50;
    const int frames = static_cast<int> (comparedSeconds * reference.sampleRate);
    const auto referenceLevels = envelope (reference, window, frames);
    const auto levels = envelope (rendered, window, frames);
    EXPECT_LE (largestEnvelopeDifference (referenceLevels, levels, rangeDecibels), 0.5)
        << "the first 20 ms: " << levels.front() << " dB against " << referenceLevels.front()
        << " dB; the first 0.3 s: " << energyDecibels (rendered, 0, 3 * reference.sampleRate / 10) << " dB against "
        << energyDecibels (reference, 0, 3 * reference.sampleRate / 10) << " dB";
}

double expectRealTimeStart (const AudioData& rendered, const AudioData& reference)
{
    checkReference (reference);
    expectDryGainAtOnce (rendered, reference);
    if (::testing::Test::HasFatalFailure())
        return -1.0;

    const int window = reference.sampleRate / 100;
    const int frames = static_cast<int> (comparedSeconds * reference.sampleRate);
    const int windows = windowsUntilMatch (envelope (reference, window, frames), envelope (rendered, window, frames),
                                           rangeDecibels, 1.0);
    const double seconds = static_cast<double> (windows * window) / reference.sampleRate;
    EXPECT_LE (seconds, latestMatchSeconds) << "the values were heard from " << seconds * 1000.0 << " ms on";
    return seconds;
}

} // namespace kelm::test
