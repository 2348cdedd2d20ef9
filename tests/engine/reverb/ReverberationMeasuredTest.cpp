#include "engine/reverb/Reverberation.h"

#include "tests/support/SignalAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace kelm::audio::reverberation_measured_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;

/** A prepared stereo engine at 48 kHz with a fixed tail noise. */
class MeasuredEngine
{
public:
    explicit MeasuredEngine (int blockSize) : blockSize (blockSize) {}

    void set (int index, float value) { engine.setParameterValue (index, value, nullptr, false); }

    void prepare()
    {
        engine.getVividHall().setNoiseSeed (5u);
        engine.setMaximumBlockSize (blockSize);
        ASSERT_TRUE (engine.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
    }

    /** One block of the given value in every sample; the output copied out. */
    Signal32 renderConstant (float value)
    {
        const Signal32 output = engine.process (Signal32 (2, blockSize, value), false);
        return output.getRange (0, output.getNumSamples());
    }

    /** Prepare took the values set before it: the late reverb they choose renders, and the
        early reflections carry its onset, with nothing left for the update worker. */
    void expectValuesTaken (ReverbAlgorithm algorithm)
    {
        BaseLateReverb* const chosen = algorithm == ReverbAlgorithm::legacyHall
                                           ? static_cast<BaseLateReverb*> (&engine.getLegacyHall())
                                           : &engine.getVividHall();
        EXPECT_EQ (&engine.getActiveLateReverb(), chosen);
        EXPECT_EQ (engine.getEarlyReflections()->getLateReverb(), chosen);
        EXPECT_FALSE (engine.isRebuildPending());
    }

    Reverberation engine;
    const int blockSize;
};

bool isSilent (const Signal32& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        if (! test::isSilentChannel (block, channel))
            return false;
    return true;
}

//==============================================================================
struct GateCase
{
    float reverbTimeSeconds;
    float preDelayMs;
    float lowBandTimePercent; // the decay equaliser's low shelf, 0 for off
};

TEST (ReverberationMeasuredTest, TheSilenceGateClosesAfterTheGateTimeWithExactZerosAndTheFirstLoudBlockRestarts)
{
    // A constant input below the gate's threshold counts as silence while the dry signal
    // carries it to the output, so the output shows the block in which the gate closes.
    constexpr int blockSize = 512;
    constexpr float quiet = 1.0e-6f;
    const double blockSeconds = blockSize / sampleRate;

    // A band of the decay equaliser held longer than "Reverb Time" keeps the tail going that
    // much longer: the gate waits for the slowest band.
    for (const GateCase gate : { GateCase { 0.1f, 0.0f, 0.0f }, GateCase { 0.1f, 500.0f, 0.0f }, GateCase { 0.3f, 120.0f, 0.0f },
                                 GateCase { 0.3f, 0.0f, 200.0f }, GateCase { 0.3f, 0.0f, 50.0f } })
    {
        SCOPED_TRACE (testing::Message() << "reverb time " << gate.reverbTimeSeconds << " s, pre-delay " << gate.preDelayMs
                                         << " ms, low band " << gate.lowBandTimePercent << " %");
        MeasuredEngine fixture (blockSize);
        fixture.set (P::dryMute, 0.0f);
        fixture.set (P::reverbTime, gate.reverbTimeSeconds);
        fixture.set (P::preDelay, gate.preDelayMs);
        fixture.set (P::decayFirst + P::lowShelfEnableOffset, gate.lowBandTimePercent > 0.0f ? 1.0f : 0.0f);
        if (gate.lowBandTimePercent > 0.0f)
            fixture.set (P::decayLowShelfTime, gate.lowBandTimePercent);
        fixture.prepare();

        const double longestBand = std::max (1.0, gate.lowBandTimePercent / 100.0);
        const double gateSeconds = gate.reverbTimeSeconds * longestBand * 4.0 + 1.0 + gate.preDelayMs / 1000.0;
        const int lastOpenBlock = static_cast<int> (std::floor (gateSeconds / blockSeconds)) - 1;
        ASSERT_GT (gateSeconds / blockSeconds - std::floor (gateSeconds / blockSeconds), 0.05) << "ambiguous case";

        // The tail the engine reports covers the gate, to within a block or two: after it the
        // output of silent input is exact silence.
        const double closedSeconds = (lastOpenBlock + 1) * blockSeconds;
        EXPECT_GE (fixture.engine.getTailSeconds(), closedSeconds);
        EXPECT_LT (fixture.engine.getTailSeconds(), closedSeconds + 0.1);

        for (int block = 0; block <= lastOpenBlock; ++block)
            ASSERT_FALSE (isSilent (fixture.renderConstant (quiet))) << "block " << block;
        for (int block = 0; block < 50; ++block)
        {
            const Signal32 output = fixture.renderConstant (quiet);
            ASSERT_EQ (output.getNumSamples(), blockSize);
            ASSERT_TRUE (isSilent (output)) << "block " << lastOpenBlock + 1 + block;
        }

        // One loud block opens the gate at once, and the tail renders again after it.
        Signal32 impulse (2, blockSize, 0.0f);
        impulse.getWritePointer (0)[0] = 1.0f;
        const Signal32 loud = fixture.engine.process (impulse, false);
        EXPECT_FALSE (isSilent (loud));
        bool tailAfter = false;
        for (int block = 0; block < 20; ++block)
            tailAfter = tailAfter || ! test::isSilentChannel (fixture.renderConstant (0.0f), 1);
        EXPECT_TRUE (tailAfter);
    }
}

TEST (ReverberationMeasuredTest, ALoudNegativeInputKeepsTheGateOpen)
{
    constexpr int blockSize = 512;
    MeasuredEngine fixture (blockSize);
    fixture.set (P::dryMute, 0.0f);
    fixture.set (P::reverbTime, 0.1f);
    fixture.prepare();

    // 3 s of a constant -0.25: its signed maximum is below the threshold, its peak is not.
    for (int block = 0; block < 300; ++block)
        ASSERT_FALSE (isSilent (fixture.renderConstant (-0.25f))) << "block " << block;
}

TEST (ReverberationMeasuredTest, FreezeKeepsTheGateOpen)
{
    constexpr int blockSize = 512;
    MeasuredEngine fixture (blockSize);
    fixture.set (P::dryMute, 0.0f);
    fixture.set (P::reverbTime, 0.1f);
    fixture.set (P::freeze, 1.0f);
    fixture.prepare();
    EXPECT_EQ (fixture.engine.getTailSeconds(), std::numeric_limits<double>::infinity());

    for (int block = 0; block < 300; ++block)
        ASSERT_FALSE (isSilent (fixture.renderConstant (1.0e-6f))) << "block " << block;
}

//==============================================================================
struct DecayCase
{
    ReverbAlgorithm algorithm;
    float reverbTimeSeconds;
};

TEST (ReverberationMeasuredTest, TheImpulseResponseDecaysAtTheReverbTimeWithOnlyNormalSamples)
{
    constexpr int blockSize = 512;
    const std::vector<DecayCase> cases {
        { ReverbAlgorithm::vividHall, 1.5f },
        { ReverbAlgorithm::legacyHall, 1.5f },
        { ReverbAlgorithm::legacyHall, 3.0f },
    };

    for (const auto& decay : cases)
    {
        SCOPED_TRACE (testing::Message() << "algorithm " << static_cast<int> (decay.algorithm) << ", reverb time "
                                         << decay.reverbTimeSeconds);
        MeasuredEngine fixture (blockSize);
        fixture.set (P::reverbTime, decay.reverbTimeSeconds);
        fixture.set (P::algorithm, static_cast<float> (decay.algorithm));
        fixture.prepare();
        fixture.expectValuesTaken (decay.algorithm);

        std::vector<Signal32> blocks;
        Signal32 impulse (2, blockSize, 0.0f);
        impulse.getWritePointer (0)[0] = 1.0f;
        impulse.getWritePointer (1)[0] = 1.0f;
        blocks.push_back (fixture.engine.process (impulse, false).getRange (0, blockSize));
        const int numBlocks = static_cast<int> (decay.reverbTimeSeconds * 1.5 * sampleRate / blockSize);
        for (int block = 1; block < numBlocks; ++block)
            blocks.push_back (fixture.renderConstant (0.0f));

        const Signal32 response = test::concatenate (blocks);
        EXPECT_TRUE (test::hasOnlyNormalSamples (response));

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto band = test::octaveBand (test::channelSamples (response, channel), sampleRate, 1000.0);
            const double t30 = test::measureT30 (band, sampleRate);
            EXPECT_NEAR (t30, decay.reverbTimeSeconds, 0.25 * decay.reverbTimeSeconds) << "channel " << channel;
        }
    }
}

} // namespace
} // namespace kelm::audio::reverberation_measured_test
