#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kelm::test
{

/** Seeded random test input: white noise (uniform or Gaussian) and random bytes. The same seed
    gives the same sequence on every run, so that a test tuned to its input stays deterministic;
    draws from one object continue its one sequence, whatever kind they are.

    Header-only on the standard library alone, so that the end-to-end tests and the benchmarks,
    which link neither the test support library nor the framework, draw from the same generator.
    Drawing samples allocates nothing. Any thread, one at a time. */
class TestNoise
{
public:
    explicit TestNoise (unsigned seed) : generator (seed) {}

    /** One sample uniform in [-amplitude, amplitude). */
    template <typename Sample>
    Sample uniform (Sample amplitude)
    {
        return std::uniform_real_distribution<Sample> (-amplitude, amplitude) (generator);
    }

    /** One sample of Gaussian noise with mean 0 and the given standard deviation. */
    float gaussian (float deviation) { return normal (generator, std::normal_distribution<float>::param_type (0.0f, deviation)); }

    /** Fills count samples with uniform noise in [-amplitude, amplitude). */
    template <typename Sample>
    void fillUniform (Sample* samples, int count, Sample amplitude)
    {
        for (int n = 0; n < count; ++n)
            samples[n] = uniform (amplitude);
    }

    /** count bytes, each the low byte of one draw of the generator. */
    std::vector<std::uint8_t> bytes (std::size_t count)
    {
        std::vector<std::uint8_t> result (count);
        for (auto& byte : result)
            byte = static_cast<std::uint8_t> (generator());
        return result;
    }

private:
    std::mt19937 generator;
    std::normal_distribution<float> normal; // keeps the second value of each pair it makes
};

/** numChannels rows of length samples of uniform noise in [-amplitude, amplitude), drawn row
    after row from the seed. */
template <typename Sample>
std::vector<std::vector<Sample>> makeNoiseRows (int numChannels, int length, Sample amplitude, unsigned seed)
{
    TestNoise noise (seed);
    std::vector<std::vector<Sample>> rows (static_cast<std::size_t> (numChannels),
                                           std::vector<Sample> (static_cast<std::size_t> (length)));
    for (auto& row : rows)
        noise.fillUniform (row.data(), length, amplitude);
    return rows;
}

} // namespace kelm::test
