/*
 * Checks the modulation source from outside: a source gets its channel count and rate, then a
 * waveform, and then produces blocks that are read back row by row. Noise is judged by statistics
 * over long runs (deviation, zero crossings, correlation between rows) or by exact equality
 * between sources set up alike, while periodic shapes are compared with values worked out by hand.
 * A source carries phase, filter and random state from one block to the next, so the order and
 * length of the calls matter in the tests on continuity and restarts.
 */
#include "engine/dsp/ModulationSource.h"

#include "platform/vector/AlignedMemory.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

using platform::pi;
constexpr double sampleRate = 48000.0;

// Zero counts as positive, so -1, 0, 1 is one crossing and 1, 0, 1 is none. Starting at the second
// sample keeps the look-back in range, and an empty or one-sample input gives 0.
int countZeroCrossings (const std::vector<float>& samples)
{
    int count = 0;
    for (std::size_t n = 1; n < samples.size(); ++n)
        if ((samples[n - 1] < 0.0f) != (samples[n] < 0.0f))
            ++count;
    return count;
}

// One pass collects the sum and the sum of squares, and the result is the root of the mean square
// minus the squared mean. For 1 and 3: mean 2, mean square 5, deviation 1. Empty input divides
// zero by zero.
double deviation (const std::vector<float>& samples)
{
    double sum = 0.0, sumOfSquares = 0.0;
    for (const float s : samples)
    {
        sum += s;
        sumOfSquares += static_cast<double> (s) * s;
    }
    const double mean = sum / static_cast<double> (samples.size());
    return std::sqrt (sumOfSquares / static_cast<double> (samples.size()) - mean * mean);
}

// The means are not subtracted, so this equals the usual coefficient only for rows centred on
// zero; callers keep the offset at 0. The loop runs over the length of x, so y must be at least as
// long.
double correlation (const std::vector<float>& x, const std::vector<float>& y)
{
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        sxy += static_cast<double> (x[n]) * y[n];
        sxx += static_cast<double> (x[n]) * x[n];
        syy += static_cast<double> (y[n]) * y[n];
    }
    return sxy / std::sqrt (sxx * syy);
}

// The arguments are ordered differently from setFilteredNoise, which takes the offset first. With
// the defaults the noise is centred on zero, which countZeroCrossings and correlation rely on.
ModulationSource makeNoiseSource (int numChannels, float frequency, float amplitude, float offset = 0.0f, float phase = 0.0f,
                                  float spread = 0.0f)
{
    ModulationSource source;
    source.setFormat (numChannels, sampleRate);
    source.setFilteredNoise (offset, frequency, amplitude, phase, spread);
    return source;
}

//==============================================================================
TEST (ModulationSourceTest, ANewSourceIsFilteredNoiseOfUnitAmplitudeAndOffset)
{
    const ModulationSource source;
    EXPECT_EQ (source.getWaveform(), ModulationSource::filteredNoise);
    EXPECT_EQ (source.getFrequency(), 1.0f);
    EXPECT_EQ (source.getAmplitude(), 1.0f);
    EXPECT_EQ (source.getOffset(), 1.0f);
    EXPECT_EQ (source.getSpread(), 0.0f);
    EXPECT_EQ (source.getPhase(), 0.0f);
    // No format has been set yet, hence zero channels and a zero rate.
    EXPECT_EQ (source.getNumChannels(), 0);
    EXPECT_EQ (source.getSampleRate(), 0.0);
}

TEST (ModulationSourceTest, FilteredNoiseHasATenthOfTheAmplitudeAndStaysWithinIt)
{
    // 10 s at 20 Hz: the deviation is about 0.1 x amplitude (a little more: the low pass passes
    // about 1.11 x its corner), and every sample lies within offset +- amplitude.
    constexpr float amplitude = 3.0f;
    constexpr float offset = 1.0f;
    auto source = makeNoiseSource (2, 20.0f, amplitude, offset);
    const Signal32 output = source.generate (480000);
    ASSERT_EQ (output.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto samples = rowOf (output, channel);
        // Deviation grows with the root of the bandwidth: sqrt (1.11) is about 1.05, which turns
        // 0.1 into 0.105. With amplitude 3 the accepted range is 0.255 to 0.375.
        EXPECT_NEAR (deviation (samples), 0.105 * amplitude, 0.02 * amplitude) << channel;
        const auto [lowest, highest] = std::minmax_element (samples.begin(), samples.end());
        // The limits are -2 and 4, more than nine deviations from the offset.
        EXPECT_GE (*lowest, offset - amplitude);
        EXPECT_LE (*highest, offset + amplitude);
    }
}

TEST (ModulationSourceTest, FilteredNoiseWandersAtTheSetRate)
{
    // Gaussian noise low-passed at f crosses zero about 2 f times a second (Rice's formula for
    // this Butterworth low pass).
    for (const float frequency : { 5.0f, 20.0f })
    {
        auto source = makeNoiseSource (1, frequency, 1.0f);
        const auto samples = rowOf (source.generate (20 * static_cast<int> (sampleRate)), 0);
        const double crossingsPerSecond = countZeroCrossings (samples) / 20.0;
        // At 5 Hz this expects 10 crossings a second within 2, so 160 to 240 over the 20 seconds.
        // The long run keeps the random scatter of the count well inside that band.
        EXPECT_NEAR (crossingsPerSecond, 2.0 * frequency, 0.2 * 2.0 * frequency) << frequency;
    }
}

TEST (ModulationSourceTest, TheSameSetUpGivesTheSameNoiseAndThePhasePicksTheSeed)
{
    auto first = makeNoiseSource (2, 10.0f, 1.0f, 0.0f, 0.25f);
    auto second = makeNoiseSource (2, 10.0f, 1.0f, 0.0f, 0.25f);
    // Only the phase differs from the other two, so a difference in the output must come from it.
    auto other = makeNoiseSource (2, 10.0f, 1.0f, 0.0f, 0.5f);
    const Signal32 a = first.generate (2000);
    const Signal32 b = second.generate (2000);
    EXPECT_EQ (rowOf (a, 0), rowOf (b, 0));
    EXPECT_EQ (rowOf (a, 1), rowOf (b, 1));
    EXPECT_NE (rowOf (a, 0), rowOf (other.generate (2000), 0));
}

TEST (ModulationSourceTest, NoiseSpreadIsTheCorrelationBetweenChannels)
{
    auto same = makeNoiseSource (2, 50.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    const Signal32 identical = same.generate (4800);
    EXPECT_EQ (rowOf (identical, 0), rowOf (identical, 1));

    auto independent = makeNoiseSource (2, 50.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    const Signal32 apart = independent.generate (480000);
    // Neighbouring samples of 50 Hz noise are nearly equal, so these 10 seconds hold only about a
    // thousand independent values. The estimate then scatters by about 0.03, which is why the
    // tolerance is as wide as 0.1.
    EXPECT_NEAR (correlation (rowOf (apart, 0), rowOf (apart, 1)), 0.0, 0.1);
}

TEST (ModulationSourceTest, ChangingTheRateContinuesTheNoiseWithoutAJump)
{
    auto source = makeNoiseSource (1, 10.0f, 1.0f);
    const auto before = rowOf (source.generate (48000), 0);
    // Only the frequency changes; channel count and phase stay as they were, so the filter's
    // memory has to survive the call.
    source.setFilteredNoise (0.0f, 20.0f, 1.0f, 0.0f, 0.0f);
    const auto after = rowOf (source.generate (100), 0);

    // A 20 Hz wander moves by about 1e-4 per sample; restarting the filter would fall to 0.
    ASSERT_GT (std::abs (before.back()), 0.01f);
    // These two samples are direct neighbours in time. The tolerance is half the 0.01 demanded
    // above, so a restart near zero could not pass.
    EXPECT_NEAR (after.front(), before.back(), 0.005);
}

TEST (ModulationSourceTest, AZeroRateIsRejectedAndTheSourceKeepsItsSetUp)
{
    auto source = makeNoiseSource (1, 10.0f, 1.0f);
    EXPECT_THROW (source.setFilteredNoise (0.0f, 0.0f, 1.0f, 0.0f, 0.0f), std::runtime_error);
    // The old frequency must still be reported after the throw, and the loop below shows that the
    // source can still generate from its earlier settings.
    EXPECT_EQ (source.getFrequency(), 10.0f);
    for (const float sample : rowOf (source.generate (1000), 0))
        ASSERT_TRUE (std::isfinite (sample));
}

TEST (ModulationSourceTest, ChangingTheChannelCountRestartsTheFilterFromSilence)
{
    auto source = makeNoiseSource (1, 10.0f, 1.0f);
    source.generate (48000);
    source.setFormat (2, sampleRate);
    // The settings equal those of the fresh source below. The rows are compared exactly, so any
    // filter memory or random position left from the 48000 samples already generated would show
    // up.
    source.setFilteredNoise (0.0f, 10.0f, 1.0f, 0.0f, 0.0f);

    auto fresh = makeNoiseSource (2, 10.0f, 1.0f);
    const Signal32 expected = fresh.generate (64);
    const Signal32 restarted = source.generate (64);
    EXPECT_EQ (rowOf (restarted, 0), rowOf (expected, 0));
    EXPECT_EQ (rowOf (restarted, 1), rowOf (expected, 1));
}

TEST (ModulationSourceTest, PeriodicWaveformsRunOnFromBlockToBlock)
{
    // (The noise depends on how it is drawn: each call draws its rows one after the other.)
    for (const int waveform : { ModulationSource::sine, ModulationSource::triangle })
    {
        ModulationSource whole, split;
        for (auto* source : { &whole, &split })
        {
            source->setFormat (2, sampleRate);
            source->setWaveform (waveform, 0.5f, 30.0f, 2.0f, 0.3f, 0.0f);
        }
        const Signal32 all = whole.generate (1000);
        const Signal32 first = split.generate (300);
        const Signal32 second = split.generate (700);
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < 1000; ++n)
            {
                // Sample 299 is the last of the first block and sample 300 is element 0 of the
                // second, so a phase that was reset or advanced wrongly between calls shows from
                // there on.
                const float part = n < 300 ? first.getReadPointer (channel)[n] : second.getReadPointer (channel)[n - 300];
                ASSERT_NEAR (part, all.getReadPointer (channel)[n], 1.0e-4) << waveform << " " << channel << " " << n;
            }
    }
}

//==============================================================================
TEST (ModulationSourceTest, SineChannelsSpreadEvenlyOrTogether)
{
    ModulationSource source;
    source.setFormat (2, sampleRate);
    source.setWaveform (ModulationSource::sine, 0.0f, 100.0f, 1.5f, 0.0f, 0.0f);
    const Signal32 apart = source.generate (480);
    for (int n = 0; n < 480; ++n)
    {
        // The sine starts at its peak: 1.5 at n = 0, and zero at n = 120, a quarter of the
        // 480-sample cycle.
        const double expected = 1.5 * std::cos (2.0 * pi * 100.0 * n / sampleRate);
        ASSERT_NEAR (apart.getReadPointer (0)[n], expected, 1.0e-4) << n;
        ASSERT_NEAR (apart.getReadPointer (1)[n], -expected, 1.0e-4) << n; // half a cycle later
    }

    source.setWaveform (ModulationSource::sine, 0.0f, 100.0f, 1.5f, 0.0f, 1.0f);
    const Signal32 together = source.generate (480);
    EXPECT_EQ (rowOf (together, 0), rowOf (together, 1));
}

TEST (ModulationSourceTest, SineAtOneHertzReturnsToItsPhaseAfterOneSecond)
{
    ModulationSource source;
    source.setFormat (1, sampleRate);
    source.setWaveform (ModulationSource::sine, 0.0f, 1.0f, 1.0f, 0.7f, 0.0f);
    source.generate (48000);
    // 48000 samples are exactly one cycle, so the reported phase must have wrapped back to 0.7
    // instead of growing by 2 pi. The next 12000 samples add a quarter cycle, giving about 2.27.
    EXPECT_NEAR (source.getPhase(), 0.7f, 1.0e-4);
    source.generate (12000);
    EXPECT_NEAR (source.getPhase(), 0.7f + pi / 2.0, 1.0e-4);
}

TEST (ModulationSourceTest, SquareAndTriangleFollowTheirShapesWithinTheAmplitude)
{
    // Eight samples a cycle (step pi / 4), amplitude 2, offset 1.
    struct Shape
    {
        int waveform;
        float phase;
        // One value for each of the nine generated samples: a full cycle of eight and the first
        // sample of the next, which checks the wrap.
        std::vector<float> expected;
    };
    // The phase of pi / 8 puts the square's samples midway between its edges, so rounding cannot
    // flip one. The levels are 1 + 2 = 3 and 1 - 2 = -1. The shifted triangle starts an eighth of
    // the way up its rise from -1 to 3, at -0.5.
    const Shape shapes[] {
        { ModulationSource::square, static_cast<float> (pi / 8.0), { 3, 3, 3, 3, -1, -1, -1, -1, 3 } },
        // -amplitude at 0, 0 at pi / 2, +amplitude at pi, 0 at 3 pi / 2.
        { ModulationSource::triangle, 0.0f, { -1, 0, 1, 2, 3, 2, 1, 0, -1 } },
        { ModulationSource::triangle, static_cast<float> (pi / 8.0), { -0.5f, 0.5f, 1.5f, 2.5f, 2.5f, 1.5f, 0.5f, -0.5f, -0.5f } },
    };
    for (const auto& shape : shapes)
    {
        ModulationSource source;
        source.setFormat (1, sampleRate);
        source.setWaveform (shape.waveform, 1.0f, static_cast<float> (sampleRate / 8.0), 2.0f, shape.phase, 0.0f);
        const auto samples = rowOf (source.generate (9), 0);
        for (std::size_t n = 0; n < samples.size(); ++n)
            EXPECT_NEAR (samples[n], shape.expected[n], 1.0e-5) << shape.waveform << " " << n;
    }
}

TEST (ModulationSourceTest, FourChannelsOfASquareStartAQuarterCycleApart)
{
    ModulationSource source;
    source.setFormat (4, sampleRate);
    source.setWaveform (ModulationSource::square, 0.0f, static_cast<float> (sampleRate / 8.0), 1.0f,
                        static_cast<float> (pi / 8.0), 0.0f);
    const Signal32 output = source.generate (8);
    // A quarter cycle is two samples here. Channel 1 starts at 5 pi / 8, so it has two high
    // samples left before pi, then four low ones, then two high ones after the wrap.
    const std::vector<float> expected[] {
        { 1, 1, 1, 1, -1, -1, -1, -1 },
        { 1, 1, -1, -1, -1, -1, 1, 1 },
        { -1, -1, -1, -1, 1, 1, 1, 1 },
        { -1, -1, 1, 1, 1, 1, -1, -1 },
    };
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ (rowOf (output, channel), expected[channel]) << channel;
}

TEST (ModulationSourceTest, AnUnknownWaveformGivesTheOffsetOnly)
{
    ModulationSource source;
    source.setFormat (2, sampleRate);
    // Unlike a zero rate, an unknown waveform number does not throw. The amplitude of 1 must leave
    // no trace in the output.
    source.setWaveform (7, 0.25f, 10.0f, 1.0f, 0.0f, 0.0f);
    const Signal32 output = source.generate (32);
    EXPECT_EQ (rowOf (output, 0), std::vector<float> (32, 0.25f));
    EXPECT_EQ (rowOf (output, 1), std::vector<float> (32, 0.25f));
}

TEST (ModulationSourceTest, GeneratingIntoACallersSignalAllocatesNoBuffersOnceWarm)
{
    for (const int waveform : { ModulationSource::filteredNoise, ModulationSource::sine, ModulationSource::triangle })
    {
        ModulationSource source;
        source.setFormat (2, sampleRate);
        source.setWaveform (waveform, 0.0f, 5.0f, 1.0f, 0.0f, 0.0f);
        Signal32 output;
        // This warm-up uses the largest block size of the test, so any buffers are grown before
        // the counter is read.
        source.generate (256, output);

        const auto before = platform::getAlignedAllocationCount();
        // Even blocks have 256 samples and odd ones 100, so both shrinking and growing back must
        // reuse the existing storage.
        for (int block = 0; block < 20; ++block)
            source.generate (block % 2 == 0 ? 256 : 100, output);
        EXPECT_EQ (platform::getAlignedAllocationCount(), before) << waveform;
    }
}

TEST (ModulationSourceTest, GeneratingIntoACallersSignalMatchesTheReturningForm)
{
    auto returning = makeNoiseSource (2, 10.0f, 1.0f);
    auto into = makeNoiseSource (2, 10.0f, 1.0f);
    // The same signal is reused for all four blocks, so leftovers from an earlier block would
    // break the match, as would state advancing differently in the two forms.
    Signal32 output;
    for (int block = 0; block < 4; ++block)
    {
        const Signal32 expected = returning.generate (128);
        into.generate (128, output);
        EXPECT_EQ (rowOf (output, 0), rowOf (expected, 0));
        EXPECT_EQ (rowOf (output, 1), rowOf (expected, 1));
    }
}

} // namespace
} // namespace kelm::audio
