#include "engine/dsp/CircularDelayLine.h"

#include <algorithm>

namespace kelm::audio
{

void CircularDelayLine::allocate (int capacity)
{
    buffer.assign (static_cast<std::size_t> (std::max (capacity, 1)), 0.0f);
    length = 0;
    position = 0;
}

void CircularDelayLine::restart (int samples)
{
    length = std::clamp (samples, 0, static_cast<int> (buffer.size()));
    position = 0;
    std::fill (buffer.begin(), buffer.begin() + length, 0.0f);
    touchedSamples += length;
}

void CircularDelayLine::read (float* destination, int numSamples)
{
    const int first = std::min (numSamples, length - position);
    std::copy_n (buffer.data() + position, first, destination);
    std::copy_n (buffer.data(), numSamples - first, destination + first);
    touchedSamples += numSamples;
}

void CircularDelayLine::write (const float* source, int numSamples)
{
    const int first = std::min (numSamples, length - position);
    std::copy_n (source, first, buffer.data() + position);
    std::copy_n (source + first, numSamples - first, buffer.data());
    position += numSamples;
    if (position >= length)
        position -= length;
    touchedSamples += numSamples;
}

} // namespace kelm::audio
