#include "engine/reverb/Reverberation.h"

#include "framework/signal/VectorOps.h"
#include "platform/maths/MathConstants.h"
#include "tests/framework/threads/TestGate.h"
#include "tests/support/ConvolutionWork.h"
#include "tests/support/NoiseSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelm::audio::reverberation_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;

using test::makeNoise;

/** A sine of frequencyHz in every channel, channel c shifted by c radians. */
Signal32 makeSine (int numChannels, int numSamples, double frequencyHz, float amplitude)
{
    Signal32 sine (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const samples = sine.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = amplitude * static_cast<float> (std::sin (platform::twoPi * frequencyHz * i / sampleRate + channel));
    }
    return sine;
}

/** Different channel counts and layouts of one engine, with shortcuts for its parameters. */
class EngineFixture
{
public:
    Reverberation engine;

    void set (int index, float value) { engine.setParameterValue (index, value, nullptr, false); }

    /** Output made of the dry signal alone, at unity gain. */
    void selectDryOnly()
    {
        set (P::dryMute, 0.0f);
        set (P::reverbMute, 1.0f);
        set (P::erMute, 1.0f);
    }

    /** Output made of the wet signal alone. */
    void selectWetOnly() { set (P::dryMute, 1.0f); }

    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output, int maximumBlockSize)
    {
        engine.getVividHall().setNoiseSeed (11u);
        engine.setMaximumBlockSize (maximumBlockSize);
        return engine.prepare (input, output);
    }

    bool prepare (int numInputs, int numOutputs, int maximumBlockSize)
    {
        return prepare (SpeakerConfiguration (numInputs, sampleRate), SpeakerConfiguration (numOutputs, sampleRate),
                        maximumBlockSize);
    }

    /** The signal rendered block by block, each output copied out. */
    std::vector<Signal32> render (const Signal32& input, int blockSize)
    {
        std::vector<Signal32> blocks;
        for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
            blocks.push_back (copyOf (engine.process (input.getRange (start, blockSize), false)));
        return blocks;
    }

    static Signal32 copyOf (const Signal32& block)
    {
        if (block.isEmpty())
            return block;
        return block.getRange (0, block.getNumSamples());
    }
};

Signal32 join (const std::vector<Signal32>& blocks)
{
    int total = 0;
    for (const auto& block : blocks)
        total += block.getNumSamples();
    Signal32 joined (blocks.front().getNumChannels(), total);
    int position = 0;
    for (const auto& block : blocks)
    {
        joined.copyFrom (position, block);
        position += block.getNumSamples();
    }
    return joined;
}

/** The first sample at which either of a stereo signal's channels is not zero; -1 if none is. */
int firstNonZero (const Signal32& signal)
{
    for (int i = 0; i < signal.getNumSamples(); ++i)
        if (signal.getReadPointer (0)[i] != 0.0f || signal.getReadPointer (1)[i] != 0.0f)
            return i;
    return -1;
}

bool hasNonZeroSample (const Signal32& signal)
{
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (signal.getReadPointer (channel)[i] != 0.0f)
                return true;
    return false;
}

//==============================================================================
TEST (ReverberationTest, DescribesItselfAndForwardsParametersToItsParts)
{
    EngineFixture fixture;
    Reverberation& engine = fixture.engine;

    EXPECT_EQ (engine.getName(), "Ombrel 2");
    EXPECT_EQ (engine.getNumParameters(), 56);
    EXPECT_TRUE (engine.supportsDifferentLayouts());
    EXPECT_EQ (engine.getLatency().blockLatency, 0);
    EXPECT_THROW (engine.getParameterValue (56), std::out_of_range);
    EXPECT_EQ (&engine.getActiveLateReverb(), &engine.getVividHall());

    // "ER Boost" reaches the early reflections' "EarlyReflectionsLevel"; "Stereo Spread" the
    // Vivid Hall's "Spread"; "Modulation Rate" stays in the engine. The parts are rendering
    // state: they take the values at the next block boundary on the rendering thread, not from
    // the thread that sets them.
    ASSERT_TRUE (fixture.prepare (2, 2, 64));
    fixture.set (P::erBoost, -7.5f);
    fixture.set (P::stereoSpread, 42.0f);
    fixture.set (P::modulationRate, 3.0f);
    EXPECT_FLOAT_EQ (engine.getParameterValue (P::erBoost), -7.5f);
    EXPECT_NE (engine.getVividHall().getParameterValue (P::stereoSpread), 42.0f);
    engine.process (Signal32 (2, 64, 0.0f), false);
    EXPECT_FLOAT_EQ (engine.getEarlyReflections()->getParameterValue (P::erBoost), -7.5f);
    EXPECT_FLOAT_EQ (engine.getVividHall().getParameterValue (P::stereoSpread), 42.0f);
    EXPECT_FALSE (engine.getEarlyReflections()->hasParameter (P::modulationRate));
    EXPECT_FALSE (engine.getVividHall().hasParameter (P::modulationRate));
}

// A steady block leaves the parts' values alone; whatever is set later reaches them at the next
// block boundary that may apply values, however many steady blocks came before.
TEST (ReverberationTest, ValuesSetAfterSteadyBlocksOrDuringABatchReachThePartsAtTheNextBlockThatMayApplyThem)
{
    EngineFixture fixture;
    Reverberation& engine = fixture.engine;
    ASSERT_TRUE (fixture.prepare (2, 2, 64));
    const Signal32 silence (2, 64, 0.0f);
    auto renderSteadily = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            engine.process (silence, false);
    };

    renderSteadily (4);
    fixture.set (P::stereoSpread, 42.0f);
    engine.process (silence, false);
    EXPECT_FLOAT_EQ (engine.getVividHall().getParameterValue (P::stereoSpread), 42.0f);

    renderSteadily (4);
    {
        const BaseAudioProcessor::ParameterBatch batch (engine);
        fixture.set (P::stereoSpread, 30.0f);
        fixture.set (P::erBoost, -7.5f);
        engine.process (silence, false);
        EXPECT_FLOAT_EQ (engine.getVividHall().getParameterValue (P::stereoSpread), 42.0f) << "taken while the batch is open";
    }
    engine.process (silence, false);
    EXPECT_FLOAT_EQ (engine.getVividHall().getParameterValue (P::stereoSpread), 30.0f);
    EXPECT_FLOAT_EQ (engine.getEarlyReflections()->getParameterValue (P::erBoost), -7.5f);

    // A reset or a new preparation leaves the parts with the engine's values too.
    fixture.set (P::stereoSpread, 20.0f);
    engine.reset();
    engine.process (silence, false);
    EXPECT_FLOAT_EQ (engine.getVividHall().getParameterValue (P::stereoSpread), 20.0f);
}

struct RefusedLayouts
{
    SpeakerConfiguration input;
    SpeakerConfiguration output;
};

TEST (ReverberationTest, PrepareRefusesUnequalRatesAndEmptySidesAndThenPassesAudioThrough)
{
    const std::vector<RefusedLayouts> cases {
        { SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (2, 44100.0) },
        { SpeakerConfiguration (0, 48000.0), SpeakerConfiguration (2, 48000.0) },
        { SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (0, 48000.0) },
        { SpeakerConfiguration (2, 0.0), SpeakerConfiguration (2, 0.0) },
    };

    for (const auto& layouts : cases)
    {
        EngineFixture fixture;
        EXPECT_FALSE (fixture.prepare (layouts.input, layouts.output, 256));
        const Signal32 input = makeNoise (2, 256, 0.5f, 1u);
        const Signal32 output = fixture.engine.process (input, false);
        EXPECT_EQ (output.getData(), input.getData());
    }
}

TEST (ReverberationTest, InputOfAnotherChannelCountRendersSilenceOnTheOutputLayoutAndTheEngineGoesOn)
{
    // A host's odd call on the audio thread is answered, never thrown at.
    constexpr int blockSize = 256;
    EngineFixture fixture;
    fixture.selectDryOnly();
    ASSERT_TRUE (fixture.prepare (1, 2, blockSize));

    for (const int channels : { 2, 3 })
    {
        SCOPED_TRACE (channels);
        Signal32 output;
        ASSERT_NO_THROW (output = EngineFixture::copyOf (fixture.engine.process (makeNoise (channels, blockSize, 0.5f, 3u), false)));
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), blockSize);
        EXPECT_FALSE (hasNonZeroSample (output));
    }

    // The next block of the prepared layout is rendered as usual: the mono input on both sides.
    const Signal32 input = makeNoise (1, blockSize, 0.5f, 4u);
    const Signal32 output = fixture.engine.process (input, false);
    ASSERT_EQ (output.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (output.getReadPointer (channel)[i], input.getReadPointer (0)[i]);
}

//==============================================================================
TEST (ReverberationTest, TwoBypassedBlocksRenderTheFirstInFullThenPassTheRoutedInputWithoutGain)
{
    constexpr int blockSize = 512;
    EngineFixture bypassed;
    EngineFixture reference;
    for (auto* fixture : { &bypassed, &reference })
    {
        fixture->set (P::dryMute, 0.0f);
        fixture->set (P::dryLevel, -6.0f);
        ASSERT_TRUE (fixture->prepare (1, 2, blockSize));
    }

    const Signal32 input = makeNoise (1, blockSize * 3, 0.5f, 2u);
    const auto referenceBlocks = reference.render (input, blockSize);

    // The first bypassed block is the full rendering.
    const Signal32 first = EngineFixture::copyOf (bypassed.engine.process (input.getRange (0, blockSize), true));
    ASSERT_EQ (first.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_FLOAT_EQ (first.getReadPointer (channel)[i], referenceBlocks[0].getReadPointer (channel)[i]);

    // The second is the mono input on both sides, without the -6 dB of "Dry Level".
    const Signal32 secondInput = input.getRange (blockSize, blockSize);
    const Signal32 second = bypassed.engine.process (secondInput, true);
    ASSERT_EQ (second.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (second.getReadPointer (channel)[i], secondInput.getReadPointer (0)[i]);

    // The first block reset the engine: back from bypass it starts from silence, so the early
    // reflections of the earlier input are gone.
    const Signal32 third = bypassed.engine.process (Signal32 (1, blockSize, 0.0f), false);
    EXPECT_FALSE (hasNonZeroSample (third));
    EXPECT_TRUE (hasNonZeroSample (reference.engine.process (Signal32 (1, blockSize, 0.0f), false)));
}

//==============================================================================
struct RoutingCase
{
    int numInputs;
    int numOutputs;
    // Per output speaker, the weight of each input speaker.
    std::vector<std::vector<float>> weights;
};

TEST (ReverberationTest, RoutesTheDrySignalOntoTheOutputLayout)
{
    // Layouts: 1 M; 2 L R; 6 L R C LFE LS RS.
    const std::vector<RoutingCase> cases {
        { 1, 2, { { 1 }, { 1 } } },
        { 1, 6, { { 1 }, { 1 }, { 1 }, { 0 }, { 1 }, { 1 } } },
        { 2, 6, { { 1, 0 }, { 0, 1 }, { 0.5f, 0.5f }, { 0, 0 }, { 1, 0 }, { 0, 1 } } },
        { 2, 2, { { 1, 0 }, { 0, 1 } } },
        { 6, 2, { { 1, 0, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0, 0 } } },
    };

    constexpr int blockSize = 256;
    for (const auto& routing : cases)
    {
        SCOPED_TRACE (testing::Message() << routing.numInputs << " into " << routing.numOutputs);
        EngineFixture fixture;
        fixture.selectDryOnly();
        ASSERT_TRUE (fixture.prepare (routing.numInputs, routing.numOutputs, blockSize));

        const Signal32 input = makeNoise (routing.numInputs, blockSize, 0.5f, 3u);
        const Signal32 output = fixture.engine.process (input, false);
        ASSERT_EQ (output.getNumChannels(), routing.numOutputs);

        for (int out = 0; out < routing.numOutputs; ++out)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                float expected = 0.0f;
                for (int in = 0; in < routing.numInputs; ++in)
                    expected += routing.weights[static_cast<std::size_t> (out)][static_cast<std::size_t> (in)]
                                * input.getReadPointer (in)[i];
                ASSERT_NEAR (output.getReadPointer (out)[i], expected, 1.0e-6f) << "output " << out << " sample " << i;
            }
        }
    }
}

TEST (ReverberationTest, NoStereoSpreadMakesEveryFullRangeOutputTheSame)
{
    constexpr int blockSize = 256;
    for (const int numOutputs : { 2, 6 })
    {
        SCOPED_TRACE (numOutputs);
        EngineFixture fixture;
        fixture.selectWetOnly();
        fixture.set (P::stereoSpread, 0.0f);
        ASSERT_TRUE (fixture.prepare (2, numOutputs, blockSize));

        const Signal32 output = join (fixture.render (makeNoise (2, blockSize * 40, 0.5f, 4u), blockSize));
        ASSERT_TRUE (hasNonZeroSample (output));
        const std::vector<int> fullRange = numOutputs == 2 ? std::vector<int> { 0, 1 } : std::vector<int> { 0, 1, 2, 4, 5 };
        for (const int channel : fullRange)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getReadPointer (channel)[i], output.getReadPointer (0)[i])
                    << "channel " << channel << " sample " << i;
    }
}

TEST (ReverberationTest, ADryLevelChangeRampsOverOneBlockWithAHalfCosine)
{
    constexpr int blockSize = 256;
    EngineFixture fixture;
    fixture.selectDryOnly();
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));

    const Signal32 ones (2, blockSize, 1.0f);
    for (int block = 0; block < 30; ++block)
        ASSERT_FLOAT_EQ (fixture.engine.process (ones, false).getReadPointer (0)[blockSize - 1], 1.0f);

    constexpr float levelDb = -12.0f;
    const float gain = std::pow (10.0f, levelDb / 20.0f);
    fixture.set (P::dryLevel, levelDb);

    // Applied at the next block boundary that is due (at most 0.1 s later).
    Signal32 ramp;
    for (int block = 0; block < 30 && ramp.isEmpty(); ++block)
    {
        const Signal32 output = EngineFixture::copyOf (fixture.engine.process (ones, false));
        if (output.getReadPointer (0)[blockSize - 1] != 1.0f)
            ramp = output;
    }
    ASSERT_FALSE (ramp.isEmpty()) << "the change was never applied";

    const Signal32 expected = makeRaisedCosineFade (1, blockSize, 1.0f, gain);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (ramp.getReadPointer (channel)[i], expected.getReadPointer (0)[i], 1.0e-6f) << "sample " << i;

    const Signal32 after = fixture.engine.process (ones, false);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (after.getReadPointer (1)[i], gain);
}

TEST (ReverberationTest, PreDelayOf100MsDelaysTheWetOnsetBy4800Samples)
{
    constexpr int blockSize = 512;
    constexpr int delaySamples = 4800;
    EngineFixture direct;
    EngineFixture delayed;
    direct.selectWetOnly();
    delayed.selectWetOnly();
    delayed.set (P::preDelay, 100.0f);
    ASSERT_TRUE (direct.prepare (2, 2, blockSize));
    ASSERT_TRUE (delayed.prepare (2, 2, blockSize));

    Signal32 impulse (2, blockSize * 40, 0.0f);
    impulse.getWritePointer (0)[0] = 1.0f;
    impulse.getWritePointer (1)[0] = 1.0f;
    const Signal32 withoutDelay = join (direct.render (impulse, blockSize));
    const Signal32 withDelay = join (delayed.render (impulse, blockSize));

    const int onset = firstNonZero (withoutDelay);
    ASSERT_GE (onset, 0);
    EXPECT_EQ (firstNonZero (withDelay), onset + delaySamples);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i + delaySamples < withDelay.getNumSamples(); ++i)
            ASSERT_NEAR (withDelay.getReadPointer (channel)[i + delaySamples], withoutDelay.getReadPointer (channel)[i], 1.0e-6f)
                << "channel " << channel << " sample " << i;
}

TEST (ReverberationTest, PreDelayFollowsTheSampleRateOfANewPrepare)
{
    // 100 ms are 4800 samples at 48 kHz and 9600 after a prepare at 96 kHz.
    constexpr int blockSize = 512;
    constexpr double highRate = 96000.0;
    EngineFixture direct;
    EngineFixture delayed;
    direct.selectWetOnly();
    delayed.selectWetOnly();
    delayed.set (P::preDelay, 100.0f);
    ASSERT_TRUE (delayed.prepare (2, 2, blockSize));
    delayed.render (makeNoise (2, blockSize * 20, 0.5f, 12u), blockSize);

    const SpeakerConfiguration stereo (2, highRate);
    ASSERT_TRUE (direct.prepare (stereo, stereo, blockSize));
    ASSERT_TRUE (delayed.prepare (stereo, stereo, blockSize));

    Signal32 impulse (2, blockSize * 40, 0.0f);
    impulse.getWritePointer (0)[0] = 1.0f;
    const int onset = firstNonZero (join (direct.render (impulse, blockSize)));
    ASSERT_GE (onset, 0);
    EXPECT_EQ (firstNonZero (join (delayed.render (impulse, blockSize))), onset + 9600);
}

//==============================================================================
TEST (ReverberationTest, LatencyModesCutTheStreamIntoHalfChunksOnThePool)
{
    constexpr int blockSize = 128;
    EngineFixture fixture;
    fixture.selectDryOnly();
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));

    EXPECT_FALSE (fixture.engine.setLatencyMode (1));
    EXPECT_FALSE (fixture.engine.setLatencyMode (-512));
    EXPECT_FALSE (fixture.engine.setLatencyMode (700));
    EXPECT_EQ (fixture.engine.getLatencyMode(), 0);

    ASSERT_TRUE (fixture.engine.setLatencyMode (512));
    EXPECT_EQ (fixture.engine.getLatency().blockLatency, 512);

    const Signal32 input = makeNoise (2, blockSize * 12, 0.5f, 5u);
    std::vector<int> lengths;
    std::vector<Signal32> chunks;
    for (int block = 0; block < 12; ++block)
    {
        const Signal32 output = fixture.engine.process (input.getRange (block * blockSize, blockSize), false);
        lengths.push_back (output.getNumSamples());
        if (! output.isEmpty())
            chunks.push_back (EngineFixture::copyOf (output));
    }

    EXPECT_EQ (lengths, (std::vector<int> { 0, 0, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256 }));

    // The chunks are the input rendered in order (dry only here: the input itself).
    const Signal32 joined = join (chunks);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < joined.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (joined.getReadPointer (channel)[i], input.getReadPointer (channel)[i]);

    // Back to no latency: the engine renders directly again.
    ASSERT_TRUE (fixture.engine.setLatencyMode (0));
    EXPECT_EQ (fixture.engine.getLatency().blockLatency, 0);
    EXPECT_EQ (fixture.engine.process (input.getRange (0, blockSize), false).getNumSamples(), blockSize);
}

//==============================================================================
/** Renders blocks, each after the update worker has finished what the one before posted (as a
    worker that keeps up with real time would have), until the current early reflections are
    another object than before; returns the number of blocks it took, or -1. */
int renderUntilSwapped (EngineFixture& fixture, const std::shared_ptr<EarlyReflections>& before, const Signal32& input,
                        int& position, int blockSize, std::vector<Signal32>& output)
{
    for (int block = 0; block < 400; ++block)
    {
        output.push_back (EngineFixture::copyOf (fixture.engine.process (input.getRange (position, blockSize), false)));
        position += blockSize;
        if (fixture.engine.getEarlyReflections() != before)
            return block + 1;
        fixture.engine.waitForRebuild();
    }
    return -1;
}

TEST (ReverberationTest, ARoomSizeChangeRebuildsTheEarlyReflectionsAndCrossfadesWithoutAClick)
{
    // Only the early part sounds, at unity gain, so the output is the current early
    // reflections' convolution of the input.
    constexpr int blockSize = 256;
    EngineFixture fixture;
    fixture.selectWetOnly();
    fixture.set (P::reverbMute, 1.0f);
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));

    const Signal32 input = makeSine (2, blockSize * 1200, 220.0, 0.5f);
    int position = 0;
    std::vector<Signal32> output;
    for (int block = 0; block < 60; ++block)
    {
        output.push_back (EngineFixture::copyOf (fixture.engine.process (input.getRange (position, blockSize), false)));
        position += blockSize;
    }

    const auto before = fixture.engine.getEarlyReflections();
    fixture.set (P::roomSize, 80.0f);
    const int blocks = renderUntilSwapped (fixture, before, input, position, blockSize, output);
    ASSERT_GT (blocks, 0) << "no rebuild arrived";
    // Applied within 0.1 s (19 blocks of 256), built before the next block, swapped in there.
    EXPECT_LE (blocks, 19 + 2) << "the rebuild took " << blocks << " blocks";
    const auto swapBlock = output.size() - 1;

    for (int block = 0; block < 20; ++block)
    {
        output.push_back (EngineFixture::copyOf (fixture.engine.process (input.getRange (position, blockSize), false)));
        position += blockSize;
    }

    // No step at or around the swap larger than the signal's own steps.
    auto largestStep = [&] (std::size_t firstBlock, std::size_t lastBlock)
    {
        float largest = 0.0f;
        for (std::size_t block = firstBlock; block <= lastBlock; ++block)
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float previous = i > 0 ? output[block].getReadPointer (channel)[i - 1]
                                                 : output[block - 1].getReadPointer (channel)[blockSize - 1];
                    largest = std::max (largest, std::abs (output[block].getReadPointer (channel)[i] - previous));
                }
        return largest;
    };
    const float ownSteps = std::max (largestStep (swapBlock - 20, swapBlock - 2), largestStep (swapBlock + 5, swapBlock + 20));
    EXPECT_LE (largestStep (swapBlock - 1, swapBlock + 2), ownSteps * 1.5f);

    // After the swap the output is exactly the new object's convolution of the whole input:
    // it was primed with the input before the swap block and given that block once.
    auto reference = std::make_shared<EarlyReflections>();
    reference->setLateReverb (&fixture.engine.getVividHall());
    for (int index = 0; index < P::registeredCount; ++index)
        if (reference->hasParameter (index))
            reference->setParameterValue (index, fixture.engine.getParameterValue (index), nullptr, false);
    reference->setMaximumBlockSize (blockSize);
    ASSERT_TRUE (reference->prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

    double largestError = 0.0;
    double largestLevel = 0.0;
    for (std::size_t block = 0; block < output.size(); ++block)
    {
        const Signal32 expected = reference->process (input.getRange (static_cast<int> (block) * blockSize, blockSize), false);
        if (block <= swapBlock)
            continue;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                largestError = std::max (largestError, std::abs (static_cast<double> (output[block].getReadPointer (channel)[i])
                                                                 - expected.getReadPointer (channel)[i]));
                largestLevel = std::max (largestLevel, std::abs (static_cast<double> (expected.getReadPointer (channel)[i])));
            }
    }
    ASSERT_GT (largestLevel, 0.0);
    EXPECT_LT (largestError, 1.0e-4 * largestLevel);
}

TEST (ReverberationTest, ARebuiltObjectArrivesPrimedAndTheRenderingThreadOnlyFeedsItTheBlocksSince)
{
    // At small blocks the worker primes a rebuilt object with the input recorded up to the end
    // of its build and computes what that input leaves for the convolution; the rendering
    // thread feeds it the blocks recorded since, no more than a steady block's work for each.
    // Priming it on the rendering thread instead would leave the swap block the whole history.
    // The longest pattern in the largest room at a high rate: a long history to catch up with.
    constexpr int blockSize = 64;
    constexpr double highRate = 96000.0;
    EngineFixture fixture;
    fixture.set (P::earlyReflectionsType, 9.0f);
    fixture.set (P::roomSize, 100.0f);
    ASSERT_TRUE (fixture.prepare (SpeakerConfiguration (2, highRate), SpeakerConfiguration (2, highRate), blockSize));
    const Signal32 input = makeNoise (2, blockSize * 12000, 0.5f, 12u);

    int position = 0;
    std::vector<Signal32> output;
    for (int block = 0; block < 2000; ++block) // past the first parameter application
    {
        fixture.engine.process (input.getRange (position, blockSize), false);
        position += blockSize;
    }

    const auto before = fixture.engine.getEarlyReflections();
    const int changedAt = position;
    fixture.set (P::roomSize, 95.0f);
    ASSERT_GT (renderUntilSwapped (fixture, before, input, position, blockSize, output), 0) << "no rebuild arrived";
    // The rebuild for the settings made before prepare may still have been on its way (blocks
    // render faster than that long build runs): the rebuild for the change follows it.
    if (fixture.engine.getEarlyReflections()->getPrimedPosition() <= changedAt)
    {
        ASSERT_GT (renderUntilSwapped (fixture, fixture.engine.getEarlyReflections(), input, position, blockSize, output), 0)
            << "no rebuild arrived after the change";
    }

    const auto rebuilt = fixture.engine.getEarlyReflections();
    EXPECT_GT (rebuilt->getPrimedPosition(), changedAt) << "primed with the input up to the end of its build";
    ASSERT_LE (rebuilt->getPrimedPosition(), position);
    const auto fedBlocks = (position - rebuilt->getPrimedPosition() + blockSize - 1) / blockSize;
    EXPECT_LE (rebuilt->getTransformedSamplesSincePrimed(),
               fedBlocks * test::mostTransformedSamplesPerBlock (rebuilt->getConvolution(), blockSize, true))
        << fedBlocks << " blocks fed on the rendering thread, length " << rebuilt->getLength();
}

// The worker copies the engine's values into a rebuilt object when it starts building it; a
// value set after that copy reaches the object at the first block after it took over.
TEST (ReverberationTest, ARebuiltObjectTakesTheValuesSetWhileItWasBeingBuilt)
{
    constexpr int blockSize = 256;
    EngineFixture fixture;
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));
    const Signal32 input = makeNoise (2, blockSize * 1000, 0.5f, 7u);
    int position = 0;
    std::vector<Signal32> output;
    auto renderBlock = [&]
    {
        output.push_back (EngineFixture::copyOf (fixture.engine.process (input.getRange (position, blockSize), false)));
        position += blockSize;
    };
    for (int block = 0; block < 30; ++block) // past the first parameter application
        renderBlock();

    const auto before = fixture.engine.getEarlyReflections();
    fixture.set (P::roomSize, 80.0f);
    // The change is applied, and its rebuild posted, within the next 0.1 s of audio.
    for (int block = 0; block * blockSize <= Reverberation::updateIntervalSeconds * sampleRate + blockSize; ++block)
        renderBlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (fixture.engine.isRebuildPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The worker has taken the job; the pause lets it copy the values before the change below,
    // which is the case to show (when it copies later, the object has the value either way).
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    fixture.set (P::erBoost, -9.0f);

    ASSERT_GT (renderUntilSwapped (fixture, before, input, position, blockSize, output), 0) << "no rebuild arrived";
    renderBlock();
    EXPECT_FLOAT_EQ (fixture.engine.getEarlyReflections()->getParameterValue (P::roomSize), 80.0f);
    EXPECT_FLOAT_EQ (fixture.engine.getEarlyReflections()->getParameterValue (P::erBoost), -9.0f);
}

TEST (ReverberationTest, SwitchingTheAlgorithmMovesTheValuesIntoTheNewLateReverbAndRebuilds)
{
    constexpr int blockSize = 256;
    EngineFixture fixture;
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));
    const auto before = fixture.engine.getEarlyReflections();
    fixture.set (P::reverbTime, 3.3f);
    fixture.set (P::algorithm, 1.0f);

    const Signal32 input = makeNoise (2, blockSize * 1000, 0.5f, 6u);
    int position = 0;
    std::vector<Signal32> output;
    ASSERT_GT (renderUntilSwapped (fixture, before, input, position, blockSize, output), 0);
    // The resting reverb is laid out for the host's blocks by a first rebuild when it needs it;
    // the switch follows, and the rebuild after it carries the new reverb.
    if (fixture.engine.getEarlyReflections()->getLateReverb() != &fixture.engine.getLegacyHall())
    {
        ASSERT_GT (renderUntilSwapped (fixture, fixture.engine.getEarlyReflections(), input, position, blockSize, output), 0);
    }

    EXPECT_EQ (&fixture.engine.getActiveLateReverb(), &fixture.engine.getLegacyHall());
    EXPECT_FLOAT_EQ (fixture.engine.getLegacyHall().getParameterValue (P::reverbTime), 3.3f);
    const auto rebuilt = fixture.engine.getEarlyReflections();
    EXPECT_EQ (rebuilt->getLateReverb(), &fixture.engine.getLegacyHall());
    EXPECT_FLOAT_EQ (rebuilt->getParameterValue (P::reverbTime), 3.3f);
}

TEST (ReverberationTest, DispersionKeepsTheLevelButReshapesTheWetSignal)
{
    constexpr int blockSize = 512;
    EngineFixture plain;
    EngineFixture dispersed;
    plain.selectWetOnly();
    dispersed.selectWetOnly();
    dispersed.set (P::dispersion, 60.0f);
    ASSERT_TRUE (plain.prepare (2, 2, blockSize));
    ASSERT_TRUE (dispersed.prepare (2, 2, blockSize));

    const Signal32 input = makeNoise (2, blockSize * 100, 0.5f, 7u);
    const Signal32 a = join (plain.render (input, blockSize));
    const Signal32 b = join (dispersed.render (input, blockSize));

    double energyA = 0.0;
    double energyB = 0.0;
    double difference = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = a.getNumSamples() / 2; i < a.getNumSamples(); ++i)
        {
            const double x = a.getReadPointer (channel)[i];
            const double y = b.getReadPointer (channel)[i];
            energyA += x * x;
            energyB += y * y;
            difference += (x - y) * (x - y);
        }
    ASSERT_GT (energyA, 0.0);
    EXPECT_NEAR (energyB / energyA, 1.0, 0.15);
    EXPECT_GT (difference / energyA, 0.1);
}

TEST (ReverberationTest, ANewDispersionResponseTakesOverFromTheWetHistoryAfterOneBlock)
{
    // Two engines differ only in "Dispersion" until the second one is set to the first one's
    // value. Its new all-pass is primed with the wet signal before the block in which it takes
    // over, so after that block the two outputs are the same.
    constexpr int blockSize = 256;
    EngineFixture target;
    EngineFixture changed;
    target.selectWetOnly();
    changed.selectWetOnly();
    target.set (P::dispersion, 60.0f);
    changed.set (P::dispersion, 30.0f);
    ASSERT_TRUE (target.prepare (2, 2, blockSize));
    ASSERT_TRUE (changed.prepare (2, 2, blockSize));

    const Signal32 input = makeNoise (2, blockSize * 120, 0.5f, 13u);
    auto differs = [] (const Signal32& a, const Signal32& b)
    {
        double largest = 0.0;
        double level = 0.0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                largest = std::max (
                    largest, std::abs (static_cast<double> (a.getReadPointer (channel)[i]) - b.getReadPointer (channel)[i]));
                level = std::max (level, std::abs (static_cast<double> (a.getReadPointer (channel)[i])));
            }
        return largest > 1.0e-4 * std::max (level, 1.0e-3);
    };

    std::vector<bool> different;
    for (int block = 0; block < 120; ++block)
    {
        if (block == 60)
            changed.set (P::dispersion, 60.0f);
        const Signal32 slice = input.getRange (block * blockSize, blockSize);
        const Signal32 a = EngineFixture::copyOf (target.engine.process (slice, false));
        const Signal32 b = EngineFixture::copyOf (changed.engine.process (slice, false));
        different.push_back (differs (a, b));
        // The update worker designs the new all-pass: each block comes once it is done.
        changed.engine.waitForRebuild();
    }

    ASSERT_TRUE (different[59]) << "the two settings sound alike";
    const auto lastDifferent = std::find (different.rbegin(), different.rend(), true);
    const auto takeOver = static_cast<int> (different.rend() - lastDifferent) - 1;
    // Applied within 0.1 s (19 blocks of 256), designed by the worker before the next block
    // and crossfaded over that one; an all-pass that started from an empty history would still
    // differ for its length (8 blocks) after that.
    EXPECT_GE (takeOver, 60);
    EXPECT_LE (takeOver, 60 + 19 + 2) << "the change took " << takeOver - 60 << " blocks";
}

//==============================================================================
/** Counts the blocks it is handed, and remembers whether it was called after it was removed. */
class CountingWriter : public BaseAudioWriter
{
public:
    void write (const Signal32& block) override
    {
        if (block.getNumChannels() > 0)
            blocks.fetch_add (1);
        if (removed.load())
            calledAfterRemoval.store (true);
    }

    std::atomic<int> blocks { 0 };
    std::atomic<bool> removed { false };
    std::atomic<bool> calledAfterRemoval { false };
};

TEST (ReverberationTest, WritersAddedAndRemovedOnAnotherThreadWhileRenderingEachGetBlocksUntilRemoved)
{
    constexpr int blockSize = 64;
    EngineFixture fixture;
    ASSERT_TRUE (fixture.prepare (2, 2, blockSize));

    CountingWriter steady;
    fixture.engine.addAudioWriter (&steady);

    std::atomic<bool> done { false };
    std::atomic<bool> anyCalledAfterRemoval { false };
    std::thread editor (
        [&]
        {
            for (int round = 0; round < 200; ++round)
            {
                std::vector<std::unique_ptr<CountingWriter>> meters;
                for (int i = 0; i < 4; ++i)
                {
                    meters.push_back (std::make_unique<CountingWriter>());
                    fixture.engine.addAudioWriter (meters.back().get());
                }
                std::this_thread::yield();
                for (auto& meter : meters)
                {
                    fixture.engine.removeAudioWriter (meter.get());
                    meter->removed.store (true);
                }
                for (auto& meter : meters)
                    if (meter->calledAfterRemoval.load())
                        anyCalledAfterRemoval.store (true);
                // The meters are destroyed here: a later call would reach freed memory.
            }
            done.store (true);
        });

    const Signal32 input = makeNoise (2, blockSize, 0.5f, 8u);
    int rendered = 0;
    while (! done.load() || rendered < 100)
    {
        fixture.engine.process (input, false);
        ++rendered;
    }
    editor.join();

    EXPECT_FALSE (anyCalledAfterRemoval.load());
    EXPECT_EQ (steady.blocks.load(), rendered);
    fixture.engine.removeAudioWriter (&steady);
    fixture.engine.process (input, false);
    EXPECT_EQ (steady.blocks.load(), rendered);
}

/** Holds the first block it is handed until the prepare that starts meanwhile on another thread
    has returned, or a second has passed: such a prepare can only return meanwhile when the block
    is being handed out without the processor mutex. */
class HoldingWriter : public BaseAudioWriter
{
public:
    void write (const Signal32&) override
    {
        if (held.exchange (true))
            return;
        entered.open();
        prepareReturned.waitFor (std::chrono::seconds (1));
    }

    std::atomic<bool> held { false };
    test::TestGate entered;
    test::TestGate prepareReturned;
};

TEST (ReverberationTest, APrepareOnAnotherThreadWaitsForTheBlockBeingRenderedAndNeverChangesItsLayout)
{
    // Hosts do not prepare while they render; should one do so, the block in progress keeps the
    // layouts it began with. A stereo block for a 5.1 input is answered with stereo silence.
    constexpr int blockSize = 32;
    EngineFixture fixture;
    ASSERT_TRUE (fixture.prepare (6, 2, blockSize));
    HoldingWriter writer;
    fixture.engine.addAudioWriter (&writer);

    std::thread host (
        [&]
        {
            if (! writer.entered.waitFor())
                return;
            fixture.engine.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (6, sampleRate));
            writer.prepareReturned.open();
        });
    const Signal32 input = makeNoise (2, blockSize, 0.5f, 12u);
    const Signal32 output = EngineFixture::copyOf (fixture.engine.process (input, false));
    host.join();

    EXPECT_EQ (output.getNumChannels(), 2);
    EXPECT_EQ (output.getNumSamples(), blockSize);
    EXPECT_FALSE (hasNonZeroSample (output));

    // The next block renders for the new layouts.
    EXPECT_EQ (fixture.engine.process (input, false).getNumChannels(), 6);
    fixture.engine.removeAudioWriter (&writer);
}

TEST (ReverberationTest, PrepareAndDestructionWaitForARebuildThatIsRunning)
{
    // Each round posts a rebuild and then prepares again or destroys the engine while the
    // worker may be building: nothing it reads may change or go away under it.
    constexpr int blockSize = 256;
    const Signal32 input = makeNoise (2, blockSize, 0.5f, 9u);
    for (int round = 0; round < 6; ++round)
    {
        EngineFixture fixture;
        ASSERT_TRUE (fixture.prepare (2, 2, blockSize));
        fixture.set (P::roomSize, 10.0f + 10.0f * static_cast<float> (round));
        for (int block = 0; block < 25; ++block)
            fixture.engine.process (input, false);

        if (round % 2 == 0)
        {
            ASSERT_TRUE (fixture.prepare (1, 2, blockSize));
            const Signal32 mono = makeNoise (1, blockSize, 0.5f, 10u);
            for (int block = 0; block < 25; ++block)
                EXPECT_EQ (fixture.engine.process (mono, false).getNumChannels(), 2);
        }
    }
}

} // namespace
} // namespace kelm::audio::reverberation_test
