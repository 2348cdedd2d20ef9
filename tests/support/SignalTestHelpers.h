#pragma once

#include "framework/signal/Signal32.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kelm::audio::testing
{

/** A signal with one row per vector (all the same length). */
inline Signal32 makeSignal (std::initializer_list<std::vector<float>> rows)
{
    const int numSamples = rows.size() > 0 ? static_cast<int> (rows.begin()->size()) : 0;
    Signal32 signal (static_cast<int> (rows.size()), numSamples);
    int channel = 0;
    for (const auto& row : rows)
    {
        float* dest = signal.getWritePointer (channel++);
        for (std::size_t i = 0; i < row.size(); ++i)
            dest[i] = row[i];
    }
    return signal;
}

/** A signal whose sample n of channel c is c * 1000 + n: every sample tells where it came from. */
inline Signal32 makeNumberedSignal (int numChannels, int numSamples, float offset = 0.0f)
{
    Signal32 signal (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
            signal.getWritePointer (c)[n] = offset + static_cast<float> (c * 1000 + n);
    return signal;
}

/** The samples of one channel of the view. */
template <typename Signal>
auto rowOf (const Signal& signal, int channel)
{
    const auto* row = signal.getReadPointer (channel);
    return std::vector<typename Signal::Sample> (row, row + signal.getNumSamples());
}

} // namespace kelm::audio::testing
