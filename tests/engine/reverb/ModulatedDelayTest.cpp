/*
 * Drives a ModulatedDelay with impulses, tones, constants and silence and judges it mainly by what
 * comes out. The fixture prepares the stage for each test but leaves the modulation unset, so a
 * test that needs a known delay calls setModulation, and often reset, before it renders. Output
 * passes through run, which feeds the stage in blocks and joins the results, and measuredDelays
 * turns the echoes of an impulse train into delays to compare with the bounds from longestDelay
 * and shortestDelay. The stage counts its buffer and excursion in samples at twice the input rate,
 * so such values are halved before they meet positions in the output.
 */
#include "engine/reverb/ModulatedDelay.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace kelm::audio::modulated_delay_test
{
namespace
{

// Breaks the build, not a test run, if the stage becomes copyable; moving is left open.
static_assert (! std::is_copy_constructible_v<ModulatedDelay> && ! std::is_copy_assignable_v<ModulatedDelay>);

constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

/** A stage prepared for two channels at 48 kHz, and a renderer. */
class ModulatedDelayTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 256;
    static constexpr int numChannels = 2;

    void SetUp() override { stage.prepare (numChannels, sampleRate, blockSize); }

    /** Runs the samples (the same in both channels) through the stage in blocks; the output of
        channel `channel`. */
    std::vector<float> run (const std::vector<float>& samples, int channel = 0)
    {
        std::vector<float> result;
        for (std::size_t start = 0; start < samples.size(); start += blockSize)
        {
            // The last block takes what remains: 5000 samples make 19 blocks of 256 and one of
            // 136.
            const int length = static_cast<int> (std::min<std::size_t> (blockSize, samples.size() - start));
            Signal32 block (numChannels, length);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (samples.begin() + static_cast<std::ptrdiff_t> (start), length, block.getWritePointer (c));
            const Signal32 output = stage.process (block);
            // These stay EXPECT because a fatal ASSERT returns without a value and does not
            // compile in a function that returns a vector.
            EXPECT_EQ (output.getNumChannels(), numChannels);
            EXPECT_EQ (output.getNumSamples(), length);
            result.insert (result.end(), output.getReadPointer (channel), output.getReadPointer (channel) + length);
        }
        return result;
    }

    /** Unit impulses every `spacing` samples. */
    static std::vector<float> impulseTrain (int numSamples, int spacing)
    {
        std::vector<float> train (static_cast<std::size_t> (numSamples), 0.0f);
        for (int n = 0; n < numSamples; n += spacing)
            train[static_cast<std::size_t> (n)] = 1.0f;
        return train;
    }

    /** The delay of each impulse of the train, in samples: the centroid of its echo. */
    static std::vector<double> measuredDelays (const std::vector<float>& output, int spacing)
    {
        std::vector<double> delays;
        // A window that the output does not fill is dropped: 960000 samples at spacing 1024 give
        // 937 delays. The spacing must exceed the longest delay plus the spread of the kernel, or
        // an echo would be counted in the next window.
        for (std::size_t start = 0; start + static_cast<std::size_t> (spacing) <= output.size();
             start += static_cast<std::size_t> (spacing))
        {
            double weighted = 0.0, sum = 0.0;
            for (int n = 0; n < spacing; ++n)
            {
                weighted += n * static_cast<double> (output[start + static_cast<std::size_t> (n)]);
                sum += output[start + static_cast<std::size_t> (n)];
            }
            // The centroid resolves fractions of a sample, which the position of the peak could
            // not. A window without an echo would divide zero by zero and give NaN.
            delays.push_back (weighted / sum);
        }
        return delays;
    }

    /** The delay range that the set-up allows: the buffer plus the kernel's centre, less up to
        twice the excursion, in samples at the input rate. */
    double longestDelay() const { return (stage.getBufferLength() + ModulatedDelay::kernelLength / 2) / 2.0; }
    // At 1 Hz and full depth the buffer is 591 and the excursion 288, both at twice the rate: the
    // longest delay is (591 + 7) / 2 = 299 samples and the shortest 299 - 288 = 11. Twice the
    // excursion, halved for the input rate, is the excursion figure itself, so it is subtracted as
    // it stands.
    double shortestDelay() const { return longestDelay() - stage.getExcursionSamples(); }

    ModulatedDelay stage;
};

TEST_F (ModulatedDelayTest, KernelIsAWindowedHalfBandSinc)
{
    const Signal32 kernel = ModulatedDelay::makeInterpolationKernel();
    ASSERT_EQ (kernel.getNumSamples(), 15);
    const float* taps = kernel.getReadPointer (0);
    EXPECT_EQ (taps[7], 1.0f);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_NEAR (taps[i], taps[14 - i], 1e-6f) << i;
        // Taps at an even distance from the centre fall on the zeros of the sinc. The remainder is
        // compared with 0 because it is negative for odd distances to the right of the centre.
        if ((7 - i) % 2 == 0 && i != 7)
        {
            EXPECT_NEAR (taps[i], 0.0f, 1e-6f) << "the original samples pass unchanged";
        }
    }
    // One tap from the centre is half an input sample, hence the sinc argument of pi / 2. There
    // the window is 0.96194 and the sinc 0.63662, which gives 0.61239.
    const double x = 0.5 * pi;
    EXPECT_NEAR (taps[6], (0.5 - 0.5 * std::cos (2.0 * pi * 7.0 / 16.0)) * std::sin (x) / x, 1e-6);
    EXPECT_NEAR (taps[6], 0.61239f, 1e-5f);
    EXPECT_NEAR (taps[4], -0.146707f, 1e-5f);
}

struct SetUpCase
{
    float rateHz;
    float depthPercent;
    // The cases follow 0.003 s x depth / 100 / rate: 5 Hz at 100 % gives 0.0006 s.
    double excursionSeconds;
    // Twice the excursion at 96 kHz plus 15: 0.003 s is 288 samples, so 2 x 288 + 15 = 591. The
    // check allows one sample for rounding, as 0.0006 s comes to 130.2 against the 131 listed.
    int bufferLength;
};

class ModulatedDelaySetUpTest : public ModulatedDelayTest, public ::testing::WithParamInterface<SetUpCase>
{
};

TEST_P (ModulatedDelaySetUpTest, DepthAndRateSetTheExcursionAndTheBuffer)
{
    const auto& c = GetParam();
    EXPECT_EQ (stage.getMode(), ModulatedDelay::modeNone);
    stage.setModulation (c.rateHz, c.depthPercent);
    // Holds for the case with depth 0 too: setting the modulation leaves modeNone whatever the
    // depth.
    EXPECT_EQ (stage.getMode(), ModulatedDelay::modeNoise);
    EXPECT_FLOAT_EQ (stage.getRate(), c.rateHz);
    EXPECT_NEAR (stage.getExcursionSeconds(), c.excursionSeconds, 1e-9);
    EXPECT_NEAR (stage.getExcursionSamples(), c.excursionSeconds * 2.0 * sampleRate, 1e-3);
    EXPECT_NEAR (stage.getBufferLength(), c.bufferLength, 1);
    // The delays range from 0 to twice the excursion, so a fresh set-up starts in the middle.
    for (const float delay : stage.getCurrentDelays())
        EXPECT_FLOAT_EQ (delay, stage.getExcursionSamples());
}

INSTANTIATE_TEST_SUITE_P (Settings, ModulatedDelaySetUpTest,
                          ::testing::Values (SetUpCase { 1.0f, 100.0f, 0.003, 591 }, SetUpCase { 5.0f, 100.0f, 0.0006, 131 },
                                             SetUpCase { 1.0f, 50.0f, 0.0015, 303 }, SetUpCase { 0.1f, 100.0f, 0.03, 5775 },
                                             SetUpCase { 2.0f, 0.0f, 0.0, 15 }));

TEST_F (ModulatedDelayTest, InvalidUseIsRejected)
{
    EXPECT_THROW (stage.setModulation (0.0f, 50.0f), std::invalid_argument);
    // NaN compares false with everything, so a plain test for a rate at or below zero would let it
    // through.
    EXPECT_THROW (stage.setModulation (std::nanf (""), 50.0f), std::invalid_argument);
    // A valid set-up comes first, so that the channel count is what is left to reject: one channel
    // against the two prepared.
    stage.setModulation (1.0f, 50.0f);
    EXPECT_THROW (stage.process (Signal32 (1, 64, 0.0f)), std::invalid_argument);
}

TEST_F (ModulatedDelayTest, NoDepthDelaysByTheBufferAndTheKernelCentre)
{
    stage.setModulation (1.0f, 0.0f);
    stage.reset();
    const auto output = run (impulseTrain (4096, 4096));
    // 15 buffered and 7 kernel samples at twice the rate: 11 samples.
    for (std::size_t n = 0; n < output.size(); ++n)
        EXPECT_NEAR (output[n], n == 11 ? 1.0f : 0.0f, 1e-6f) << n;
}

TEST_F (ModulatedDelayTest, TinyDepthInterpolatesHalfWayBetweenSamples)
{
    stage.setModulation (1.0f, 0.001f);
    stage.reset();
    // Twice the excursion is only about 0.006 samples here, yet it lengthens the buffer from 15 to
    // 16. The delay becomes (16 + 7) / 2 = 11.5 samples, so the output has to be interpolated
    // between input samples.
    ASSERT_EQ (stage.getBufferLength(), 16);
    const double omega = 2.0 * pi * 300.0 / sampleRate;
    std::vector<float> tone (8192);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<float> (std::sin (omega * static_cast<double> (n)));
    const auto output = run (tone);
    // The first 100 samples are skipped because the tone's abrupt start is still passing through
    // the kernel. At 300 Hz a delay wrong by half a sample would be off by up to 0.02, four times
    // the tolerance.
    for (std::size_t n = 100; n < output.size(); ++n)
        ASSERT_NEAR (output[n], std::sin (omega * (static_cast<double> (n) - 11.5)), 5e-3) << n;
}

struct ExcursionCase
{
    float rateHz;
    float depthPercent;
};

class ModulatedDelayExcursionTest : public ModulatedDelayTest, public ::testing::WithParamInterface<ExcursionCase>
{
};

TEST_P (ModulatedDelayExcursionTest, DelayWandersWithinTheSetDepth)
{
    const auto& c = GetParam();
    stage.setModulation (c.rateHz, c.depthPercent);
    stage.reset();
    // Well above the longest delay of the cases, 299 samples, so each echo stays in its own
    // window.
    constexpr int spacing = 1024;
    const auto delays = measuredDelays (run (impulseTrain (static_cast<int> (20.0 * sampleRate), spacing)), spacing);

    // Taken from the seconds to get samples at the input rate: 144 at 1 Hz and full depth, where
    // getExcursionSamples gives 288.
    const double excursionSamples = stage.getExcursionSeconds() * sampleRate;
    const double centre = longestDelay() - excursionSamples;
    // Both extremes start at the centre, so a delay that stands still fails the two strict
    // comparisons below.
    double lowest = centre, highest = centre;
    for (const double delay : delays)
    {
        EXPECT_GE (delay, shortestDelay() - 0.5);
        EXPECT_LE (delay, longestDelay() + 0.5);
        lowest = std::min (lowest, delay);
        highest = std::max (highest, delay);
    }
    // It does wander: over 20 s the noise reaches well into the excursion on both sides.
    EXPECT_LT (lowest, centre - 0.1 * excursionSamples);
    // With an excursion of 144 samples around a centre of 155, some echo must come later than
    // 169.4 samples and another earlier than 140.6.
    EXPECT_GT (highest, centre + 0.1 * excursionSamples);
    for (const float delay : stage.getCurrentDelays())
    {
        EXPECT_GE (delay, 0.0f);
        EXPECT_LE (delay, 2.0f * stage.getExcursionSamples());
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, ModulatedDelayExcursionTest,
                          ::testing::Values (ExcursionCase { 1.0f, 100.0f }, ExcursionCase { 5.0f, 100.0f },
                                             ExcursionCase { 0.5f, 30.0f }));

TEST_F (ModulatedDelayTest, FasterRateShrinksTheExcursionAndTheBuffer)
{
    stage.setModulation (1.0f, 100.0f);
    stage.reset();
    constexpr int spacing = 1024;
    // The output is not needed; the run fills the long buffer and lets the delays wander before
    // the change.
    run (impulseTrain (static_cast<int> (2.0 * sampleRate), spacing));
    const int slowBuffer = stage.getBufferLength();
    const float slowExcursion = stage.getExcursionSamples();

    // No reset follows, so the buffer shrinks from 591 to about 131 with signal still in it.
    stage.setModulation (5.0f, 100.0f);
    EXPECT_LT (stage.getBufferLength(), slowBuffer);
    EXPECT_NEAR (stage.getExcursionSamples(), slowExcursion / 5.0f, 1e-3f);

    // The first block drops the surplus; from the first whole impulse on the delay stays inside
    // the new, narrower range.
    const auto delays = measuredDelays (run (impulseTrain (static_cast<int> (5.0 * sampleRate), spacing)), spacing);
    // The first window is left out because it can still hold echoes from before the change.
    for (std::size_t i = 1; i < delays.size(); ++i)
    {
        EXPECT_GE (delays[i], shortestDelay() - 0.5) << i;
        EXPECT_LE (delays[i], longestDelay() + 0.5) << i;
    }
}

TEST_F (ModulatedDelayTest, ResetLeavesNothingOfThePastInTheOutput)
{
    stage.setModulation (2.0f, 80.0f);
    stage.reset();
    run (std::vector<float> (5000, 1.0f));

    stage.reset();
    // Compared exactly: silence through cleared memory sums to exactly zero, so any remnant of the
    // ones shows.
    for (const float v : run (std::vector<float> (2000, 0.0f)))
        ASSERT_EQ (v, 0.0f);
    for (const float delay : stage.getCurrentDelays())
        EXPECT_LE (delay, 2.0f * stage.getExcursionSamples());
}

// At depth 0 the engine bypasses the stage; what it held from before must not come out when the
// depth rises again (a click on the first block).
TEST_F (ModulatedDelayTest, DepthRisingFromZeroStartsFromSilence)
{
    stage.setModulation (2.0f, 80.0f);
    stage.reset();
    run (std::vector<float> (5000, 1.0f));

    // No block is processed at depth 0, so the set-up calls alone have to discard the ones still
    // held.
    stage.setModulation (2.0f, 0.0f);
    stage.setModulation (2.0f, 80.0f);
    for (const float v : run (std::vector<float> (2000, 0.0f)))
        ASSERT_EQ (v, 0.0f);

    // A depth that only changes keeps the buffer running: no gap in a signal that goes on.
    run (std::vector<float> (5000, 1.0f));
    stage.setModulation (2.0f, 60.0f);
    // The input is silent, so a value above 0.5 can only come from the ones held before the
    // change. The delay is at least 11 samples, which leaves some of them to come out.
    const auto carriedOn = run (std::vector<float> (blockSize, 0.0f));
    EXPECT_GT (*std::max_element (carriedOn.begin(), carriedOn.end()), 0.5f);
}

TEST_F (ModulatedDelayTest, SteadyStateProcessAllocatesNothing)
{
    stage.setModulation (1.0f, 100.0f);
    stage.reset();
    Signal32 block (numChannels, blockSize, 0.25f);
    // Whatever the first blocks allocate falls before the guard and is not counted.
    for (int i = 0; i < 50; ++i)
        stage.process (block);

    const test::AllocationGuard guard;
    for (int i = 0; i < 200; ++i)
        stage.process (block);
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST (ModulatedDelayPreparedTest, SetUpsAndBlocksUpToThePreparedSizesAllocateNothing)
{
    // The engine sets the stage up on its rendering thread whenever "Modulation Rate" or
    // "Modulation Depth" changes, and hosts vary their block sizes: once prepared for the
    // slowest full-depth wandering, neither may allocate.
    constexpr int maximumBlock = 256;
    ModulatedDelay stage;
    // Slowest rate and full depth give 0.03 s, the largest excursion of the set-ups below; 0.3 Hz
    // at 80 % needs only 0.008 s.
    stage.prepare (2, sampleRate, maximumBlock, ModulatedDelay::excursionSecondsFor (0.1f, 100.0f));

    const struct
    {
        float rateHz;
        float depthPercent;
    } setUps[] {
        { 1.0f, 0.0f }, { 5.0f, 10.0f }, { 0.1f, 100.0f }, { 2.5f, 50.0f }, { 0.1f, 0.0f }, { 0.3f, 80.0f },
    };
    // The sizes rise again after falling, so storage given up for a short block would have to be
    // allocated anew for the next longer one.
    const int blockSizes[] { 256, 1, 100, 128, 37, 64, 256 };
    const Signal32 input (2, maximumBlock, 0.25f);
    Signal32 block;

    // There is no warm-up here: the guard already covers the first set-up and the first block.
    const test::AllocationGuard guard;
    for (const auto& setUp : setUps)
    {
        stage.setModulation (setUp.rateHz, setUp.depthPercent);
        for (const int blockSize : blockSizes)
        {
            // The previous round shortened the block, so it is restored to full length before it
            // is cut again.
            block = input;
            block.setSize (2, blockSize);
            stage.process (block);
        }
    }
    EXPECT_EQ (guard.getAllocationCount(), 0);
}

TEST_F (ModulatedDelayTest, TheOutputDoesNotDependOnHowTheInputIsCutIntoBlocks)
{
    // Without depth the delay stands still, so only the interpolation's memory across block
    // boundaries decides whether blocks of any size give the same samples.
    stage.setModulation (1.0f, 0.0f);
    std::vector<float> signal (3000);
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal[n] = static_cast<float> (std::sin (0.05 * static_cast<double> (n)) + 0.3 * std::cos (0.71 * static_cast<double> (n)));
    const auto inWholeBlocks = run (signal);

    // Puts the second render at the same starting state as the first, which ran on a freshly
    // prepared stage.
    stage.reset();
    std::vector<float> inMixedBlocks;
    const int cuts[] { 1, 255, 17, 128, 2, 256, 99 };
    for (std::size_t start = 0, cut = 0; start < signal.size(); ++cut)
    {
        // The seven cuts add up to 758 samples and repeat; the last one is clamped from 99 to the
        // 67 samples that remain of 3000.
        const int length = std::min (cuts[cut % std::size (cuts)], static_cast<int> (signal.size() - start));
        Signal32 block (numChannels, length);
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), length, block.getWritePointer (c));
        const Signal32 output = stage.process (block);
        inMixedBlocks.insert (inMixedBlocks.end(), output.getReadPointer (0), output.getReadPointer (0) + length);
        start += static_cast<std::size_t> (length);
    }
    // Equality is exact, so even a different order of rounding at a block boundary would fail.
    EXPECT_EQ (inMixedBlocks, inWholeBlocks);
}

TEST_F (ModulatedDelayTest, ProcessBeforeAnySetUpPassesTheSignal)
{
    const auto output = run (impulseTrain (1024, 1024));
    double energy = 0.0;
    for (const float v : output)
    {
        ASSERT_TRUE (std::isfinite (v));
        energy += static_cast<double> (v) * v;
    }
    // A unit impulse passed unchanged has energy 1; the lower bound leaves room for filtering but
    // not for a lost signal.
    EXPECT_GT (energy, 0.5);
}

} // namespace
} // namespace kelm::audio::modulated_delay_test
