#include "engine/dsp/NoiseSeed.h"

#include <cstdlib>
#include <mutex>
#include <random>

namespace kelm::audio
{

namespace
{
unsigned int firstSeed()
{
    if (const char* text = std::getenv (noiseSeedVariable); text != nullptr && *text != 0)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul (text, &end, 10);
        if (*end == 0)
            return static_cast<unsigned int> (value);
    }
    return std::random_device {}();
}
} // namespace

unsigned int drawNoiseSeed()
{
    static std::mutex drawLock;
    static std::mt19937 generator { firstSeed() };

    const std::lock_guard<std::mutex> lock (drawLock);
    return static_cast<unsigned int> (generator());
}

} // namespace kelm::audio
