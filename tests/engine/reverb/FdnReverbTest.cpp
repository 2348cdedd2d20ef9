#include "engine/reverb/FdnReverb.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/ConvolutionWork.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalAssertions.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/TestNoise.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm::audio::fdn_reverb_test
{
namespace
{
namespace P = EngineParameter;

static_assert (! std::is_copy_constructible_v<FdnReverb> && ! std::is_copy_assignable_v<FdnReverb>);

constexpr double sampleRate = 48000.0;

using Channels = std::vector<std::vector<float>>;

//==============================================================================
// Measurements on rendered responses (the shared ones are in tests/support/SignalAssertions.h).

/** x through a band pass from lowHz to highHz: four cookbook band-pass sections (0 dB at the
    centre) in a row, in double precision. A recursive band pass rings for a few milliseconds
    only and never before the sound, so even the half-second decays measure cleanly; a band cut
    out of one long transform spreads the loud onset over the whole tail. */
std::vector<float> bandLimited (const std::vector<float>& x, double lowHz, double highHz)
{
    using platform::pi;
    const double centreHz = std::sqrt (lowHz * highHz);
    const double q = centreHz / (highHz - lowHz);
    const double w0 = 2.0 * pi * centreHz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;

    std::vector<double> y (x.begin(), x.end());
    for (int section = 0; section < 4; ++section)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return std::vector<float> (y.begin(), y.end());
}

double decayTimeT30 (const std::vector<float>& x)
{
    return test::measureT30 (x, sampleRate);
}

/** The signal whose energy is the sum of the channels' energies, sample by sample: the decay
    of the whole output, less lumpy in the first passes through the network than one channel. */
std::vector<float> combinedEnergy (const Channels& channels)
{
    std::vector<float> combined (channels.front().size(), 0.0f);
    for (std::size_t i = 0; i < combined.size(); ++i)
    {
        double energy = 0.0;
        for (const auto& channel : channels)
            energy += static_cast<double> (channel[i]) * channel[i];
        combined[i] = static_cast<float> (std::sqrt (energy));
    }
    return combined;
}

double rms (const std::vector<float>& x, double startSeconds, double endSeconds)
{
    const int start = static_cast<int> (startSeconds * sampleRate);
    return test::rmsLevel (x, start, static_cast<int> (endSeconds * sampleRate) - start);
}

double peak (const std::vector<float>& x)
{
    return test::peakLevel (x);
}

double correlation (const std::vector<float>& a, const std::vector<float>& b, double startSeconds, double endSeconds)
{
    const auto start = static_cast<std::size_t> (startSeconds * sampleRate);
    const auto end = std::min (static_cast<std::size_t> (endSeconds * sampleRate), a.size());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = start; i < end; ++i)
    {
        ab += static_cast<double> (a[i]) * b[i];
        aa += static_cast<double> (a[i]) * a[i];
        bb += static_cast<double> (b[i]) * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

/** Flush-to-zero and denormals-are-zero for the scope, as the host adapter runs every block. */
class FlushDenormals
{
public:
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr (saved); }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    unsigned int saved;
};

//==============================================================================
/** A reverb prepared for nIn to nOut speakers at 48 kHz, and a renderer that feeds it blocks. */
class FdnReverbTest : public ::testing::Test
{
protected:
    static constexpr int defaultBlock = 512;

    void prepare (int numInputs, int numOutputs, int maximumBlock = defaultBlock)
    {
        reverb.setMaximumBlockSize (maximumBlock);
        ASSERT_TRUE (reverb.prepare (SpeakerConfiguration (numInputs, sampleRate), SpeakerConfiguration (numOutputs, sampleRate)));
    }

    void set (int index, float value) { reverb.setParameterValue (index, value, nullptr, false); }

    /** An input of numChannels channels with a unit impulse at sample 0 of the given channels. */
    static Channels impulseOn (int numChannels, std::initializer_list<int> channels)
    {
        Channels input (static_cast<std::size_t> (numChannels), std::vector<float> (1, 0.0f));
        for (const int channel : channels)
            input[static_cast<std::size_t> (channel)][0] = 1.0f;
        return input;
    }

    /** Renders numSamples of output from input (silence after its end) in blocks of the given
        sizes, cycling through them. */
    Channels render (const Channels& input, int numSamples, std::vector<int> blockSizes = { defaultBlock }, bool bypassed = false)
    {
        Channels output;
        int position = 0;
        for (std::size_t b = 0; position < numSamples; ++b)
        {
            const int blockSize = std::min (blockSizes[b % blockSizes.size()], numSamples - position);
            Signal32 block (static_cast<int> (input.size()), blockSize, 0.0f);
            for (std::size_t c = 0; c < input.size(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (static_cast<std::size_t> (position + i) < input[c].size())
                        block.getWritePointer (static_cast<int> (c))[i] = input[c][static_cast<std::size_t> (position + i)];

            const Signal32 result = reverb.process (block, bypassed);
            if (output.empty())
                output.resize (static_cast<std::size_t> (result.getNumChannels()));
            for (int c = 0; c < result.getNumChannels(); ++c)
                output[static_cast<std::size_t> (c)].insert (output[static_cast<std::size_t> (c)].end(),
                                                             result.getReadPointer (c), result.getReadPointer (c) + blockSize);
            position += blockSize;
        }
        return output;
    }

    /** Renders silence for numSamples. */
    Channels renderSilence (int numChannels, int numSamples, bool bypassed = false)
    {
        return render (Channels (static_cast<std::size_t> (numChannels)), numSamples, { defaultBlock }, bypassed);
    }

    /** On a reverb prepared for 2 to 2: ten blocks of silence of pauseChannels channels, bypassed
        or not, in the middle of a tail return 2-channel silence, and the tail then goes on as if
        they had not been there. */
    void expectPauseReturnsSilenceAndLeavesTheTail (int pauseChannels, bool bypassed)
    {
        // Whole blocks only, so both runs see the same block sizes.
        reverb.reset();
        const auto reference = render (impulseOn (2, { 0 }), 48 * defaultBlock);

        reverb.reset();
        const auto before = render (impulseOn (2, { 0 }), 24 * defaultBlock);
        const auto paused = renderSilence (pauseChannels, 10 * defaultBlock, bypassed);
        const auto after = renderSilence (2, 24 * defaultBlock);

        ASSERT_EQ (paused.size(), 2u);
        EXPECT_EQ (paused[0].size(), static_cast<std::size_t> (10 * defaultBlock));
        EXPECT_EQ (peak (paused[0]) + peak (paused[1]), 0.0);
        for (std::size_t c = 0; c < 2; ++c)
        {
            for (std::size_t i = 0; i < before[c].size(); ++i)
                ASSERT_EQ (before[c][i], reference[c][i]);
            for (std::size_t i = 0; i < after[c].size(); ++i)
                ASSERT_EQ (after[c][i], reference[c][before[c].size() + i]) << i;
        }
    }

    static int seconds (double s) { return static_cast<int> (s * sampleRate); }

    FdnReverb reverb;
};

//==============================================================================
TEST_F (FdnReverbTest, BeforePrepareAndOnMismatchedLayoutsNothingIsRendered)
{
    EXPECT_EQ (reverb.getNumNetworkChannels(), 0);
    EXPECT_TRUE (reverb.process (Signal32 (2, 64, 1.0f), false).isEmpty());

    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (2, 44100.0)));
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (0, 48000.0), SpeakerConfiguration (2, 48000.0)));
    EXPECT_FALSE (reverb.prepare (SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (0, 48000.0)));
    EXPECT_TRUE (reverb.process (Signal32 (2, 64, 1.0f), false).isEmpty());
}

struct LayoutCase
{
    int numInputs;
    int numOutputs;
    int networkChannels;
    bool mixing;
};

class FdnReverbLayoutTest : public FdnReverbTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (FdnReverbLayoutTest, PicksNetworkChannelsAndMixing)
{
    const auto& c = GetParam();
    prepare (c.numInputs, c.numOutputs);
    EXPECT_EQ (reverb.getNumNetworkChannels(), c.networkChannels);
    EXPECT_EQ (reverb.usesMixing(), c.mixing);
}

INSTANTIATE_TEST_SUITE_P (Layouts, FdnReverbLayoutTest,
                          ::testing::Values (LayoutCase { 2, 2, 2, false }, LayoutCase { 1, 1, 1, false },
                                             LayoutCase { 1, 2, 2, true }, LayoutCase { 2, 1, 1, true },
                                             LayoutCase { 2, 6, 4, true }, LayoutCase { 6, 2, 2, true },
                                             LayoutCase { 6, 6, 4, true }, LayoutCase { 4, 4, 4, true }));

TEST_F (FdnReverbTest, DelayLinesFollowRoomSizeWithChannelsSpreadWithinALine)
{
    prepare (2, 2);
    // "Room Size" 40 at 48 kHz.
    EXPECT_EQ (reverb.getDelayLength (0, 0), 4159);
    EXPECT_EQ (reverb.getDelayLength (1, 0), 4234);
    EXPECT_EQ (reverb.getDelayLength (0, 15), 8729);
    EXPECT_EQ (reverb.getDelayLength (1, 15), 8885);

    // The smallest room: one fifth of the largest, applied at the next block.
    set (P::roomSize, 0.0f);
    render (impulseOn (2, {}), 64);
    EXPECT_NEAR (reverb.getDelayLength (0, 0), 1600, 1);
    set (P::roomSize, 100.0f);
    render (impulseOn (2, {}), 64);
    EXPECT_NEAR (reverb.getDelayLength (0, 0), 8000, 1);
    EXPECT_NEAR (reverb.getDelayLength (1, 15), 5 * 0.069945 * sampleRate * std::sqrt (30.0 / 28.953125), 2);
}

TEST_F (FdnReverbTest, FourChannelNetworkSpreadsTheChannelsOfALineInTheOrder0213)
{
    prepare (2, 6);
    const int d0 = reverb.getDelayLength (0, 3);
    const int d1 = reverb.getDelayLength (1, 3);
    const int d2 = reverb.getDelayLength (2, 3);
    const int d3 = reverb.getDelayLength (3, 3);
    EXPECT_LT (d0, d2);
    EXPECT_LT (d2, d1);
    EXPECT_LT (d1, d3);
    EXPECT_NEAR (static_cast<double> (d3) / d0, 30.0 / 28.953125 * std::pow (30.0 / 28.953125, -0.25), 1e-3);
}

//==============================================================================
// Decay.

class FdnReverbDecayTest : public FdnReverbTest, public ::testing::WithParamInterface<float>
{
};

TEST_P (FdnReverbDecayTest, MidBandDecaysAtTheReverbTime)
{
    const float reverbTime = GetParam();
    prepare (2, 2);
    set (P::reverbTime, reverbTime);
    const auto output = render (impulseOn (2, { 0 }), seconds (1.2 * reverbTime + 0.5));

    Channels bands;
    for (const auto& channel : output)
        bands.push_back (bandLimited (channel, 707.0, 1414.0));
    EXPECT_NEAR (decayTimeT30 (combinedEnergy (bands)), reverbTime, 0.1 * reverbTime);
}

INSTANTIATE_TEST_SUITE_P (ReverbTimes, FdnReverbDecayTest, ::testing::Values (0.5f, 2.0f, 4.0f));

TEST_F (FdnReverbTest, MixedLayoutsDecayAtTheReverbTimeToo)
{
    prepare (1, 6);
    set (P::reverbTime, 1.5f);
    const auto output = render (impulseOn (1, { 0 }), seconds (2.3));
    Channels bands;
    for (const int speaker : { 0, 1, 2, 4, 5 })
        bands.push_back (bandLimited (output[static_cast<std::size_t> (speaker)], 707.0, 1414.0));
    EXPECT_NEAR (decayTimeT30 (combinedEnergy (bands)), 1.5, 0.15);
}

struct ShelfCase
{
    int enableIndex;
    int frequencyIndex;
    float frequencyHz;
    int timeIndex;
    float timePercent;
    double bandLowHz;
    double bandHighHz;
};

class FdnReverbShelfTest : public FdnReverbTest, public ::testing::WithParamInterface<ShelfCase>
{
};

TEST_P (FdnReverbShelfTest, ShelfBandDecaysInItsShareOfTheReverbTime)
{
    const auto& c = GetParam();
    constexpr float reverbTime = 2.0f;
    prepare (2, 2);
    set (P::reverbTime, reverbTime);
    set (P::eqHighCutEnable, 0.0f); // the output equaliser would hide the highest band
    set (c.enableIndex, 1.0f);
    set (c.frequencyIndex, c.frequencyHz);
    set (c.timeIndex, c.timePercent);

    const double expected = reverbTime * c.timePercent / 100.0;
    const auto output = render (impulseOn (2, { 0, 1 }), seconds (1.2 * std::max (expected, 1.0) + 0.5));
    const auto bandDecay = [&output] (double lowHz, double highHz)
    {
        Channels bands;
        for (const auto& channel : output)
            bands.push_back (bandLimited (channel, lowHz, highHz));
        return decayTimeT30 (combinedEnergy (bands));
    };
    EXPECT_NEAR (bandDecay (c.bandLowHz, c.bandHighHz), expected, 0.1 * expected);

    // The band on the other side of the shelf keeps the reverb time.
    const bool lowShelf = c.enableIndex == P::decayLowShelfEnable;
    EXPECT_NEAR (lowShelf ? bandDecay (4000.0, 8000.0) : bandDecay (50.0, 100.0), reverbTime, 0.1 * reverbTime);
}

INSTANTIATE_TEST_SUITE_P (Shelves, FdnReverbShelfTest,
                          ::testing::Values (ShelfCase { P::decayLowShelfEnable, P::decayLowShelfFrequency, 600.0f,
                                                         P::decayLowShelfTime, 200.0f, 40.0, 120.0 },
                                             ShelfCase { P::decayLowShelfEnable, P::decayLowShelfFrequency, 600.0f,
                                                         P::decayLowShelfTime, 50.0f, 40.0, 120.0 },
                                             ShelfCase { P::decayHighShelfEnable, P::decayHighShelfFrequency, 1500.0f,
                                                         P::decayHighShelfTime, 50.0f, 8000.0, 16000.0 },
                                             ShelfCase { P::decayHighShelfEnable, P::decayHighShelfFrequency, 1500.0f,
                                                         P::decayHighShelfTime, 200.0f, 8000.0, 16000.0 }));

TEST_F (FdnReverbTest, ShelfSettingsDoNothingWhileTheShelfIsOff)
{
    prepare (2, 2);
    const auto reference = render (impulseOn (2, { 0 }), seconds (0.4));

    set (P::decayLowShelfTime, 50.0f);
    set (P::decayHighShelfTime, 200.0f);
    set (P::decayHighShelfFrequency, 1000.0f);
    reverb.reset();
    EXPECT_EQ (render (impulseOn (2, { 0 }), seconds (0.4)), reference);
}

//==============================================================================
// Freeze.

TEST_F (FdnReverbTest, FreezeHoldsTheLevelAndTakesNoInput)
{
    prepare (2, 2);
    set (P::reverbTime, 1.0f);
    render (impulseOn (2, { 0, 1 }), seconds (0.3));

    set (P::freeze, 1.0f);
    // A loud burst while frozen must not enter the tail.
    Channels burst (2, std::vector<float> (static_cast<std::size_t> (seconds (0.05)), 100.0f));
    const auto frozen = render (burst, seconds (3.0));
    const double early = rms (frozen[0], 0.2, 0.7) + rms (frozen[1], 0.2, 0.7);
    const double late = rms (frozen[0], 2.5, 3.0) + rms (frozen[1], 2.5, 3.0);
    ASSERT_GT (early, 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (late / early), 0.0, 1.0);
    EXPECT_LT (peak (frozen[0]), 1.0);

    // Released, the tail decays again: 60 dB per second.
    set (P::freeze, 0.0f);
    const auto released = renderSilence (2, seconds (1.5));
    EXPECT_LT (rms (released[0], 1.0, 1.5), early * 1e-2);
}

//==============================================================================
// Decorrelation.

class FdnReverbCorrelationTest : public FdnReverbTest, public ::testing::WithParamInterface<std::vector<int>>
{
};

TEST_P (FdnReverbCorrelationTest, OutputChannelsOfTheTailAreDecorrelated)
{
    prepare (2, 2);
    const auto& channels = GetParam();
    Channels input = impulseOn (2, {});
    for (const int c : channels)
        input[static_cast<std::size_t> (c)][0] = 1.0f;
    const auto output = render (input, seconds (1.5));
    EXPECT_LT (std::abs (correlation (output[0], output[1], 0.2, 1.5)), 0.3);
}

INSTANTIATE_TEST_SUITE_P (Inputs, FdnReverbCorrelationTest,
                          ::testing::Values (std::vector<int> { 0 }, std::vector<int> { 1 }, std::vector<int> { 0, 1 }));

//==============================================================================
// Blocks.

TEST_F (FdnReverbTest, SplitAndWholeBlocksGiveTheSameOutput)
{
    // The smallest room makes the shortest delay 1600 samples, so 4096-sample blocks run the
    // network in pieces.
    const auto renderWith = [this] (std::vector<int> blockSizes)
    {
        reverb.setMaximumBlockSize (4096);
        reverb.setParameterValue (P::roomSize, 0.0f, nullptr, false);
        EXPECT_TRUE (reverb.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
        reverb.reset();
        Channels input (2, std::vector<float> (2000));
        for (std::size_t i = 0; i < input[0].size(); ++i)
        {
            input[0][i] = std::sin (0.01f * static_cast<float> (i)) * (i < 1000 ? 1.0f : 0.0f);
            input[1][i] = std::cos (0.037f * static_cast<float> (i));
        }
        return render (input, 4096 * 6, blockSizes);
    };

    const auto whole = renderWith ({ 4096 });
    const auto split = renderWith ({ 64, 37, 1000, 1, 511 });
    ASSERT_EQ (whole.size(), split.size());
    const double scale = peak (whole[0]);
    ASSERT_GT (scale, 1e-3);
    for (std::size_t c = 0; c < whole.size(); ++c)
        for (std::size_t i = 0; i < whole[c].size(); ++i)
            ASSERT_NEAR (split[c][i], whole[c][i], 1e-5 * scale) << "channel " << c << " sample " << i;
}

TEST_F (FdnReverbTest, BypassReturnsSilenceAndLeavesTheTailWhereItWas)
{
    prepare (2, 2);
    expectPauseReturnsSilenceAndLeavesTheTail (2, true);
}

TEST_F (FdnReverbTest, InputOfAnotherChannelCountReturnsSilenceAndLeavesTheTailWhereItWas)
{
    // A host's odd call on the audio thread: answered, never thrown at.
    prepare (2, 2);
    for (const int channels : { 1, 3 })
    {
        SCOPED_TRACE (channels);
        expectPauseReturnsSilenceAndLeavesTheTail (channels, false);
    }
}

TEST_F (FdnReverbTest, ResetRestartsFromSilence)
{
    prepare (2, 2);
    const auto first = render (impulseOn (2, { 1 }), seconds (0.3));
    reverb.reset();
    const auto second = render (impulseOn (2, { 1 }), seconds (0.3));
    EXPECT_EQ (first, second);
}

//==============================================================================
// Restarting the lines and taking over a new output filter: the output is exactly what it
// would be had the reverb started there, or had it had the new equaliser all along.

struct RestartCase
{
    const char* name;
    int numInputs;
    int numOutputs;
};

class FdnReverbRestartTest : public FdnReverbTest, public ::testing::WithParamInterface<RestartCase>
{
protected:
    static constexpr int block = 64;
    static constexpr int announcedBlock = 1024;

    void prepareCase (FdnReverb& target)
    {
        target.setMaximumBlockSize (announcedBlock);
        ASSERT_TRUE (target.prepare (SpeakerConfiguration (GetParam().numInputs, sampleRate),
                                     SpeakerConfiguration (GetParam().numOutputs, sampleRate)));
    }

    /** The samples from..to of the noise stream, rendered through target in host blocks. */
    static Channels renderStream (FdnReverb& target, const Signal32& stream, int from, int to)
    {
        Channels output;
        for (int start = from; start < to; start += block)
        {
            const int count = std::min (block, to - start);
            Signal32 piece (stream.getNumChannels(), count);
            piece.copyFrom (0, stream, start, start + count);
            const Signal32 result = target.process (piece, false);
            output.resize (static_cast<std::size_t> (result.getNumChannels()));
            for (int c = 0; c < result.getNumChannels(); ++c)
                output[static_cast<std::size_t> (c)].insert (output[static_cast<std::size_t> (c)].end(),
                                                             result.getReadPointer (c), result.getReadPointer (c) + count);
        }
        return output;
    }

    static void setHighCut (FdnReverb& target, float hz)
    {
        target.setParameterValue (P::eqFirst + P::highCutFrequencyOffset, hz, nullptr, false);
    }

    /** The reverb's output after its output equaliser changed takeover samples into a noise
        stream and the new output filter was built (as the update worker does), and the output of
        a reverb that had the new equaliser from the start, both over the 0.3 s that follow. */
    std::pair<Channels, Channels> renderTakeoverAndReference (int takeover, unsigned seed)
    {
        const Signal32 stream = test::makeNoise (GetParam().numInputs, takeover + seconds (0.3), 0.5f, seed);
        prepareCase (reverb);
        renderStream (reverb, stream, 0, takeover);
        setHighCut (reverb, 8000.0f);
        reverb.buildPendingState();
        auto changed = renderStream (reverb, stream, takeover, stream.getNumSamples());

        FdnReverb reference;
        setHighCut (reference, 8000.0f);
        prepareCase (reference);
        renderStream (reference, stream, 0, takeover);
        return { std::move (changed), renderStream (reference, stream, takeover, stream.getNumSamples()) };
    }
};

TEST_P (FdnReverbRestartTest, ResetRendersExactlyAsAFreshlyPreparedReverb)
{
    // The largest room: the longest lines, all of them full of the tail when the reset comes.
    set (P::roomSize, 100.0f);
    prepareCase (reverb);
    const Signal32 before = test::makeNoise (GetParam().numInputs, seconds (1.5), 0.5f, 5u);
    renderStream (reverb, before, 0, before.getNumSamples());
    reverb.reset();

    FdnReverb fresh;
    fresh.setParameterValue (P::roomSize, 100.0f, nullptr, false);
    prepareCase (fresh);

    const Signal32 after = test::makeNoise (GetParam().numInputs, seconds (0.5), 0.5f, 6u);
    const auto restarted = renderStream (reverb, after, 0, after.getNumSamples());
    EXPECT_GT (peak (restarted[0]), 1e-3);
    EXPECT_TRUE (restarted == renderStream (fresh, after, 0, after.getNumSamples()));
}

TEST_P (FdnReverbRestartTest, TakeoverRendersExactlyAsTheNewEqualiserFromTheStart)
{
    // The new output filter takes over with the network output since the reset as its history;
    // 4096 samples keep every partition on the grid of a filter that ran from the start.
    const auto [changed, expected] = renderTakeoverAndReference (4096, 7u);
    EXPECT_TRUE (changed == expected);
}

TEST_P (FdnReverbRestartTest, TakeoverLongAfterTheResetRendersTheNewEqualiserFromTheStart)
{
    // Only the newest stretch of the stream reaches the new filter, as long as its response.
    const auto [changed, expected] = renderTakeoverAndReference (seconds (1.0), 8u);
    ASSERT_EQ (changed.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c)
    {
        const double scale = peak (expected[c]);
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            ASSERT_NEAR (changed[c][i], expected[c][i], 1e-5 * scale) << "channel " << c << " sample " << i;
    }
}

TEST_P (FdnReverbRestartTest, ResetAndRoomChangeGoThroughNoMoreOfTheLinesThanABlockDoes)
{
    // The largest room holds the most samples, which a restart must not go through: it runs on
    // the rendering thread, at an algorithm switch, when bypass begins and with the room change.
    set (P::roomSize, 100.0f);
    prepareCase (reverb);
    const Signal32 noise = test::makeNoise (GetParam().numInputs, block, 0.5f, 9u);
    for (int i = 0; i < 200; ++i)
        reverb.process (noise, false);
    const auto touchedBy = [this] (const std::function<void()>& step)
    {
        const auto before = reverb.countDelayLineSamplesTouched();
        step();
        return reverb.countDelayLineSamplesTouched() - before;
    };
    const auto blockOfNoise = [&] { reverb.process (noise, false); };

    const auto steadyBlock = touchedBy (blockOfNoise);
    ASSERT_GT (steadyBlock, 0);
    EXPECT_LE (touchedBy ([this] { reverb.reset(); }), steadyBlock);
    EXPECT_LE (touchedBy (blockOfNoise), steadyBlock);
    set (P::roomSize, 40.0f);
    EXPECT_LE (touchedBy (blockOfNoise), steadyBlock);
    EXPECT_EQ (reverb.getDelayLength (0, 0), 4159);
}

TEST_P (FdnReverbRestartTest, TakeoverCostsTheRenderingThreadNoMoreThanABlockOfASteadyStream)
{
    // The new output filter is built (as the update worker does), then the blocks render: the
    // one that takes it over does no more transforms than any block of a steady stream may,
    // nor do those after it. Each case takes over once with a full history and once shortly
    // after a reset, as at an algorithm switch.
    prepareCase (reverb);
    const Signal32 noise = test::makeNoise (GetParam().numInputs, block, 0.5f, 10u);
    const auto bound = test::mostTransformedSamplesPerBlock (reverb.getOutputFilter(), block, false);
    for (const int blocksBefore : { 800, 3 })
    {
        SCOPED_TRACE (blocksBefore);
        for (int i = 0; i < blocksBefore; ++i)
            reverb.process (noise, false);
        setHighCut (reverb, blocksBefore == 3 ? 6000.0f : 8000.0f);
        reverb.buildPendingState();

        std::int64_t most = 0;
        for (int i = 0; i < 200; ++i)
        {
            const auto before = reverb.countRenderingTransformedSamples();
            reverb.process (noise, false);
            most = std::max (most, reverb.countRenderingTransformedSamples() - before);
        }
        EXPECT_LE (most, bound);
        reverb.reset();
    }
}

TEST_P (FdnReverbRestartTest, ANewOutputFilterBuiltWhileBlocksRenderTakesOverWithoutABurst)
{
    // As in the engine: another thread builds the new filter while the blocks go on. The filter
    // takes over with the stream the running one had, and no block does more transforms than a
    // block of a steady stream may, whenever the builder finishes.
    prepareCase (reverb);
    FdnReverb reference;
    setHighCut (reference, 8000.0f);
    prepareCase (reference);
    const auto bound = test::mostTransformedSamplesPerBlock (reverb.getOutputFilter(), block, false);

    unsigned seed = 20u;
    std::int64_t most = 0;
    Channels changed, expected;
    const auto renderBlock = [&] (bool keep)
    {
        const Signal32 input = test::makeNoise (GetParam().numInputs, block, 0.5f, seed++);
        const auto before = reverb.countRenderingTransformedSamples();
        const Signal32 output = reverb.process (input, false);
        most = std::max (most, reverb.countRenderingTransformedSamples() - before);
        const Signal32 wanted = reference.process (input, false);
        if (! keep)
            return;
        changed.resize (static_cast<std::size_t> (output.getNumChannels()));
        expected.resize (changed.size());
        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            auto& row = changed[static_cast<std::size_t> (c)];
            row.insert (row.end(), output.getReadPointer (c), output.getReadPointer (c) + block);
            auto& wantedRow = expected[static_cast<std::size_t> (c)];
            wantedRow.insert (wantedRow.end(), wanted.getReadPointer (c), wanted.getReadPointer (c) + block);
        }
    };

    for (int i = 0; i < seconds (0.3) / block; ++i)
        renderBlock (false);
    setHighCut (reverb, 8000.0f);
    std::atomic<bool> built { false };
    std::thread builder (
        [&]
        {
            reverb.buildPendingState();
            built.store (true);
        });
    while (! built.load())
        renderBlock (false);
    builder.join();
    // A builder that stopped following leaves the blocks a little to feed.
    for (int i = 0; i < 20; ++i)
        renderBlock (false);
    for (int i = 0; i < seconds (0.2) / block; ++i)
        renderBlock (true);

    EXPECT_LE (most, bound);
    ASSERT_EQ (changed.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c)
    {
        const double scale = peak (expected[c]);
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            ASSERT_NEAR (changed[c][i], expected[c][i], 1e-5 * scale) << "channel " << c << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, FdnReverbRestartTest,
                          ::testing::Values (RestartCase { "stereo", 2, 2 }, RestartCase { "monoToStereo", 1, 2 },
                                             RestartCase { "stereoTo51", 2, 6 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Speaker mixing.

TEST_F (FdnReverbTest, MonoOutputFromStereoInputKeepsTheRightInput)
{
    prepare (2, 1);
    EXPECT_GT (reverb.getInputWeight (1, 0), 0.0f);
    EXPECT_FLOAT_EQ (reverb.getOutputWeight (0, 0), std::sqrt (0.5f));

    const auto left = render (impulseOn (2, { 0 }), seconds (0.4));
    reverb.reset();
    const auto right = render (impulseOn (2, { 1 }), seconds (0.4));

    ASSERT_EQ (right.size(), 1u);
    EXPECT_GT (rms (right[0], 0.1, 0.4), 0.5 * rms (left[0], 0.1, 0.4));
}

TEST_F (FdnReverbTest, WiderInputsOnNarrowerOutputsKeepEveryInputButTheLfe)
{
    prepare (6, 2); // L R C LFE LS RS onto a stereo network
    for (int speaker = 0; speaker < 6; ++speaker)
    {
        reverb.reset();
        const auto output = render (impulseOn (6, { speaker }), seconds (0.3));
        const double level = rms (output[0], 0.1, 0.3) + rms (output[1], 0.1, 0.3);
        if (speaker == 3)
            EXPECT_EQ (level, 0.0) << "the LFE feeds nothing";
        else
            EXPECT_GT (level, 1e-3) << "speaker " << speaker;
    }
    // The surround speakers land on their own side.
    EXPECT_GT (reverb.getInputWeight (4, 0), 0.9f);
    EXPECT_EQ (reverb.getInputWeight (4, 1), 0.0f);
}

TEST_F (FdnReverbTest, PositionWeightsStayWhereTheyAlreadyTakeEveryInput)
{
    prepare (1, 2); // mono into a stereo network
    EXPECT_FLOAT_EQ (reverb.getInputWeight (0, 0), std::sqrt (0.5f));
    EXPECT_FLOAT_EQ (reverb.getInputWeight (0, 1), std::sqrt (0.5f));

    prepare (2, 6); // stereo into four channels: left feeds front left only
    EXPECT_FLOAT_EQ (reverb.getInputWeight (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (reverb.getInputWeight (0, 1), 0.0f);
    EXPECT_FLOAT_EQ (reverb.getInputWeight (0, 2), 0.0f);
    EXPECT_FLOAT_EQ (reverb.getOutputWeight (2, 4), 1.0f); // rear left onto LS
}

TEST_F (FdnReverbTest, LfeOutputStaysSilent)
{
    prepare (2, 6);
    const auto output = render (impulseOn (2, { 0, 1 }), seconds (0.3));
    EXPECT_EQ (peak (output[3]), 0.0);
    for (const int speaker : { 0, 1, 2, 4, 5 })
        EXPECT_GT (rms (output[static_cast<std::size_t> (speaker)], 0.1, 0.3), 1e-4) << speaker;
}

//==============================================================================
// Robustness.

struct ExtremeCase
{
    float reverbTime;
    float roomSize;
    float shelfTime;
    float shelfFrequencyHz;
    bool freeze;
};

class FdnReverbExtremeTest : public FdnReverbTest, public ::testing::WithParamInterface<ExtremeCase>
{
};

TEST_P (FdnReverbExtremeTest, StaysFiniteWithoutDenormals)
{
    const auto& c = GetParam();
    const FlushDenormals flush;
    prepare (2, 2, 256);
    set (P::reverbTime, c.reverbTime);
    set (P::roomSize, c.roomSize);
    set (P::decayLowShelfEnable, 1.0f);
    set (P::decayHighShelfEnable, 1.0f);
    set (P::decayLowShelfTime, c.shelfTime);
    set (P::decayHighShelfTime, c.shelfTime);
    set (P::decayLowShelfFrequency, c.shelfFrequencyHz);
    set (P::decayHighShelfFrequency, c.shelfFrequencyHz);

    const Channels noise = test::makeNoiseRows (2, seconds (0.2), 1.0f, 1u);
    render (noise, seconds (0.2), { 256 });
    set (P::freeze, c.freeze ? 1.0f : 0.0f);
    const auto output = render (noise, seconds (3.0), { 256 });

    for (const auto& channel : output)
        for (const float v : channel)
        {
            ASSERT_TRUE (std::isfinite (v));
            ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
            ASSERT_LT (std::abs (v), 1e3f);
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, FdnReverbExtremeTest,
                          ::testing::Values (ExtremeCase { 0.1f, 100.0f, 50.0f, 20.0f, false },
                                             ExtremeCase { 0.1f, 0.0f, 200.0f, 20000.0f, false },
                                             ExtremeCase { 32.0f, 0.0f, 200.0f, 20.0f, false },
                                             ExtremeCase { 32.0f, 100.0f, 200.0f, 20000.0f, true },
                                             ExtremeCase { 2.0f, 40.0f, 50.0f, 1000.0f, true }));

TEST_F (FdnReverbTest, SteadyStateProcessAndResetAllocateNothing)
{
    for (const int blockSize : { 64, 512 })
    {
        prepare (2, 2, blockSize);
        Signal32 block (2, blockSize, 0.0f);
        block.getWritePointer (0)[0] = 1.0f;
        for (int i = 0; i < 200; ++i)
            reverb.process (block, false);

        const test::AllocationGuard guard;
        for (int i = 0; i < 200; ++i)
            reverb.process (block, i % 50 == 0);
        reverb.reset(); // as the engine does on the audio thread when bypass begins
        for (int i = 0; i < 50; ++i)
            reverb.process (block, false);
        EXPECT_EQ (guard.getAllocationCount(), 0) << "block size " << blockSize;
    }
}

TEST_F (FdnReverbTest, ResetTransformsNothingAndLeavesTheNextBlocksASteadyStreamsWork)
{
    // The engine resets the reverb on its rendering thread; the host's blocks are much shorter
    // than the maximum it announced. The reset runs nothing through the output convolution, and
    // the blocks after it compute only what their own samples complete.
    constexpr int blockSize = 32;
    prepare (2, 2, 1024);
    const Signal32 block = test::makeNoise (2, blockSize, 0.5f, 41u);
    for (int i = 0; i < 400; ++i)
        reverb.process (block, false);

    const auto before = reverb.getOutputFilter().countTransformedSamples();
    {
        const test::AllocationGuard guard;
        reverb.reset();
        EXPECT_EQ (guard.getThreadAllocationCount(), 0);
    }
    EXPECT_EQ (reverb.getOutputFilter().countTransformedSamples(), before);

    const auto bound = test::mostTransformedSamplesPerBlock (reverb.getOutputFilter(), blockSize, false);
    std::int64_t most = 0;
    for (int i = 0; i < 400; ++i)
    {
        const auto start = reverb.getOutputFilter().countTransformedSamples();
        reverb.process (block, false);
        most = std::max (most, reverb.getOutputFilter().countTransformedSamples() - start);
    }
    EXPECT_LE (most, bound);
}

//==============================================================================
TEST_F (FdnReverbTest, EarlyReflectionBuilderGetsNoTailPart)
{
    prepare (1, 2);
    EXPECT_EQ (reverb.getImpulseResponseLength(), 0);
    const std::vector<Signal32> noise (2, Signal32 (1, 300, 1.0f));
    const auto responses = reverb.buildImpulseResponse (noise);
    ASSERT_EQ (responses.size(), 2u);
    for (const auto& response : responses)
    {
        EXPECT_EQ (response.getNumChannels(), 1);
        ASSERT_EQ (response.getNumSamples(), 300);
        EXPECT_EQ (response.getChannelMaxima()[0], 0.0f);
        EXPECT_EQ (response.getChannelMinima()[0], 0.0f);
    }
}

} // namespace
} // namespace kelm::audio::fdn_reverb_test
