/*
 * Pins down the results and edge cases of the vector operations, from raw pointer-and-count
 * functions up to operations on whole signals. Expected values are either short exact lists or the
 * defining cosine formula evaluated in double precision and compared with a tolerance. The raw
 * functions are tried with counts of zero or less, overlapping ranges and bad arguments, the
 * signal functions with empty signals, reused buffers and inputs that must stay unchanged. Fades
 * come in two forms, a filled buffer and a tone read one sample at a time, and the two must agree
 * exactly.
 */
#include "framework/signal/VectorOps.h"

#include "platform/maths/MathConstants.h"
#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace kelm::audio
{
namespace
{

using testing::makeSignal;
using testing::rowOf;

using platform::pi;

//==============================================================================
TEST (VectorOpsTest, RawRangesDoNothingForCountsOfZeroOrLess)
{
    std::vector<float> values { 1, 2, 3 };
    // The count has to be looked at before the pointers: a null pointer passes here, while the
    // same null source with a count of 2 throws in the next test.
    EXPECT_NO_THROW (zeroFloats (nullptr, 0));
    EXPECT_NO_THROW (copyFloats (nullptr, nullptr, -1));
    EXPECT_NO_THROW (copyDoubles (nullptr, nullptr, 0));
    EXPECT_NO_THROW (multiplyFloats (nullptr, nullptr, nullptr, 0));
    EXPECT_NO_THROW (generateTone (1.0f, 0.7f, 0.0f, nullptr, 0)); // not even the frequency is checked
    zeroFloats (values.data(), 0);
    EXPECT_EQ (values, (std::vector<float> { 1, 2, 3 }));
}

TEST (VectorOpsTest, RawRangesComputeAndReportErrors)
{
    std::vector<float> values { 1, 2, 3, 4 };
    // The source comes first, the destination second. A plain front-to-back loop would read
    // samples it had already overwritten and give 1, 1, 1, 1 instead of 1, 1, 2, 3.
    copyFloats (values.data(), values.data() + 1, 3); // overlapping
    EXPECT_EQ (values, (std::vector<float> { 1, 1, 2, 3 }));

    std::vector<double> doubles { 1, 2, 3 };
    // Overlap in the other direction, with the destination in front of the source. The last
    // element lies outside the two copied and keeps its 3.
    copyDoubles (doubles.data() + 1, doubles.data(), 2);
    EXPECT_EQ (doubles, (std::vector<double> { 2, 3, 3 }));

    std::vector<float> product (4);
    multiplyFloats (values.data(), values.data(), product.data(), 4);
    EXPECT_EQ (product, (std::vector<float> { 1, 1, 4, 9 }));

    zeroFloats (values.data(), 2);
    EXPECT_EQ (values, (std::vector<float> { 0, 0, 2, 3 }));

    EXPECT_EQ (findMaximum (product.data(), 4), 9.0f);
    // An empty range has no maximum to return, so a count of 0 is an error here and not a silent
    // no-op as in the copying functions.
    EXPECT_THROW (findMaximum (product.data(), 0), std::runtime_error);
    EXPECT_THROW (copyFloats (nullptr, product.data(), 2), std::runtime_error);
}

//==============================================================================
TEST (VectorOpsTest, GenerateToneBringsThePhaseIntoOneTurn)
{
    struct PhaseCase
    {
        float phase;
        double effectivePhase;
    };
    // Each effective phase is the given one moved by whole turns: -pi/2 + 2 pi = 3 pi/2, 5 pi - 4
    // pi = pi, -7 + 4 pi is about 5.57. The last case covers the edge of the range: -1e-9 + 2 pi
    // rounds to 2 pi itself in float.
    const PhaseCase cases[] = {
        { static_cast<float> (-pi / 2), 3 * pi / 2 },
        { static_cast<float> (5 * pi), pi },
        { static_cast<float> (-7.0), -7.0 + 4 * pi },
        { 0.5f, 0.5 },
        { -1.0e-9f, 2 * pi },
    };
    for (const auto& [phase, effectivePhase] : cases)
    {
        std::vector<float> tone (64);
        generateTone (0.8f, 0.05f, phase, tone.data(), 64);
        for (int n = 0; n < 64; ++n)
            ASSERT_NEAR (tone[static_cast<std::size_t> (n)], 0.8 * std::cos (2 * pi * 0.05 * n + effectivePhase), 2.0e-6)
                << "phase " << phase << " n " << n;
    }

    // Frequency 0 and phase -pi/2: magnitude x cos(3 pi / 2) everywhere.
    std::vector<float> flat (8, 5.0f);
    generateTone (2.0f, 0.0f, static_cast<float> (-pi / 2), flat.data(), 8);
    for (const float value : flat)
        EXPECT_NEAR (value, 0.0f, 1.0e-6f);
}

TEST (VectorOpsTest, GenerateToneWithoutMagnitudeGivesZerosAndRejectsBadFrequencies)
{
    // The buffer starts at 5 so that samples left unwritten would show up; returning early without
    // filling in zeros would fail.
    std::vector<float> tone (8, 5.0f);
    generateTone (0.0f, 0.1f, 0.0f, tone.data(), 8);
    EXPECT_EQ (tone, std::vector<float> (8, 0.0f));
    tone.assign (8, 5.0f);
    generateTone (-1.0f, 0.9f, 0.0f, tone.data(), 8); // magnitude wins: zeros, no frequency check
    EXPECT_EQ (tone, std::vector<float> (8, 0.0f));

    // Frequency is in cycles per sample, as the 2 pi * 0.05 * n above shows. 0 is accepted there,
    // while 0.5 and negative values throw once the magnitude is positive.
    EXPECT_THROW (generateTone (1.0f, 0.5f, 0.0f, tone.data(), 8), std::runtime_error);
    EXPECT_THROW (generateTone (1.0f, -0.1f, 0.0f, tone.data(), 8), std::runtime_error);
}

//==============================================================================
TEST (VectorOpsTest, GainAndClippingMakeNewSignals)
{
    const Signal32 signal = makeSignal ({ { 0.2f, 0.7f, -0.9f } });

    EXPECT_EQ (rowOf (clipAbove (signal, 0.5f), 0), (std::vector<float> { 0.2f, 0.5f, -0.9f }));
    EXPECT_EQ (rowOf (clipBelow (signal, -0.5f), 0), (std::vector<float> { 0.2f, 0.7f, -0.5f }));
    // Exact comparison works because doubling a float changes only its exponent, so 2 * 0.2f is
    // the same float as 0.4f.
    EXPECT_EQ (rowOf (2.0f * signal, 0), (std::vector<float> { 0.4f, 1.4f, -1.8f }));
    EXPECT_EQ (rowOf (signal, 0), (std::vector<float> { 0.2f, 0.7f, -0.9f }));
    // With no samples to clip, the result must still carry the channel count of its input.
    EXPECT_EQ (clipAbove (Signal32 (2, 0), 1.0f).getNumChannels(), 2);
}

TEST (VectorOpsTest, CopySignalRefillsTheDestinationsOwnBufferAndLeavesTheSourceAlone)
{
    const Signal32 source = makeSignal ({ { 0.1f, 0.2f, 0.3f }, { -0.4f, -0.5f, -0.6f } });

    // A work signal sized for more keeps its buffer (no allocation on the audio thread).
    Signal32 work (3, 8, 0.0f);
    const auto* const buffer = work.getData().get(); // not held: a second owner would force a copy
    // The 3 x 8 work signal shrinks to the 2 x 3 shape of the source inside its existing buffer.
    copySignal (source, work);
    EXPECT_EQ (work.getData().get(), buffer);
    ASSERT_EQ (work.getNumChannels(), 2);
    EXPECT_EQ (rowOf (work, 0), rowOf (source, 0));
    EXPECT_EQ (rowOf (work, 1), rowOf (source, 1));

    // A destination that shares the source's buffer gets a copy: writing it leaves the source.
    Signal32 shared = source;
    copySignal (source, shared);
    shared.getWritePointer (0)[0] = 9.0f;
    EXPECT_EQ (rowOf (source, 0), (std::vector<float> { 0.1f, 0.2f, 0.3f }));
}

TEST (VectorOpsTest, PolarAndConstantComplexSignals)
{
    // Channel 0 turns magnitude 2 at pi/2 into 0 + 2i, and channel 1 turns 0.5 at pi into -0.5.
    const Signal32 magnitude = makeSignal ({ { 1, 2 }, { 0.5f, 0 } });
    const Signal32 phase = makeSignal ({ { 0, static_cast<float> (pi / 2) }, { static_cast<float> (pi), 1 } });
    const ComplexSignal32 complex = polarToComplex (magnitude, phase);
    ASSERT_EQ (complex.getNumChannels(), 2);
    ASSERT_EQ (complex.getNumSamples(), 2);
    EXPECT_NEAR (complex.getReadPointer (0)[1].imag(), 2.0f, 1.0e-6f);
    EXPECT_NEAR (complex.getReadPointer (0)[1].real(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (complex.getReadPointer (1)[0].real(), -0.5f, 1.0e-6f);

    const ComplexSignal32 constant = makeComplexConstant (5, { 1.0f, -2.0f });
    EXPECT_EQ (constant.getNumChannels(), 1);
    EXPECT_EQ (rowOf (constant, 0), std::vector<std::complex<float>> (5, { 1.0f, -2.0f }));
    EXPECT_TRUE (makeComplexConstant (0, {}).isEmpty());
}

//==============================================================================
TEST (VectorOpsTest, RaisedCosineFadeFollowsTheFormulaInEveryChannel)
{
    const Signal32 fadeIn = makeRaisedCosineFade (2, 4, 0.0f, 1.0f);
    const Signal32 fadeOut = makeRaisedCosineFade (2, 4, 1.0f, 0.0f);
    // The angle is pi * n / length, here n * 45 degrees, giving 0, 0.146, 0.5 and 0.854. Since it
    // divides by the length and not by length - 1, the last sample stops short of the end level.
    const double expectedIn[] = { 0.0, (1 - std::cos (pi / 4)) / 2, 0.5, (1 - std::cos (3 * pi / 4)) / 2 };
    ASSERT_EQ (fadeIn.getNumChannels(), 2);
    ASSERT_EQ (fadeIn.getNumSamples(), 4);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 4; ++n)
        {
            EXPECT_NEAR (fadeIn.getReadPointer (c)[n], expectedIn[n], 1.0e-6) << c << " " << n;
            EXPECT_NEAR (fadeOut.getReadPointer (c)[n], 1.0 - expectedIn[n], 1.0e-6) << c << " " << n;
        }
}

TEST (VectorOpsTest, RaisedCosineFadeBetweenAnyLevels)
{
    struct FadeCase
    {
        float start, end;
        int length;
    };
    // Covers a rising fade through zero, a falling one, equal levels that stay constant, and
    // length 2, where 1 to 0 gives just 1 and 0.5.
    const FadeCase cases[] = { { -2.0f, 3.0f, 100 }, { 0.5f, 0.25f, 7 }, { 0.3f, 0.3f, 16 }, { 1.0f, 0.0f, 2 } };
    for (const auto& [start, end, length] : cases)
    {
        const Signal32 fade = makeRaisedCosineFade (3, length, start, end);
        for (int c = 0; c < 3; ++c)
            for (int n = 0; n < length; ++n)
            {
                const double expected = start + (end - start) * (1 - std::cos (pi * n / length)) / 2;
                // The tolerance grows with the distance between the levels: for -2 to 3 it is 2e-6
                // * 6 = 1.2e-5.
                ASSERT_NEAR (fade.getReadPointer (c)[n], expected, 2.0e-6 * (1 + std::abs (end - start)))
                    << start << "->" << end << " c" << c << " n" << n;
            }
    }
}

TEST (VectorOpsTest, TheCrossfadeToneGivesTheFadesSampleBySampleBitForBit)
{
    // Lengths across the tone's re-anchoring every 256 samples, and the held fades below 2.
    for (const int length : { 1, 2, 3, 255, 256, 257, 1000, 24001 })
    {
        std::vector<float> fadeOut (static_cast<std::size_t> (length)), fadeIn (fadeOut.size());
        fillRaisedCosineFade (fadeOut.data(), length, 1.0f, 0.0f);
        fillRaisedCosineFade (fadeIn.data(), length, 0.0f, 1.0f);
        CrossfadeTone tone (length);
        for (std::size_t n = 0; n < fadeOut.size(); ++n)
        {
            // The tone advances on each call, so it must be read exactly once per sample. It
            // starts at -0.5, which gives 1 for the fade out and 0 for the fade in; one value
            // therefore serves both gains of a crossfade.
            const float t = tone.next();
            ASSERT_EQ (0.5f - t, fadeOut[n]) << "length " << length << " n " << n;
            ASSERT_EQ (0.5f + t, fadeIn[n]) << "length " << length << " n " << n;
        }
    }
}

TEST (VectorOpsTest, FadeOutAndFadeInOfOneLengthSumToOneAtEveryLength)
{
    for (const int length : { 1, 2, 3, 64, 513 })
    {
        // The rising and falling parts cancel at each sample, so a crossfade of identical material
        // keeps its level. At length 1 both fades hold their start values, 1 and 0, which still
        // add up to 1.
        const Signal32 sum = makeRaisedCosineFade (2, length, 1.0f, 0.0f) + makeRaisedCosineFade (2, length, 0.0f, 1.0f);
        ASSERT_EQ (sum.getNumSamples(), length);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < length; ++n)
                ASSERT_NEAR (sum.getReadPointer (c)[n], 1.0f, 1.0e-6f) << length << " " << n;
    }
}

TEST (VectorOpsTest, ShortFadesHoldTheStartValue)
{
    // With one sample the end level -1 is never approached; both channels hold 0.75.
    const Signal32 single = makeRaisedCosineFade (2, 1, 0.75f, -1.0f);
    ASSERT_EQ (single.getNumChannels(), 2);
    ASSERT_EQ (single.getNumSamples(), 1);
    EXPECT_EQ (single.getReadPointer (0)[0], 0.75f);
    EXPECT_EQ (single.getReadPointer (1)[0], 0.75f);

    const Signal32 none = makeRaisedCosineFade (3, 0, 1.0f, 0.0f);
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (none.getNumChannels(), 3);
    EXPECT_EQ (none.getNumSamples(), 0);
}

} // namespace
} // namespace kelm::audio
