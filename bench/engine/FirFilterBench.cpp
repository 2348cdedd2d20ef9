// Our partitioned convolution beside zita-convolver, on the same responses (12000 and 48000 taps)
// and blocks (64 and 512 samples), stereo in and stereo out, in two shapes:
//   Stereo     - channel c through response channel c (FirFilter::process, default layout;
//                zita: 2 paths);
//   TrueStereo - every input into every output (FirFilter::processSummed, denser layout, as the
//                early reflections use it; zita: 4 paths).
// zita-convolver runs its longer partitions on threads of its own, so every benchmark measures
// the CPU time of the whole process (all threads); zita runs in its synchronous mode, so each
// block's work is done before the next block starts. The "rt_percent" counter is the CPU time per
// block as a share of the block's duration at 48 kHz.
//
// The WorstBlock benchmarks time every block of a few cycles of both schedules after a warm-up,
// by the CPU time of the calling thread (the audio thread's share: zita-convolver's own threads
// take its longer partitions off it), and report the dearest block as a share of its real-time
// budget.
#include "engine/dsp/FirFilter.h"
#include "platform/dsp/RealFftPlan.h"
#include "tests/support/TestNoise.h"

#include <zita-convolver.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
using kelm::audio::FirFilter;
using kelm::audio::Signal32;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

/** A whole number of cycles of both convolutions' schedules (their longest partitions). */
constexpr int scheduleLength = 4 * Convproc::MAXPART;

/** Decaying noise, one row per channel, different per seed. */
Signal32 makeResponse (int length, unsigned seed)
{
    kelm::test::TestNoise noise (seed);
    Signal32 response (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < length; ++n)
            response.getWritePointer (c)[n] = 0.05f * noise.gaussian (1.0f)
                                              * std::exp (-6.9f * static_cast<float> (n) / static_cast<float> (length));
    return response;
}

Signal32 makeInput (int length)
{
    kelm::test::TestNoise noise (7);
    Signal32 input (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        noise.fillUniform (input.getWritePointer (c), length, 0.5f);
    return input;
}

int responseCount (bool trueStereo)
{
    return trueStereo ? 2 : 1;
}

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** CPU time of the whole process (every thread), in seconds. */
double processCpuSeconds()
{
    return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
}

/** CPU time of the calling thread (the audio thread's share), in seconds. */
double threadCpuSeconds()
{
    return cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
}

void reportRates (benchmark::State& state, int blockSize, double cpuSeconds)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    const double budgetSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["rt_percent"] = 100.0 * cpuSeconds / budgetSeconds;
}

//==============================================================================
/** Runs our convolution, stereo, on one block size. */
class OurConvolution
{
public:
    OurConvolution (int taps, int blockSize, bool trueStereoShape) : trueStereo (trueStereoShape), input (makeInput (blockSize))
    {
        std::vector<Signal32> responses;
        for (int j = 0; j < responseCount (trueStereo); ++j)
            responses.push_back (makeResponse (taps, 100u + static_cast<unsigned> (j)));
        // The summed form is the early reflections' road, which uses the denser layout.
        if (trueStereo)
            filter.setDenserPartitioning();
        filter.setImpulseResponses (responses);
        filter.prepare (blockSize);
        kelm::platform::RealFftPlan::waitForMeasuredPlans(); // the steady state's plans
    }

    void processBlock()
    {
        if (trueStereo)
            benchmark::DoNotOptimize (filter.processSummed (input).getReadPointer (0));
        else
            benchmark::DoNotOptimize (filter.process (input).front().getReadPointer (0));
    }

private:
    FirFilter filter;
    bool trueStereo;
    Signal32 input;
};

/** Runs zita-convolver on the same responses and blocks. */
class ZitaConvolution
{
public:
    ZitaConvolution (int taps, int blockSize, bool trueStereoShape) : size (blockSize), input (makeInput (blockSize))
    {
        const int paths = trueStereoShape ? 4 : 2;
        const float density = static_cast<float> (paths) / static_cast<float> (numChannels * numChannels);
        const auto minimumPartition = static_cast<uint32_t> (std::max (blockSize, static_cast<int> (Convproc::MINPART)));
        ok = processor.configure (numChannels, numChannels, static_cast<uint32_t> (taps), static_cast<uint32_t> (blockSize),
                                  minimumPartition, Convproc::MAXPART, density)
             == 0;

        for (int j = 0; j < responseCount (trueStereoShape) && ok; ++j)
        {
            responses.push_back (makeResponse (taps, 100u + static_cast<unsigned> (j)));
            for (int in = 0; in < numChannels && ok; ++in)
            {
                // Stereo: input c to output c. True stereo: input c to output j.
                const int out = trueStereoShape ? j : in;
                float* row = responses.back().getWritePointer (in);
                ok = processor.impdata_create (static_cast<uint32_t> (in), static_cast<uint32_t> (out), 1, row, 0, taps) == 0;
            }
        }
        ok = ok && processor.start_process (0, SCHED_OTHER) == 0;
    }

    ~ZitaConvolution()
    {
        processor.stop_process();
        while (! processor.check_stop())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        processor.cleanup();
    }

    bool isRunning() const { return ok; }

    void processBlock()
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy (processor.inpdata (static_cast<uint32_t> (c)), input.getReadPointer (c),
                         static_cast<std::size_t> (size) * sizeof (float));
        processor.process (true);
        benchmark::DoNotOptimize (processor.outdata (0)[0]);
    }

private:
    Convproc processor;
    int size;
    Signal32 input;
    std::vector<Signal32> responses; // zita keeps its own copy; these only have to outlive the set-up
    bool ok = false;
};

//==============================================================================
/** Brings a convolution to its steady state (every partition's queue filled) before timing;
    false, with the benchmark marked as failed, when zita-convolver could not be configured. */
template <typename Convolution>
bool warmUp (benchmark::State& state, Convolution& convolution, int taps, int blockSize)
{
    if constexpr (std::is_same_v<Convolution, ZitaConvolution>)
        if (! convolution.isRunning())
        {
            state.SkipWithError ("zita-convolver could not be configured");
            return false;
        }

    for (int done = 0; done < 2 * taps; done += blockSize)
        convolution.processBlock();
    return true;
}

/** The case's convolution (range 0 taps, range 1 block size) in its steady state, handed to time
    with its block size; nothing is timed when it could not be set up. */
template <typename Convolution, typename Time>
void timeSteadyConvolution (benchmark::State& state, bool trueStereo, Time time)
{
    const int taps = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    Convolution convolution (taps, blockSize, trueStereo);
    if (warmUp (state, convolution, taps, blockSize))
        time (convolution, blockSize);
}

template <typename Convolution>
void BM_Convolution (benchmark::State& state, bool trueStereo)
{
    timeSteadyConvolution<Convolution> (state, trueStereo,
                                        [&state] (Convolution& convolution, int blockSize)
                                        {
                                            const double cpuBefore = processCpuSeconds();
                                            for (auto _ : state)
                                                convolution.processBlock();
                                            reportRates (state, blockSize, processCpuSeconds() - cpuBefore);
                                        });
}

void BM_FirFilterStereo (benchmark::State& state)
{
    BM_Convolution<OurConvolution> (state, false);
}
void BM_ZitaStereo (benchmark::State& state)
{
    BM_Convolution<ZitaConvolution> (state, false);
}
void BM_FirFilterTrueStereo (benchmark::State& state)
{
    BM_Convolution<OurConvolution> (state, true);
}
void BM_ZitaTrueStereo (benchmark::State& state)
{
    BM_Convolution<ZitaConvolution> (state, true);
}

template <typename Convolution>
void BM_WorstBlock (benchmark::State& state, bool trueStereo)
{
    timeSteadyConvolution<Convolution> (state, trueStereo,
                                        [&state] (Convolution& convolution, int blockSize)
                                        {
                                            // Both convolutions repeat their work every scheduleLength samples. Each position in that
                                            // cycle keeps its cheapest run (what is left when no other process preempted or evicted
                                            // us), and the worst block is the dearest position.
                                            const int blocksPerCycle = scheduleLength / blockSize;
                                            std::vector<double> cheapest (static_cast<std::size_t> (blocksPerCycle), 1.0e9);
                                            for (auto _ : state)
                                                for (int position = 0; position < blocksPerCycle; ++position)
                                                {
                                                    const double start = threadCpuSeconds();
                                                    convolution.processBlock();
                                                    auto& best = cheapest[static_cast<std::size_t> (position)];
                                                    best = std::min (best, threadCpuSeconds() - start);
                                                }

                                            const double worstSeconds = *std::max_element (cheapest.begin(), cheapest.end());
                                            const double budgetSeconds = static_cast<double> (blockSize) / sampleRate;
                                            state.counters["worst_us"] = worstSeconds * 1.0e6;
                                            state.counters["worst_percent"] = 100.0 * worstSeconds / budgetSeconds;
                                        });
}

void BM_FirFilterWorstBlockStereo (benchmark::State& state)
{
    BM_WorstBlock<OurConvolution> (state, false);
}
void BM_ZitaWorstBlockStereo (benchmark::State& state)
{
    BM_WorstBlock<ZitaConvolution> (state, false);
}
void BM_FirFilterWorstBlockTrueStereo (benchmark::State& state)
{
    BM_WorstBlock<OurConvolution> (state, true);
}
void BM_ZitaWorstBlockTrueStereo (benchmark::State& state)
{
    BM_WorstBlock<ZitaConvolution> (state, true);
}

void convolutionCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "taps", "block" });
    for (const int taps : { 12000, 48000 })
        for (const int block : { 64, 512 })
            benchmark->Args ({ taps, block });
    benchmark->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
}

void worstBlockCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "taps", "block" })->Args ({ 12000, 64 })->Args ({ 48000, 64 });
    benchmark->Iterations (20)->Unit (benchmark::kMillisecond);
}

} // namespace

BENCHMARK (BM_FirFilterStereo)->Apply (convolutionCases);
BENCHMARK (BM_ZitaStereo)->Apply (convolutionCases);
BENCHMARK (BM_FirFilterTrueStereo)->Apply (convolutionCases);
BENCHMARK (BM_ZitaTrueStereo)->Apply (convolutionCases);
BENCHMARK (BM_FirFilterWorstBlockStereo)->Apply (worstBlockCases);
BENCHMARK (BM_ZitaWorstBlockStereo)->Apply (worstBlockCases);
BENCHMARK (BM_FirFilterWorstBlockTrueStereo)->Apply (worstBlockCases);
BENCHMARK (BM_ZitaWorstBlockTrueStereo)->Apply (worstBlockCases);
