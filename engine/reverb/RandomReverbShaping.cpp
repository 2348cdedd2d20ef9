#include "engine/reverb/RandomReverb.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/BlockLoops.h"
#include "platform/vector/ElementMaths.h"
#include "platform/vector/SquaredMagnitudes.h"

#include <algorithm>
#include <cmath>
#include <complex>

// A frame's noise spectrum shaped by the envelope of the input's spectrum, with the lateral
// part of a wide frame. Audio thread; allocates nothing.

namespace kelm::audio
{

void RandomReverb::computeInputAmplitude (const ComplexSignal32& input)
{
    // The LFE input is left out of the sum but counts in the average. The sum runs from 0 in
    // input order; the last input's pass takes the root, so that a stereo input needs two passes
    // over the bins.
    const int m = getNumLinearBins();
    float* a = amplitude.getWritePointer (0);
    const float scale = 1.0f / static_cast<float> (numInputs);

    int last = numInputs - 1;
    while (last >= 0 && ! inputIsFullRange[static_cast<std::size_t> (last)])
        --last;
    if (last < 0)
    {
        const float root = platform::approximateSquareRoot (0.0f * scale);
        platform::writeElements (a, m, [=] (int) { return root; });
        return;
    }

    const float* partial = nullptr; // the sum so far; none before the first input
    for (int k = 0; k < last; ++k)
    {
        if (! inputIsFullRange[static_cast<std::size_t> (k)])
            continue;
        checkVectorStatus (platform::addSquaredMagnitudes (input.getReadPointer (k), partial, a, m));
        partial = a;
    }
    checkVectorStatus (platform::addSquaredMagnitudesScaledRoot (input.getReadPointer (last), partial, scale, a, m));
}

void RandomReverb::shapeChannel (const ComplexSignal32& noiseSpectrum, int channel)
{
    // Y_i = A x Q_i, plus (B - A) x_i M in a wide frame, in one pass.
    const int m = getNumLinearBins();
    const float* a = envelopeOut.getReadPointer (0);
    const float* q = platform::interleaved (noiseSpectrum.getReadPointer (channel));
    auto* y = shapedChannel.getWritePointer (0);

    const float x = outputX[static_cast<std::size_t> (channel)];
    if (! wideFrame || ! lateralDirectionFound || x == 0.0f)
    {
        platform::writeComplexElements (y, m,
                                        [=] (int i) {
                                            return platform::ComplexParts { a[i] * q[2 * i], a[i] * q[2 * i + 1] };
                                        });
        return;
    }
    const float* b = lateralOut.getReadPointer (0);
    const float* sum = platform::interleaved (lateralSum.getReadPointer (0));
    platform::writeComplexElements (
        y, m,
        [=] (int i)
        {
            const float weight = (b[i] - a[i]) * x;
            const float shapedReal = a[i] * q[2 * i];
            const float shapedImag = a[i] * q[2 * i + 1];
            return platform::ComplexParts { shapedReal + weight * sum[2 * i], shapedImag + weight * sum[2 * i + 1] };
        });
}

void RandomReverb::sumLateralNoise (const ComplexSignal32& noiseSpectrum)
{
    // The lateral direction of the noise, M = 2 / s x sum of x_i Q_i, gets the lateral
    // envelope's excess over the main one: Y_i += (B - A) x_i M. M is taken from the noise, not
    // from the already shaped Y: with Y the added part would carry the envelope twice and grow
    // with the square of the input level.
    float spread = 0.0f;
    for (const float x : outputX)
        spread += std::abs (x);
    lateralDirectionFound = spread > 0.0f;
    if (! lateralDirectionFound)
        return; // every speaker at x = 0: there is no lateral direction

    // The sum runs from 0 in speaker order; the first speaker off x = 0 starts it, instead of a
    // pass that clears the sum first.
    const int m = getNumLinearBins();
    auto* sum = lateralSum.getWritePointer (0);
    const float* s = platform::interleaved (sum);
    const float scale = 2.0f / spread;
    bool started = false;
    for (int c = 0; c < numOutputs; ++c)
    {
        const float x = outputX[static_cast<std::size_t> (c)] * scale;
        if (x == 0.0f)
            continue;
        const float* q = platform::interleaved (noiseSpectrum.getReadPointer (c));
        if (started)
            platform::writeComplexElements (
                sum, m,
                [=] (int i) {
                    return platform::ComplexParts { s[2 * i] + x * q[2 * i], s[2 * i + 1] + x * q[2 * i + 1] };
                });
        else
            platform::writeComplexElements (sum, m,
                                            [=] (int i) {
                                                return platform::ComplexParts { 0.0f + x * q[2 * i], 0.0f + x * q[2 * i + 1] };
                                            });
        started = true;
    }
    if (! started)
        std::fill (sum, sum + m, std::complex<float> {});
}

} // namespace kelm::audio
