#pragma once

#include <random>

namespace kelm::audio
{

/** The seeds of one processor's noise, one for each prepare. Every sequence starts at the same
    seed and goes on the same way, so that an instance renders the same noise as any other
    instance prepared as often, in this process or another: a bounce repeats, whatever other
    instances the host runs, in whatever order it prepares them. A later prepare of the same
    instance takes the next seed, so that its noise differs from the one before.

    The generator is the sequence's own: the C library's rand () is shared with the host, and
    drawing from it would shift the host's sequence while a host's srand would fix our noise.

    Not thread-safe: the owner's prepare draws; allocates nothing. */
class NoiseSeedSequence
{
public:
    /** The seed of the next prepare (the first is the same in every sequence). */
    unsigned int next();

private:
    std::mt19937 generator; // the standard's default state: the same start with every library
};

} // namespace kelm::audio
