#pragma once

namespace kelm::audio
{

/** A fresh seed for a noise generator, from a generator of the engine's own that is seeded once
    per process from std::random_device. The C library's rand () is shared with the host: drawing
    from it would shift the host's sequence, and a host's srand would fix our noise.

    Any thread; takes a short lock around the draw, so call it where a processor prepares, never on
    the audio thread. Allocates nothing after the first call. */
unsigned int drawNoiseSeed();

} // namespace kelm::audio
