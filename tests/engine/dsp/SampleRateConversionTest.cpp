/*
 * Checks a streaming sample rate converter: parameters, design, output counts, exact samples, sine
 * quality, changes while running, reset and allocations. makeConverter applies settings and
 * prepares; runStream cuts a source into blocks, calls process and joins the outputs, which are
 * then compared with the input or judged by fitSine. The expected numbers rest on one model: the
 * taps follow from filter length and input rate, the queue starts with taps / 2 zeros, and an
 * output advances by step = input rate / output rate * pitch scale / 100 input samples. The queue
 * lives on between calls, so the order of blocks matters.
 */
#include "engine/dsp/SampleRateConversion.h"

#include "platform/vector/AlignedMemory.h"
#include "platform/maths/MathConstants.h"
#include "tests/support/TestNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace kelm::audio::sample_rate_conversion_test
{
namespace
{

using platform::pi;

using Settings = std::vector<std::pair<int, float>>;
using Channels = std::vector<std::vector<float>>;

/** A converter from inputRate to outputRate with the given parameter values, prepared. */
std::unique_ptr<SampleRateConversion> makeConverter (double inputRate, double outputRate, const Settings& settings = {},
                                                     int channels = 1)
{
    // Values go in before prepare, because prepare designs the filter from them. A failed prepare
    // is only recorded by EXPECT_TRUE (ASSERT needs a void function), so the caller gets the
    // object either way.
    auto converter = std::make_unique<SampleRateConversion>();
    for (const auto& [index, value] : settings)
        converter->setParameterValue (index, value, nullptr, false);
    EXPECT_TRUE (converter->prepare (SpeakerConfiguration (channels, inputRate), SpeakerConfiguration (channels, outputRate)));
    return converter;
}

// One channel, starting at phase 0. The frequency is relative to the rate: 1000 Hz at 48 kHz is
// 1000 / 48000 cycles per sample.
Channels makeSine (int samples, double cyclesPerSample, float amplitude)
{
    std::vector<float> row (static_cast<std::size_t> (samples));
    for (int n = 0; n < samples; ++n)
        row[static_cast<std::size_t> (n)] = amplitude * static_cast<float> (std::sin (2.0 * pi * cyclesPerSample * n));
    return { row };
}

// Copies samples [start, start + count) of the rows into a new block. The range is not checked, so
// callers must keep it inside the rows.
Signal32 makeBlock (const Channels& source, int start, int count)
{
    Signal32 block (static_cast<int> (source.size()), count);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int n = 0; n < count; ++n)
            block.getWritePointer (channel)[n] = source[static_cast<std::size_t> (channel)][static_cast<std::size_t> (start + n)];
    return block;
}

/** Feeds source through the converter in blocks of blockSize and gathers the output. */
struct Stream
{
    Channels output;
    std::vector<int> counts; // output samples per call
};

// source needs at least one row: the first one gives the length for the others.
Stream runStream (SampleRateConversion& converter, const Channels& source, int blockSize, bool bypassed = false)
{
    Stream stream;
    stream.output.resize (source.size());
    const auto total = static_cast<int> (source[0].size());
    // Only whole blocks are fed. A remainder shorter than blockSize is left out, so a test that
    // compares total lengths has to pick a multiple of it.
    for (int start = 0; start + blockSize <= total; start += blockSize)
    {
        const Signal32 result = converter.process (makeBlock (source, start, blockSize), bypassed);
        // A call may return no samples while the queue is still filling; its 0 is recorded here
        // and nothing is appended below.
        stream.counts.push_back (result.getNumSamples());
        for (int channel = 0; channel < result.getNumChannels(); ++channel)
            stream.output[static_cast<std::size_t> (channel)].insert (stream.output[static_cast<std::size_t> (channel)].end(),
                                                                      result.getReadPointer (channel),
                                                                      result.getReadPointer (channel) + result.getNumSamples());
    }
    return stream;
}

/** Least-squares fit of a sine of known frequency: amplitude and the RMS of what is left. */
struct SineFit
{
    double amplitude = 0.0;
    double residualRms = 0.0;
};

// Fits a * cos + b * sin by solving the two normal equations with Cramer's rule, so the phase need
// not be known: the amplitude is the length of (a, b). Samples before start are skipped, while n
// keeps counting from the signal's beginning. start must be below signal.size(), and the frequency
// must not make the sine vanish, as 0 does, or the determinant is 0.
SineFit fitSine (const std::vector<float>& signal, std::size_t start, double cyclesPerSample)
{
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;
    for (std::size_t n = start; n < signal.size(); ++n)
    {
        const double c = std::cos (2.0 * pi * cyclesPerSample * static_cast<double> (n));
        const double s = std::sin (2.0 * pi * cyclesPerSample * static_cast<double> (n));
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += signal[n] * c;
        xs += signal[n] * s;
    }
    const double determinant = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / determinant;
    const double b = (xs * cc - xc * cs) / determinant;

    // A second pass measures what the model leaves over. Noise, aliases or a wrong frequency show
    // up here, where the amplitude alone could hide them.
    double residual = 0.0;
    for (std::size_t n = start; n < signal.size(); ++n)
    {
        const double model = a * std::cos (2.0 * pi * cyclesPerSample * static_cast<double> (n))
                             + b * std::sin (2.0 * pi * cyclesPerSample * static_cast<double> (n));
        residual += (signal[n] - model) * (signal[n] - model);
    }
    return { std::hypot (a, b), std::sqrt (residual / static_cast<double> (signal.size() - start)) };
}

//==============================================================================
TEST (SampleRateConversionTest, NameAndParameterTable)
{
    SampleRateConversion converter;
    EXPECT_EQ (converter.getName(), "ReSample");

    struct Row
    {
        int index;
        const char* name;
        const char* unit;
        float minimum, maximum, defaultValue;
        int decimals;
    };
    const Row rows[] = {
        { SampleRateConversion::pitchScaleIndex, "PitchScale", "%", 0.0f, 1000.0f, 100.0f, 2 },
        { SampleRateConversion::filterLengthIndex, "FilterLength", "ms", 0.1f, 100.0f, 1.5f, 2 },
        { SampleRateConversion::cutOffScalingIndex, "CutOffScaling", "%", 50.0f, 100.0f, 100.0f, 2 },
        { SampleRateConversion::upSamplingFactorIndex, "UpSamplingFactor", "", 1.0f, 4096.0f, 64.0f, 0 },
        { SampleRateConversion::linearInterpolationIndex, "LinearInterpolation", "", 0.0f, 1.0f, 0.0f, 0 },
    };
    // The count catches a parameter that was added without a row in this table.
    ASSERT_EQ (converter.getNumParameters(), 5);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const ParameterInfo info = converter.getParameterInfo (row.index);
        EXPECT_EQ (info.name, row.name);
        EXPECT_EQ (info.unit, row.unit);
        EXPECT_FLOAT_EQ (info.minimum, row.minimum);
        EXPECT_FLOAT_EQ (info.maximum, row.maximum);
        EXPECT_FLOAT_EQ (info.defaultValue, row.defaultValue);
        EXPECT_EQ (info.decimals, row.decimals);
    }
}

//==============================================================================
TEST (SampleRateConversionTest, PrepareRejectsDifferentSpeakerCounts)
{
    SampleRateConversion converter;
    // Nothing has been prepared yet, so the refusal must leave the unprepared state: no taps, no
    // speakers and empty output even for a block with signal.
    EXPECT_FALSE (converter.prepare (SpeakerConfiguration (1, 48000.0), SpeakerConfiguration (2, 48000.0)));
    EXPECT_EQ (converter.getNumTaps(), 0);
    EXPECT_EQ (converter.getInputConfiguration().getNumSpeakers(), 0);
    EXPECT_TRUE (converter.process (Signal32 (1, 256, 0.5f), false).isEmpty());

    // A rejected prepare leaves a prepared converter as it was.
    auto prepared = makeConverter (48000.0, 96000.0);
    // The refused call also names other rates. Had it been applied in part, 1.5 ms at 44.1 kHz
    // would give 66 taps and a ratio of 1; the kept design has 1.5 * 48 = 72 taps and a ratio of
    // 96000 / 48000 = 2.
    EXPECT_FALSE (prepared->prepare (SpeakerConfiguration (2, 44100.0), SpeakerConfiguration (1, 44100.0)));
    EXPECT_EQ (prepared->getNumTaps(), 72);
    EXPECT_DOUBLE_EQ (prepared->getLatency().rateRatio, 2.0);
}

TEST (SampleRateConversionTest, PrepareRejectsInvalidSettings)
{
    struct Case
    {
        const char* what;
        Settings settings;
        double inputRate, outputRate;
    };
    // Lying in the parameter's range does not make a value valid: 0 is the minimum of the pitch
    // scale but would make the step 0, and 3, 6 and 4095 lie within 1 to 4096 without being powers
    // of two. Both rates must be above 0.
    const Case cases[] = {
        { "zero pitch scale", { { SampleRateConversion::pitchScaleIndex, 0.0f } }, 48000.0, 48000.0 },
        { "pitch scale below the range", { { SampleRateConversion::pitchScaleIndex, -5.0f } }, 48000.0, 48000.0 },
        { "up-sampling factor 3", { { SampleRateConversion::upSamplingFactorIndex, 3.0f } }, 48000.0, 192000.0 },
        { "up-sampling factor 6", { { SampleRateConversion::upSamplingFactorIndex, 6.0f } }, 48000.0, 192000.0 },
        { "up-sampling factor 4095", { { SampleRateConversion::upSamplingFactorIndex, 4095.0f } }, 48000.0, 192000.0 },
        { "input rate 0", {}, 0.0, 48000.0 },
        { "output rate 0", {}, 48000.0, 0.0 },
        { "negative output rate", {}, 48000.0, -48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SampleRateConversion converter;
        // Setting a bad value is not where it is refused: that shows in prepare and in
        // hasValidSettings.
        for (const auto& [index, value] : c.settings)
            converter.setParameterValue (index, value, nullptr, false);
        EXPECT_FALSE (converter.prepare (SpeakerConfiguration (1, c.inputRate), SpeakerConfiguration (1, c.outputRate)));
        EXPECT_FALSE (converter.hasValidSettings());
        EXPECT_EQ (converter.getNumTaps(), 0);
        EXPECT_TRUE (converter.process (Signal32 (1, 512, 0.25f), false).isEmpty());
        // Without a design the latency is neutral, no delay at a ratio of 1, so a caller can still
        // calculate with it.
        EXPECT_EQ (converter.getLatency().blockLatency, 0);
        EXPECT_EQ (converter.getLatency().rateRatio, 1.0);
    }
}

TEST (SampleRateConversionTest, PowersOfTwoAreValidUpSamplingFactors)
{
    // Both ends of the range and values between them; 1 counts as a power of two as well (2^0).
    for (int factor : { 1, 2, 4, 64, 4096 })
    {
        SCOPED_TRACE (factor);
        SampleRateConversion converter;
        converter.setParameterValue (SampleRateConversion::upSamplingFactorIndex, static_cast<float> (factor), nullptr, false);
        EXPECT_TRUE (converter.prepare (SpeakerConfiguration (1, 8000.0), SpeakerConfiguration (1, 16000.0)));
        EXPECT_TRUE (converter.hasValidSettings());
    }
}

//==============================================================================
TEST (SampleRateConversionTest, LatencyFollowsTheDesign)
{
    struct Case
    {
        double inputRate, outputRate;
        Settings settings;
        int numTaps;
        int blockLatency;
        double rateRatio;
    };
    // Taps are the filter length times the input rate, rounded; the output rate has no part in
    // them. The latency is taps / 2 + 1 in integer division: 72 gives 37, and 5 gives 2 + 1 = 3.
    // The ratio is 1 / step, so pitch scale 200 halves it.
    const Case cases[] = {
        { 48000.0, 48000.0, {}, 72, 37, 1.0 },
        { 44100.0, 48000.0, {}, 66, 34, 48000.0 / 44100.0 }, // 66.15 taps round to 66
        { 48000.0, 192000.0, {}, 72, 37, 4.0 },
        { 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 200.0f } }, 72, 37, 0.5 },
        { 48000.0, 48000.0, { { SampleRateConversion::filterLengthIndex, 0.1f } }, 5, 3, 1.0 },  // 4.8 taps
        { 10000.0, 10000.0, { { SampleRateConversion::filterLengthIndex, 0.25f } }, 2, 2, 1.0 }, // 2.5: ties to even
        { 10000.0, 10000.0, { { SampleRateConversion::filterLengthIndex, 0.75f } }, 8, 5, 1.0 }, // 7.5: ties to even
        { 48000.0, 96000.0, { { SampleRateConversion::filterLengthIndex, 10.0f } }, 480, 241, 2.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.inputRate << " -> " << c.outputRate << ", taps " << c.numTaps);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings);
        EXPECT_EQ (converter->getNumTaps(), c.numTaps);
        const LatencyInfo latency = converter->getLatency();
        EXPECT_EQ (latency.blockLatency, c.blockLatency);
        EXPECT_EQ (latency.additionalLatency, 0);
        EXPECT_NEAR (latency.rateRatio, c.rateRatio, 1e-12);
    }
}

//==============================================================================
TEST (SampleRateConversionTest, OutputCountsPerBlock)
{
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
        int blockSize;
        int firstCount; // (blockSize + taps / 2 - taps - 1) / step
        int secondCount;
    };
    // The queue starts with taps / 2 zeros and has to keep taps + 1 samples back, which costs the
    // first block some output. Later blocks find that reserve in place and give about blockSize /
    // step. Pitch scale 200: 512 + 36 - 73 = 475, and 475 / 2 gives 237 outputs with one input
    // sample left over. At 44.1k to 48k the leftover shows in the second count: 512 / 0.91875 is
    // 557.3, but 558 come out.
    const Case cases[] = {
        // 64 + 36 - 73 = 27 input samples at step 0.25; then four outputs per input sample.
        { "x4 oversampling", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } }, 64, 108, 256 },
        { "48k to 96k", 48000.0, 96000.0, {}, 64, 54, 128 },
        // 512 + 33 - 67 = 478 samples at step 0.91875 give 520.27; the rest waits in the queue.
        { "44.1k to 48k", 44100.0, 48000.0, {}, 512, 520, 558 },
        { "equal rates", 48000.0, 48000.0, {}, 512, 475, 512 },
        { "pitch scale 200", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 200.0f } }, 512, 237, 256 },
        { "pitch scale 50", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 50.0f } }, 512, 950, 1024 },
        { "block shorter than the filter", 48000.0, 96000.0, {}, 16, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings);
        // Two blocks give the first count and the settled one. With blocks of 16 the queue only
        // reaches 32 + 36 = 68 samples, still below the 73 it needs, so both counts are 0.
        const Stream stream = runStream (*converter, test::makeNoiseRows (1, 2 * c.blockSize, 1.0f, 1), c.blockSize);
        ASSERT_EQ (stream.counts.size(), 2u);
        EXPECT_EQ (stream.counts[0], c.firstCount);
        EXPECT_EQ (stream.counts[1], c.secondCount);
    }
}

TEST (SampleRateConversionTest, OutputKeepsPaceWithInputOverManyBlocks)
{
    // After T input samples, K outputs of step s: the queue holds back taps / 2 + 1 samples
    // (the latency) and less than one step of a fractional position, so
    // (T - latency) / s - 1 < K < (T - latency + 1) / s, whatever the block sizes.
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
    };
    const Case cases[] = {
        { "44.1k to 48k", 44100.0, 48000.0, {} },
        { "48k to 44.1k", 48000.0, 44100.0, {} },
        { "x4 oversampling", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } } },
        { "pitch scale 123.45 with interpolation",
          48000.0,
          48000.0,
          { { SampleRateConversion::pitchScaleIndex, 123.45f }, { SampleRateConversion::linearInterpolationIndex, 1.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings);
        // Input samples per output sample. The pitch scale is read back from the converter, so
        // cases that set none use the default of 100: 44100 / 48000 = 0.91875, while 123.45 at
        // equal rates gives 1.2345.
        const double step = c.inputRate / c.outputRate * converter->getParameterValue (SampleRateConversion::pitchScaleIndex)
                            / 100.0;
        const int latency = converter->getLatency().blockLatency;

        // The fixed seed repeats the same sizes from run to run. The range allows blocks far
        // shorter than the filter as well as ones many times its length.
        std::mt19937 random (7);
        std::uniform_int_distribution<int> blockSizes (1, 700);
        std::int64_t inputTotal = 0;
        std::int64_t outputTotal = 0;
        for (int block = 0; block < 300; ++block)
        {
            const int size = blockSizes (random);
            inputTotal += size;
            outputTotal += converter->process (Signal32 (1, size, 0.1f), false).getNumSamples();
            const double held = static_cast<double> (inputTotal - latency);
            // Until the input exceeds the latency no output is due, and the bounds below would say
            // nothing.
            if (held > 0.0)
            {
                // The totals are bounded, not single counts: an error in the carried position
                // would add up over 300 blocks and leave this window, which is only 1 / step + 1
                // outputs wide.
                ASSERT_GT (static_cast<double> (outputTotal), held / step - 1.0) << "block " << block;
                ASSERT_LT (static_cast<double> (outputTotal), (held + 1.0) / step) << "block " << block;
            }
        }
    }
}

//==============================================================================
TEST (SampleRateConversionTest, IdentityPhaseReturnsTheInputExactly)
{
    // At full band, phase 0 is a pure delay: every factor-th output sample is an input sample,
    // bit for bit, and the stream trails the input by the reported latency.
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
        // Output samples per input sample, 1 / step. It is a whole number, so phase 0 comes round
        // again after that many outputs.
        int factor;
        int blockSize;
    };
    // Blocks of 64 are shorter than the 72 taps and blocks of 100 are longer, so the first two
    // cases show that the exact samples do not depend on where the stream is cut.
    const Case cases[] = {
        { "x4 oversampling as the level meter", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } }, 4, 64 },
        { "x4 oversampling, blocks of 100", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } }, 4, 100 },
        { "48k to 96k, 64 phases", 48000.0, 96000.0, {}, 2, 256 },
        { "x4 with interpolation",
          48000.0,
          192000.0,
          { { SampleRateConversion::upSamplingFactorIndex, 4.0f }, { SampleRateConversion::linearInterpolationIndex, 1.0f } },
          4,
          128 },
        { "pitch scale 25", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 25.0f } }, 4, 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings, 2);
        const int inputTotal = 20 * c.blockSize;
        const Channels input = test::makeNoiseRows (2, inputTotal, 1.0f, 3);
        const Stream stream = runStream (*converter, input, c.blockSize);

        const int latency = converter->getLatency().blockLatency;
        // The latency shows only in the amount: the zeros queued at the start centre the filter on
        // input sample 0, so output 0 is already that sample. For 20 blocks of 64 at factor 4 this
        // is (1280 - 37) * 4 = 4972 outputs.
        ASSERT_EQ (static_cast<int> (stream.output[0].size()), (inputTotal - latency) * c.factor);
        // The outputs in between are filtered values with no exact counterpart in the input, so n
        // steps over them: at factor 4, output 8 is compared with input 2.
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t n = 0; n < stream.output[channel].size(); n += static_cast<std::size_t> (c.factor))
                ASSERT_EQ (stream.output[channel][n], input[channel][n / static_cast<std::size_t> (c.factor)])
                    << "channel " << channel << ", output sample " << n;
    }
}

TEST (SampleRateConversionTest, CutOffBelowFullBandFiltersEveryPhase)
{
    // A tone just below the input's Nyquist frequency: at full band phase 0 returns it as it is,
    // at half band the filter removes it.
    const Channels input = makeSine (4096, 0.45, 1.0f);
    // 0.45 cycles per sample is 21.6 kHz at 48 kHz. Half band ends at 12 kHz, far enough below the
    // tone for the filter to suppress it.
    auto fullBand = makeConverter (48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } });
    auto halfBand = makeConverter (
        48000.0, 192000.0,
        { { SampleRateConversion::upSamplingFactorIndex, 4.0f }, { SampleRateConversion::cutOffScalingIndex, 50.0f } });
    const Stream full = runStream (*fullBand, input, 512);
    const Stream half = runStream (*halfBand, input, 512);
    // The output has four samples per input sample, so the tone has 0.45 / 4 = 0.1125 cycles per
    // output sample. Skipping 400 outputs skips 100 input samples, more than the 72 taps that can
    // still see the silence at the start.
    EXPECT_NEAR (fitSine (full.output[0], 400, 0.45 / 4.0).amplitude, 1.0, 0.02);
    EXPECT_LT (fitSine (half.output[0], 400, 0.45 / 4.0).amplitude, 0.01);
}

TEST (SampleRateConversionTest, EqualRatesPassTheInputThroughDelayedByThePrimedZeros)
{
    auto converter = makeConverter (48000.0, 48000.0, {}, 2);
    const Channels input = test::makeNoiseRows (2, 4096, 1.0f, 5);
    const Stream stream = runStream (*converter, input, 512);

    // 72 taps / 2. Here the queue comes out as it is, so its zeros come first and the input
    // follows 36 samples later; in the filtered case they only centre the filter. 73 samples stay
    // queued: 4096 + 36 - 73 = 4096 - 37.
    const std::size_t primed = 36;
    ASSERT_EQ (stream.output[0].size(), 4096u - 37u);
    for (std::size_t channel = 0; channel < 2; ++channel)
        for (std::size_t n = 0; n < stream.output[channel].size(); ++n)
            ASSERT_EQ (stream.output[channel][n], n < primed ? 0.0f : input[channel][n - primed]) << n;
}

TEST (SampleRateConversionTest, BypassPassesTheQueueThroughAtAnyRatio)
{
    // Bypassed, every ratio passes the input one for one like equal rates: the output never asks
    // for more than is queued, and the queue does not grow when the rate goes down.
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
    };
    const Case cases[] = {
        { "x4 oversampling", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } } },
        { "pitch scale 25", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 25.0f } } },
        { "pitch scale 400", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 400.0f } } },
        { "96k to 44.1k", 96000.0, 44100.0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings);
        const int taps = converter->getNumTaps();
        const int blocks = 40;
        const Channels input = test::makeNoiseRows (1, blocks * 256, 1.0f, 9);
        const Stream stream = runStream (*converter, input, 256, true);

        // The same reserve as when converting, but with a step of 1: 256 + 36 - 73 = 219 for 72
        // taps, and 256 + 72 - 145 = 183 for the 144 taps that 1.5 ms takes at 96 kHz.
        EXPECT_EQ (stream.counts.front(), 256 + taps / 2 - taps - 1);
        // 256 out for 256 in, block after block, shows that the queue neither runs dry nor grows.
        for (std::size_t block = 1; block < stream.counts.size(); ++block)
            ASSERT_EQ (stream.counts[block], 256) << "block " << block;
        const auto primed = static_cast<std::size_t> (taps / 2);
        // The comparison begins where the input does; the primed stretch before it is not looked
        // at here.
        for (std::size_t n = primed; n < stream.output[0].size(); ++n)
            ASSERT_EQ (stream.output[0][n], input[0][n - primed]) << n;
    }
}

//==============================================================================
TEST (SampleRateConversionTest, SineKeepsFrequencyAndAmplitude)
{
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
        double frequencyHz;
        double tolerance; // of amplitude and of the residual, relative to the amplitude
    };
    // The tolerances follow the phases. Steps of 0.5, 0.25 and 2 land exactly on designed phases
    // and reach 1e-4 without interpolation. From 44.1 to 48 kHz a step is 0.91875 * 64 = 58.8
    // phases, so positions fall between two of them, which costs up to 2e-3; linear interpolation
    // brings that down to 1e-5.
    const Case cases[] = {
        { "44.1k to 48k", 44100.0, 48000.0, {}, 1000.0, 2e-3 },
        { "44.1k to 48k, interpolated", 44100.0, 48000.0, { { SampleRateConversion::linearInterpolationIndex, 1.0f } }, 1000.0, 1e-5 },
        { "48k to 44.1k", 48000.0, 44100.0, {}, 5000.0, 5e-3 },
        { "48k to 96k", 48000.0, 96000.0, {}, 5000.0, 1e-4 },
        { "x4 oversampling", 48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } }, 3000.0, 1e-4 },
        { "pitch scale 200", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 200.0f } }, 1000.0, 1e-4 },
        { "pitch scale 50", 48000.0, 48000.0, { { SampleRateConversion::pitchScaleIndex, 50.0f } }, 1000.0, 1e-4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings);
        const double step = c.inputRate / c.outputRate * converter->getParameterValue (SampleRateConversion::pitchScaleIndex)
                            / 100.0;
        const float amplitude = 0.5f;
        const Stream stream = runStream (*converter, makeSine (16384, c.frequencyHz / c.inputRate, amplitude), 512);
        // Pitch scale 200 gives the fewest outputs, (16384 + 36 - 73) / 2 = 8173, so this leaves
        // thousands of samples for the fit after the 300 it skips.
        ASSERT_GT (stream.output[0].size(), 4000u);

        // The input is a sine from its first sample on, so the output is one from its first
        // sample on; only the first filter length sees the silence before it.
        const SineFit fit = fitSine (stream.output[0], 300, c.frequencyHz / c.inputRate * step);
        // The fit looks for the input frequency times step: 1000 / 44100 * 0.91875 = 1 / 48 cycles
        // per output sample. At pitch scale 200 it is 1 / 24, an octave higher at the same rate.
        // The 300 skipped outputs cover the 72 taps even at four outputs per input sample (288).
        EXPECT_NEAR (fit.amplitude, amplitude, amplitude * c.tolerance);
        EXPECT_LT (fit.residualRms, amplitude * c.tolerance);
    }
}

//==============================================================================
TEST (SampleRateConversionTest, PitchScaleChangeTakesEffectAtTheNextBlock)
{
    auto converter = makeConverter (48000.0, 48000.0);
    const int taps = converter->getNumTaps();
    // The first block pays for the reserve: 512 + 36 - 72 - 1 = 475. The second shows the settled
    // one-for-one count that the changes below are measured against.
    EXPECT_EQ (converter->process (Signal32 (1, 512, 0.1f), false).getNumSamples(), 512 + taps / 2 - taps - 1);
    EXPECT_EQ (converter->process (Signal32 (1, 256, 0.1f), false).getNumSamples(), 256);

    converter->setParameterValue (SampleRateConversion::pitchScaleIndex, 50.0f, nullptr, false);
    // getLatency describes the design in use, not the values last set, so a caller asking between
    // two blocks gets the ratio of the output it already has.
    EXPECT_DOUBLE_EQ (converter->getLatency().rateRatio, 1.0) << "not applied before the next block";
    // Step 0.5 from this block on: 256 / 0.5 = 512. There is no second start-up loss, so the queue
    // has to survive the change.
    EXPECT_EQ (converter->process (Signal32 (1, 256, 0.1f), false).getNumSamples(), 512);
    EXPECT_DOUBLE_EQ (converter->getLatency().rateRatio, 2.0);

    converter->setParameterValue (SampleRateConversion::pitchScaleIndex, 200.0f, nullptr, false);
    EXPECT_EQ (converter->process (Signal32 (1, 256, 0.1f), false).getNumSamples(), 128);
    EXPECT_DOUBLE_EQ (converter->getLatency().rateRatio, 0.5);
}

TEST (SampleRateConversionTest, InvalidChangesWhileRunningAreIgnored)
{
    struct Case
    {
        const char* what;
        int index;
        float value;
    };
    // 3 and 1000 lie inside the parameter's range of 1 to 4096 and fail only as non-powers of two.
    const Case cases[] = {
        { "zero pitch scale", SampleRateConversion::pitchScaleIndex, 0.0f },
        { "up-sampling factor 3", SampleRateConversion::upSamplingFactorIndex, 3.0f },
        { "up-sampling factor 1000", SampleRateConversion::upSamplingFactorIndex, 1000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (48000.0, 192000.0, { { SampleRateConversion::upSamplingFactorIndex, 4.0f } });
        const Channels input = test::makeNoiseRows (1, 3 * 256, 1.0f, 11);
        // Gets the start-up over with: inputs 0 to 218 come out, four outputs for each, 219 * 4 =
        // 876.
        EXPECT_EQ (converter->process (makeBlock (input, 0, 256), false).getNumSamples(), (256 - 37) * 4);

        converter->setParameterValue (c.index, c.value, nullptr, false);
        // Also a valid change in the same block does not let the invalid one through.
        converter->setParameterValue (SampleRateConversion::filterLengthIndex, 3.0f, nullptr, false);
        // Validity is judged for the settings as a whole: one bad value holds back the good filter
        // length too.
        EXPECT_FALSE (converter->hasValidSettings());

        // The design in use carries on: same count, same taps, same exact phase-0 samples.
        const Signal32 output = converter->process (makeBlock (input, 256, 256), false);
        // A full block of 256 * 4 outputs, without a new start-up loss, shows that the queue was
        // not restarted by the refused change.
        ASSERT_EQ (output.getNumSamples(), 256 * 4);
        EXPECT_EQ (converter->getNumTaps(), 72);
        EXPECT_EQ (converter->getLatency().blockLatency, 37);
        EXPECT_DOUBLE_EQ (converter->getLatency().rateRatio, 4.0);
        // The first block ended with input 218, so this one goes on at 256 - 37 = 219: output 0 is
        // input 219, output 4 is input 220. A cleared queue or another filter length would break
        // the sequence.
        for (int n = 0; n < output.getNumSamples(); n += 4)
            ASSERT_EQ (output.getReadPointer (0)[n], input[0][static_cast<std::size_t> (256 - 37 + n / 4)]) << n;

        // Valid settings again: the pending changes are designed at the next block.
        converter->setParameterValue (SampleRateConversion::pitchScaleIndex, 100.0f, nullptr, false);
        // Setting both values back serves the three cases alike, whichever of the two was broken.
        converter->setParameterValue (SampleRateConversion::upSamplingFactorIndex, 4.0f, nullptr, false);
        EXPECT_TRUE (converter->hasValidSettings());
        converter->process (makeBlock (input, 512, 256), false);
        // The filter length of 3 ms, set together with the bad value, was not lost but waited: 3 *
        // 48 = 144 taps.
        EXPECT_EQ (converter->getNumTaps(), 144);
    }
}

TEST (SampleRateConversionTest, LinearInterpolationChangesTheOutputWithoutRedesign)
{
    const Channels input = makeSine (8192, 1000.0 / 44100.0, 0.5f);
    auto stepped = makeConverter (44100.0, 48000.0);
    auto switched = makeConverter (44100.0, 48000.0);

    const Stream first = runStream (*stepped, input, 512);
    std::vector<float> mixed;
    // The loop of runStream written out, so that a parameter can change between two blocks.
    for (int start = 0; start + 512 <= 8192; start += 512)
    {
        // 4096 / 512 = 8, so blocks 0 to 7 run as in the other converter and block 8 is the first
        // interpolated one.
        if (start == 4096)
            switched->setParameterValue (SampleRateConversion::linearInterpolationIndex, 1.0f, nullptr, false);
        const Signal32 block = switched->process (makeBlock (input, start, 512), false);
        mixed.insert (mixed.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    }
    EXPECT_EQ (switched->getNumTaps(), stepped->getNumTaps());
    // Interpolation changes values, not counts. The index taken from first.counts below fits mixed
    // only because of this.
    ASSERT_EQ (mixed.size(), first.output[0].size());

    // Equal up to the switch, different (and closer to the sine) after it.
    const std::size_t switchedAt = static_cast<std::size_t> (std::accumulate (first.counts.begin(), first.counts.begin() + 8, 0));
    // switchedAt adds up the first eight counts, which makes it the index of the first output
    // after the switch. Up to there the two converters did the same work, so the samples must
    // match exactly.
    for (std::size_t n = 0; n < switchedAt; ++n)
        ASSERT_EQ (mixed[n], first.output[0][n]) << n;
    const std::vector<float> steppedTail (first.output[0].begin() + static_cast<std::ptrdiff_t> (switchedAt),
                                          first.output[0].end());
    const std::vector<float> interpolatedTail (mixed.begin() + static_cast<std::ptrdiff_t> (switchedAt), mixed.end());
    const double cyclesPerSample = 1000.0 / 48000.0;
    // The tails begin somewhere within the sine's cycle; fitSine solves for the phase, so they can
    // be fitted from index 0 without an offset. Interpolation has to leave less than a fifth of
    // the other residual.
    EXPECT_LT (fitSine (interpolatedTail, 0, cyclesPerSample).residualRms,
               0.2 * fitSine (steppedTail, 0, cyclesPerSample).residualRms);
}

//==============================================================================
TEST (SampleRateConversionTest, ResetRestartsFromSilence)
{
    const Channels input = test::makeNoiseRows (2, 2048, 1.0f, 13);
    auto fresh = makeConverter (44100.0, 48000.0, {}, 2);
    auto used = makeConverter (44100.0, 48000.0, {}, 2);
    // Other noise in blocks of another size fills the queue and, at a step of 0.91875, moves the
    // read position to a fraction. Neither may survive the reset.
    runStream (*used, test::makeNoiseRows (2, 1000, 1.0f, 17), 250);
    // reset alone, without a new prepare: the design stays, and the stream starts over from its
    // primed zeros.
    used->reset();

    const Stream expected = runStream (*fresh, input, 512);
    const Stream actual = runStream (*used, input, 512);
    // A leftover position or queue length would show in the counts, leftover audio in the samples.
    // Both are compared exactly.
    EXPECT_EQ (actual.counts, expected.counts);
    EXPECT_EQ (actual.output, expected.output);
}

TEST (SampleRateConversionTest, EmptyInputGivesEmptyOutput)
{
    auto converter = makeConverter (48000.0, 96000.0);
    // First a signal without channels, then one channel without samples. Neither is an error, even
    // right after prepare, when the queue holds nothing but its primed zeros.
    EXPECT_TRUE (converter->process (Signal32(), false).isEmpty());
    EXPECT_TRUE (converter->process (Signal32 (1, 0), false).isEmpty());
}

TEST (SampleRateConversionTest, SteadyStateProcessAllocatesNothing)
{
    struct Case
    {
        const char* what;
        double inputRate, outputRate;
        Settings settings;
        bool bypassed;
    };
    const Case cases[] = {
        { "44.1k to 48k", 44100.0, 48000.0, {}, false },
        { "x4 oversampling, interpolated",
          48000.0,
          192000.0,
          { { SampleRateConversion::upSamplingFactorIndex, 4.0f }, { SampleRateConversion::linearInterpolationIndex, 1.0f } },
          false },
        { "equal rates", 48000.0, 48000.0, {}, false },
        { "bypassed", 48000.0, 96000.0, {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto converter = makeConverter (c.inputRate, c.outputRate, c.settings, 2);
        // The blocks are built before counting starts, so their own memory does not show in the
        // counter. Their sizes vary because a work signal that shrank with a short block would
        // have to allocate again for the next long one.
        std::vector<Signal32> blocks;
        for (int size : { 512, 480, 512, 100, 512, 333 })
            blocks.push_back (Signal32 (2, size, 0.25f));

        // One round is not enough to rely on: the first block yields less than later ones of the
        // same size (475 instead of 512 at equal rates), so the largest output comes only after
        // the start-up.
        for (int round = 0; round < 3; ++round) // warm-up: work signals reach their largest size
            for (const auto& block : blocks)
                converter->process (block, c.bypassed);

        const std::int64_t before = platform::getAlignedAllocationCount();
        // A result with samples shows that the calls did real work; a converter that returned
        // early would pass the allocation check for nothing.
        for (int round = 0; round < 10; ++round)
            for (const auto& block : blocks)
                EXPECT_GT (converter->process (block, c.bypassed).getNumSamples(), 0);
        EXPECT_EQ (platform::getAlignedAllocationCount(), before);
    }
}

} // namespace
} // namespace kelm::audio::sample_rate_conversion_test
