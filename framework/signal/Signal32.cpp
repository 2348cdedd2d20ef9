/*
 * Builds, fills, copies, combines and measures multichannel float signals one row at a time. The
 * binary operators write a new signal through makeRowByRow, the compound ones overwrite their own
 * rows, and the measures collect one float per channel through measureChannels. Rows are written
 * through getWritePointer, so the first row written detaches a shared buffer and the remaining
 * rows of the loop find it already private. Loop bounds come from this signal's counts, or from
 * the destination or requested range when copying.
 */
#include "framework/signal/Signal32.h"

#include "framework/signal/RowTransform.h"
#include "framework/signal/Signal64.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorMeasures.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{
namespace
{
/** A new signal of source's counts whose row c is written by writeRow (c, destRow, numSamples),
    which returns the library status; rows of 0 samples are skipped. */
template <typename WriteRow>
Signal32 makeRowByRow (const Signal32& source, WriteRow writeRow)
{
    // The result starts uncleared, so writeRow has to set every sample of its row. Its buffer has
    // a single holder, hence getWritePointer never copies here.
    Signal32 result (source.getNumChannels(), source.getNumSamples());
    // Rows of 0 samples have no storage; handing their null pointers to the library would turn an
    // empty signal into an exception.
    if (source.getNumSamples() > 0)
        for (int channel = 0; channel < source.getNumChannels(); ++channel)
            checkVectorStatus (writeRow (channel, result.getWritePointer (channel), source.getNumSamples()));
    return result;
}

/** One entry per channel from measure (row, numSamples, result), zero-initialised. */
template <typename Measure>
std::vector<float> measureChannels (const Signal32& signal, Measure measure)
{
    // The lambda receives a reference into this vector, so each measurement lands directly in its
    // channel's entry. Unlike makeRowByRow there is no guard for 0 samples: the library's status
    // decides, and a caller wanting another outcome must test first, as getChannelRms does.
    std::vector<float> results (static_cast<std::size_t> (signal.getNumChannels()), 0.0f);
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        checkVectorStatus (
            measure (signal.getReadPointer (channel), signal.getNumSamples(), results[static_cast<std::size_t> (channel)]));
    return results;
}
} // namespace

Signal32::Signal32 (int channels, int samples) : SignalBase (channels, samples) {}

Signal32::Signal32 (int channels, int samples, float value) : SignalBase (channels, samples)
{
    // The second argument is the start sample; the defaults extend the fill to the end of every
    // channel.
    fill (value, 0);
}

void Signal32::clear()
{
    fill (0.0f, 0);
}

void Signal32::fill (float value, int startSample, int endSample, int channel)
{
    // A negative end stands for the whole length, and both ends are then clipped. With 100
    // samples, a request for [90, 120) gives start 90 and end 100, so 10 samples are written.
    const int end = std::min (endSample < 0 ? getNumSamples() : endSample, getNumSamples());
    const int start = std::max (startSample, 0);
    if (end <= start || channel >= getNumChannels())
        return;

    // Any negative channel selects all of them, so the loop runs from 0 to the last channel;
    // otherwise first and last coincide and it runs once.
    const int firstChannel = channel < 0 ? 0 : channel;
    const int lastChannel = channel < 0 ? getNumChannels() - 1 : channel;
    for (int c = firstChannel; c <= lastChannel; ++c)
    {
        float* row = getWritePointer (c);
        // The offset is added only to a real row, since arithmetic on a null pointer is undefined.
        // A null row is passed on as null and the status check reports it.
        checkVectorStatus (platform::set (value, row != nullptr ? row + start : nullptr, end - start));
    }
}

Signal32 Signal32::getRange (int startSample, int count) const
{
    Signal32 range (getNumChannels(), count);
    // The new signal's length tells copyTo how much to copy. The range is not clipped, so the
    // caller must keep startSample + count within this signal.
    copyTo (startSample, range);
    return range;
}

void Signal32::copyTo (int sourceStart, Signal32& destination) const
{
    // The destination's length sets the amount copied; sourceStart plus this count must stay
    // inside this signal's rows.
    const int count = destination.getNumSamples();
    if (count <= 0)
        return;
    for (int channel = 0; channel < getNumChannels(); ++channel)
    {
        const float* row = getReadPointer (channel);
        copyFloats (row != nullptr ? row + sourceStart : nullptr, destination.getWritePointer (channel), count);
    }
}

void Signal32::copyFrom (int destStart, const Signal32& source)
{
    copyFrom (destStart, source, 0, source.getNumSamples());
}

void Signal32::copyFrom (int destStart, const Signal32& source, int sourceStart, int sourceEnd)
{
    const int count = sourceEnd - sourceStart;
    if (count <= 0)
        return;
    for (int channel = 0; channel < getNumChannels(); ++channel)
    {
        // When source is another signal sharing this buffer, its own reference keeps the old
        // buffer alive after getWritePointer detaches this one, so sourceRow stays valid.
        const float* sourceRow = source.getReadPointer (channel);
        float* destRow = getWritePointer (channel);
        copyFloats (sourceRow != nullptr ? sourceRow + sourceStart : nullptr, destRow != nullptr ? destRow + destStart : nullptr,
                    count);
    }
}

Signal32 Signal32::duplicateChannel (int channels) const
{
    if (channels <= 1)
        return *this;

    // Each channel gets its own row in the new buffer, so the duplicates can later be written
    // independently.
    Signal32 result (channels, getNumSamples());
    for (int channel = 0; channel < channels; ++channel)
        copyFloats (getReadPointer (0), result.getWritePointer (channel), getNumSamples());
    return result;
}

//==============================================================================
Signal32 Signal32::operator+ (const Signal32& other) const
{
    return makeRowByRow (*this, [&] (int c, float* dest, int n)
                         { return platform::add (getReadPointer (c), other.getReadPointer (c), dest, n); });
}

Signal32 Signal32::operator- (const Signal32& other) const
{
    // The library's subtract takes the subtrahend first, which is why other leads: for 5 - 2 the
    // arguments are (2, 5). Swapping them would flip the sign of the result.
    return makeRowByRow (*this, [&] (int c, float* dest, int n)
                         { return platform::subtract (other.getReadPointer (c), getReadPointer (c), dest, n); });
}

Signal32 Signal32::operator* (const Signal32& other) const
{
    return makeRowByRow (*this, [&] (int c, float* dest, int n)
                         { return platform::multiply (getReadPointer (c), other.getReadPointer (c), dest, n); });
}

Signal32 Signal32::operator/ (const Signal32& other) const
{
    // The divisor comes first, as in operator-: 6 / 2 is passed as (2, 6).
    return makeRowByRow (*this, [&] (int c, float* dest, int n)
                         { return platform::divide (other.getReadPointer (c), getReadPointer (c), dest, n); });
}

Signal32& Signal32::operator+= (const Signal32& other)
{
    // Lets an accumulator start as a default signal: the first += adopts the other's size and
    // buffer, and the next one detaches before adding.
    if (isEmpty())
        return *this = other;
    if (getNumSamples() > 0)
        for (int channel = 0; channel < getNumChannels(); ++channel)
        {
            // The private copy made here already holds the old samples, so the same row can serve
            // as both input and output.
            float* row = getWritePointer (channel);
            checkVectorStatus (platform::add (row, other.getReadPointer (channel), row, getNumSamples()));
        }
    return *this;
}

Signal32& Signal32::operator*= (const Signal32& other)
{
    if (getNumSamples() > 0)
        for (int channel = 0; channel < getNumChannels(); ++channel)
        {
            float* row = getWritePointer (channel);
            checkVectorStatus (platform::multiply (row, other.getReadPointer (channel), row, getNumSamples()));
        }
    return *this;
}

Signal32& Signal32::operator*= (float gain)
{
    if (getNumSamples() > 0)
        for (int channel = 0; channel < getNumChannels(); ++channel)
        {
            float* row = getWritePointer (channel);
            checkVectorStatus (platform::multiplyByConstant (row, gain, row, getNumSamples()));
        }
    return *this;
}

//==============================================================================
std::vector<float> Signal32::getChannelMinima() const
{
    return measureChannels (*this, [] (const float* row, int n, float& result) { return platform::minimum (row, n, result); });
}

std::vector<float> Signal32::getChannelMaxima() const
{
    return measureChannels (*this, [] (const float* row, int n, float& result) { return platform::maximum (row, n, result); });
}

std::vector<float> Signal32::getChannelRms() const
{
    // Answers 0 samples before the library is called and before the division by the square root of
    // the count, which would be 0.
    if (getNumSamples() <= 0)
        return std::vector<float> (static_cast<std::size_t> (getNumChannels()), 0.0f);

    // The root mean square equals the L2 norm divided by the root of the count. For the row 3, 4,
    // 0, 0 the norm is 5 and the root is 2, giving 2.5. The division runs in double and is rounded
    // to float once.
    const double rootOfCount = std::sqrt (static_cast<double> (getNumSamples()));
    auto rms = measureChannels (*this, [] (const float* row, int n, float& result) { return platform::normL2 (row, n, result); });
    for (auto& value : rms)
        value = static_cast<float> (value / rootOfCount);
    return rms;
}

Signal64 Signal32::toSignal64() const
{
    return transformRows<Signal64> (*this, [] (const float* source, double* dest, int n)
                                    { return platform::convert (source, dest, n); });
}

} // namespace kelm::audio
