#include "engine/reverb/Reverberation.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/NoiseSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::audio
{
namespace
{

namespace P = EngineParameter;

struct SteadyCase
{
    const char* name;
    int blockSize;
    // (index, value) pairs set before prepare.
    std::vector<std::pair<int, float>> settings;
};

/** Every block new noise, written into the one input signal. */
class NoiseInput
{
public:
    NoiseInput (int numChannels, int numSamples) : signal (numChannels, numSamples), noise (3u) {}

    const Signal32& next()
    {
        test::fillWithNoise (signal, noise, 0.5f);
        return signal;
    }

private:
    Signal32 signal;
    test::TestNoise noise;
};

TEST (SteadyStateAllocationTest, ThePreparedEngineAllocatesNothingOnTheAudioThreadInASteadyState)
{
    const std::vector<SteadyCase> cases {
        { "Vivid Hall, 64", 64, { { P::roomSize, 55.0f } } },
        { "Vivid Hall, 512, everything on",
          512,
          { { P::roomSize, 70.0f },
            { P::dryMute, 0.0f },
            { P::preDelay, 100.0f },
            { P::stereoSpread, 50.0f },
            { P::dispersion, 50.0f } } },
        { "Legacy Hall, 64, modulated",
          64,
          { { P::algorithm, 1.0f }, { P::modulationDepth, 50.0f }, { P::dryMute, 0.0f }, { P::preDelay, 20.0f } } },
        { "Legacy Hall, 512, everything on",
          512,
          { { P::algorithm, 1.0f },
            { P::modulationDepth, 100.0f },
            { P::dryMute, 0.0f },
            { P::preDelay, 100.0f },
            { P::stereoSpread, 0.0f },
            { P::dispersion, 100.0f } } },
    };

    for (const auto& steady : cases)
    {
        SCOPED_TRACE (steady.name);
        Reverberation engine;
        for (const auto& [index, value] : steady.settings)
            engine.setParameterValue (index, value, nullptr, false);
        engine.setMaximumBlockSize (steady.blockSize);
        ASSERT_TRUE (engine.prepare (SpeakerConfiguration (2, 48000.0), SpeakerConfiguration (2, 48000.0)));

        NoiseInput input (2, steady.blockSize);

        // Warm-up: prepare built the early reflections for the values set before it (every case
        // changes a parameter that shapes them), so nothing is left for the update worker; 1 s
        // of audio, so that every queue and convolution partition reaches its steady length.
        ASSERT_EQ (engine.getEarlyReflections()->getLateReverb(), &engine.getActiveLateReverb());
        ASSERT_FALSE (engine.isRebuildPending());
        const int warmUpBlocks = 48000 / steady.blockSize;
        for (int block = 0; block < warmUpBlocks; ++block)
            engine.process (input.next(), false);

        std::int64_t newCalls = 0;
        std::int64_t alignedBlocks = 0;
        for (int block = 0; block < 1000; ++block)
        {
            const Signal32& signal = input.next();
            int outputLength = 0;
            {
                const test::AllocationGuard guard;
                {
                    const Signal32 output = engine.process (signal, false);
                    outputLength = output.getNumSamples();
                }
                // This thread's own: the update worker may allocate meanwhile.
                newCalls += guard.getNewCount();
                alignedBlocks += guard.getAlignedCountOnThisThread();
            }
            ASSERT_EQ (outputLength, steady.blockSize);
        }
        EXPECT_EQ (newCalls, 0);
        EXPECT_EQ (alignedBlocks, 0);
    }
}

} // namespace
} // namespace kelm::audio
