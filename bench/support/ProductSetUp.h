#pragma once

#include "engine/product/OmbrelBasicProcessor.h"

#include <memory>

namespace kelm::bench
{

/** A product processor on the factory program, prepared for stereo at the rate with blocks of
    up to blockSize, its data folders in a temporary tree, and the measured transform plans in
    place (the steady state renders with those). Null when prepare fails. */
std::unique_ptr<audio::OmbrelBasicProcessor> makePreparedProduct (int program, int sampleRate, int blockSize);

} // namespace kelm::bench
