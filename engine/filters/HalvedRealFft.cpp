#include "engine/filters/HalvedRealFft.h"

#include "framework/signal/VectorError.h"
#include "platform/maths/MathConstants.h"
#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArithmetic.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelm::audio
{

namespace
{
using Complex = std::complex<float>;

inline platform::ComplexParts parts (Complex value) noexcept
{
    return { value.real(), value.imag() };
}

// The compiler leaves loops with a stride of two scalar at this optimisation level; on x86-64
// (SSE2 is its baseline) four pairs go through two shuffles instead, which makes splitting and
// interleaving a few times quicker.

/** The even samples of count pairs at input into evens, the odd ones into odds. */
void deinterleave (const float* input, float* evens, float* odds, int count) noexcept
{
    int n = 0;
#if defined(__SSE2__)
    for (; n + 4 <= count; n += 4)
    {
        const __m128 first = _mm_loadu_ps (input + 2 * n);
        const __m128 second = _mm_loadu_ps (input + 2 * n + 4);
        _mm_storeu_ps (evens + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (odds + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#endif
    for (; n < count; ++n)
    {
        evens[n] = input[2 * n];
        odds[n] = input[2 * n + 1];
    }
}

/** count pairs (evens[n], odds[n]) into output. */
void interleave (const float* evens, const float* odds, float* output, int count) noexcept
{
    int n = 0;
#if defined(__SSE2__)
    for (; n + 4 <= count; n += 4)
    {
        const __m128 even = _mm_loadu_ps (evens + n);
        const __m128 odd = _mm_loadu_ps (odds + n);
        _mm_storeu_ps (output + 2 * n, _mm_unpacklo_ps (even, odd));
        _mm_storeu_ps (output + 2 * n + 4, _mm_unpackhi_ps (even, odd));
    }
#endif
    for (; n < count; ++n)
    {
        output[2 * n] = evens[n];
        output[2 * n + 1] = odds[n];
    }
}

/** a times the conjugate of b. */
inline Complex multiplyConjugate (Complex a, Complex b) noexcept
{
    return { a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag() };
}
} // namespace

void HalvedRealFft::setSize (int newSize, int levels)
{
    *this = HalvedRealFft();
    const int order = platform::RealFftPlan::getOrderOfLength (newSize);
    if (order < 2 || levels < 1)
        checkVectorStatus (platform::VectorStatus::fftOrderError);

    const int halfSize = newSize / 2;
    const int quarter = newSize / 4;
    if (levels > 1)
    {
        halvedHalf = std::make_unique<HalvedRealFft>();
        halvedHalf->setSize (halfSize, levels - 1);
    }
    else
    {
        checkVectorStatus (platform::RealFftPlan::prepareOrder (order - 1));
        checkVectorStatus (halfPlan.initialise (halfSize));
    }

    evenSamples = platform::makeAlignedArray<float> (static_cast<std::size_t> (halfSize));
    oddSamples = platform::makeAlignedArray<float> (static_cast<std::size_t> (halfSize));
    evenBins = platform::makeAlignedArray<Complex> (static_cast<std::size_t> (quarter + 1));
    oddBins = platform::makeAlignedArray<Complex> (static_cast<std::size_t> (quarter + 1));
    twiddles = platform::makeAlignedArray<Complex> (static_cast<std::size_t> (quarter + 1));
    if (! evenSamples || ! oddSamples || ! evenBins || ! oddBins || ! twiddles)
    {
        *this = HalvedRealFft();
        checkVectorStatus (platform::VectorStatus::memoryAllocationError);
    }

    // In double, then rounded once; the quarter turn exactly -i, where the two halves of the
    // spectrum meet.
    for (int k = 0; k < quarter; ++k)
    {
        const double angle = -platform::twoPi * k / newSize;
        twiddles[static_cast<std::size_t> (k)] = { static_cast<float> (std::cos (angle)), static_cast<float> (std::sin (angle)) };
    }
    twiddles[static_cast<std::size_t> (quarter)] = { 0.0f, -1.0f };
    size = newSize;
}

void HalvedRealFft::forwardHalfStep (int step, const float* samples, Complex* bins)
{
    if (halvedHalf != nullptr)
        halvedHalf->forwardStep (step, samples, bins);
    else
        checkVectorStatus (halfPlan.forward (samples, bins));
}

void HalvedRealFft::inverseHalfStep (int step, Complex* bins, float* samples)
{
    if (halvedHalf != nullptr)
        halvedHalf->inverseStep (step, bins, samples);
    else
        checkVectorStatus (halfPlan.inverseOverwritingSource (bins, samples));
}

void HalvedRealFft::forwardStep (int step, const float* input, Complex* output)
{
    // Both halves of the input are copied at once, so that the later steps need nothing of the
    // caller's.
    const int halfSteps = stepsPerHalf();
    if (step == 0)
        deinterleave (input, evenSamples.get(), oddSamples.get(), size / 2);
    if (step < halfSteps)
    {
        forwardHalfStep (step, evenSamples.get(), evenBins.get());
        return;
    }
    forwardHalfStep (step - halfSteps, oddSamples.get(), oddBins.get());
    if (step < 2 * halfSteps - 1)
        return;

    // X[k] = E[k] + W^k O[k]; for the mirrored bin N / 2 - k, E and O are conjugate and
    // W^(N/2 - k) = -conj (W^k), so X[N / 2 - k] = conj (E[k] - W^k O[k]). Three passes that
    // vectorise: W^k O[k] in place (the vector library's complex product), the bins up to N / 4,
    // the bins above.
    const int halfSize = size / 2;
    const int quarter = size / 4;
    const Complex* even = evenBins.get();
    Complex* odd = oddBins.get();
    const Complex* twiddle = twiddles.get();
    checkVectorStatus (platform::multiply (odd, twiddle, odd, quarter + 1));
    platform::writeComplexElements (
        output, quarter + 1,
        [=] (int k) {
            return platform::ComplexParts { even[k].real() + odd[k].real(), even[k].imag() + odd[k].imag() };
        });
    Complex* upper = output + quarter + 1; // bins N / 4 + 1 to N / 2: k from N / 4 - 1 down to 0
    platform::writeComplexElements (
        upper, halfSize - quarter,
        [=] (int j)
        {
            const int k = quarter - 1 - j;
            return platform::ComplexParts { even[k].real() - odd[k].real(), odd[k].imag() - even[k].imag() };
        });
}

void HalvedRealFft::inverseStep (int step, const Complex* input, float* output)
{
    const int halfSteps = stepsPerHalf();
    if (step == 0)
    {
        // The even outputs' spectrum is X[k] + X[k + N / 2], the odd outputs' (X[k] - X[k + N / 2])
        // conj (W^k), with X[k + N / 2] = conj (X[N / 2 - k]). Unscaled like the whole inverse:
        // the half-size inverse of 2 E gives N times the even samples.
        const int halfSize = size / 2;
        const int quarter = size / 4;
        const Complex* twiddle = twiddles.get();
        platform::writeComplexElements (evenBins.get(), quarter + 1,
                                        [=] (int k)
                                        {
                                            const Complex a = input[k];
                                            const Complex b = input[halfSize - k];
                                            return platform::ComplexParts { a.real() + b.real(), a.imag() - b.imag() };
                                        });
        platform::writeComplexElements (
            oddBins.get(), quarter + 1,
            [=] (int k)
            {
                const Complex a = input[k];
                const Complex b = input[halfSize - k];
                return parts (multiplyConjugate ({ a.real() - b.real(), a.imag() + b.imag() }, twiddle[k]));
            });
    }
    if (step < halfSteps)
    {
        inverseHalfStep (step, evenBins.get(), evenSamples.get());
        return;
    }
    inverseHalfStep (step - halfSteps, oddBins.get(), oddSamples.get());
    if (step == 2 * halfSteps - 1)
        interleave (evenSamples.get(), oddSamples.get(), output, size / 2);
}

} // namespace kelm::audio
