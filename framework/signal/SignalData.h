#pragma once

#include "platform/vector/AlignedMemory.h"

#include <vector>

namespace kelm::audio
{

/** The buffer behind a signal: numChannels rows of samples in one 64-byte aligned block. Each row
    is padded to a whole number of 64-byte blocks (the stride), so that every row starts aligned
    and the vector kernels never meet a ragged tail. The samples are not cleared on allocation.

    Always owned through std::shared_ptr and never copied in place; signals copy it on write.
    Instances: float, double and std::complex<float>. */
template <typename T>
class SignalData
{
public:
    /** Bytes every row start is aligned to, and every stride a multiple of. */
    static constexpr int alignment = static_cast<int> (platform::vectorAlignment);

    /** numSamples rounded up to a whole number of 64-byte blocks: a multiple of 16 floats, or of
        8 doubles or complex floats. */
    static int getStrideFor (int numSamples) noexcept;

    /** Allocates numChannels x stride elements (negative counts count as 0). Zero elements, or a
        failed allocation, leave the data null; the first vector operation on it then fails with
        the null-pointer status. */
    SignalData (int numChannels, int numSamples);

    SignalData (const SignalData&) = delete;
    SignalData& operator= (const SignalData&) = delete;

    int getNumSamples() const noexcept { return numSamples; }
    int getNumChannels() const noexcept { return numChannels; }
    int getStride() const noexcept { return stride; }
    int getAlignment() const noexcept { return alignment; }

    /** The start of the block; null when there is no storage. */
    T* getData() noexcept { return data.get(); }
    const T* getData() const noexcept { return data.get(); }

    /** The start of row channel (data + channel x stride); null when there is no storage or the
        channel is outside the buffer. */
    T* getRow (int channel) noexcept
    {
        if (data == nullptr || channel < 0 || channel >= numChannels)
            return nullptr;
        return data.get() + static_cast<std::size_t> (channel) * static_cast<std::size_t> (stride);
    }
    const T* getRow (int channel) const noexcept { return const_cast<SignalData*> (this)->getRow (channel); }

    /** An array of numChannels row starts, for code that wants row pointers. Filled on the first
        call (which allocates, so make that call at prepare time); the array belongs to this
        buffer and is never copied with it. */
    T* const* getRowPointers();

private:
    int numSamples = 0;
    int numChannels = 0;
    int stride = 0;
    platform::AlignedArray<T> data;
    std::vector<T*> rowPointers;
};

} // namespace kelm::audio
