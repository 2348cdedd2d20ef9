// Legacy Hall's new output filters: built off the audio thread, kept up with the network output,
// and taken over by the rendering thread without waiting or a block of extra work.

#include "engine/reverb/FdnReverb.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelm::audio
{
namespace
{
/** How often the builder looks for new network output while it keeps a new filter up with the
    stream, and how long the stream may stand still before it stops: rendering has stopped, or
    the host pauses between long blocks. It waits longer while the newest blocks have not been
    handed over to it (the rendering thread found the history's publish lock held), which the
    blocks would otherwise have to feed the filter themselves. */
constexpr auto followInterval = std::chrono::microseconds (100);
constexpr auto stillStreamTime = std::chrono::milliseconds (2);
constexpr auto stoppedStreamTime = std::chrono::milliseconds (20);
} // namespace

void FdnReverb::buildPendingState()
{
    {
        const std::lock_guard<std::mutex> lock (standbyMutex);
        if (numOutputSpeakers.load() == 0)
            return;
        loadOutputResponse (standbyOutputFilter);
        startStandbyFromHistory();
        standbyReady = true;
        standbyFollowing.store (true);
    }
    followStreamUntilTakenOver();
}

void FdnReverb::followStreamUntilTakenOver()
{
    // The rendering thread takes the new filter over only once it has been given exactly the
    // stream the running filter has, so that the takeover costs that thread nothing: the blocks
    // it renders meanwhile are fed to the new filter here.
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    for (;;)
    {
        std::this_thread::sleep_for (followInterval);
        const std::lock_guard<std::mutex> lock (standbyMutex);
        if (! standbyReady)
            break;
        if (followStream())
        {
            lastProgress = Clock::now();
            continue;
        }
        const auto stillFor = Clock::now() - lastProgress;
        const bool allHandedOver = standbyPosition == renderedPosition.load();
        if (stillFor > (allHandedOver ? stillStreamTime : stoppedStreamTime))
            break;
    }
    standbyFollowing.store (false);
}

void FdnReverb::startStandbyFromHistory()
{
    // The reset count before the snapshot: a reset after it is seen by whoever feeds the filter
    // next.
    const std::uint32_t resets = resetCount.load();
    const std::int64_t position = outputHistory.snapshot (outputResponseLength(), standbyStart);
    startStandby (resets, position);
}

void FdnReverb::startStandby (std::uint32_t resets, std::int64_t position)
{
    // Every frame the recent output completes is computed here, so the rendering thread only
    // computes what its own blocks complete, as it does in a steady stream.
    if (standbyStart.getNumSamples() > 0)
    {
        standbyOutputFilter.primeHistory (standbyStart);
        standbyOutputFilter.computeFramesAhead (false);
    }
    else
    {
        standbyOutputFilter.reset();
    }
    standbyPosition = position;
    standbyResets = resets;
}

bool FdnReverb::followStream()
{
    const std::uint32_t resets = resetCount.load();
    const std::int64_t newest = outputHistory.snapshot (outputResponseLength(), standbyStart);
    const std::int64_t oldest = newest - standbyStart.getNumSamples();
    // A reset since (the stream restarted from silence), or more than the history holds: the
    // filter starts again from what it holds.
    if (resets != standbyResets || oldest > standbyPosition)
    {
        startStandby (resets, newest);
        return true;
    }
    if (newest == standbyPosition)
        return false;

    for (auto start = static_cast<int> (standbyPosition - oldest); start < standbyStart.getNumSamples(); start += followPieceSamples)
    {
        const int count = std::min (followPieceSamples, standbyStart.getNumSamples() - start);
        standbyPiece.setSize (standbyStart.getNumChannels(), count);
        standbyPiece.copyFrom (0, standbyStart, start, start + count);
        standbyOutputFilter.advance (standbyPiece, false);
    }
    standbyPosition = newest;
    return true;
}

void FdnReverb::takeStandbyOutputFilter (int blockSize)
{
    // The builder holds the lock while it builds or feeds: then the running filter carries on.
    const std::unique_lock<std::mutex> lock (standbyMutex, std::try_to_lock);
    if (! lock.owns_lock() || ! standbyReady)
        return;

    // A reset since the builder took its input: the new filter starts from silence too.
    const std::uint32_t resets = resetCount.load();
    if (resets != standbyResets)
    {
        standbyOutputFilter.reset();
        standbyPosition = outputHistory.getPosition() - outputHistory.getNumSamples();
        standbyResets = resets;
    }

    if (standbyPosition != outputHistory.getPosition())
    {
        // The builder feeds it the blocks rendered since; only once it has stopped following
        // (the stream stood still) are the few left fed here, a few blocks at a time.
        if (standbyFollowing.load())
            return;
        const auto transformedBefore = standbyOutputFilter.countTransformedSamples();
        const bool caughtUp = feedRecordedSince (
            outputHistory, standbyPosition, outputResponseLength(), blockSize, catchUpBlocksPerBlock, catchUpWork,
            [this] (const Signal32& piece) { standbyOutputFilter.advance (piece, false); },
            [this] { standbyOutputFilter.reset(); });
        renderingTransformedSamples += standbyOutputFilter.countTransformedSamples() - transformedBefore;
        if (! caughtUp)
            return;
    }

    std::swap (outputFilter, standbyOutputFilter);
    standbyReady = false;
}

} // namespace kelm::audio
