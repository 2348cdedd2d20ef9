#include "framework/signal/VectorOps.h"

#include "framework/signal/RowTransform.h"
#include "framework/signal/VectorError.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"
#include "platform/dsp/ToneGenerator.h"
#include "platform/vector/ComplexVector.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorMeasures.h"
#include "platform/vector/VectorThreshold.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{
namespace
{
using platform::pi;
using platform::twoPi;

// The phase of a tone brought into [0, 2 pi): whole turns off (nearest turn, ties to even, in
// double); a result just below 0 moves up by one turn.
float phaseOfTone (float phase)
{
    float wrappedPhase = wrapPhase (phase);
    if (wrappedPhase < 0.0f)
        wrappedPhase += static_cast<float> (twoPi);
    return wrappedPhase;
}

// A raised-cosine fade of numSamples is -|half| cos(pi n / numSamples): a tone of half a cycle
// per fade, started at phase pi, around the middle value.
float frequencyOfFade (int numSamples)
{
    return static_cast<float> (0.5 / static_cast<double> (numSamples));
}
} // namespace

void zeroFloats (float* dest, int count)
{
    if (count > 0)
        checkVectorStatus (platform::zero (dest, count));
}

void copyFloats (const float* source, float* dest, int count)
{
    // A few samples (a host that cuts its blocks finely) are copied here: the library's checks
    // and move cost more than the copy. Read whole before anything is written, so that
    // overlapping ranges come out as the library's move leaves them.
    constexpr int fewSamples = 8;
    if (count > 0 && count <= fewSamples && source != nullptr && dest != nullptr)
    {
        float held[fewSamples];
        for (int i = 0; i < count; ++i)
            held[i] = source[i];
        for (int i = 0; i < count; ++i)
            dest[i] = held[i];
        return;
    }
    if (count > 0)
        checkVectorStatus (platform::moveBytes (source, dest, count * static_cast<int> (sizeof (float))));
}

void copyDoubles (const double* source, double* dest, int count)
{
    if (count > 0)
        checkVectorStatus (platform::moveBytes (source, dest, count * static_cast<int> (sizeof (double))));
}

void multiplyFloats (const float* a, const float* b, float* dest, int count)
{
    if (count > 0)
        checkVectorStatus (platform::multiply (a, b, dest, count));
}

float findMaximum (const float* source, int count)
{
    float result = 0.0f;
    checkVectorStatus (platform::maximum (source, count, result));
    return result;
}

void generateTone (float magnitude, float frequency, float phase, float* dest, int count)
{
    if (count <= 0)
        return;
    if (magnitude <= 0.0f)
    {
        zeroFloats (dest, count);
        return;
    }

    checkVectorStatus (platform::generateCosineTone (magnitude, frequency, phaseOfTone (phase), dest, count));
}

//==============================================================================
void copySignal (const Signal32& source, Signal32& destination)
{
    destination.setSize (source.getNumChannels(), source.getNumSamples());
    destination.copyFrom (0, source);
}

Signal32 operator* (float gain, const Signal32& signal)
{
    return transformRows<Signal32> (signal, [gain] (const float* source, float* dest, int n)
                                    { return platform::multiplyByConstant (source, gain, dest, n); });
}

Signal32 clipAbove (const Signal32& signal, float level)
{
    return transformRows<Signal32> (signal, [level] (const float* source, float* dest, int n)
                                    { return platform::thresholdGreaterThan (source, dest, n, level, level); });
}

Signal32 clipBelow (const Signal32& signal, float level)
{
    return transformRows<Signal32> (signal, [level] (const float* source, float* dest, int n)
                                    { return platform::thresholdLessThan (source, dest, n, level, level); });
}

ComplexSignal32 polarToComplex (const Signal32& magnitude, const Signal32& phase)
{
    ComplexSignal32 result (magnitude.getNumChannels(), magnitude.getNumSamples());
    if (magnitude.getNumSamples() > 0)
        for (int channel = 0; channel < magnitude.getNumChannels(); ++channel)
            checkVectorStatus (platform::polarToCartesian (magnitude.getReadPointer (channel), phase.getReadPointer (channel),
                                                           result.getWritePointer (channel), magnitude.getNumSamples()));
    return result;
}

ComplexSignal32 makeComplexConstant (int numSamples, std::complex<float> value)
{
    ComplexSignal32 result (1, numSamples);
    if (numSamples > 0)
        checkVectorStatus (platform::set (value, result.getWritePointer (0), numSamples));
    return result;
}

Signal32 makeRaisedCosineFade (int numChannels, int numSamples, float startValue, float endValue)
{
    Signal32 ramp (numChannels, numSamples);
    if (numChannels >= 1 && numSamples >= 1)
    {
        fillRaisedCosineFade (ramp.getWritePointer (0), numSamples, startValue, endValue);
        for (int channel = 1; channel < numChannels; ++channel)
            copyFloats (ramp.getReadPointer (0), ramp.getWritePointer (channel), numSamples);
    }
    return ramp;
}

void fillRaisedCosineFade (float* dest, int numSamples, float startValue, float endValue)
{
    // The ramp below needs two samples. A shorter fade holds its start value: one sample of a
    // fade-out (1) and of a fade-in (0) then still sum to 1, as every longer pair does.
    if (numSamples < 2)
    {
        std::fill (dest, dest + std::max (numSamples, 0), startValue);
        return;
    }

    const float half = (endValue - startValue) * 0.5f;
    const float mid = startValue + half;

    generateTone (std::abs (half), frequencyOfFade (numSamples), static_cast<float> (pi), dest, numSamples);
    for (int i = 0; i < numSamples; ++i)
        dest[i] = half > 0.0f ? mid + dest[i] : mid - dest[i];
}

CrossfadeTone::CrossfadeTone (int length) noexcept : holds (length < 2)
{
    if (! holds)
        tone = platform::CosineToneCursor (0.5f, frequencyOfFade (length), phaseOfTone (static_cast<float> (pi)));
}

float CrossfadeTone::next() noexcept
{
    // A held fade-out stays at 1 and its fade-in at 0: 0.5f -/+ -0.5f, exactly.
    return holds ? -0.5f : tone.next();
}

} // namespace kelm::audio
