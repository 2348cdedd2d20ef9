#pragma once

#include "framework/signal/Signal32.h"

namespace kelm::audio
{

/** Copies count samples of the first numChannels rows of ring, from position start on and
    wrapping round at the ring's length, to the start of destination's rows. destination must
    hold numChannels x count. Allocates nothing. */
void copyFromRing (const Signal32& ring, int start, int count, int numChannels, Signal32& destination);

} // namespace kelm::audio
