#include "engine/dsp/CircularDelayLine.h"

#include <algorithm>

namespace kelm::audio
{

void CircularDelayLine::allocate (int capacity)
{
    buffer.assign (static_cast<std::size_t> (std::max (capacity, 1)), 0.0f);
    restart (0);
}

void CircularDelayLine::restart (int samples)
{
    // Nothing is cleared: until the writes have gone round once, the ring from the write
    // position on holds nothing written since, and reads as silence. A restart of the longest
    // line costs no more than one of the shortest.
    length = std::clamp (samples, 0, static_cast<int> (buffer.size()));
    position = 0;
    wrapped = false;
}

void CircularDelayLine::read (float* destination, int numSamples)
{
    // From the oldest sample to the end of the ring, then on from its start, where the newest
    // writes are.
    const int first = std::min (numSamples, length - position);
    if (wrapped)
    {
        std::copy_n (buffer.data() + position, first, destination);
        touchedSamples += first;
    }
    else
    {
        std::fill_n (destination, first, 0.0f);
    }
    std::copy_n (buffer.data(), numSamples - first, destination + first);
    touchedSamples += numSamples - first;
}

void CircularDelayLine::write (const float* source, int numSamples)
{
    const int first = std::min (numSamples, length - position);
    std::copy_n (source, first, buffer.data() + position);
    std::copy_n (source + first, numSamples - first, buffer.data());
    position += numSamples;
    if (position >= length)
    {
        position -= length;
        wrapped = true;
    }
    touchedSamples += numSamples;
}

} // namespace kelm::audio
