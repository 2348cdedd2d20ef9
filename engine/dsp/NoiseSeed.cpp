/*
 * Draws each noise seed by advancing the sequence's own generator one step.
 */
#include "engine/dsp/NoiseSeed.h"

namespace kelm::audio
{

unsigned int NoiseSeedSequence::next()
{
    return static_cast<unsigned int> (generator());
}

} // namespace kelm::audio
