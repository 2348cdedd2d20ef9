#pragma once

#include "bench/plugin/HostedPlugin.h"

#include <string>

namespace kelm::bench
{

/** The product's program parameter and its number of factory programs. */
inline constexpr const char* programParameter = "Program";
inline constexpr int factoryProgramCount = 4;

/** The text of the product's factory program (by index), as its program parameter shows it. */
std::string programName (HostedPlugin& product, int program);

/** Switches the product to the factory program, as a host does from its program menu. */
void selectProgram (HostedPlugin& product, int program);

/** Renders until the product has applied its program and finished the background work that
    follows a load (the engine's rebuilds, the measured transform plans), so that what is timed
    next is the steady state. */
void settle (HostedPlugin& product);

/** The product on a factory program beside the peer, both hosted at one rate and block size and
    past their start: the product settled on the program, the peer a second into the noise. */
struct ProductAndPeer
{
    ProductAndPeer (int program, double sampleRate, int blockSize);

    HostedPlugin product;
    HostedPlugin peer;
};

} // namespace kelm::bench
