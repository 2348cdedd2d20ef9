/*
 * Derives real signals from complex ones by handing transformRows a kernel that turns n complex
 * values into n floats.
 */
#include "framework/signal/ComplexSignal32.h"

#include "framework/signal/RowTransform.h"
#include "platform/vector/ComplexVector.h"

namespace kelm::audio
{
ComplexSignal32::ComplexSignal32 (int channels, int samples) : SignalBase (channels, samples) {}

Signal32 ComplexSignal32::getMagnitude() const
{
    // A sample of 3 + 4i becomes 5.
    return transformRows<Signal32> (*this, [] (const std::complex<float>* z, float* dest, int n)
                                    { return platform::magnitude (z, dest, n); });
}

Signal32 ComplexSignal32::getPhase() const
{
    // A sample of 0 + 2i becomes pi/2, whatever its magnitude.
    return transformRows<Signal32> (*this, [] (const std::complex<float>* z, float* dest, int n)
                                    { return platform::phase (z, dest, n); });
}

} // namespace kelm::audio
