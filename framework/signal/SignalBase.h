#pragma once

#include "framework/signal/SignalData.h"

#include <memory>
#include <utility>

namespace kelm::audio
{

/** What the three signal forms (Signal32, Signal64, ComplexSignal32) share: a small value of
    channel count, sample count and a shared buffer, copied by sharing the buffer and written
    only after the buffer has been made private (copy on write).

    The signal may be a smaller view on a larger buffer (after setSize): sample n of channel c is
    element c x stride + n of the buffer whatever the view's size.

    Concurrency: no lock. Copies may be made and dropped on any thread (the shared pointer's
    counts are atomic); makeUnique and the write pointers belong to the thread that owns this
    signal object. */
template <typename T>
class SignalBase
{
public:
    using Sample = T;

    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return numSamples; }

    /** No buffer, or no samples; the channel count does not matter. */
    bool isEmpty() const noexcept { return data == nullptr || numSamples == 0; }

    /** The shared buffer; null for a default signal. */
    const std::shared_ptr<SignalData<T>>& getData() const noexcept { return data; }

    /** Elements from one row to the next; 0 without a buffer. */
    int getStride() const noexcept { return data != nullptr ? data->getStride() : 0; }

    /** Row channel for reading; null without storage or outside the buffer's channels. Inline:
        blocks of a few samples call the row accessors more often than they touch samples. */
    const T* getReadPointer (int channel) const noexcept
    {
        return data != nullptr ? std::as_const (*data).getRow (channel) : nullptr;
    }

    /** Row channel for writing: makes the buffer private first (makeUnique), so a write never
        reaches another holder of the buffer. Null like getReadPointer. */
    T* getWritePointer (int channel)
    {
        if (data == nullptr)
            return nullptr;
        if (data.use_count() > 1)
            makeUnique();
        return data->getRow (channel);
    }

    /** When the buffer has other holders, replaces it by a private copy of the whole buffer
        (every row and the padding, not only this view); otherwise does nothing. Allocates only
        when it copies. Throws the vector exception when the copy fails. */
    void makeUnique();

    /** Makes the signal numChannels x numSamples. A buffer that is large enough is kept as it is
        (even when shared, even when larger), so work signals shrink and grow back without
        allocating; otherwise a new unshared buffer of exactly that size is allocated, its content
        undefined. Returns true when it allocated. */
    bool setSize (int channels, int samples)
    {
        numChannels = channels > 0 ? channels : 0;
        numSamples = samples > 0 ? samples : 0;
        if (data != nullptr && data->getNumChannels() >= numChannels && data->getNumSamples() >= numSamples)
            return false;
        allocate();
        return true;
    }

protected:
    SignalBase() = default;

    /** A new unshared buffer of exactly that size; samples not cleared. */
    SignalBase (int numChannels, int numSamples);

    ~SignalBase() = default;

private:
    /** A new unshared buffer of exactly the signal's size. */
    void allocate();

    int numChannels = 0;
    int numSamples = 0;
    std::shared_ptr<SignalData<T>> data;
};

} // namespace kelm::audio
