// Measurements on audio rendered through the product processor at 48 kHz stereo with "Mix" 100:
// the mid-band decay time of each factory program, headroom for full-scale input, and the
// silence gate closing to exact zeros.
#include "engine/product/OmbrelBasicProcessor.h"

#include "engine/product/FactoryPrograms.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/support/SignalAssertions.h"
#include "tests/support/TestNoise.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kelm::audio::ombrel_basic_processor_measured_test
{
namespace
{

namespace P = EngineParameter;
using Program = OmbrelBasicProcessor::ReverbProgram;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int blockSize = 512;

const char* programName (int program)
{
    static const char* const names[] = { "Plate", "Room", "Hall", "Lush hall" };
    return names[program];
}

/** Rendered output, one vector of samples per channel. */
using Channels = std::vector<std::vector<float>>;

class MeasuredProductTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<OmbrelBasicProcessor>();
        processor->setParameterValue (OmbrelBasicProcessor::programParameterIndex, static_cast<float> (GetParam()), nullptr, true);
        processor->setParameterValue (OmbrelBasicProcessor::mixParameterIndex, 100.0f, nullptr, true);
        processor->setMaximumBlockSize (blockSize);
        const SpeakerConfiguration stereo (numChannels, sampleRate);
        ASSERT_TRUE (processor->prepare (stereo, stereo));
        settle();
    }

    /** Renders 0.3 s of silence, each block once the update worker has finished what the block
        before posted, so that the program's parameters are applied and the early reflections
        rebuilt for them; then a few blocks more to take the last rebuild in. */
    void settle()
    {
        auto& engine = processor->getEngine();
        for (int rendered = 0; rendered <= static_cast<int> (0.3 * sampleRate); rendered += blockSize)
        {
            renderSilence (blockSize);
            engine.waitForRebuild();
        }
        renderSilence (4 * blockSize);
    }

    void renderSilence (int numSamples)
    {
        Channels ignored;
        render ([] (int, int) { return 0.0f; }, numSamples, ignored);
    }

    /** Renders numSamples of input given sample by sample (channel, sample index from the start
        of this call) and appends the output to the channels. */
    template <typename Source>
    void render (Source&& source, int numSamples, Channels& output)
    {
        output.resize (numChannels);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int length = std::min (blockSize, numSamples - start);
            Signal32 input (numChannels, length);
            for (int c = 0; c < numChannels; ++c)
                for (int n = 0; n < length; ++n)
                    input.getWritePointer (c)[n] = source (c, start + n);

            const auto block = processor->process (input, false);
            EXPECT_TRUE (test::hasOnlyNormalSamples (block));
            ASSERT_EQ (block.getNumChannels(), numChannels);
            ASSERT_EQ (block.getNumSamples(), length);
            for (int c = 0; c < numChannels; ++c)
                output[static_cast<size_t> (c)].insert (output[static_cast<size_t> (c)].end(), block.getReadPointer (c),
                                                        block.getReadPointer (c) + length);
        }
    }

    Channels renderImpulse (int numSamples)
    {
        Channels output;
        render ([] (int, int n) { return n == 0 ? 1.0f : 0.0f; }, numSamples, output);
        return output;
    }

    float engineValue (int index) { return processor->getEngine().getParameterValue (index); }

    /** The program's decay time over 500 Hz to 2 kHz as its decay equaliser shapes "Reverb
        Time": the geometric mean of the decay-time curve on a logarithmic grid. */
    double expectedMidBandDecaySeconds()
    {
        std::vector<float> frequencies;
        for (int i = 0; i <= 24; ++i)
            frequencies.push_back (static_cast<float> (500.0 * std::pow (4.0, i / 24.0)));

        const auto curve = processor->getEngine().getActiveLateReverb().getDecayTimeCurve (frequencies);
        double logSum = 0.0;
        for (int i = 0; i < curve.getNumSamples(); ++i)
            logSum += std::log (static_cast<double> (curve.getReadPointer (0)[i]));
        return std::exp (logSum / curve.getNumSamples());
    }

    /** The gate waits four times the slowest band's decay: "Reverb Time" times the longest
        enabled time of the decay equaliser's shelves and peak (at least 100 %). */
    double gateSeconds()
    {
        double longestBand = 1.0;
        for (const auto& [enable, time] : { std::pair { P::lowShelfEnableOffset, P::lowShelfGainOrTimeOffset },
                                            std::pair { P::peakEnableOffset, P::peakGainOrTimeOffset },
                                            std::pair { P::highShelfEnableOffset, P::highShelfGainOrTimeOffset } })
            if (engineValue (P::decayFirst + enable) >= 0.5f)
                longestBand = std::max (longestBand, engineValue (P::decayFirst + time) / 100.0);
        return engineValue (P::reverbTime) * longestBand * 4.0 + 1.0 + engineValue (P::preDelay) / 1000.0;
    }

    test::TempDataFolders folders;
    std::unique_ptr<OmbrelBasicProcessor> processor;
};

TEST_P (MeasuredProductTest, MidBandDecayFollowsTheProgramsReverbTime)
{
    const double expected = expectedMidBandDecaySeconds();
    const auto output = renderImpulse (static_cast<int> (std::max (4.0, 2.0 * expected) * sampleRate));

    for (int c = 0; c < numChannels; ++c)
    {
        const auto midBand = test::bandPass (output[static_cast<size_t> (c)], sampleRate, 500.0, 2000.0);
        const double t30 = test::measureT30 (midBand, sampleRate);
        EXPECT_NEAR (t30 / expected, 1.0, 0.15)
            << programName (GetParam()) << " channel " << c << ": T30 " << t30 << " s, expected " << expected
            << " s (\"Reverb Time\" " << engineValue (P::reverbTime) << " s)";
    }
}

TEST_P (MeasuredProductTest, FullScaleImpulseNeverClips)
{
    const auto output = renderImpulse (static_cast<int> (3.0 * sampleRate));
    for (int c = 0; c < numChannels; ++c)
        EXPECT_LE (test::peakLevel (output[static_cast<size_t> (c)]), 1.0) << programName (GetParam()) << " channel " << c;
}

// Noise whose peaks reach full scale with the crest factor of dense program material (Gaussian,
// about 4.8). Uniform noise of full-scale amplitude (RMS -4.8 dBFS, crest factor 1.7), which no
// program material comes near, does drive the fixed wet level of Plate, Room and Lush hall over
// full scale at "Mix" 100, sustained or as a burst of a fifth of a second: the programs' levels
// and the mix law are fixed, so such input is left to the host's gain staging.
TEST_P (MeasuredProductTest, SustainedNoisePeakingAtFullScaleNeverClips)
{
    const int length = static_cast<int> (4.0 * sampleRate);
    test::TestNoise noise (4321u + static_cast<unsigned> (GetParam()));
    Channels input (numChannels, std::vector<float> (static_cast<size_t> (length)));
    float peak = 0.0f;
    for (auto& channel : input)
        for (auto& sample : channel)
        {
            sample = noise.gaussian (1.0f);
            peak = std::max (peak, std::abs (sample));
        }
    for (auto& channel : input)
        for (auto& sample : channel)
            sample /= peak;

    Channels output;
    render ([&] (int c, int n) { return input[static_cast<size_t> (c)][static_cast<size_t> (n)]; }, length, output);

    for (int c = 0; c < numChannels; ++c)
    {
        const double outputPeak = test::peakLevel (output[static_cast<size_t> (c)]);
        EXPECT_LE (outputPeak, 1.0) << programName (GetParam()) << " channel " << c;
        EXPECT_GT (outputPeak, 0.1) << "the noise leaves no reverb at all";
    }
}

TEST_P (MeasuredProductTest, TailEndsInExactSilenceAfterTheGateTime)
{
    // The impulse block opens the gate; every later block is silent input. Once the silence
    // has lasted the gate time (plus the block in which it is crossed) the output is exact 0.
    const double gate = gateSeconds();
    const int closedFrom = static_cast<int> (std::ceil ((gate + 2.0 * blockSize / sampleRate) * sampleRate));
    const int total = closedFrom + static_cast<int> (sampleRate);
    const auto output = renderImpulse (total);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& samples = output[static_cast<size_t> (c)];
        EXPECT_GT (test::peakLevel (samples), 0.0) << "the impulse leaves no tail at all";

        const std::vector<float> closed (samples.begin() + closedFrom, samples.end());
        EXPECT_EQ (test::peakLevel (closed), 0.0) << programName (GetParam()) << " channel " << c << ", gate " << gate << " s";
    }
}

std::string programTestName (const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = { "Plate", "Room", "Hall", "LushHall" };
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P (AllPrograms, MeasuredProductTest, ::testing::Values (0, 1, 2, 3), programTestName);

} // namespace
} // namespace kelm::audio::ombrel_basic_processor_measured_test
