#include "framework/signal/ComplexSignal32.h"

#include "framework/signal/VectorError.h"
#include "platform/vector/ComplexVector.h"

namespace kelm::audio
{
namespace
{
template <typename Kernel>
Signal32 makeRealFrom (const ComplexSignal32& source, Kernel kernel)
{
    Signal32 result (source.getNumChannels(), source.getNumSamples());
    if (source.getNumSamples() > 0)
        for (int channel = 0; channel < source.getNumChannels(); ++channel)
            checkVectorStatus (kernel (source.getReadPointer (channel), result.getWritePointer (channel), source.getNumSamples()));
    return result;
}
} // namespace

ComplexSignal32::ComplexSignal32 (int channels, int samples)
    : SignalBase (channels, samples)
{
}

Signal32 ComplexSignal32::getMagnitude() const
{
    return makeRealFrom (*this, [] (const std::complex<float>* z, float* dest, int n) { return platform::magnitude (z, dest, n); });
}

Signal32 ComplexSignal32::getPhase() const
{
    return makeRealFrom (*this, [] (const std::complex<float>* z, float* dest, int n) { return platform::phase (z, dest, n); });
}

} // namespace kelm::audio
