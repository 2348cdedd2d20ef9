/*
 * Checks a recursive filter, for float and for double, against a plain evaluation of its
 * difference equation. The taps are passed as one array, b0 to bN followed by a0 to aN, so order N
 * needs 2N + 2 of them, and a0 need not be 1. The filter keeps a delay line of N values between
 * calls, which is why a signal may be cut into blocks, processed in place or handed to a second
 * filter part-way. ReferenceFilter supplies the expected output one sample at a time, and the
 * typed fixture builds both from the same taps.
 */
#include "platform/dsp/IirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm::platform
{
namespace
{

/** The difference equation evaluated literally, in double, with explicit histories. */
struct ReferenceFilter
{
    // The histories hold the newest value first. b and a must be declared before x and y, whose
    // sizes are read from them after the parameters have been moved away.
    std::vector<double> b, a, x, y;

    ReferenceFilter (std::vector<double> bTaps, std::vector<double> aTaps)
        : b (std::move (bTaps)),
          a (std::move (aTaps)),
          x (b.size(), 0.0),
          y (a.size(), 0.0)
    {
    }

    // Computes (sum of b[k] x[n-k] - sum of a[k] y[n-k]) / a0. With the biquad below and an input
    // of 1 then 0, the first output is 0.2 / 1.3 = 0.1538 and the second (0.1 + 1.1 * 0.1538) /
    // 1.3 = 0.2071.
    double step (double input)
    {
        x.insert (x.begin(), input);
        x.pop_back();
        double acc = 0.0;
        for (std::size_t k = 0; k < b.size(); ++k)
            acc += b[k] * x[k];
        // The current output is not in the history yet, so y[0] is still the previous one and a[k]
        // pairs with y[k - 1].
        for (std::size_t k = 1; k < a.size(); ++k)
            acc -= a[k] * y[k - 1];
        const double output = acc / a[0];
        y.insert (y.begin(), output);
        y.pop_back();
        return output;
    }
};

// A resonant biquad with a0 != 1, as a cookbook design hands it over.
const std::vector<double> biquadB { 0.2, 0.1, -0.05 };
// Divided by a0 the last tap is 0.46, which puts the poles at a radius of about 0.68. The filter
// is stable, so rounding errors die away and one tolerance serves for the whole run.
const std::vector<double> biquadA { 1.3, -1.1, 0.6 };

// Lays the taps out as initialise() reads them: all of b, then all of a. For the biquad, a0 is
// therefore at index 3.
template <typename Sample>
std::vector<Sample> makeTaps (const std::vector<double>& b, const std::vector<double>& a)
{
    std::vector<Sample> taps;
    for (const double tap : b)
        taps.push_back (static_cast<Sample> (tap));
    for (const double tap : a)
        taps.push_back (static_cast<Sample> (tap));
    return taps;
}

// The magnitude stays within 1.5, so an absolute tolerance is meaningful.
template <typename Sample>
std::vector<Sample> makeInput (int count)
{
    std::vector<Sample> input (static_cast<std::size_t> (count));
    for (int n = 0; n < count; ++n)
        input[static_cast<std::size_t> (n)] = static_cast<Sample> (std::sin (0.3 * n) + 0.5 * std::cos (1.7 * n));
    return input;
}

template <typename Sample>
class IirFilterTest : public ::testing::Test
{
protected:
    // An absolute limit on samples of about unit size, chosen by the precision of the type under
    // test.
    static constexpr double tolerance = sizeof (Sample) == sizeof (float) ? 2.0e-6 : 1.0e-12;

    // A null delay line starts the filter from zeros, which is also how the reference starts.
    IirFilter<Sample> makeBiquad (const Sample* delayLine = nullptr)
    {
        IirFilter<Sample> filter;
        const auto taps = makeTaps<Sample> (biquadB, biquadA);
        EXPECT_EQ (filter.initialise (taps.data(), 2, delayLine), VectorStatus::ok);
        return filter;
    }

    ReferenceFilter makeReference()
    {
        // The reference runs on the taps the filter sees after rounding to Sample.
        const auto taps = makeTaps<Sample> (biquadB, biquadA);
        return ReferenceFilter ({ taps[0], taps[1], taps[2] }, { taps[3], taps[4], taps[5] });
    }
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (IirFilterTest, SampleTypes);

TYPED_TEST (IirFilterTest, MatchesTheDifferenceEquationWithUnnormalisedTaps)
{
    // The fixture is a dependent base in a typed test, so its members are found only through
    // this->.
    auto filter = this->makeBiquad();
    auto reference = this->makeReference();
    const auto input = makeInput<TypeParam> (500);
    std::vector<TypeParam> output (input.size());
    ASSERT_EQ (filter.filter (input.data(), output.data(), 500), VectorStatus::ok);
    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (output[n], reference.step (input[n]), this->tolerance) << n;
}

TYPED_TEST (IirFilterTest, MemoryRunsOnFromBlockToBlockAndInPlace)
{
    const auto input = makeInput<TypeParam> (300);
    auto whole = this->makeBiquad();
    std::vector<TypeParam> expected (input.size());
    ASSERT_EQ (whole.filter (input.data(), expected.data(), 300), VectorStatus::ok);

    auto pieces = this->makeBiquad();
    // The output starts as a copy of the input because the filter reads and writes the same array
    // below.
    std::vector<TypeParam> output = input;
    // The blocks of 1, 150 and 149 samples make up the 300. The first is shorter than the order,
    // so the memory must be right when only partly filled. The comparison is exact: cutting the
    // signal may not even change the rounding.
    ASSERT_EQ (pieces.filter (output.data(), output.data(), 1), VectorStatus::ok);
    ASSERT_EQ (pieces.filter (output.data() + 1, output.data() + 1, 150), VectorStatus::ok);
    ASSERT_EQ (pieces.filter (output.data() + 151, output.data() + 151, 149), VectorStatus::ok);
    EXPECT_EQ (output, expected);
}

TYPED_TEST (IirFilterTest, ADelayLineReadOutAndGivenBackContinuesTheOutput)
{
    const auto input = makeInput<TypeParam> (200);
    auto reference = this->makeReference();
    std::vector<double> expected;
    for (const auto x : input)
        expected.push_back (reference.step (x));

    auto first = this->makeBiquad();
    std::vector<TypeParam> output (input.size());
    ASSERT_EQ (first.filter (input.data(), output.data(), 100), VectorStatus::ok);
    // One value for each order, so two for the biquad.
    TypeParam delayLine[2] = {};
    ASSERT_EQ (first.getDelayLine (delayLine), VectorStatus::ok);

    // A second filter, given the taps again with the saved memory, carries on seamlessly.
    auto second = this->makeBiquad (delayLine);
    ASSERT_EQ (second.filter (input.data() + 100, output.data() + 100, 100), VectorStatus::ok);
    // Samples 95 to 99 come from the first filter and 100 to 104 from the second. A wrong delay
    // line shows most right after this seam, before the filter's decay hides it.
    for (std::size_t n = 95; n < 105; ++n)
        EXPECT_NEAR (output[n], expected[n], 10 * this->tolerance) << n;

    // setDelayLine (nullptr) forgets everything: a zero input then gives zeros.
    ASSERT_EQ (second.setDelayLine (nullptr), VectorStatus::ok);
    // The output starts as ones, so the zeros expected must really have been written.
    std::vector<TypeParam> zeros (10, 0), silence (10, 1);
    ASSERT_EQ (second.filter (zeros.data(), silence.data(), 10), VectorStatus::ok);
    EXPECT_EQ (silence, zeros);
}

TYPED_TEST (IirFilterTest, FirstOrderRecursionAndPureGain)
{
    // y[n] = (2 x[n] + y[n-1]) / 2: the impulse response halves every sample.
    IirFilter<TypeParam> decay;
    // In order these are b0 = 2, b1 = 0, a0 = 2 and a1 = -1. The impulse gives 2 / 2 = 1, then (0
    // + 1) / 2 = 0.5; each value is a power of two, so the comparison can be exact.
    const TypeParam decayTaps[] = { 2, 0, 2, -1 };
    ASSERT_EQ (decay.initialise (decayTaps, 1, nullptr), VectorStatus::ok);
    std::vector<TypeParam> impulse (6, 0);
    impulse[0] = 1;
    std::vector<TypeParam> response (6);
    ASSERT_EQ (decay.filter (impulse.data(), response.data(), 6), VectorStatus::ok);
    EXPECT_EQ (response, (std::vector<TypeParam> { 1, 0.5, 0.25, 0.125, 0.0625, 0.03125 }));

    // Order 0: a gain of b0 / a0 with no memory.
    IirFilter<TypeParam> gain;
    const TypeParam gainTaps[] = { 3, 4 };
    ASSERT_EQ (gain.initialise (gainTaps, 0, nullptr), VectorStatus::ok);
    ASSERT_EQ (gain.filter (impulse.data(), response.data(), 2), VectorStatus::ok);
    EXPECT_EQ (response[0], TypeParam (0.75));
    // With no memory there is nothing to write, so a null destination is accepted here.
    EXPECT_EQ (gain.getDelayLine (nullptr), VectorStatus::ok);
}

TYPED_TEST (IirFilterTest, InvalidSetUpIsRejectedAndKeepsTheFilter)
{
    IirFilter<TypeParam> filter;
    TypeParam samples[4] = { 1, 2, 3, 4 };
    EXPECT_EQ (filter.filter (samples, samples, 4), VectorStatus::notInitialisedError);
    EXPECT_EQ (filter.getDelayLine (samples), VectorStatus::notInitialisedError);
    EXPECT_EQ (filter.setDelayLine (nullptr), VectorStatus::notInitialisedError);
    EXPECT_EQ (filter.getOrder(), -1);

    // b0 = 1, b1 = 1, a0 = 0, a1 = 1: the division by a0 is impossible.
    const TypeParam zeroA0[] = { 1, 1, 0, 1 };
    EXPECT_EQ (filter.initialise (zeroA0, 1, nullptr), VectorStatus::divisionByZeroError);
    EXPECT_EQ (filter.initialise (zeroA0, -1, nullptr), VectorStatus::iirOrderError);
    EXPECT_EQ (filter.initialise (nullptr, 1, nullptr), VectorStatus::nullPointerError);
    EXPECT_EQ (filter.getOrder(), -1);

    // From here on the filter is set up, and a refused initialise() must leave it alone: the order
    // stays 2 although the failed call asked for 1.
    filter = this->makeBiquad();
    EXPECT_EQ (filter.initialise (zeroA0, 1, nullptr), VectorStatus::divisionByZeroError);
    EXPECT_EQ (filter.getOrder(), 2);
    EXPECT_EQ (filter.filter (samples, samples, 0), VectorStatus::sizeError);
    EXPECT_EQ (filter.filter (nullptr, samples, 4), VectorStatus::nullPointerError);
}

} // namespace
} // namespace kelm::platform
