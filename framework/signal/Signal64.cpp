/*
 * Constructs double-precision signals and converts them to float; transformRows supplies the row
 * loop and status checks for the conversion.
 */
#include "framework/signal/Signal64.h"

#include "framework/signal/RowTransform.h"
#include "framework/signal/VectorError.h"
#include "platform/vector/VectorCopy.h"

namespace kelm::audio
{

Signal64::Signal64 (int channels, int samples) : SignalBase (channels, samples) {}

Signal64::Signal64 (int channels, int samples, double value) : SignalBase (channels, samples)
{
    // With 0 samples the rows are null, so the guard keeps an empty signal from throwing.
    if (getNumSamples() > 0)
        for (int channel = 0; channel < getNumChannels(); ++channel)
            checkVectorStatus (platform::set (value, getWritePointer (channel), getNumSamples()));
}

Signal32 Signal64::toSignal32() const
{
    return transformRows<Signal32> (*this, [] (const double* source, float* dest, int n)
                                    { return platform::convert (source, dest, n); });
}

} // namespace kelm::audio
