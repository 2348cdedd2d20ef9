/*
 * Allocates signal buffers and detaches shared ones, the slow paths behind getWritePointer and
 * setSize.
 */
#include "framework/signal/SignalBase.h"

#include "framework/signal/VectorError.h"
#include "platform/vector/VectorCopy.h"

#include <algorithm>
#include <complex>
#include <utility>

namespace kelm::audio
{

// The buffer is sized from the members, which are declared before it and therefore already clamped
// to 0 or more.
template <typename T>
SignalBase<T>::SignalBase (int channels, int samples)
    : numChannels (std::max (channels, 0)),
      numSamples (std::max (samples, 0)),
      data (std::make_shared<SignalData<T>> (numChannels, numSamples))
{
}

template <typename T>
void SignalBase<T>::makeUnique()
{
    if (data == nullptr || data.use_count() <= 1)
        return;

    const auto& shared = *data;
    auto copy = std::make_shared<SignalData<T>> (shared.getNumChannels(), shared.getNumSamples());
    // Whole strides are copied: 100 floats pad to 112, so 448 bytes per row.
    const int rowBytes = shared.getStride() * static_cast<int> (sizeof (T));
    if (rowBytes > 0)
        for (int channel = 0; channel < shared.getNumChannels(); ++channel)
            checkVectorStatus (platform::moveBytes (shared.getRow (channel), copy->getRow (channel), rowBytes));

    // Swapped in last, so a failed copy leaves the signal on its old buffer.
    data = std::move (copy);
}

template <typename T>
void SignalBase<T>::allocate()
{
    data = std::make_shared<SignalData<T>> (numChannels, numSamples);
}

// The member definitions live here, so each sample type in use needs its instance.
template class SignalBase<float>;
template class SignalBase<double>;
template class SignalBase<std::complex<float>>;

} // namespace kelm::audio
