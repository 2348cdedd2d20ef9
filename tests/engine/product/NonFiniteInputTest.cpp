/*
 * Puts single NaN, infinite or near-maximum samples into a running stereo product processor and
 * checks that the damage stays local. One test keeps a reverberating stream going for each
 * combination of program, algorithm and latency, and compares the output's energy shortly before
 * and after every bad sample. The other turns the reverb off with "Mix" 0 and checks single
 * samples of the dry path. The processor keeps its state from block to block, so each stream must
 * be warmed up before anything is compared.
 */
#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kelm::audio::non_finite_input_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Mean square of every sample of the blocks. */
double meanSquare (const std::vector<Signal32>& blocks)
{
    double sum = 0.0;
    long count = 0;
    // One factor is made a double first, so the square is formed in double and a large float
    // cannot overflow it.
    for (const auto& block : blocks)
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i, ++count)
                sum += static_cast<double> (block.getReadPointer (channel)[i]) * block.getReadPointer (channel)[i];
    // No samples give 0 rather than 0 / 0.
    return count > 0 ? sum / static_cast<double> (count) : 0.0;
}

// Stops at the first NaN or infinity; an empty block counts as finite.
bool allFinite (const Signal32& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getReadPointer (channel)[i]))
                return false;
    return true;
}

struct StreamCase
{
    int program;
    int algorithm;
    int latency;
};

// Every combination: 4 programs x 2 algorithms x 2 latencies = 16 streams, each with a processor
// of its own.
std::vector<StreamCase> streamCases()
{
    std::vector<StreamCase> cases;
    for (int program = 0; program < 4; ++program)
        for (int algorithm : { 0, 1 })
            for (int latency : { 0, 1024 })
                cases.push_back ({ program, algorithm, latency });
    return cases;
}

TEST (NonFiniteInputTest, ABrokenSampleNeverSilencesTheReverbAndTheOutputStaysFinite)
{
    // One bad sample at the first, a middle or the last place of a block of steady noise: the
    // output is finite throughout, and a few blocks later the reverb sounds as it did before.
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3.4e38f };
    // The first, 257th and last sample of a 512-sample block.
    const int badPositions[] { 0, blockSize / 2, blockSize - 1 };

    const test::TempDataFolders folders;
    for (const auto& stream : streamCases())
    {
        SCOPED_TRACE ("program " + std::to_string (stream.program) + ", algorithm " + std::to_string (stream.algorithm)
                      + ", latency " + std::to_string (stream.latency));
        OmbrelBasicProcessor product;
        // The program comes first: choosing one writes the engine's parameters, and would replace
        // an algorithm set before it.
        product.setParameterValue (OmbrelBasicProcessor::programParameterIndex, static_cast<float> (stream.program), nullptr, true);
        product.setParameterValue (OmbrelBasicProcessor::mixParameterIndex, 50.0f, nullptr, true);
        auto& engine = product.getEngine();
        engine.setParameterValue (P::algorithm, static_cast<float> (stream.algorithm), nullptr, true);
        engine.setValue (OmbrelProcessor::latencyPropertyId, stream.latency, true);
        product.setMaximumBlockSize (blockSize);
        ASSERT_TRUE (product.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

        // One generator runs through the whole stream, so the noise goes on from block to block
        // instead of repeating; the fixed seed makes each run the same.
        test::TestNoise noise (17u);
        auto nextBlock = [&]
        {
            Signal32 block (2, blockSize);
            test::fillWithNoise (block, noise, 0.1f);
            return block;
        };
        auto render = [&] (const Signal32& block)
        {
            const Signal32 output = product.process (block, false);
            // An empty output is passed on without taking a range of it.
            return output.isEmpty() ? output : output.getRange (0, output.getNumSamples());
        };

        // 100 blocks are 51200 samples, a little over a second, so the reverb has built up before
        // its level is measured.
        for (int block = 0; block < 100; ++block)
            render (nextBlock());

        // All 4 x 3 = 12 bad samples go through the same processor, so damage that outlasts one of
        // them also shows in the rounds after it.
        for (const float bad : badValues)
        {
            for (const int position : badPositions)
            {
                SCOPED_TRACE ("value " + std::to_string (bad) + " at " + std::to_string (position));
                std::vector<Signal32> before;
                for (int block = 0; block < 4; ++block)
                    before.push_back (render (nextBlock()));

                Signal32 broken = nextBlock();
                // Even positions (0 and 256) break the left channel and the odd one (511) the
                // right, so both channels get their turn.
                broken.getWritePointer (position % 2)[position] = bad;
                std::vector<Signal32> after { render (broken) };
                for (int block = 0; block < 6; ++block)
                    after.push_back (render (nextBlock()));

                // The block with the bad sample itself must be finite too, not just those after
                // it.
                for (const auto& block : after)
                    ASSERT_TRUE (allFinite (block));

                // The last blocks against the ones before: neither silenced nor blown up.
                const std::vector<Signal32> settled (after.end() - 2, after.end());
                // The fifth and sixth block after the broken one against the four before it. The
                // limits are wide, about -6 dB to +9 dB, because short stretches of noise differ
                // in energy. A silent stretch before would give infinity or NaN here, and either
                // fails one of the two checks.
                const double ratio = meanSquare (settled) / meanSquare (before);
                EXPECT_GT (ratio, 0.25);
                EXPECT_LT (ratio, 8.0);
            }
        }
    }
}

TEST (NonFiniteInputTest, TheDryPathPassesFiniteInputUnchangedAndZeroesTheRest)
{
    // "Mix" 0: only the dry signal, at unity gain.
    const test::TempDataFolders folders;
    OmbrelBasicProcessor product;
    product.setParameterValue (OmbrelBasicProcessor::mixParameterIndex, 0.0f, nullptr, true);
    product.setMaximumBlockSize (blockSize);
    ASSERT_TRUE (product.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));

    // A constant input makes the expected value of every sample 0.25, wherever it lies in the
    // block.
    Signal32 input (2, blockSize, 0.25f);
    // 20 blocks are about 0.21 s, enough for the levels to settle before samples are compared one
    // by one.
    for (int block = 0; block < 20; ++block)
        product.process (input, false);

    input.getWritePointer (0)[3] = std::numeric_limits<float>::quiet_NaN();
    input.getWritePointer (1)[4] = -std::numeric_limits<float>::infinity();
    input.getWritePointer (0)[5] = 100.0f; // far above full scale, but a number
    const Signal32 output = product.process (input, false);
    // Must hold before the fixed positions below are read.
    ASSERT_EQ (output.getNumSamples(), blockSize);
    EXPECT_EQ (output.getReadPointer (0)[3], 0.0f);
    EXPECT_EQ (output.getReadPointer (1)[4], 0.0f);
    EXPECT_FLOAT_EQ (output.getReadPointer (0)[5], 100.0f);
    // Directly after the infinity on the same channel: only the bad sample itself is replaced, not
    // its neighbours.
    EXPECT_FLOAT_EQ (output.getReadPointer (1)[5], 0.25f);
}

} // namespace
} // namespace kelm::audio::non_finite_input_test
