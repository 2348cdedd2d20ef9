/*
 * Renders noise through the effect on a thread of its own and scans each output block. The
 * constructor starts the thread, and stop() sets a flag that the loop tests between blocks, then
 * joins. The block count is atomic for use while rendering; the peak and non-finite tallies are
 * plain fields, readable only after the join.
 */
#include "tests/plugin/hosts/BlockThread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm::test
{

BlockThread::BlockThread (Vst2Effect& effectToRun, int blockSizeToUse, LockingHost& host, std::function<void()> pacerToUse)
    : effect (effectToRun),
      blockSize (blockSizeToUse),
      pacer (std::move (pacerToUse)),
      thread ([this, &host] { run (host); })
{
}

BlockThread::~BlockThread()
{
    stop();
}

// May be called again, as the destructor does: a joined thread is no longer joinable.
void BlockThread::stop()
{
    isStopping.store (true);
    if (thread.joinable())
        thread.join();
}

void BlockThread::waitForBlocks (long count) const
{
    while (rendered.load() < count)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void BlockThread::run (LockingHost& host)
{
    host.nameThread ("audio");
    const auto numChannels = static_cast<std::size_t> (effect.numChannels());
    const auto frames = static_cast<std::size_t> (blockSize);
    std::vector<std::vector<float>> inputs (numChannels, std::vector<float> (frames));
    auto outputs = inputs;
    std::vector<float*> inputPointers, outputPointers;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        inputPointers.push_back (inputs[channel].data());
        outputPointers.push_back (outputs[channel].data());
    }

    std::uint32_t noise = 1;
    // The flag is tested again after the pacer, which may have returned only because of the stop.
    while (! isStopping.load())
    {
        if (pacer)
        {
            pacer();
            if (isStopping.load())
                break;
        }

        for (std::size_t frame = 0; frame < frames; ++frame)
        {
            // The top 24 bits, divided by 2^23 and less 1, span -1 to just under 1. The first step
            // gives 3967065, so about -0.0527 after scaling.
            noise = noise * 1664525u + 1013904223u;
            const float sample = 0.1f * (static_cast<float> (noise >> 8) / 8388608.0f - 1.0f);
            for (auto& input : inputs)
                input[frame] = sample;
        }

        effect.process (inputPointers.data(), outputPointers.data(), blockSize);

        for (const auto& output : outputs)
            for (const float sample : output)
            {
                if (std::isfinite (sample))
                    largest = std::max (largest, std::abs (sample));
                else
                    ++nonFinite;
            }
        // Counted after the scan, so waitForBlocks() sees only checked blocks.
        rendered.fetch_add (1);
    }
}

} // namespace kelm::test
