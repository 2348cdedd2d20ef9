/*
 * Computes the padded row layout, allocates the block and builds the row pointer table on demand.
 */
#include "framework/signal/SignalData.h"

#include <algorithm>
#include <complex>

namespace kelm::audio
{

template <typename T>
int SignalData<T>::getStrideFor (int numSamples) noexcept
{
    // With 4-byte floats a block holds 16 elements, so 100 samples give (100 + 15) / 16 = 7
    // blocks, a stride of 112. The sum is made in long long because adding to a large int could
    // overflow.
    constexpr int elementsPerBlock = alignment / static_cast<int> (sizeof (T));
    const auto samples = static_cast<long long> (std::max (numSamples, 0));
    return static_cast<int> ((samples + elementsPerBlock - 1) / elementsPerBlock * elementsPerBlock);
}

template <typename T>
SignalData<T>::SignalData (int channels, int samples)
    : numSamples (std::max (samples, 0)),
      numChannels (std::max (channels, 0)),
      stride (getStrideFor (samples)),
      data (platform::makeAlignedArray<T> (static_cast<std::size_t> (numChannels) * static_cast<std::size_t> (stride)))
{
}

template <typename T>
T* const* SignalData<T>::getRowPointers()
{
    // The size doubles as the filled flag. Block and stride stay fixed after construction, so the
    // stored pointers hold for the buffer's lifetime.
    if (rowPointers.size() != static_cast<std::size_t> (numChannels))
    {
        rowPointers.resize (static_cast<std::size_t> (numChannels));
        for (int channel = 0; channel < numChannels; ++channel)
            rowPointers[static_cast<std::size_t> (channel)] = getRow (channel);
    }
    return rowPointers.data();
}

template class SignalData<float>;
template class SignalData<double>;
template class SignalData<std::complex<float>>;

} // namespace kelm::audio
