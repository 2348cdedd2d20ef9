#include "engine/filters/HalvedRealFft.h"

#include "framework/signal/VectorError.h"
#include "platform/maths/MathConstants.h"

#include <cmath>

namespace kelm::audio
{

namespace
{
using Complex = std::complex<float>;

/** a times b, written out: std::complex's operator guards against infinities and NaN by a
    library call per product unless the whole program gives up those guards. */
inline Complex multiply (Complex a, Complex b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

/** a times the conjugate of b. */
inline Complex multiplyConjugate (Complex a, Complex b) noexcept
{
    return { a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag() };
}
} // namespace

void HalvedRealFft::setSize (int newSize)
{
    *this = HalvedRealFft();
    const int order = platform::RealFftPlan::getOrderOfLength (newSize);
    if (order < 2)
        checkVectorStatus (platform::VectorStatus::fftOrderError);

    const int halfSize = newSize / 2;
    const int quarter = newSize / 4;
    checkVectorStatus (platform::RealFftPlan::prepareOrder (order - 1));
    checkVectorStatus (halfPlan.initialise (halfSize));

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

void HalvedRealFft::forwardFirstHalf (const float* input)
{
    const int halfSize = size / 2;
    for (int n = 0; n < halfSize; ++n)
    {
        evenSamples[static_cast<std::size_t> (n)] = input[2 * n];
        oddSamples[static_cast<std::size_t> (n)] = input[2 * n + 1];
    }
    checkVectorStatus (halfPlan.forward (evenSamples.get(), evenBins.get()));
}

void HalvedRealFft::forwardSecondHalf (Complex* output)
{
    checkVectorStatus (halfPlan.forward (oddSamples.get(), oddBins.get()));

    // X[k] = E[k] + W^k O[k]; for the mirrored bin N / 2 - k, E and O are conjugate and
    // W^(N/2 - k) = -conj (W^k), so X[N / 2 - k] = conj (E[k] - W^k O[k]).
    const int halfSize = size / 2;
    const int quarter = size / 4;
    const Complex* even = evenBins.get();
    const Complex* odd = oddBins.get();
    const Complex* twiddle = twiddles.get();
    for (int k = 0; k < quarter; ++k)
    {
        const Complex e = even[k];
        const Complex t = multiply (odd[k], twiddle[k]);
        output[k] = { e.real() + t.real(), e.imag() + t.imag() };
        output[halfSize - k] = { e.real() - t.real(), t.imag() - e.imag() };
    }
    const Complex t = multiply (odd[quarter], twiddle[quarter]);
    output[quarter] = { even[quarter].real() + t.real(), even[quarter].imag() + t.imag() };
}

void HalvedRealFft::inverseFirstHalf (const Complex* input)
{
    // The even outputs' spectrum is X[k] + X[k + N / 2], the odd outputs' (X[k] - X[k + N / 2])
    // conj (W^k), with X[k + N / 2] = conj (X[N / 2 - k]). Unscaled like the whole inverse: the
    // half-size inverse of 2 E gives N times the even samples.
    const int halfSize = size / 2;
    const int quarter = size / 4;
    Complex* even = evenBins.get();
    Complex* odd = oddBins.get();
    const Complex* twiddle = twiddles.get();
    for (int k = 0; k <= quarter; ++k)
    {
        const Complex a = input[k];
        const Complex b = input[halfSize - k];
        even[k] = { a.real() + b.real(), a.imag() - b.imag() };
        odd[k] = multiplyConjugate ({ a.real() - b.real(), a.imag() + b.imag() }, twiddle[k]);
    }
    checkVectorStatus (halfPlan.inverseOverwritingSource (evenBins.get(), evenSamples.get()));
}

void HalvedRealFft::inverseSecondHalf (float* output)
{
    checkVectorStatus (halfPlan.inverseOverwritingSource (oddBins.get(), oddSamples.get()));
    const int halfSize = size / 2;
    for (int n = 0; n < halfSize; ++n)
    {
        output[2 * n] = evenSamples[static_cast<std::size_t> (n)];
        output[2 * n + 1] = oddSamples[static_cast<std::size_t> (n)];
    }
}

} // namespace kelm::audio
