#pragma once

#include "tests/plugin/WavFile.h"

namespace kelm::test
{

/** How an impulse response rendered with values set at some moment of the host's start
    compares with the same values set before the plug-in was prepared. */

/** The values the start-up tests set: "Program" = "Room" (of Plate, Room, Hall, Lush hall) and
    "Mix" = 40 %, normalised as hosts send them. */
inline constexpr float roomProgramValue = 1.0f / 3.0f;
inline constexpr float fortyPercentMix = 0.4f;

/** Offline, the first block renders with the values from its first sample: sample 0 carries the
    dry gain, and every 20 ms of the first half second, down to 60 dB below the peak, lies within
    0.5 dB of the reference. */
void expectOfflineStart (const AudioData& rendered, const AudioData& reference);

/** In real time, sample 0 carries the dry gain (Mix takes effect at once), and the reverberation
    follows the reference within 1 dB (10 ms windows, down to 60 dB below the peak) from no later
    than 90 ms on: the time the rebuild the values start may take, short of the 0.1 s cadence of
    changes during steady rendering. Returns the time, in seconds,
    from which it follows. */
double expectRealTimeStart (const AudioData& rendered, const AudioData& reference);

} // namespace kelm::test
