// The Legacy Hall late reverb (FdnReverb) on stereo in and stereo out at 48 kHz, default
// settings ("Reverb Time" 2 s, "Room Size" 40), fed with noise, in 64- and 512-sample blocks.
// One iteration renders one second of audio, so the reported time is the cost per second of
// stereo audio. Counters: "rt_percent" is that time as a share of the second; "mean_block_us" and
// "worst_block_us" time the single blocks (wall clock of the calling thread), and
// "worst_rt_percent" is the slowest block as a share of its own real-time budget.
#include "engine/reverb/FdnReverb.h"

#include "bench/support/BlockTiming.h"

#include <benchmark/benchmark.h>

namespace
{
using kelm::audio::FdnReverb;
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int samplesPerSecond = 48000;

void BM_FdnReverbStereo (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    FdnReverb reverb;
    reverb.setMaximumBlockSize (blockSize);
    reverb.prepare (SpeakerConfiguration (numChannels, sampleRate), SpeakerConfiguration (numChannels, sampleRate));

    const auto blocks = kelm::bench::makeSecondOfNoise (numChannels, samplesPerSecond, blockSize);
    const auto render = [&] (const Signal32& block) { return reverb.process (block, false).getNumSamples(); };
    for (const auto& block : blocks) // warm-up: the tail and the convolution reach their steady state
        benchmark::DoNotOptimize (render (block));

    kelm::bench::timeBlocks (state, blocks, sampleRate, render);
}

BENCHMARK (BM_FdnReverbStereo)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);

} // namespace
