#include "engine/dsp/NoiseSeed.h"

#include <mutex>
#include <random>

namespace kelm::audio
{

unsigned int drawNoiseSeed()
{
    static std::mutex drawLock;
    static std::mt19937 generator { std::random_device {}() };

    const std::lock_guard<std::mutex> lock (drawLock);
    return static_cast<unsigned int> (generator());
}

} // namespace kelm::audio
