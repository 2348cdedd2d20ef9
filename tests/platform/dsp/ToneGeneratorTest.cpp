/*
 * Compares a generated cosine tone with a reference computed in double precision, and probes the
 * limits of the arguments. The first two tests fill a float buffer and check it sample by sample,
 * over short tones and over the tail of a long one. The other two cover refused arguments, which
 * must leave the buffer as it was, and a phase at the very top of its range.
 */
#include "platform/dsp/ToneGenerator.h"

#include "platform/maths/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

double expectedTone (double magnitude, double frequency, double phase, long long n)
{
    // Frequency counts cycles per sample: magnitude 2, frequency 0.25 and phase pi give about -2,
    // 0, 2, 0. The angle is computed afresh from n, so no rounding error builds up from sample to
    // sample.
    return magnitude * std::cos (twoPi * frequency * static_cast<double> (n) + phase);
}

struct ToneCase
{
    float magnitude;
    float frequency;
    float phase;
};

const ToneCase toneCases[] = {
    { 1.0f, 0.0f, 0.0f }, { 0.5f, 0.1f, 0.3f }, { 2.0f, 0.25f, 3.14159265f }, { 1.0f, 0.4999f, 6.2831f }, { 1.0f, 0.001f, 0.0f },
};

TEST (ToneGeneratorTest, SamplesFollowTheCosineFormula)
{
    for (const auto& [magnitude, frequency, phase] : toneCases)
    {
        std::vector<float> tone (1000);
        ASSERT_EQ (generateCosineTone (magnitude, frequency, phase, tone.data(), 1000), VectorStatus::ok);
        // The tolerance scales with the magnitude, so a tone of magnitude 2 may be off by 4.0e-6.
        for (int n = 0; n < 1000; ++n)
            ASSERT_NEAR (tone[static_cast<std::size_t> (n)], expectedTone (magnitude, frequency, phase, n), 2.0e-6 * magnitude)
                << "f " << frequency << " n " << n;
    }
}

TEST (ToneGeneratorTest, LongTonesKeepFrequencyAndPhase)
{
    // A million samples: a phase accumulated in float would drift visibly by the end.
    constexpr int count = 1'000'000;
    // Kept as a float so that the reference widens the very value the generator receives. A double
    // literal could differ by nearly 5e-10, which after a million samples is about 0.003 radians,
    // far beyond the tolerance.
    constexpr float frequency = 0.0123456f;
    std::vector<float> tone (count);
    ASSERT_EQ (generateCosineTone (1.0f, frequency, 1.0f, tone.data(), count), VectorStatus::ok);
    // Only the last 100 samples are compared, because accumulated drift would be largest there.
    for (int n = count - 100; n < count; ++n)
        ASSERT_NEAR (tone[static_cast<std::size_t> (n)], expectedTone (1.0, frequency, 1.0, n), 2.0e-6) << n;
}

TEST (ToneGeneratorTest, ArgumentsOutsideTheirRangeFailWithoutWriting)
{
    struct BadCase
    {
        float magnitude, frequency, phase;
        int count;
        VectorStatus expected;
    };
    // Each row breaks a single argument, so the expected status is unambiguous. Frequency 0.5 is
    // already refused, while 0.4999 passes in the first test.
    const BadCase badCases[] = {
        { 1, 0.5f, 0, 4, VectorStatus::toneFrequencyError },
        { 1, -0.01f, 0, 4, VectorStatus::toneFrequencyError },
        { 1, std::nanf (""), 0, 4, VectorStatus::toneFrequencyError },
        { 0, 0.1f, 0, 4, VectorStatus::toneMagnitudeError },
        { -1, 0.1f, 0, 4, VectorStatus::toneMagnitudeError },
        { 1, 0.1f, -0.1f, 4, VectorStatus::tonePhaseError },
        { 1, 0.1f, 7.0f, 4, VectorStatus::tonePhaseError },
        { 1, 0.1f, 0, 0, VectorStatus::sizeError },
    };
    for (const auto& bad : badCases)
    {
        // A tone of magnitude 1 can't reach 9, so any written sample would show in the comparison
        // below.
        std::vector<float> tone (4, 9.0f);
        EXPECT_EQ (generateCosineTone (bad.magnitude, bad.frequency, bad.phase, tone.data(), bad.count), bad.expected)
            << bad.magnitude << " " << bad.frequency << " " << bad.phase;
        EXPECT_EQ (tone, std::vector<float> (4, 9.0f));
    }
    EXPECT_EQ (generateCosineTone (1, 0.1f, 0, nullptr, 4), VectorStatus::nullPointerError);
}

TEST (ToneGeneratorTest, PhaseOfAFullTurnInFloatIsAccepted)
{
    // 2 pi rounded to float lies just above 2 pi; callers that wrap a phase can land on it.
    std::vector<float> tone (2);
    EXPECT_EQ (generateCosineTone (1.0f, 0.0f, static_cast<float> (twoPi), tone.data(), 2), VectorStatus::ok);
    EXPECT_NEAR (tone[0], 1.0f, 1.0e-6f);
}

} // namespace
} // namespace kelm::platform
