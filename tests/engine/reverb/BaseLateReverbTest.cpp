/*
 * Checks the parameter set and the frequency curves that the late reverb base class gives to its
 * algorithms. Engine parameters are set on a fresh reverb, and the equaliser and decay curves it
 * returns are compared with closed-form formulas worked out here, independently of the class. The
 * impulse response test goes the other way round: it transforms the filter back and compares its
 * spectrum with the magnitude curve. Only the tests that ask for an impulse response call prepare
 * first; the curves are read without it.
 */
#include "engine/reverb/BaseLateReverb.h"

#include "engine/filters/RealFft.h"
#include "engine/reverb/EngineParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

/** The smallest algorithm: the base's curves are all there is. */
class PlainLateReverb : public BaseLateReverb
{
public:
    int getImpulseResponseLength() override { return 0; }
    std::vector<Signal32> buildImpulseResponse (const std::vector<Signal32>& noise) override { return noise; }
};

/** A Butterworth-shaped cut of slope order n at its corner: 1 / sqrt (1 + x^n), x = (f / fc)^2
    for a high cut and (fc / f)^2 for a low cut. */
double highCut (double f, double cutoff, double order)
{
    // The exponent 2 * order folds the square of the ratio into one power. One octave above the
    // corner at order 2 this is 1 / sqrt (1 + 2^4) = 0.2425.
    return 1.0 / std::sqrt (1.0 + std::pow (f / cutoff, 2.0 * order));
}

double lowCut (double f, double cutoff, double order)
{
    return 1.0 / std::sqrt (1.0 + std::pow (cutoff / f, 2.0 * order));
}

// Orders count 6 dB per octave, so a 12 dB slope is order 2. Halving per octave is 6.0206 dB,
// slightly more than order 1.
const double halfTimeOrder = -20.0 * std::log10 (0.5) / 6.0; // 50 %/oct., about 1.003

class BaseLateReverbTest : public ::testing::Test
{
protected:
    void set (int index, float value) { reverb.setParameterValue (index, value, nullptr, false); }

    // The curve comes back by value, so the sample has to be read within this expression; a
    // pointer kept from it would dangle.
    float magnitudeAt (float frequency) { return reverb.getEqMagnitude ({ frequency }).getReadPointer (0)[0]; }
    float decayTimeAt (float frequency) { return reverb.getDecayTimeCurve ({ frequency }).getReadPointer (0)[0]; }

    // GoogleTest constructs the fixture anew for each test, so each one starts from the defaults
    // and no setting leaks into the next.
    PlainLateReverb reverb;
};

TEST_F (BaseLateReverbTest, RegistersTheSharedParametersUnderTheirEngineIndices)
{
    ASSERT_EQ (reverb.getNumParameters(), 75);
    for (int index = 0; index < 75; ++index)
    {
        // Two index ranges are expected: reverbTime up to and including roomSize, and decayFirst
        // to the end. The check relies on this order of the indices.
        const bool held = index >= P::reverbTime && (index <= P::roomSize || index >= P::decayFirst);
        ASSERT_EQ (reverb.hasParameter (index), held) << index;
        if (! held)
            continue;
        const auto& definition = getEngineParameterDefinition (index);
        const auto info = reverb.getParameterInfo (index);
        EXPECT_EQ (info.name, definition.name) << index;
        EXPECT_EQ (info.unit, definition.unit) << index;
        EXPECT_EQ (info.minimum, definition.minimum) << index;
        EXPECT_EQ (info.maximum, definition.maximum) << index;
        EXPECT_EQ (info.defaultValue, definition.defaultValue) << index;
        EXPECT_EQ (info.decimals, definition.decimals) << index;
        EXPECT_EQ (reverb.getParameterValue (index), definition.defaultValue) << index;
    }
    // These expectations are literals instead of table entries, so a changed table cannot move
    // them unnoticed.
    EXPECT_EQ (reverb.getParameterInfo (P::inEqLowCutSlope).decimals, 0);
    EXPECT_EQ (reverb.getParameterValue (P::eqHighCutEnable), 1.0f);
    EXPECT_EQ (reverb.getParameterValue (P::decayHighCutEnable), 1.0f);
    EXPECT_EQ (reverb.getParameterValue (P::inEqHighCutEnable), 0.0f);
}

TEST_F (BaseLateReverbTest, FreshEqualiserIsTheOutputHighCutAlone)
{
    for (const double f : { 20.0, 350.0, 1000.0, 3500.0, 7000.0, 14000.0 })
        EXPECT_NEAR (magnitudeAt (static_cast<float> (f)), highCut (f, 3500.0, 2.0), 1.0e-5) << f;
    // At the corner the ratio is 1 whatever the order, so 0.7071 pins the cutoff frequency
    // independently of the slope.
    EXPECT_NEAR (magnitudeAt (3500.0f), std::sqrt (0.5), 1.0e-6);
}

TEST_F (BaseLateReverbTest, EqualiserMultipliesOutputAndInputBands)
{
    // Both peaks share one centre, so their gains add in dB: 6 - 12 = -6 dB, a factor of 0.501.
    // The output high cut is on by default and therefore stays in the expected product.
    set (P::inEqLowCutEnable, 1.0f);
    set (P::inEqLowCutFrequency, 100.0f);
    set (P::inEqLowCutSlope, 12.0f); // order 2
    set (P::inEqPeakEnable, 1.0f);
    set (P::inEqPeakFrequency, 1000.0f);
    set (P::inEqPeakGain, 6.0f);
    set (P::eqPeakEnable, 1.0f);
    set (P::eqPeakFrequency, 1000.0f);
    set (P::eqPeakGain, -12.0f);

    // At the peaks' centre both bells give exactly their gain.
    EXPECT_NEAR (magnitudeAt (1000.0f),
                 std::pow (10.0, -6.0 / 20.0) * lowCut (1000.0, 100.0, 2.0) * highCut (1000.0, 3500.0, 2.0), 1.0e-5);

    // This leaves the input low cut alone: 0.2425 an octave below its corner, and practically 1 at
    // 15 kHz, where (100 / 15000)^4 is about 2e-9.
    set (P::eqHighCutEnable, 0.0f);
    set (P::inEqPeakEnable, 0.0f);
    set (P::eqPeakEnable, 0.0f);
    EXPECT_NEAR (magnitudeAt (50.0f), lowCut (50.0, 100.0, 2.0), 1.0e-6);
    EXPECT_NEAR (magnitudeAt (15000.0f), 1.0, 1.0e-6);
}

TEST_F (BaseLateReverbTest, FreshDecayCurveIsReverbTimeTimesTheDecayHighCut)
{
    for (const double f : { 100.0, 1000.0, 3500.0, 7000.0 })
        EXPECT_NEAR (decayTimeAt (static_cast<float> (f)), 2.0 * highCut (f, 3500.0, halfTimeOrder), 1.0e-5) << f;

    set (P::decayHighCutEnable, 0.0f);
    for (const float f : { 20.0f, 1000.0f, 20000.0f })
        EXPECT_FLOAT_EQ (decayTimeAt (f), 2.0f);
}

TEST_F (BaseLateReverbTest, DecayBandTimesScaleTheDecayTime)
{
    // The default high cut would shorten the upper decay times and hide the level the high shelf
    // settles at.
    set (P::decayHighCutEnable, 0.0f);
    set (P::reverbTime, 3.0f);
    set (P::decayLowShelfEnable, 1.0f);
    set (P::decayLowShelfFrequency, 200.0f);
    set (P::decayLowShelfTime, 200.0f);
    set (P::decayLowShelfSlope, 99.0f); // steep: the shelf is flat a few octaves away
    set (P::decayHighShelfEnable, 1.0f);
    set (P::decayHighShelfFrequency, 4000.0f);
    set (P::decayHighShelfTime, 50.0f);
    set (P::decayHighShelfSlope, 99.0f);

    EXPECT_NEAR (decayTimeAt (25.0f), 6.0f, 0.01f);    // doubled far below the low shelf
    EXPECT_NEAR (decayTimeAt (1000.0f), 3.0f, 0.01f);  // unchanged between the shelves
    EXPECT_NEAR (decayTimeAt (20000.0f), 1.5f, 0.01f); // halved far above the high shelf

    // The factors leave out the reverb time: 6 s / 3 s = 2 and 1.5 s / 3 s = 0.5.
    const auto factors = reverb.getDecayTimeFactors ({ 25.0f, 1000.0f, 20000.0f });
    EXPECT_NEAR (factors.getReadPointer (0)[0], 2.0f, 0.005f);
    EXPECT_NEAR (factors.getReadPointer (0)[2], 0.5f, 0.005f);
}

// The audio thread computes the curves a slice of bins a block: slices that split the bins
// unevenly give the whole curve value for value, with several bands of every kind acting.
TEST_F (BaseLateReverbTest, CurvesComputedInSlicesEqualTheWholeCurves)
{
    for (const int index : { P::eqLowCutEnable, P::inEqLowShelfEnable, P::eqPeakEnable, P::inEqHighShelfEnable,
                             P::decayLowCutEnable, P::decayLowShelfEnable, P::decayPeakEnable, P::decayHighShelfEnable })
        set (index, 1.0f);
    // At 0 dB or 100 % a peak or shelf is a factor of one, so these values make the bands bend the
    // curves.
    set (P::eqPeakGain, -4.0f);
    set (P::inEqHighShelfGain, 3.0f);
    set (P::decayLowShelfTime, 160.0f);
    set (P::decayPeakTime, 70.0f);
    set (P::reverbTime, 3.7f);

    std::vector<float> frequencies;
    // 2049 bins are 4096 / 2 + 1, from 0 Hz up to and including 24 kHz.
    for (int bin = 0; bin < 2049; ++bin)
        frequencies.push_back (static_cast<float> (bin * 48000.0 / 4096.0));
    // Each slice is a first bin and a count. They join without gap or overlap, 1438 + 611 = 2049,
    // and include a single bin and an empty slice.
    const BinRange slices[] = { { 0, 437 }, { 437, 1 }, { 438, 0 }, { 438, 1000 }, { 1438, 611 } };

    using Sliced = void (BaseLateReverb::*) (const std::vector<float>&, BinRange, Signal32&, Signal32&) const;
    using Whole = Signal32 (BaseLateReverb::*) (const std::vector<float>&) const;
    // Each curve name is overloaded, and the member pointer types pick the sliced or the whole
    // form.
    struct Case
    {
        const char* name;
        Sliced sliced;
        Whole whole;
    };
    const Case cases[] = {
        { "equaliser", &BaseLateReverb::getEqMagnitude, &BaseLateReverb::getEqMagnitude },
        { "decay time", &BaseLateReverb::getDecayTimeCurve, &BaseLateReverb::getDecayTimeCurve },
        { "decay factors", &BaseLateReverb::getDecayTimeFactors, &BaseLateReverb::getDecayTimeFactors },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No magnitude or decay time is negative, so a bin that no slice wrote still shows -1 and
        // fails the comparison.
        Signal32 curve (1, 2049, -1.0f);
        Signal32 band (1, 2049, -1.0f);
        for (const auto& slice : slices)
            (reverb.*c.sliced) (frequencies, slice, curve, band);
        const Signal32 whole = (reverb.*c.whole) (frequencies);
        const auto* expected = whole.getReadPointer (0);
        // The comparison is exact, so a bin's rounding must not depend on where its slice starts
        // or ends.
        EXPECT_EQ (std::vector<float> (curve.getReadPointer (0), curve.getReadPointer (0) + 2049),
                   std::vector<float> (expected, expected + 2049));
    }
}

TEST_F (BaseLateReverbTest, DecayUnitsConvertToResponseArguments)
{
    // The slope is the percentage lost per octave: 90 % leaves a tenth, which is 20 dB or order
    // 3.33.
    EXPECT_NEAR (BaseLateReverb::decaySlopeOrder (50.0f), halfTimeOrder, 1.0e-6);
    EXPECT_NEAR (BaseLateReverb::decaySlopeOrder (90.0f), 20.0 / 6.0, 1.0e-5);
    EXPECT_NEAR (BaseLateReverb::decayGainDb (200.0f), 6.0206, 1.0e-4);
    EXPECT_NEAR (BaseLateReverb::decayGainDb (50.0f), -6.0206, 1.0e-4);
    EXPECT_FLOAT_EQ (BaseLateReverb::decayGainDb (100.0f), 0.0f);
}

TEST_F (BaseLateReverbTest, EqImpulseResponseIsCentredLinearPhaseWithTheEqMagnitude)
{
    constexpr double sampleRate = 48000.0;
    constexpr int length = 1024;
    reverb.prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate));
    set (P::eqLowShelfEnable, 1.0f);
    set (P::eqLowShelfGain, 6.0f);

    // Three channels are asked for after preparing two: the count follows the argument, not the
    // layout.
    const Signal32 response = reverb.getEqImpulseResponse (3, length);
    ASSERT_EQ (response.getNumChannels(), 3);
    ASSERT_EQ (response.getNumSamples(), length);

    const float* h = response.getReadPointer (0);
    // The centre is sample 512, so the pairs run from 513 and 511 to 1023 and 1. Sample 0 has no
    // partner and is left out.
    for (int k = 1; k < length / 2; ++k)
        ASSERT_NEAR (h[length / 2 + k], h[length / 2 - k], 1.0e-7f) << k;
    for (int c = 1; c < 3; ++c)
        for (int n = 0; n < length; ++n)
            ASSERT_EQ (response.getReadPointer (c)[n], h[n]);

    std::vector<float> binFrequencies;
    for (int i = 0; i <= length / 2; ++i)
        binFrequencies.push_back (static_cast<float> (i * sampleRate / length));
    const Signal32 expected = reverb.getEqMagnitude (binFrequencies);

    RealFft transform;
    const ComplexSignal32 spectrum = transform.forward (Signal32 (response).getRange (0, length));
    // The delay of half the length only flips the sign of every other bin, which the absolute
    // value removes.
    for (int i = 0; i <= length / 2; ++i)
        EXPECT_NEAR (std::abs (spectrum.getReadPointer (0)[i]), expected.getReadPointer (0)[i], 1.0e-5f) << i;
}

TEST_F (BaseLateReverbTest, EqImpulseResponseNeedsAPowerOfTwo)
{
    reverb.prepare (SpeakerConfiguration (1, 44100.0), SpeakerConfiguration (1, 44100.0));
    EXPECT_THROW (reverb.getEqImpulseResponse (1, 1000), std::runtime_error);
    // One is 2^0, the smallest power of two, and must be accepted.
    EXPECT_EQ (reverb.getEqImpulseResponse (2, 1).getNumSamples(), 1);
}

} // namespace
} // namespace kelm::audio
