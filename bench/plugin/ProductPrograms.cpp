#include "bench/plugin/ProductPrograms.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelm::bench
{

std::string programName (HostedPlugin& product, int program)
{
    const auto parameter = product.getHost().getParameter (programParameter);
    if (program < 0 || program >= static_cast<int> (parameter.stepTexts.size()))
        throw std::runtime_error ("the product has no factory program " + std::to_string (program));
    return parameter.stepTexts[static_cast<std::size_t> (program)];
}

void selectProgram (HostedPlugin& product, int program)
{
    product.getHost().setParameterText (programParameter, programName (product, program));
}

void settle (HostedPlugin& product)
{
    // A program applies its values after a short delay and the rebuilds run on the engine's
    // worker; the transform plans are measured on another worker in the first seconds of a
    // process. Rendering through that time (with pauses for the workers) leaves them done.
    for (int round = 0; round < 4; ++round)
    {
        product.renderSeconds (0.5);
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
    }
}

ProductAndPeer::ProductAndPeer (int program, double sampleRate, int blockSize)
    : product (productModulePath(), sampleRate, blockSize),
      peer (peerModulePath(), sampleRate, blockSize)
{
    selectProgram (product, program);
    settle (product);
    peer.renderSeconds (1.0);
}

} // namespace kelm::bench
