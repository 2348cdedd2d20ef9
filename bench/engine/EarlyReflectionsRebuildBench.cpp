// The early reflections at 48 kHz, stereo in and stereo out, on the "Vivid Hall" late reverb
// (whose tail onset the filter carries):
//   Rebuild - what the engine's update worker does for every change of a parameter that shapes
//             the reflections: a new object, its values, and prepare (which builds the impulse
//             responses: noise, colouring, late onset, reflections, loading the convolution),
//             for room sizes 0, 40 and 100 %.
//   Process - the audio thread's share: one block through the convolution, blocks of 64 and 512
//             samples. "ms_per_audio_second" is the mean time (wall clock of the calling thread) that
//             one second of audio takes;
//             "worst_block_percent" is the slowest block's wall-clock time as a share of its
//             real-time budget.
#include "engine/reverb/EarlyReflections.h"
#include "engine/reverb/EngineParameterTable.h"
#include "engine/reverb/RandomReverb.h"
#include "tests/support/TestNoise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
using kelm::audio::EarlyReflections;
using kelm::audio::RandomReverb;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;
namespace EngineParameter = kelm::audio::EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

SpeakerConfiguration stereo()
{
    return SpeakerConfiguration (numChannels, sampleRate);
}

std::unique_ptr<RandomReverb> makeLateReverb()
{
    auto late = std::make_unique<RandomReverb>();
    late->setNoiseSeed (1u);
    late->prepare (stereo(), stereo());
    return late;
}

/** As the engine's rebuild job: a new object with the late reverb and the values, prepared. */
std::shared_ptr<EarlyReflections> rebuild (RandomReverb& late, float roomSizePercent)
{
    auto reflections = std::make_shared<EarlyReflections>();
    reflections->setLateReverb (&late);
    reflections->setParameterValue (EngineParameter::roomSize, roomSizePercent, nullptr, false);
    reflections->prepare (stereo(), stereo());
    return reflections;
}

void BM_EarlyReflectionsRebuild (benchmark::State& state)
{
    const auto late = makeLateReverb();
    const auto roomSize = static_cast<float> (state.range (0));
    int length = 0;
    for (auto _ : state)
    {
        auto reflections = rebuild (*late, roomSize);
        length = reflections->getLength();
        benchmark::DoNotOptimize (reflections.get());
    }
    state.counters["ir_length"] = length;
}
BENCHMARK (BM_EarlyReflectionsRebuild)->Arg (0)->Arg (40)->Arg (100)->Unit (benchmark::kMillisecond);

void BM_EarlyReflectionsProcess (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto late = makeLateReverb();
    auto reflections = std::make_shared<EarlyReflections>();
    reflections->setLateReverb (late.get());
    reflections->setMaximumBlockSize (blockSize);
    reflections->prepare (stereo(), stereo());

    kelm::test::TestNoise noise (7u);
    Signal32 input (numChannels, blockSize);
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < blockSize; ++n)
            input.getWritePointer (c)[n] = noise.gaussian (0.3f);

    // Warm up until every partition has run and its queue has reached its steady length.
    for (int b = 0; b < 4 * reflections->getLength() / blockSize + 8; ++b)
        benchmark::DoNotOptimize (reflections->process (input, false));

    double totalSeconds = 0.0;
    double worstSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (reflections->process (input, false));
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        totalSeconds += seconds;
        worstSeconds = std::max (worstSeconds, seconds);
    }

    const double blockSeconds = blockSize / sampleRate;
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSeconds;
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ms_per_audio_second"] = audioSeconds > 0.0 ? 1000.0 * totalSeconds / audioSeconds : 0.0;
    state.counters["worst_block_percent"] = 100.0 * worstSeconds / blockSeconds;
}
BENCHMARK (BM_EarlyReflectionsProcess)->Arg (64)->Arg (512);

} // namespace
