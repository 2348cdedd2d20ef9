/*
 * Checks a buffer of complex rows: padding of the row stride, reuse or replacement of storage on
 * resizing, separation of a copy from its source, and the conversion to real magnitude and phase
 * signals.
 */
#include "framework/signal/ComplexSignal32.h"

#include "tests/support/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelm::audio
{
namespace
{

using testing::rowOf;

TEST (ComplexSignal32Test, RowsArePaddedToEightValues)
{
    // The stride rounds up to a multiple of eight: 9 becomes 16, while 8 is already whole and
    // gains nothing.
    EXPECT_EQ (ComplexSignal32 (1, 9).getStride(), 16);
    EXPECT_EQ (ComplexSignal32 (1, 8).getStride(), 8);
    EXPECT_TRUE (ComplexSignal32().isEmpty());
}

TEST (ComplexSignal32Test, SetSizeReusesAndMakeUniqueCopies)
{
    ComplexSignal32 spectrum (2, 20);
    spectrum.getWritePointer (1)[3] = { 1.0f, -1.0f };
    const auto buffer = spectrum.getData();

    // Rows of 20 pad to 24, so 9 values fit: the call returns false and the pointer stays. Going
    // from 9 up to 21 returns true, although 21 also pads to 24.
    EXPECT_FALSE (spectrum.setSize (2, 9));
    EXPECT_EQ (spectrum.getData(), buffer);
    EXPECT_TRUE (spectrum.setSize (2, 21));
    EXPECT_EQ (spectrum.getStride(), 24);

    ComplexSignal32 original (1, 3);
    std::complex<float>* row = original.getWritePointer (0);
    row[0] = { 1, 2 };
    row[1] = { 3, 4 };
    row[2] = { 5, 6 };
    ComplexSignal32 copy = original;
    // Without this call the write to the copy below could reach the original, whose first value
    // must still be (1, 2).
    copy.makeUnique();
    ASSERT_NE (copy.getData(), original.getData());
    EXPECT_EQ (rowOf (copy, 0), rowOf (original, 0));
    copy.getWritePointer (0)[0] = {};
    EXPECT_EQ (original.getReadPointer (0)[0], std::complex<float> (1, 2));
}

TEST (ComplexSignal32Test, MagnitudeAndPhaseArePerSample)
{
    ComplexSignal32 spectrum (2, 2);
    spectrum.getWritePointer (0)[0] = { 3, 4 };
    spectrum.getWritePointer (0)[1] = { -1, 0 };
    spectrum.getWritePointer (1)[0] = { 0, 2 };
    spectrum.getWritePointer (1)[1] = { 0, 0 };

    // 3 + 4i has magnitude 5, -1 has phase pi and 2i has phase pi / 2. Zero has no direction, and
    // its phase must be exactly 0.
    const Signal32 magnitude = spectrum.getMagnitude();
    const Signal32 phase = spectrum.getPhase();
    ASSERT_EQ (magnitude.getNumChannels(), 2);
    ASSERT_EQ (phase.getNumSamples(), 2);
    EXPECT_EQ (rowOf (magnitude, 0), (std::vector<float> { 5, 1 }));
    EXPECT_EQ (rowOf (magnitude, 1), (std::vector<float> { 2, 0 }));
    EXPECT_NEAR (phase.getReadPointer (0)[1], 3.14159265f, 1.0e-6f);
    EXPECT_NEAR (phase.getReadPointer (1)[0], 1.57079633f, 1.0e-6f);
    EXPECT_EQ (phase.getReadPointer (1)[1], 0.0f);
}

} // namespace
} // namespace kelm::audio
