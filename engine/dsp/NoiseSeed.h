#pragma once

namespace kelm::audio
{

/** Environment variable that, when it holds a whole number, seeds the engine's seed generator
    in its place, so that every run of a process draws the same seeds and renders repeat exactly
    (end-to-end tests of the built modules, which cannot reach a reverb's own seed). */
inline constexpr const char* noiseSeedVariable = "KELM_NOISE_SEED";

/** A fresh seed for a noise generator, from a generator of the engine's own that is seeded once
    per process from std::random_device (or from $KELM_NOISE_SEED). The C library's rand () is
    shared with the host: drawing from it would shift the host's sequence, and a host's srand
    would fix our noise.

    Any thread; takes a short lock around the draw, so call it where a processor prepares, never on
    the audio thread. Allocates nothing after the first call. */
unsigned int drawNoiseSeed();

} // namespace kelm::audio
