#include "engine/reverb/RandomReverb.h"

#include "engine/reverb/EngineParameterTable.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelm::audio::random_reverb_test
{
namespace
{
namespace P = EngineParameter;
using test::channelSamples;

constexpr double sampleRate = 48000.0;
constexpr unsigned int noiseSeed = 20240601u;

// Channels of the 5.1 layout.
constexpr int fiveOneCount = 6;
constexpr int lfeChannel = 3;

Signal32 impulse (int numChannels, int length, float amplitude = 1.0f)
{
    Signal32 signal (numChannels, length, 0.0f);
    for (int c = 0; c < numChannels; ++c)
        signal.getWritePointer (c)[0] = amplitude;
    return signal;
}

/** A noise burst that repeats every `period` samples: every analysis hop of that length sees
    the same spectrum, so the envelope's target stays put. */
Signal32 periodicNoise (int numChannels, int length, int period, float amplitude)
{
    const Signal32 cycle = test::makeNoise (numChannels, period, amplitude, 7u);
    Signal32 signal (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < length; ++n)
            signal.getWritePointer (c)[n] = cycle.getReadPointer (c)[n % period];
    return signal;
}

Signal32 silence (int numChannels, int length)
{
    return Signal32 (numChannels, length, 0.0f);
}

std::vector<float> sumOfChannels (const Signal32& signal, float sideSign = 1.0f)
{
    auto samples = channelSamples (signal, 0);
    const auto second = channelSamples (signal, 1);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = sideSign * samples[n] + second[n];
    return samples;
}

/** The first sample index (any channel) from which a and b differ, from start on; -1 when none. */
int firstDifference (const Signal32& a, const Signal32& b, int start = 0)
{
    for (int n = start; n < a.getNumSamples(); ++n)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getReadPointer (c)[n] != b.getReadPointer (c)[n])
                return n;
    return -1;
}

/** The last sample index (any channel) at which a and b differ; -1 when none. */
int lastDifference (const Signal32& a, const Signal32& b)
{
    for (int n = a.getNumSamples() - 1; n >= 0; --n)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getReadPointer (c)[n] != b.getReadPointer (c)[n])
                return n;
    return -1;
}

/** The input through target in blocks of blockSize (the last one shorter), outputs joined. */
Signal32 renderThrough (RandomReverb& target, const Signal32& input, int blockSize)
{
    std::vector<Signal32> outputs;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int count = std::min (blockSize, input.getNumSamples() - start);
        const Signal32 block = target.process (input.getRange (start, count), false);
        outputs.push_back (block.getRange (0, block.getNumSamples())); // own copy
    }
    return test::concatenate (outputs);
}

class RandomReverbTest : public ::testing::Test
{
protected:
    void SetUp() override { reverb.setNoiseSeed (noiseSeed); }

    void set (int index, float value) { reverb.setParameterValue (index, value, nullptr, false); }

    /** Decay bands all off: the tail decays at "Reverb Time" at every frequency. */
    void flattenDecay() { set (P::decayHighCutEnable, 0.0f); }

    void prepare (int numInputs, int numOutputs, double rate = sampleRate)
    {
        reverb.setMaximumBlockSize (512);
        ASSERT_TRUE (reverb.prepare (SpeakerConfiguration (numInputs, rate), SpeakerConfiguration (numOutputs, rate)));
    }

    void prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
    {
        reverb.setMaximumBlockSize (512);
        ASSERT_TRUE (reverb.prepare (input, output));
    }

    /** The input in blocks of blockSize (the last one shorter), outputs joined. */
    Signal32 render (const Signal32& input, int blockSize = 512) { return renderThrough (reverb, input, blockSize); }

    static int seconds (double time) { return static_cast<int> (time * sampleRate); }

    RandomReverb reverb;
};

//==============================================================================
TEST_F (RandomReverbTest, SizesFollowTheSampleRate)
{
    prepare (2, 2);
    EXPECT_EQ (reverb.getHopSize(), 2400);
    EXPECT_EQ (reverb.getFrameLength(), 9600);
    EXPECT_EQ (reverb.getFftSize(), 16384);
    EXPECT_EQ (reverb.getNumLinearBins(), 8193);
    EXPECT_EQ (reverb.getNumLogarithmicBins(), 2397);
    EXPECT_EQ (reverb.getImpulseResponseLength(), 12000);

    prepare (1, 1, 44100.0);
    EXPECT_EQ (reverb.getHopSize(), 2205);
    EXPECT_EQ (reverb.getFftSize(), 16384);
    EXPECT_EQ (reverb.getImpulseResponseLength(), 11025);

    prepare (1, 1, 96000.0);
    EXPECT_EQ (reverb.getFftSize(), 32768);
}

TEST_F (RandomReverbTest, RefusesMismatchedOrEmptyConfigurations)
{
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (2, 44100.0)));
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (0, 48000.0), SpeakerConfiguration (2, 48000.0)));
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (0, 48000.0)));
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (2, 0.0), SpeakerConfiguration (2, 0.0)));
    EXPECT_TRUE (reverb.process (impulse (2, 64), false).isEmpty()) << "never prepared";
}

TEST_F (RandomReverbTest, RegistersItsOwnParametersBesideTheShared)
{
    EXPECT_EQ (reverb.getNumParameters(), 87);
    EXPECT_EQ (reverb.getParameterInfo (P::stereoSpread).name, "Spread");
    EXPECT_EQ (reverb.getParameterInfo (P::stereoSpread).maximum, 150.0f);
    EXPECT_EQ (reverb.getParameterInfo (P::swirl).name, "Swirl");
    EXPECT_EQ (reverb.getParameterInfo (P::bloom).name, "Bloom");
    EXPECT_EQ (reverb.getParameterInfo (P::reverbBottomTopDivergence).name, "Reverb Bottom/Top Divergence");
    for (const int hole : { 11, 13, 16, 17, 75, 80 })
        EXPECT_FALSE (reverb.hasParameter (hole)) << hole;
}

//==============================================================================
class RandomReverbDecayTest : public RandomReverbTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (RandomReverbDecayTest, ImpulseTailDecaysAtTheReverbTime)
{
    const float reverbTime = GetParam();
    flattenDecay();
    set (P::reverbTime, reverbTime);
    prepare (2, 2);

    const double length = std::max (2.0 * reverbTime, 2.0) + 0.5;
    const Signal32 output = render (impulse (2, seconds (length)));
    EXPECT_TRUE (test::hasOnlyNormalSamples (output));
    for (int c = 0; c < 2; ++c)
    {
        const double t30 = test::measureT30 (channelSamples (output, c), sampleRate);
        EXPECT_NEAR (t30, reverbTime, 0.1 * reverbTime) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (ReverbTimes, RandomReverbDecayTest, ::testing::Values (0.5f, 2.0f, 8.0f));

//==============================================================================
struct DecayBandCase
{
    const char* name;
    int enableIndex;
    std::vector<std::pair<int, float>> settings;
};

/** The T30 that the octave band around centreHz of a tail shows when every frequency in it
    starts with the same energy and decays in its own time T (f) from the decay curve: the band's
    energy is the sum of the frequencies' exponentials 10^(-6 t / T (f)), and T30 is measured on
    it by the same backward integration as on a rendered tail. */
double expectedBandT30 (const BaseLateReverb& reverb, double centreHz)
{
    constexpr int numFrequencies = 200;
    const double low = centreHz / std::sqrt (2.0);
    const double high = centreHz * std::sqrt (2.0);
    std::vector<float> frequencies;
    for (int i = 0; i < numFrequencies; ++i)
        frequencies.push_back (static_cast<float> (low + (high - low) * (i + 0.5) / numFrequencies));
    const Signal32 times = reverb.getDecayTimeCurve (frequencies);

    constexpr double envelopeRate = 1000.0; // points per second
    std::vector<float> amplitude;
    for (int n = 0;; ++n)
    {
        double energy = 0.0;
        for (int i = 0; i < numFrequencies; ++i)
            energy += std::pow (10.0, -6.0 * (n / envelopeRate) / times.getReadPointer (0)[i]);
        energy /= numFrequencies;
        if (energy < 1.0e-7)
            break;
        amplitude.push_back (static_cast<float> (std::sqrt (energy)));
    }
    return test::measureT30 (amplitude, envelopeRate);
}

class RandomReverbDecayBandTest : public RandomReverbTest, public ::testing::WithParamInterface<DecayBandCase>
{
};

TEST_P (RandomReverbDecayBandTest, ShortensTheHighsAsTheDecayCurveSays)
{
    flattenDecay();
    set (P::eqHighCutEnable, 0.0f); // let the highs through to be measured
    set (P::reverbTime, 2.0f);
    set (GetParam().enableIndex, 1.0f);
    for (const auto& [index, value] : GetParam().settings)
        set (index, value);
    prepare (1, 1);

    const auto output = channelSamples (render (impulse (1, seconds (4.5))), 0);
    for (int i = 0; i < 2; ++i)
    {
        const double centre = i == 0 ? 1000.0 : 8000.0;
        const double expected = expectedBandT30 (reverb, centre);
        const double measured = test::measureT30 (test::octaveBand (output, sampleRate, centre), sampleRate);
        // 12 %: the reading depends on the noise; over a dozen seeds the 8 kHz band of the high
        // cut reads 4 % to 11.5 % above the expected time (the 1 kHz band within 3 %).
        EXPECT_NEAR (measured, expected, 0.12 * expected) << "octave band at " << centre << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Bands, RandomReverbDecayBandTest,
                          ::testing::Values (DecayBandCase { "HighShelf",
                                                             P::decayHighShelfEnable,
                                                             { { P::decayHighShelfFrequency, 2800.0f },
                                                               { P::decayHighShelfTime, 50.0f },
                                                               { P::decayHighShelfSlope, 99.0f } } },
                                             DecayBandCase {
                                                 "HighCut",
                                                 P::decayHighCutEnable,
                                                 { { P::decayHighCutFrequency, 4000.0f }, { P::decayHighCutSlope, 75.0f } } }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (RandomReverbTest, FreezeHoldsTheLevelAndIgnoresTheInput)
{
    flattenDecay();
    set (P::reverbTime, 1.0f);
    prepare (2, 2);

    render (test::makeNoise (2, seconds (1.5), 0.5f, 1u));
    set (P::freeze, 1.0f);
    // Half a second lets the frames that were under way leave; then the held tail.
    render (silence (2, seconds (0.5)));
    const auto held = test::windowedLevelsDb (channelSamples (render (silence (2, seconds (2.0))), 0), 4800);
    const auto loud = test::windowedLevelsDb (channelSamples (render (test::makeNoise (2, seconds (1.0), 1.0f, 2u)), 0), 4800);

    const auto [quietest, loudest] = std::minmax_element (held.begin(), held.end());
    EXPECT_GT (*quietest, -60.0) << "the frozen tail is audible";
    EXPECT_LT (*loudest - *quietest, 1.0) << "the level holds";
    for (const double level : loud)
        EXPECT_NEAR (level, held.front(), 1.0) << "the input does not reach a frozen tail";

    set (P::freeze, 0.0f);
    const auto released = channelSamples (render (silence (2, seconds (2.5))), 0);
    EXPECT_NEAR (test::measureT30 (released, sampleRate), 1.0, 0.1) << "off resumes the decay";
}

//==============================================================================
/** The RMS level per hop of the tail of a steady periodic input (period one hop, so every
    analysis frame sees the same spectrum once the first has filled) switched on at time 0. */
std::vector<double> buildUpLevels (RandomReverb& reverb, float bloom, float roomSize)
{
    reverb.setParameterValue (P::bloom, bloom, nullptr, false);
    reverb.setParameterValue (P::roomSize, roomSize, nullptr, false);
    reverb.prepare (SpeakerConfiguration (1, sampleRate), SpeakerConfiguration (1, sampleRate));
    const int hop = reverb.getHopSize();
    const Signal32 input = periodicNoise (1, 80 * hop, hop, 0.5f);
    Signal32 output (1, input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += 480)
        output.copyFrom (start, reverb.process (input.getRange (start, 480), false));

    std::vector<double> levels;
    const auto samples = channelSamples (output, 0);
    for (int start = 0; start + hop <= output.getNumSamples(); start += hop)
        levels.push_back (test::rmsLevel (samples, start, hop));
    return levels;
}

/** The rate in dB per second at which levels approach reference, from a line through
    20 log10 (1 - level / reference) over the hops where that distance lies between -10 and
    -70 dB, after the first frame has filled (hop 6 on). */
double approachRateDbPerSecond (const std::vector<double>& levels, const std::vector<double>& reference, double hopSeconds)
{
    std::vector<std::pair<double, double>> points;
    for (std::size_t k = 6; k < levels.size(); ++k)
    {
        const double distanceDb = 20.0 * std::log10 (std::abs (1.0 - levels[k] / reference[k]));
        if (distanceDb < -10.0 && distanceDb > -70.0)
            points.emplace_back (static_cast<double> (k) * hopSeconds, distanceDb);
    }
    if (points.size() < 2)
        return 0.0;
    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    for (const auto& [t, y] : points)
    {
        sumT += t;
        sumY += y;
        sumTT += t * t;
        sumTY += t * y;
    }
    const double n = static_cast<double> (points.size());
    return (n * sumTY - sumT * sumY) / (n * sumTT - sumT * sumT);
}

TEST_F (RandomReverbTest, BloomSetsTheBuildUpTime)
{
    // The attack closes 60 dB of the distance to the input's envelope in Bloom x 0.8 x Room Size
    // seconds: with a full room 0.2 s at 25 % and 1.6 s at 200 %. The same noise seed makes every
    // render the same noise, so the level of each render over the level of one with an instant
    // attack (Room Size 0) shows the envelope's approach alone.
    // The shortest release lets bins that the first, partly filled frame overshot fall back at
    // once, so that only the attack is left to watch.
    flattenDecay();
    set (P::reverbTime, 0.1f);
    const auto instant = buildUpLevels (reverb, 100.0f, 0.0f);
    const auto fast = buildUpLevels (reverb, 25.0f, 100.0f);
    const auto slow = buildUpLevels (reverb, 200.0f, 100.0f);
    const double hopSeconds = reverb.getHopSize() / sampleRate;

    EXPECT_NEAR (approachRateDbPerSecond (fast, instant, hopSeconds), -60.0 / 0.2, 0.1 * 60.0 / 0.2);
    EXPECT_NEAR (approachRateDbPerSecond (slow, instant, hopSeconds), -60.0 / 1.6, 0.1 * 60.0 / 1.6);
    EXPECT_NEAR (slow.back() / instant.back(), 1.0, 1.0e-3) << "all reach the same level";
}

//==============================================================================
TEST_F (RandomReverbTest, LfeOutputIsSilentAndLfeInputFeedsNothing)
{
    prepare (SpeakerConfiguration (fiveOneCount, sampleRate), SpeakerConfiguration (fiveOneCount, sampleRate));
    const Signal32 output = render (test::makeNoise (fiveOneCount, seconds (1.0), 0.5f, 3u));
    EXPECT_TRUE (test::isSilentChannel (output, lfeChannel));
    for (int c = 0; c < fiveOneCount; ++c)
    {
        if (c != lfeChannel)
        {
            EXPECT_GT (test::peakLevel (channelSamples (output, c)), 1.0e-3) << c;
        }
    }

    reverb.reset();
    Signal32 routed = silence (fiveOneCount, seconds (1.0));
    const Signal32 noise = test::makeNoise (1, seconds (1.0), 0.5f, 4u);
    std::copy (noise.getReadPointer (0), noise.getReadPointer (0) + seconds (1.0), routed.getWritePointer (lfeChannel));
    const Signal32 fromLfe = render (routed);
    for (int c = 0; c < fiveOneCount; ++c)
        EXPECT_TRUE (test::isSilentChannel (fromLfe, c));
}

//==============================================================================
TEST_F (RandomReverbTest, ExtremeSettingsGiveOnlyNormalNumbers)
{
    // Every band of every equaliser at an extreme, the shortest decay, instant attack, both
    // swirl directions, full spread; then a long silence in which the tail dies out completely.
    for (const int first : { P::decayFirst, P::eqFirst, P::inEqFirst })
    {
        for (const int enable : { P::lowCutEnableOffset, P::lowShelfEnableOffset, P::peakEnableOffset, P::highShelfEnableOffset,
                                  P::highCutEnableOffset })
            set (first + enable, 1.0f);
        set (first + P::lowCutFrequencyOffset, 20000.0f);
        set (first + P::lowCutSlopeOffset, 99.0f);
        set (first + P::highCutFrequencyOffset, 20.0f);
        set (first + P::highCutSlopeOffset, 99.0f);
        set (first + P::peakBandWidthOffset, 0.01f);
    }
    set (P::reverbTime, 0.1f);
    set (P::roomSize, 0.0f);
    set (P::stereoSpread, 150.0f);

    for (const float swirl : { -100.0f, 100.0f })
    {
        set (P::swirl, swirl);
        prepare (2, 2);
        const Signal32 loud = render (test::makeNoise (2, seconds (0.5), 1.0f, 5u), 64);
        const Signal32 tail = render (silence (2, seconds (12.0)), 4096);
        EXPECT_TRUE (test::hasOnlyNormalSamples (loud)) << swirl;
        EXPECT_TRUE (test::hasOnlyNormalSamples (tail)) << swirl;
    }

    // The default equalisers: the shortest decay dies out into silence, not into subnormal
    // numbers; the longest holds a loud input up.
    for (const int first : { P::decayFirst, P::eqFirst, P::inEqFirst })
        for (int offset = 0; offset < P::equaliserParameterCount; ++offset)
            reverb.resetParameterToDefault (first + offset);
    set (P::swirl, 0.0f);
    set (P::roomSize, 40.0f);
    for (const float reverbTime : { 0.1f, 32.0f })
    {
        set (P::reverbTime, reverbTime);
        prepare (2, 2);
        EXPECT_TRUE (test::hasOnlyNormalSamples (render (test::makeNoise (2, seconds (1.0), 1.0f, 6u)))) << reverbTime;
        const Signal32 tail = render (silence (2, seconds (reverbTime < 1.0f ? 10.0 : 2.0)));
        EXPECT_TRUE (test::hasOnlyNormalSamples (tail)) << reverbTime;
        if (reverbTime < 1.0f)
        {
            EXPECT_TRUE (test::isSilentChannel (tail.getRange (seconds (9.0), seconds (1.0)), 0));
        }
    }
}

//==============================================================================
TEST_F (RandomReverbTest, OutputDoesNotDependOnTheBlockSize)
{
    set (P::swirl, 40.0f);
    set (P::stereoSpread, 130.0f);
    const Signal32 input = test::makeNoise (2, seconds (1.5), 0.5f, 8u);

    prepare (2, 2);
    const Signal32 reference = render (input, 512);
    for (const int blockSize : { 64, 1000, 4096 })
    {
        prepare (2, 2);
        const Signal32 output = render (input, blockSize);
        ASSERT_EQ (output.getNumSamples(), reference.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < output.getNumSamples(); ++n)
                ASSERT_NEAR (output.getReadPointer (c)[n], reference.getReadPointer (c)[n], 1.0e-6f)
                    << "block size " << blockSize << ", channel " << c << ", sample " << n;
    }
}

// With many output channels a hop's steps outnumber the blocks of a middling block size: the
// steps then share blocks, and the noise ahead keeps up. The tail is the same for every block
// size, to the bit, also in wide frames.
TEST_F (RandomReverbTest, ManyOutputsRenderTheSameTailForEveryBlockSize)
{
    set (P::stereoSpread, 130.0f);
    const Signal32 input = test::makeNoise (2, seconds (1.2), 0.5f, 23u);
    const SpeakerConfiguration stereo (2, sampleRate);
    const SpeakerConfiguration fiveOne (fiveOneCount, sampleRate);

    prepare (stereo, fiveOne);
    const Signal32 reference = render (input, 512);
    for (const int blockSize : { 64, 128, 300, 2400 })
    {
        prepare (stereo, fiveOne);
        const Signal32 output = render (input, blockSize);
        EXPECT_EQ (firstDifference (output, reference), -1) << "block size " << blockSize;
    }
}

// At 96 kHz every transform goes in quarters, each a step of its own that may fall into another
// block: the steps of the analysis, the synthesis and the noise interleave differently for
// every block size, and the tail must not show it.
TEST_F (RandomReverbTest, SplitTransformsRenderTheSameTailForEveryBlockSize)
{
    constexpr double highRate = 96000.0;
    set (P::stereoSpread, 130.0f);
    const Signal32 input = test::makeNoise (2, static_cast<int> (1.2 * highRate), 0.5f, 29u);
    const SpeakerConfiguration stereo (2, highRate);
    const SpeakerConfiguration fiveOne (fiveOneCount, highRate);

    prepare (stereo, fiveOne);
    ASSERT_EQ (reverb.getFftSize(), 32768);
    const Signal32 reference = render (input, 512);
    for (const int blockSize : { 64, 300, 4800 })
    {
        prepare (stereo, fiveOne);
        const Signal32 output = render (input, blockSize);
        EXPECT_EQ (firstDifference (output, reference), -1) << "block size " << blockSize;
    }
}

// No step of a frame's work may carry more than a part of a transform where a whole one costs
// much of a block: at 96 kHz (N = 32768) each transform goes in four steps, at 48 kHz whole. A
// hop of stereo takes six transforms: two inputs' analysis, two outputs' synthesis and noise.
TEST_F (RandomReverbTest, LargeTransformsGoInQuarterSteps)
{
    struct StepCase
    {
        double rate;
        int stepsPerTransform;
    };
    for (const auto& [rate, stepsPerTransform] : { StepCase { sampleRate, 1 }, StepCase { 96000.0, 4 } })
    {
        SCOPED_TRACE (rate);
        constexpr int blockSize = 64;
        constexpr int transformsPerHop = 6;
        constexpr int hops = 20;
        reverb.setMaximumBlockSize (blockSize);
        ASSERT_TRUE (reverb.prepare (SpeakerConfiguration (2, rate), SpeakerConfiguration (2, rate)));
        const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 31u);
        const int hopSize = reverb.getHopSize();
        for (int rendered = 0; rendered < 3 * hopSize; rendered += blockSize)
            reverb.process (input, false);

        const auto before = reverb.countTransformSteps();
        std::int64_t mostInABlock = 0;
        for (int rendered = 0; rendered < hops * hopSize; rendered += blockSize)
        {
            const auto blockStart = reverb.countTransformSteps();
            reverb.process (input, false);
            mostInABlock = std::max (mostInABlock, reverb.countTransformSteps() - blockStart);
        }
        const auto steps = reverb.countTransformSteps() - before;
        // The stretch need not start at a hop's first step: a hop's worth either way.
        const std::int64_t expected = hops * transformsPerHop * stepsPerTransform;
        EXPECT_GE (steps, expected - transformsPerHop * stepsPerTransform);
        EXPECT_LE (steps, expected + transformsPerHop * stepsPerTransform);
        EXPECT_EQ (mostInABlock, 1);
    }
}

TEST_F (RandomReverbTest, FixedSeedRepeatsAndAnotherSeedDiffers)
{
    const Signal32 input = test::makeNoise (2, seconds (0.6), 0.5f, 9u);
    prepare (2, 2);
    const auto first = channelSamples (render (input), 0);
    prepare (2, 2);
    EXPECT_EQ (channelSamples (render (input), 0), first);

    reverb.setNoiseSeed (noiseSeed + 1u);
    prepare (2, 2);
    EXPECT_NE (channelSamples (render (input), 0), first);
}

// A render must not depend on how often the host prepared, nor on the other instances it runs
// and the order it prepares them in: every prepare of every reverb restarts the same noise.
TEST_F (RandomReverbTest, EveryPrepareOfEveryReverbRestartsTheSameNoise)
{
    const Signal32 input = test::makeNoise (2, seconds (0.6), 0.5f, 9u);
    RandomReverb other;
    other.setMaximumBlockSize (512);
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE (other.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

    reverb.setNoiseSeed (std::nullopt);
    prepare (2, 2);
    const auto first = channelSamples (render (input), 0);
    EXPECT_EQ (channelSamples (renderThrough (other, input, 512), 0), first);

    prepare (2, 2);
    EXPECT_EQ (channelSamples (render (input), 0), first);

    reverb.setNoiseSeed (RandomReverb::standardNoiseSeed + 1u);
    prepare (2, 2);
    EXPECT_NE (channelSamples (render (input), 0), first);
}

// The C library's generator belongs to the host: our noise neither shifts its sequence nor
// follows a host's srand.
TEST_F (RandomReverbTest, NoiseLeavesTheHostsRandomSequenceAlone)
{
    reverb.setNoiseSeed (std::nullopt);
    const Signal32 input = test::makeNoise (2, seconds (0.6), 0.5f, 9u);

    std::srand (7u);
    const int expected = std::rand();
    std::srand (7u);
    prepare (2, 2);
    EXPECT_EQ (std::rand(), expected);

    std::srand (7u);
    prepare (2, 2);
    const auto first = channelSamples (render (input), 0);
    std::srand (8u);
    prepare (2, 2);
    EXPECT_EQ (channelSamples (render (input), 0), first);
}

//==============================================================================
TEST_F (RandomReverbTest, WideTailScalesLinearlyWithTheInputLevel)
{
    // The lateral part must follow the input level like the rest of the tail: a quieter input
    // gives the same tail, only quieter.
    set (P::stereoSpread, 150.0f);
    prepare (2, 2);
    const Signal32 loud = render (impulse (2, seconds (2.0), 1.0f));
    prepare (2, 2);
    const Signal32 quiet = render (impulse (2, seconds (2.0), 1.0e-3f));

    for (int c = 0; c < 2; ++c)
    {
        const auto a = channelSamples (loud, c);
        const auto b = channelSamples (quiet, c);
        const double peak = test::peakLevel (a);
        ASSERT_GT (peak, 0.0);
        for (std::size_t n = 0; n < a.size(); ++n)
            ASSERT_NEAR (b[n] * 1.0e3, a[n], 1.0e-3 * peak) << "channel " << c << " sample " << n;
    }
}

TEST_F (RandomReverbTest, SpreadAboveFullGivesTheLateralPartTheLongerDecay)
{
    // "Spread" 150: the lateral (side) part decays in Reverb Time x 1.1, the rest in / 1.1.
    flattenDecay();
    set (P::reverbTime, 2.0f);
    set (P::stereoSpread, 150.0f);
    prepare (2, 2);
    Signal32 input (2, seconds (5.0), 0.0f);
    input.getWritePointer (0)[0] = 1.0f;
    input.getWritePointer (1)[0] = 1.0f;
    const Signal32 output = render (input);

    const double mid = test::measureT30 (sumOfChannels (output), sampleRate);
    const double side = test::measureT30 (sumOfChannels (output, -1.0f), sampleRate);
    EXPECT_NEAR (mid, 2.0 / 1.1, 0.1 * 2.0 / 1.1);
    EXPECT_NEAR (side, 2.0 * 1.1, 0.1 * 2.0 * 1.1);
}

TEST_F (RandomReverbTest, SwirlCrossingZeroKeepsBothEnvelopesEvenFrozen)
{
    // After two seconds of decay the lateral envelope (release 4 s x 1.1) stands 6 dB above the
    // main one (4 s / 1.1), so that losing either would change the frozen tail.
    flattenDecay();
    set (P::reverbTime, 4.0f);
    set (P::stereoSpread, 150.0f);
    prepare (2, 2);
    render (test::makeNoise (2, seconds (1.0), 0.5f, 10u));
    render (silence (2, seconds (2.0)));
    set (P::freeze, 1.0f);
    render (silence (2, seconds (0.5)));

    const auto levels = [this]
    {
        const Signal32 output = render (silence (2, seconds (0.5)));
        return std::pair { 20.0 * std::log10 (test::rmsLevel (sumOfChannels (output), 0, seconds (0.5))),
                           20.0 * std::log10 (test::rmsLevel (sumOfChannels (output, -1.0f), 0, seconds (0.5))) };
    };
    const auto [midBefore, sideBefore] = levels();
    for (const float swirl : { 50.0f, 0.0f, -50.0f })
    {
        set (P::swirl, swirl);
        render (silence (2, seconds (0.5))); // the frames under way leave
        const auto [mid, side] = levels();
        EXPECT_NEAR (mid, midBefore, 1.0) << "swirl " << swirl;
        EXPECT_NEAR (side, sideBefore, 1.0) << "swirl " << swirl;
    }
}

//==============================================================================
TEST_F (RandomReverbTest, ImpulseResponseShapesTheOnsetOfTheTail)
{
    set (P::roomSize, 40.0f);
    set (P::reverbTime, 2.0f);
    prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (fiveOneCount, sampleRate));
    const int length = reverb.getImpulseResponseLength() + 500;

    std::vector<Signal32> noise;
    for (int i = 0; i < fiveOneCount; ++i)
        noise.push_back (Signal32 (2, length, 1.0f)); // constant "noise" shows the envelope itself
    const auto responses = reverb.buildImpulseResponse (noise);
    ASSERT_EQ (responses.size(), static_cast<std::size_t> (fiveOneCount));

    // Room 40 %: R = 2.6, so the onset is (distance x 0.015 fs + 0.2 L) x R / 5 samples.
    const auto firstNonZero = [] (const Signal32& s, int c)
    {
        int n = 0;
        while (n < s.getNumSamples() && s.getReadPointer (c)[n] == 0.0f)
            ++n;
        return n;
    };
    const Signal32& left = responses[0];
    ASSERT_EQ (left.getNumChannels(), 2);
    ASSERT_EQ (left.getNumSamples(), length);
    EXPECT_EQ (firstNonZero (left, 0), 998 + 1);  // same speaker; the fade-in starts at 0
    EXPECT_EQ (firstNonZero (left, 1), 1747 + 1); // two units apart

    // Nothing after the five hops; the last two hops fade out; LFE responses are silent.
    const int end = reverb.getImpulseResponseLength();
    for (int n = end; n < length; ++n)
        ASSERT_EQ (left.getReadPointer (0)[n], 0.0f);
    const float* row = left.getReadPointer (0);
    EXPECT_LT (std::abs (row[end - 1]), 1.0e-6f);
    EXPECT_GT (row[end - 2 * reverb.getHopSize()], 0.9f * row[end - 2 * reverb.getHopSize() - 10]);
    EXPECT_TRUE (test::isSilentChannel (responses[lfeChannel], 0));
    EXPECT_TRUE (test::isSilentChannel (responses[lfeChannel], 1));

    // Between fade-in and fade-out the response decays at "Reverb Time": 60 dB in 2 s.
    const int a = 4000;
    const int b = 7000;
    EXPECT_NEAR (20.0 * std::log10 (row[b] / row[a]), -60.0 * (b - a) / sampleRate / 2.0, 0.01);

    // Panned fully right, the left speakers get nothing.
    set (P::reverbLeftRightPan, 100.0f);
    set (P::reverbLeftRightDivergence, 0.0f);
    const auto panned = reverb.buildImpulseResponse (noise);
    EXPECT_TRUE (test::isSilentChannel (panned[0], 0));
    EXPECT_GT (test::peakLevel (channelSamples (panned[1], 1)), 0.0);
}

//==============================================================================
TEST_F (RandomReverbTest, SteadyStateProcessingAllocatesNothing)
{
    // Both swirl directions (a smoothing and a sharpening kernel) and the wide branch.
    set (P::stereoSpread, 140.0f);
    for (const auto& [swirl, blockSize] : { std::pair { -30.0f, 64 }, std::pair { 30.0f, 512 }, std::pair { 0.0f, 100 } })
    {
        set (P::swirl, swirl);
        prepare (2, 2);
        const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 11u);
        for (int i = 0; i < seconds (1.0) / blockSize; ++i)
            reverb.process (input, false);

        const auto before = platform::getAlignedAllocationCount();
        for (int i = 0; i < seconds (1.0) / blockSize; ++i)
            reverb.process (input, false);
        EXPECT_EQ (platform::getAlignedAllocationCount(), before) << "swirl " << swirl << ", block size " << blockSize;
    }
}

TEST_F (RandomReverbTest, NewSwirlKernelsAllocateNothing)
{
    // A new "Swirl" on the same side of 0 replaces a kernel on the audio thread.
    for (const auto& [start, changes] :
         { std::pair { 30.0f, std::vector { 100.0f, 5.0f } }, std::pair { -30.0f, std::vector { -100.0f, -5.0f } } })
    {
        set (P::swirl, start);
        prepare (2, 2);
        const Signal32 input = test::makeNoise (2, 256, 0.5f, 13u);
        for (int i = 0; i < seconds (0.5) / 256; ++i)
            reverb.process (input, false);

        for (const float swirl : changes)
        {
            set (P::swirl, swirl);
            const test::AllocationGuard guard;
            for (int i = 0; i < seconds (0.25) / 256; ++i)
                reverb.process (input, false);
            EXPECT_EQ (guard.getAllocationCount(), 0) << "swirl " << start << " to " << swirl;
        }
    }
}

//==============================================================================
// A parameter change that reshapes the spectral data is recomputed in slices over a hop and
// installed whole between two blocks.

class RandomReverbSpreadUpdateTest : public RandomReverbTest, public ::testing::WithParamInterface<int>
{
protected:
    /** The input rendered in blocks of the parameter's size, with change applied before the
        block that starts at changeAt (never, when negative). */
    template <typename Change>
    Signal32 renderChangingAt (const Signal32& input, int changeAt, Change change)
    {
        const int blockSize = GetParam();
        prepare (2, 2);
        std::vector<Signal32> outputs;
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            if (start == changeAt)
                change();
            const int count = std::min (blockSize, input.getNumSamples() - start);
            const Signal32 block = reverb.process (input.getRange (start, count), false);
            outputs.push_back (block.getRange (0, block.getNumSamples()));
        }
        return test::concatenate (outputs);
    }

    void boostMids()
    {
        set (P::eqPeakEnable, 1.0f);
        set (P::eqPeakFrequency, 1500.0f);
        set (P::eqPeakGain, 9.0f);
    }

    void restoreMids() { set (P::eqPeakEnable, 0.0f); }

    /** The latest output sample that a change at changeAt may leave untouched: the next update
        (0.1 s and a block), its slices (a hop and a block), the next frame (a hop) and that
        frame's place in the output (a hop). */
    int latestArrival (int changeAt) const
    {
        const int hop = reverb.getHopSize();
        return changeAt + seconds (0.1) + 3 * hop + 2 * GetParam();
    }

    const Signal32 input = test::makeNoise (2, seconds (1.2), 0.5f, 21u);
};

// The equaliser acts on the envelope only on its way out, so a frame shaped with the old curve
// equals the render without the change, and one shaped with the new curve the render that had
// it from the start. A whole swap leaves exactly one hop that is neither (the last old frame
// overlapping the first new one); a curve half old and half new in some frame would leave more.
// The change falls at several places of the hop, so that frames are shaped while the slices of
// some update are still being computed.
TEST_P (RandomReverbSpreadUpdateTest, EqualiserChangeArrivesWithinAnUpdateAndWhole)
{
    const Signal32 before = renderChangingAt (input, -1, [] {});
    boostMids();
    const Signal32 after = renderChangingAt (input, -1, [] {});
    restoreMids();
    const int hop = reverb.getHopSize();
    for (int k = 0; k < 4; ++k)
    {
        const int changeAt = (seconds (0.4) + k * hop / 4) / GetParam() * GetParam();
        const Signal32 changed = renderChangingAt (input, changeAt, [this] { boostMids(); });
        restoreMids();
        SCOPED_TRACE ("change at sample " + std::to_string (changeAt));

        const int arrival = firstDifference (changed, before);
        ASSERT_GE (arrival, changeAt);
        EXPECT_LE (arrival, latestArrival (changeAt));
        EXPECT_LT (lastDifference (changed, after) - arrival, hop);
    }
}

// The decay-time equaliser reaches the tail through the decay gains alone (the release follows
// "Reverb Time" at once), within the same bound.
TEST_P (RandomReverbSpreadUpdateTest, DecayBandChangeArrivesWithinAnUpdate)
{
    const Signal32 before = renderChangingAt (input, -1, [] {});
    const int changeAt = seconds (0.45) / GetParam() * GetParam();
    const Signal32 changed = renderChangingAt (input, changeAt,
                                               [this]
                                               {
                                                   set (P::decayPeakEnable, 1.0f);
                                                   set (P::decayPeakTime, 40.0f);
                                               });
    set (P::decayPeakEnable, 0.0f);

    const int arrival = firstDifference (changed, before);
    ASSERT_GE (arrival, changeAt);
    EXPECT_LE (arrival, latestArrival (changeAt));
}

// While an update is spread over blocks, with everything it can replace at once (the decay
// gains, the equaliser, the swirl kernels and the swirl domain), no block allocates: not on
// the first changes nor on later ones, when the storage of the data in use and of the data
// being computed have changed places.
TEST_P (RandomReverbSpreadUpdateTest, SpreadUpdateAllocatesNothing)
{
    const int blockSize = GetParam();
    set (P::swirl, -30.0f);
    prepare (2, 2);
    const Signal32 block = test::makeNoise (2, blockSize, 0.5f, 22u);
    for (int i = 0; i < seconds (0.5) / blockSize; ++i)
        reverb.process (block, false);

    for (const float swirl : { 40.0f, -60.0f, 100.0f, 70.0f })
    {
        set (P::swirl, swirl);
        set (P::reverbTime, swirl > 0.0f ? 3.0f : 1.5f);
        set (P::decayLowShelfEnable, swirl > 0.0f ? 1.0f : 0.0f);
        set (P::eqPeakEnable, swirl > 0.0f ? 1.0f : 0.0f);
        const test::AllocationGuard guard;
        for (int i = 0; i < seconds (0.25) / blockSize; ++i)
            reverb.process (block, false);
        EXPECT_EQ (guard.getAllocationCount(), 0) << "swirl " << swirl;
    }
}

// An update's bins go over the blocks of a hop: it completes (both D and E, every bin once)
// within a hop of audio from the block that began it, and no block takes more than twice its
// even share of the bins (a block that carries none of a frame's steps takes that much, so
// that the others need take none).
TEST_P (RandomReverbSpreadUpdateTest, AnUpdateSpreadsItsBinsOverAHop)
{
    const int blockSize = GetParam();
    prepare (2, 2);
    const Signal32 block = test::makeNoise (2, blockSize, 0.5f, 24u);
    for (int i = 0; i < seconds (0.5) / blockSize; ++i)
        reverb.process (block, false);

    set (P::reverbTime, 3.5f);
    boostMids();
    const auto before = reverb.countSpectralBins();
    std::int64_t mostInABlock = 0;
    int firstBinsAt = -1;
    int lastBinsAt = -1;
    for (int i = 0; i < seconds (0.3) / blockSize; ++i)
    {
        const auto blockStart = reverb.countSpectralBins();
        reverb.process (block, false);
        const auto bins = reverb.countSpectralBins() - blockStart;
        mostInABlock = std::max (mostInABlock, bins);
        if (bins > 0)
        {
            firstBinsAt = firstBinsAt < 0 ? i * blockSize : firstBinsAt;
            lastBinsAt = i * blockSize;
        }
    }
    restoreMids();

    const std::int64_t totalBins = 2 * reverb.getNumLinearBins();
    const std::int64_t hop = reverb.getHopSize();
    EXPECT_EQ (reverb.countSpectralBins() - before, totalBins);
    EXPECT_LE (mostInABlock, (2 * totalBins * blockSize + hop - 1) / hop + 1);
    ASSERT_GE (firstBinsAt, 0);
    EXPECT_LT (lastBinsAt - firstBinsAt, hop);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, RandomReverbSpreadUpdateTest, ::testing::Values (64, 100, 512),
                          [] (const auto& info) { return "block" + std::to_string (info.param); });

// A frame's transforms bunch up at the start of its hop; an update's slices go to the blocks
// that carry none, where those suffice (stereo at 64 samples), at whichever point of the hop
// the update begins.
TEST_F (RandomReverbTest, AnUpdatesSlicesAvoidTheBlocksThatCarryATransform)
{
    constexpr int blockSize = 64;
    for (const double rate : { sampleRate, 96000.0 })
    {
        reverb.setMaximumBlockSize (blockSize);
        ASSERT_TRUE (reverb.prepare (SpeakerConfiguration (2, rate), SpeakerConfiguration (2, rate)));
        const Signal32 block = test::makeNoise (2, blockSize, 0.5f, 25u);
        const int hopBlocks = reverb.getHopSize() / blockSize;
        for (int i = 0; i < static_cast<int> (0.5 * rate) / blockSize; ++i)
            reverb.process (block, false);

        for (int phase = 0; phase < 4; ++phase)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, begun a quarter hop later " + std::to_string (phase) + " times");
            for (int i = 0; i < hopBlocks / 4; ++i)
                reverb.process (block, false);
            set (P::reverbTime, phase % 2 == 0 ? 3.5f : 1.5f);
            set (P::eqPeakEnable, phase % 2 == 0 ? 1.0f : 0.0f);

            const auto before = reverb.countSpectralBins();
            std::int64_t binsBesideTransforms = 0;
            for (int i = 0; i < static_cast<int> (0.2 * rate) / blockSize; ++i)
            {
                const auto bins = reverb.countSpectralBins();
                const auto steps = reverb.countTransformSteps();
                reverb.process (block, false);
                if (reverb.countTransformSteps() != steps)
                    binsBesideTransforms += reverb.countSpectralBins() - bins;
            }
            EXPECT_EQ (reverb.countSpectralBins() - before, 2 * reverb.getNumLinearBins());
            EXPECT_EQ (binsBesideTransforms, 0);
        }
    }
}

TEST_F (RandomReverbTest, ResetRestartsTheTailFromSilence)
{
    prepare (2, 2);
    const Signal32 input = test::makeNoise (2, seconds (1.0), 0.5f, 12u);
    render (input);
    reverb.reset();
    const auto afterReset = channelSamples (render (silence (2, seconds (0.5))), 0);
    EXPECT_EQ (test::peakLevel (afterReset), 0.0);
}

TEST_F (RandomReverbTest, ResetDoesNoTransformAndTheBlocksAfterItNoMoreThanSteadyOnes)
{
    // The engine resets the reverb on its rendering thread (an algorithm switch, the first
    // bypassed block, a recovery): the reset itself allocates and transforms nothing, and the
    // blocks after it carry no more transform steps than a steady block of the same size, where
    // a frame's steps are spread over the blocks of its hop. Also in split transforms (96 kHz)
    // and for a wide frame on more outputs.
    struct ResetCase
    {
        double rate;
        int outputs;
        int blockSize;
    };
    for (const auto& [rate, outputs, blockSize] :
         { ResetCase { sampleRate, 2, 64 }, ResetCase { 96000.0, 2, 128 }, ResetCase { sampleRate, 4, 32 } })
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (outputs) + " outputs, block " + std::to_string (blockSize));
        set (P::stereoSpread, 140.0f);
        reverb.setMaximumBlockSize (blockSize);
        ASSERT_TRUE (reverb.prepare (SpeakerConfiguration (2, rate), SpeakerConfiguration (outputs, rate)));
        const Signal32 input = test::makeNoise (2, blockSize, 0.5f, 13u);
        const int blocksPerSecond = static_cast<int> (rate) / blockSize;

        // The most steps any block takes once the stream runs.
        const auto mostStepsPerBlock = [&] (int numBlocks)
        {
            std::int64_t most = 0;
            for (int block = 0; block < numBlocks; ++block)
            {
                const auto before = reverb.countTransformSteps();
                reverb.process (input, false);
                most = std::max (most, reverb.countTransformSteps() - before);
            }
            return most;
        };
        mostStepsPerBlock (blocksPerSecond);
        const auto steady = mostStepsPerBlock (blocksPerSecond);
        ASSERT_GT (steady, 0);

        const auto before = reverb.countTransformSteps();
        {
            const test::AllocationGuard guard;
            reverb.reset();
            EXPECT_EQ (guard.getThreadAllocationCount(), 0);
        }
        EXPECT_EQ (reverb.countTransformSteps(), before);
        EXPECT_LE (mostStepsPerBlock (blocksPerSecond / 2), steady);
    }
}

} // namespace
} // namespace kelm::audio::random_reverb_test
