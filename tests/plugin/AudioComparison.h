#pragma once

#include "tests/plugin/WavFile.h"

#include <vector>

namespace kelm::test
{

/** The energy of each successive window of windowFrames frames, over the first numFrames frames
    (all of them when numFrames is negative), in dB as energyDecibels gives it. */
std::vector<double> envelope (const AudioData& audio, int windowFrames, int numFrames = -1);

/** The largest difference between two envelopes, in dB, over the windows where `reference` lies
    within rangeDecibels of its peak. */
double largestEnvelopeDifference (const std::vector<double>& reference, const std::vector<double>& other, double rangeDecibels);

/** How many windows it takes until `other` follows `reference` for good: one past the last window
    (of those where `reference` lies within rangeDecibels of its peak) whose level differs by
    more than toleranceDecibels; 0 when none does. */
int windowsUntilMatch (const std::vector<double>& reference, const std::vector<double>& other, double rangeDecibels,
                       double toleranceDecibels);

/** The largest sample difference between two renderings of one length and channel count, in dB
    relative to the peak of `reference`; -400 when they are the same. */
double largestDifferenceBelowPeak (const AudioData& reference, const AudioData& other);

/** The first frame at which two renderings of one shape differ by more than decibelsBelowPeak
    relative to the peak of `reference`, or -1 when none does. */
int firstFrameApart (const AudioData& reference, const AudioData& other, double decibelsBelowPeak);

} // namespace kelm::test
