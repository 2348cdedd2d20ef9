#include "engine/reverb/LatencyChunker.h"

#include <utility>

namespace kelm::audio
{

LatencyChunker::LatencyChunker (RenderFunction renderToUse) : render (std::move (renderToUse)) {}

bool LatencyChunker::isValidMode (int samples) noexcept
{
    return samples == 0 || samples == 512 || samples == 1024 || samples == 2048;
}

bool LatencyChunker::setMode (int samples)
{
    // Any other value would cut chunks of a size the engine never prepared for, or (1) of no
    // samples at all, which never empties the queue.
    if (! isValidMode (samples))
        return false;

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    if (samples == mode.load())
        return true;

    if (samples > 0 && threadPool == nullptr)
        threadPool = std::make_unique<ThreadPool> (1);

    drain();
    inputQueue.clear();
    outputQueue.clear();
    mode.store (samples);
    return true;
}

Signal32 LatencyChunker::process (const Signal32& input, bool bypassed)
{
    if (mode.load() == 0)
        return render (input, bypassed);

    const std::lock_guard<std::recursive_mutex> lock (mutex);

    // The mode may have changed while this call waited for the lock.
    const int currentMode = mode.load();
    if (currentMode == 0 || threadPool == nullptr)
        return render (input, bypassed);

    const int chunkLength = currentMode / 2;
    inputQueue.push (input);
    while (inputQueue.getNumSamples() >= chunkLength)
    {
        Signal32 chunk = inputQueue.pop (chunkLength);
        pendingResults.push_back (threadPool->enqueue (
            [this, chunk, bypassed]
            {
                // The result crosses to the audio thread in a buffer of its own: the rendered block
                // shares the renderer's work buffer, which the pool writes again for the next chunk.
                const Signal32 rendered = render (chunk, bypassed);
                return rendered.isEmpty() ? rendered : rendered.getRange (0, rendered.getNumSamples());
            }));
    }

    if (pendingResults.size() < 2)
        return {};

    // Every chunk but the newest, which keeps the pool busy while this thread waits.
    outputQueue.clear();
    while (pendingResults.size() > 1)
    {
        std::future<Signal32> result = std::move (pendingResults.front());
        pendingResults.pop_front();
        outputQueue.push (result.get());
    }

    if (outputQueue.getNumChannels() < 0)
        return {};

    Signal32 output = outputQueue.pop (static_cast<int> (outputQueue.getNumSamples()));
    outputQueue.clear();
    return output;
}

void LatencyChunker::drain()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    while (! pendingResults.empty())
    {
        std::future<Signal32> result = std::move (pendingResults.front());
        pendingResults.pop_front();
        if (result.valid())
            result.wait();
    }
}

void LatencyChunker::discardPending()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    drain();
    inputQueue.clear();
    outputQueue.clear();
}

void LatencyChunker::shutdown()
{
    drain();
    if (threadPool != nullptr)
        threadPool->shutdown();
}

} // namespace kelm::audio
