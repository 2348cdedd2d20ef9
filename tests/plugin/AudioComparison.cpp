/*
 * Measures how far two audio renderings differ, either through their energy envelopes in decibels
 * or sample by sample. envelope turns audio into one level per window, and the two envelope
 * comparisons then look only at windows where the reference is loud enough. The sample comparisons
 * need equal shapes and express differences relative to the reference's peak.
 */
#include "tests/plugin/AudioComparison.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::test
{

// A negative numFrames means the whole audio. A last window that doesn't fit is dropped: 1000
// frames in windows of 300 give three levels. windowFrames must be positive, as the loop advances
// by it.
std::vector<double> envelope (const AudioData& audio, int windowFrames, int numFrames)
{
    const int end = numFrames < 0 ? audio.getNumFrames() : std::min (numFrames, audio.getNumFrames());
    std::vector<double> levels;
    for (int start = 0; start + windowFrames <= end; start += windowFrames)
        levels.push_back (energyDecibels (audio, start, start + windowFrames));
    return levels;
}

namespace
{
/** The windows of both envelopes where `reference` lies within rangeDecibels of its peak. */
std::vector<std::size_t> loudWindows (const std::vector<double>& reference, const std::vector<double>& other, double rangeDecibels)
{
    std::vector<std::size_t> windows;
    if (reference.empty())
        return windows;
    const double peak = *std::max_element (reference.begin(), reference.end());
    // The peak comes from the whole reference, but only windows present in both envelopes qualify.
    // With a peak of -10 and a range of 40, a window at -49 counts and one at -50 doesn't.
    for (std::size_t window = 0; window < std::min (reference.size(), other.size()); ++window)
        if (reference[window] > peak - rangeDecibels)
            windows.push_back (window);
    return windows;
}
} // namespace

double largestEnvelopeDifference (const std::vector<double>& reference, const std::vector<double>& other, double rangeDecibels)
{
    double largest = 0.0;
    for (const auto window : loudWindows (reference, other, rangeDecibels))
        largest = std::max (largest, std::abs (reference[window] - other[window]));
    return largest;
}

// Gives the index just past the last loud window that is out of tolerance, or 0 if none is. If
// windows 0, 1 and 4 are out, the result is 5, however well 2 and 3 match; this relies on
// loudWindows returning ascending indices.
int windowsUntilMatch (const std::vector<double>& reference, const std::vector<double>& other, double rangeDecibels,
                       double toleranceDecibels)
{
    int until = 0;
    for (const auto window : loudWindows (reference, other, rangeDecibels))
        if (std::abs (reference[window] - other[window]) > toleranceDecibels)
            until = static_cast<int> (window) + 1;
    return until;
}

namespace
{
// Must run before the sample loops, which index other by the reference's sizes.
void requireSameShape (const AudioData& reference, const AudioData& other)
{
    if (reference.getNumChannels() != other.getNumChannels() || reference.getNumFrames() != other.getNumFrames())
        throw std::invalid_argument ("renderings of different shapes");
}

float peakOf (const AudioData& audio)
{
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (const auto sample : channel)
            peak = std::max (peak, std::abs (sample));
    return peak;
}
} // namespace

double largestDifferenceBelowPeak (const AudioData& reference, const AudioData& other)
{
    requireSameShape (reference, other);
    float largest = 0.0f;
    for (std::size_t channel = 0; channel < reference.channels.size(); ++channel)
        for (std::size_t frame = 0; frame < reference.channels[channel].size(); ++frame)
            largest = std::max (largest, std::abs (reference.channels[channel][frame] - other.channels[channel][frame]));
    // Equal renderings get a fixed floor, as the logarithm of 0 is minus infinity.
    if (largest == 0.0f)
        return -400.0;
    const float peak = peakOf (reference);
    // A difference of 0.0005 against a peak of 0.5 gives -60. A silent reference has no peak to
    // divide by, so any difference from it yields 400.
    return peak > 0.0f ? 20.0 * std::log10 (largest / peak) : 400.0;
}

int firstFrameApart (const AudioData& reference, const AudioData& other, double decibelsBelowPeak)
{
    requireSameShape (reference, other);
    // The level is used with its sign, so a bound below the peak needs a negative number: -60
    // gives a thousandth of the peak.
    const auto bound = static_cast<float> (peakOf (reference) * std::pow (10.0, decibelsBelowPeak / 20.0));
    // Frames form the outer loop, so the result is the earliest differing frame in any channel, or
    // -1 if none exceeds the bound.
    for (int frame = 0; frame < reference.getNumFrames(); ++frame)
        for (std::size_t channel = 0; channel < reference.channels.size(); ++channel)
        {
            const auto index = static_cast<std::size_t> (frame);
            if (std::abs (reference.channels[channel][index] - other.channels[channel][index]) > bound)
                return frame;
        }
    return -1;
}

} // namespace kelm::test
