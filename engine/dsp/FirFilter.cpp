/*
 * Convolves a multichannel stream, block by block, with one or more impulse responses: a direct
 * part takes the opening taps and FFT partitions of growing size take the rest. Loading responses
 * lays out the partitions, groups them into Partition objects and sizes the history, a ring of
 * past input that both parts read. Each block then passes through beginBlock, which writes it to
 * the ring, the direct part, the partitions and endBlock. Two ring positions tie this together:
 * writePosition runs ahead of blockPosition while a block is being processed, and endBlock brings
 * them level again.
 */
#include "engine/dsp/FirFilter.h"

#include "framework/signal/VectorError.h"
#include "framework/util/MathHelpers.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorConvolution.h"

#include <algorithm>
#include <stdexcept>

namespace kelm::audio
{
namespace
{
// The % operator keeps the sign of position, so reading back past the start of the ring needs the
// correction: position -3 in a ring of 10 gives -3, then 7. length must be above 0.
int wrap (int position, int length) noexcept
{
    const int wrapped = position % length;
    return wrapped < 0 ? wrapped + length : wrapped;
}

// Runs before setImpulseResponses changes anything, so a rejected set leaves the loaded one in
// place. An empty list passes, since it means unloading.
void checkResponses (const std::vector<Signal32>& responses)
{
    for (const auto& response : responses)
        if (response.getNumChannels() != responses.front().getNumChannels()
            || response.getNumSamples() != responses.front().getNumSamples())
            throw std::invalid_argument ("FirFilter: all impulse responses need the same channel count and length");
    if (! responses.empty() && responses.front().getNumChannels() <= 0)
        throw std::invalid_argument ("FirFilter: an impulse response needs at least one channel");
}
} // namespace

FirFilter::FirFilter() = default;

FirFilter::FirFilter (const Signal32& response)
{
    setImpulseResponse (response);
}

FirFilter::~FirFilter() = default;
FirFilter::FirFilter (FirFilter&&) noexcept = default;
FirFilter& FirFilter::operator= (FirFilter&&) noexcept = default;

//==============================================================================
void FirFilter::setDenserPartitioning()
{
    // Only computeLayout reads these settings, so responses already loaded keep their layout until
    // the next setImpulseResponses.
    denser = true;
    partitionStep = denserPartitionStep;
}

// Works before or after loading: without responses only the limits are stored, and
// setImpulseResponses sizes the buffers from them later.
void FirFilter::prepare (int newMaximumBlockSize, int newMaximumResponseLength)
{
    maximumBlockSize = std::max (newMaximumBlockSize, 0);
    maximumResponseLength = std::max (newMaximumResponseLength, 0);
    largestBlockSize = std::max (largestBlockSize, maximumBlockSize);

    // Headroom only grows here, so an earlier, larger reservePriming still holds.
    headroom = std::max (headroom, maximumBlockSize);
    if (numOutputs > 0)
    {
        resizeHistory (historyNeededFor (maximumBlockSize) + headroom);
        for (auto& partition : partitions)
            partition->reserveFor (largestBlockSize);
        prepareDirectTransforms();
        prepareWorkSignals (maximumBlockSize);
    }
}

// Priming writes its whole input to the history in one piece, and writeHistory lengthens the ring
// for a piece above the headroom. Growing it here moves that allocation out of the priming call.
void FirFilter::reservePriming (int length)
{
    growHeadroom (length);
}

void FirFilter::setImpulseResponse (const Signal32& response)
{
    setImpulseResponses ({ response });
}

void FirFilter::setImpulseResponses (const std::vector<Signal32>& responses)
{
    checkResponses (responses);
    // This return also protects the calls to responses.front() below.
    if (responses.empty())
    {
        unload();
        return;
    }

    const int newOutputs = static_cast<int> (responses.size());
    const int newChannels = responses.front().getNumChannels();
    // With unchanged counts the history and both positions survive, so the new responses act at
    // once on input that has already gone by, and the old partitions stay available for reuse in
    // arrangePartitions.
    if (newOutputs != numOutputs || newChannels != numChannels)
    {
        // A new shape of stream: nothing of the old one applies.
        history = Signal32();
        writePosition = blockPosition = 0;
        // -1 marks the channel count as open; createHistoryIfMissing then takes it from
        // numChannels.
        historyChannels = -1;
        partitions.clear();
    }

    impulseResponses = responses;
    numOutputs = newOutputs;
    numChannels = newChannels;

    loadDirectTaps();
    // The order matters from here on: the layout decides which transforms and partitions are
    // needed and how far back the history must reach.
    computeLayout (responses.front().getNumSamples());
    prepareTransforms();
    arrangePartitions();

    // The length has to be settled before createHistoryIfMissing, which allocates a missing ring
    // at historyLength.
    resizeHistory (historyNeededFor (largestBlockSize) + headroom);
    createHistoryIfMissing();
    workOutputs.resize (static_cast<std::size_t> (numOutputs));
    results.resize (static_cast<std::size_t> (numOutputs));
    prepareDirectTransforms();
    prepareWorkSignals (largestBlockSize);
}

// Drops the responses and everything derived from them, while headroom, the prepared limits and
// the partitioning choice stay for the next load.
void FirFilter::unload()
{
    history = Signal32();
    writePosition = blockPosition = 0;
    historyChannels = -1;
    impulseResponses.clear();
    partitions.clear();
    partitionSizes.clear();
    partitionOffsets.clear();
    directTaps.clear();
    directTransforms.reset();
    workOutputs.clear();
    results.clear();
    numOutputs = numChannels = 0;
    coveredLength = directTapCount;
}

//==============================================================================
void FirFilter::computeLayout (int responseLength)
{
    // Suppose directTapCount were 64, the maximum size at least 256 and denser off. A response of
    // 300 taps gets a 64 at offset 64 and a 128 at offset 128, which covers 256. The next 256
    // would reach 512, so it is halved while its half still overshoots: 256 + 128 and 256 + 64
    // both pass 300, 256 + 32 does not, and a 64 is appended.
    partitionSizes.clear();
    partitionOffsets.clear();
    coveredLength = directTapCount;
    auto append = [this] (int size)
    {
        partitionSizes.push_back (size);
        partitionOffsets.push_back (coveredLength);
        coveredLength += size;
    };

    // Sizes double from directTapCount up to maximumPartitionSize and then repeat; the denser
    // layout adds a half-size partition after every partitionStep-th doubling.
    const int doublings = floorLog2 (maximumPartitionSize / directTapCount);
    int size = directTapCount;
    for (int step = 0; coveredLength < responseLength; ++step)
    {
        if (coveredLength + size > responseLength)
        {
            // The last partition: the smallest power of two whose half still fits, so that it
            // carries no more than half a partition of zeros.
            while (coveredLength + size / 2 > responseLength)
                size /= 2;
            append (size);
            // The zeros at the end of the last partition are not counted. In the example above
            // coveredLength is 300 although the partition ends at 320, which is why layoutReach
            // works from offsets and sizes instead.
            coveredLength = responseLength;
            break;
        }
        append (size);
        // With a partitionStep of 2 the extra half-size partitions follow steps 2, 4 and so on, up
        // to the step that first reaches maximumPartitionSize.
        if (denser && step > 0 && step <= doublings && step % partitionStep == 0)
            append (size / 2);
        size = std::min (2 * size, maximumPartitionSize);
    }
}

void FirFilter::prepareTransforms()
{
    // A transform of 2 * size points leaves size output samples free of circular wrap-around when
    // the response segment has size taps.
    for (const int size : partitionSizes)
        RealFft::prepare (2 * size);
}

void FirFilter::arrangePartitions()
{
    // Partitions of one size whose offsets are whole multiples of that size apart share one
    // Partition object (and so its transforms).
    struct Group
    {
        int size;
        std::vector<Partition::Segment> segments;
    };
    // Segments of 512 at offsets 512 and 1024 fall into one group; one at 1280 lies 768 from the
    // first, not a multiple of 512, and starts a group of its own.
    std::vector<Group> groups;
    auto addSegment = [&groups] (int size, Partition::Segment segment)
    {
        for (auto& group : groups)
            if (group.size == size && (segment.offset - group.segments.front().offset) % size == 0)
            {
                group.segments.push_back (segment);
                return;
            }
        groups.push_back ({ size, { segment } });
    };

    for (std::size_t index = 0; index < partitionSizes.size(); ++index)
        addSegment (partitionSizes[index], { partitionOffsets[index], partitionSizes[index] });

    // A partition that computes exactly the same segments is kept with its buffers (its frames
    // were computed with the old responses and are dropped).
    std::vector<std::unique_ptr<Partition>> arranged;
    for (auto& group : groups)
    {
        auto same = std::find_if (partitions.begin(), partitions.end(),
                                  [&group] (const auto& partition) {
                                      // The null test is needed because a partition claimed by an
                                      // earlier group has been moved out and leaves an empty
                                      // pointer behind in the list.
                                      return partition != nullptr && partition->getSize() == group.size
                                             && partition->getSegments() == group.segments;
                                  });
        if (same != partitions.end())
            arranged.push_back (std::move (*same));
        else
            arranged.push_back (std::make_unique<Partition> (numChannels, numOutputs, group.size, std::move (group.segments)));
        // Kept and new partitions alike take the new responses, as a matching layout says nothing
        // about the tap values.
        arranged.back()->setImpulseResponses (impulseResponses);
        arranged.back()->reserveFor (largestBlockSize);
    }
    partitions = std::move (arranged);
    // The flags are indexed like partitions, so they are rebuilt together with that list.
    partitionResting.assign (partitions.size(), false);
}

//==============================================================================
int FirFilter::layoutReach() const noexcept
{
    // Partitions are appended in order of offset, so the last one ends furthest out, its padding
    // zeros included.
    return partitionSizes.empty() ? 0 : partitionOffsets.back() + partitionSizes.back();
}

// Counting the prepared reach as well as the current one lets a later response of up to
// maximumResponseLength taps load without a longer ring.
int FirFilter::historyNeededFor (int blockSize) const noexcept
{
    // A tail partition reads back (offset + P) samples before the block, the direct part
    // directTapCount - 1 samples; the block itself comes on top.
    return std::max ({ layoutReach(), preparedReach(), directTapCount }) + blockSize;
}

int FirFilter::preparedReach() const noexcept
{
    // Every partition but the last ends within the response, and the last carries at most half
    // a partition of zeros past it: no layout of maximumResponseLength taps reads further back.
    return maximumResponseLength > 0 ? maximumResponseLength + maximumPartitionSize / 2 : 0;
}

void FirFilter::prepareWorkSignals (int blockSize)
{
    for (auto& work : workOutputs)
        work.setSize (numChannels, blockSize);
    for (auto& result : results)
        result.setSize (numChannels, blockSize);
    summedResult.setSize (numOutputs, blockSize);
    summedWork.setSize (numOutputs, blockSize);
    // The first output sample of a block needs reach - 1 samples before it, so 64 taps over a
    // block of 32 take a window of 95.
    const int longestReach = directTransforms != nullptr ? directTransforms->getLongestReach() : directTapCount;
    directWindow.setSize (numChannels, longestReach - 1 + blockSize);
}

void FirFilter::createHistoryIfMissing()
{
    // A count already fixed by writeHistory is kept, and an existing ring is left untouched.
    if (historyChannels < 0)
        historyChannels = numChannels;
    if (history.isEmpty() && historyChannels > 0)
        history = Signal32 (historyChannels, historyLength, 0.0f);
}

//==============================================================================
void FirFilter::writeHistory (const Signal32& block)
{
    if (historyChannels < 0)
        historyChannels = block.getNumChannels();
    const int count = block.getNumSamples();
    // Growth has to come before the copy, whose two runs can hold no more than one turn of the
    // ring. Doubling keeps repeated growth rare when pieces get longer step by step.
    if (count > headroom)
        growHeadroom (std::max (2 * headroom, count));
    createHistoryIfMissing();
    if (count <= 0)
        return;

    // In a ring of 1000 with writePosition at 900, a block of 150 puts 100 samples at the end and
    // 50 at the start, and the next write goes to 50.
    const int firstPart = std::min (count, historyLength - writePosition);
    history.copyFrom (writePosition, block, 0, firstPart);
    history.copyFrom (0, block, firstPart, count);
    writePosition = (writePosition + count) % historyLength;
}

void FirFilter::growHeadroom (int newHeadroom)
{
    if (newHeadroom <= headroom)
        return;
    // Uses the old headroom to find the increase, so it must run before the assignment below.
    resizeHistory (historyLength + newHeadroom - headroom);
    headroom = newHeadroom;
}

// Lengthens the ring without losing input and never shortens it. Without an allocated ring only
// the length is noted, for createHistoryIfMissing to use.
void FirFilter::resizeHistory (int newLength)
{
    if (newLength > historyLength && historyChannels > 0 && ! history.isEmpty())
    {
        Signal32 longer (historyChannels, newLength);
        // The new zeros go in at the write position, between the newest and the oldest sample.
        // Growing from 8 to 12 with writePosition at 3 keeps slots 0 to 2, clears 3 to 6 and moves
        // the old 3 to 7 up to 7 to 11, so reading back from the write position still meets the
        // samples in the same order.
        const int gap = newLength - historyLength;
        longer.copyFrom (0, history, 0, writePosition);
        longer.fill (0.0f, writePosition, writePosition + gap);
        longer.copyFrom (writePosition + gap, history, writePosition, historyLength);
        history = std::move (longer);
        // The samples from the write position on were older than those before it; they moved
        // with the gap, and so did a block that starts among them.
        if (blockPosition > writePosition)
            blockPosition += gap;
    }
    historyLength = std::max (historyLength, newLength);
    writePosition %= historyLength;
    blockPosition %= historyLength;
}

void FirFilter::InputHistory::copyTo (int start, Signal32& destination) const
{
    const int count = destination.getNumSamples();
    // start may be negative or past the end, but the destination can be no longer than the ring,
    // since only one wrap is handled.
    const int begin = wrap (start, length);
    const int firstPart = std::min (count, length - begin);
    destination.copyFrom (0, samples, begin, begin + firstPart);
    destination.copyFrom (firstPart, samples, 0, count - firstPart);
}

FirFilter::InputHistory::Rows FirFilter::InputHistory::readRows (int start, int count, Signal32& spare) const
{
    const int begin = wrap (start, length);
    // A range in one run is read straight from the ring, without copying. In a ring of 1000, 50
    // samples from 980 would run to 1030, so they are joined up in spare and the row offset
    // becomes 0.
    if (begin + count <= length)
        return { samples, begin };
    spare.setSize (samples.getNumChannels(), count);
    copyTo (start, spare);
    return { spare, 0 };
}

//==============================================================================
bool FirFilter::beginBlock (const Signal32& input)
{
    // False tells the caller that nothing is loaded and that no block was begun, so endBlock must
    // not follow.
    if (numOutputs == 0)
        return false;
    if (input.getNumChannels() != numChannels)
        throw std::invalid_argument ("FirFilter: the input needs as many channels as the impulse responses");

    const int blockSize = input.getNumSamples();
    // The ring must be long enough before the block goes in, or the write would cover old samples
    // that the partitions still read for this block.
    if (historyLength < historyNeededFor (blockSize))
        resizeHistory (historyNeededFor (blockSize) + headroom); // allocates: a block longer than any before
    writeHistory (input);
    largestBlockSize = std::max (largestBlockSize, blockSize);
    prepareWorkSignals (blockSize); // allocates only when the block is longer than any before
    return true;
}

void FirFilter::endBlock (int blockSize) noexcept
{
    // Moves past the block just processed, which puts blockPosition back on writePosition.
    blockPosition = (blockPosition + blockSize) % historyLength;
}

// The returned reference is to a member that the next call overwrites, so a caller that needs the
// output for longer has to copy it.
const std::vector<Signal32>& FirFilter::process (const Signal32& input)
{
    if (! beginBlock (input))
    {
        results.clear();
        return results;
    }
    const int blockSize = input.getNumSamples();
    if (blockSize > 0)
    {
        // The first taps directly, then every partition beyond them adds its share.
        const InputHistory block = currentBlock();
        const int reach = directReachFor (blockSize);
        // Has to run before the partitions, which add to what it leaves in results. Partitions
        // within its reach are skipped, as their taps would otherwise count twice.
        processDirect (blockSize, reach);
        for (std::size_t index = 0; index < partitions.size(); ++index)
            if (! restsWithin (index, reach))
                partitions[index]->process (block, results, Partition::Share::add);
    }
    endBlock (blockSize);
    return results;
}

// Copies the output of the first response, or gives an empty signal when nothing is loaded.
Signal32 FirFilter::processFirst (const Signal32& input)
{
    const auto& all = process (input);
    return all.empty() ? Signal32() : all.front();
}

// Follows the same steps as process, but into a single signal with one channel per response,
// returned by value.
Signal32 FirFilter::processSummed (const Signal32& input)
{
    if (! beginBlock (input))
        return {};
    const int blockSize = input.getNumSamples();
    if (blockSize > 0)
    {
        const InputHistory block = currentBlock();
        const int reach = directReachFor (blockSize);
        processDirectSummed (blockSize, reach);
        for (std::size_t index = 0; index < partitions.size(); ++index)
            if (! restsWithin (index, reach))
                partitions[index]->processSummed (block, summedResult, Partition::Share::add);
    }
    endBlock (blockSize);
    return summedResult;
}

// Takes the input into the stream without giving output, so the direct part is left out. summed
// selects the same partition call as processSummed or process would make.
void FirFilter::advance (const Signal32& input, bool summed)
{
    if (! beginBlock (input))
        return;
    const int blockSize = input.getNumSamples();
    if (blockSize > 0)
    {
        // Every partition beyond the direct part's reach still computes its frames and hands
        // over its share, so that the queues stay in step with the stream; the shares go to the
        // work signals and no further.
        const InputHistory block = currentBlock();
        const int reach = directReachFor (blockSize);
        for (std::size_t index = 0; index < partitions.size(); ++index)
        {
            if (restsWithin (index, reach))
                continue;
            if (summed)
                partitions[index]->processSummed (block, summedWork);
            else
                partitions[index]->process (block, workOutputs);
        }
    }
    endBlock (blockSize);
}

//==============================================================================
Signal32 FirFilter::filterCentred (const Signal32& input, bool extendEdges)
{
    if (numOutputs == 0)
        return {};
    if (input.getNumChannels() != numChannels)
        throw std::invalid_argument ("FirFilter: the input needs as many channels as the impulse responses");

    const int count = input.getNumSamples();
    const int length = impulseResponses.front().getNumSamples();
    if (count == 0 || length == 0)
        return Signal32 (numChannels, count, 0.0f);

    // A response of 5 taps gets 2 samples of padding on each side; one of 4 gets 1 before and 2
    // after.
    const int before = (length - 1) / 2;
    const int after = length - before - 1;
    reset();
    centredInput.setSize (numChannels, count + length - 1);
    centredInput.copyFrom (before, input);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* row = input.getReadPointer (channel);
        // Repeating the edge samples keeps the ends from being pulled towards zero. The early
        // return for an empty input makes row[0] and row[count - 1] valid here.
        centredInput.fill (extendEdges ? row[0] : 0.0f, 0, before, channel);
        centredInput.fill (extendEdges ? row[count - 1] : 0.0f, before + count, before + count + after, channel);
    }
    // The first length - 1 outputs lack a full window and are dropped. With 5 taps and 10 samples
    // the padded input has 14, and output 4, the first one kept, covers input -2 to 2.
    return process (centredInput).front().getRange (length - 1, count);
}

void FirFilter::reset()
{
    // Both positions stay where they are, because in a silent history every starting point reads
    // the same.
    history.clear();
    for (auto& partition : partitions)
        partition->resetToSilence();
    partitionResting.assign (partitions.size(), false);
}

void FirFilter::primeHistory (const Signal32& input)
{
    // Without loaded responses numChannels is 0 and the count is not checked.
    if (numChannels > 0 && input.getNumChannels() != numChannels)
        throw std::invalid_argument ("FirFilter: the input needs as many channels as the impulse responses");
    // The frames of the primed input are computed from the history (computeFramesAhead, or the
    // next blocks), not taken as silence.
    history.clear();
    for (auto& partition : partitions)
        partition->reset();
    partitionResting.assign (partitions.size(), false);
    writeHistory (input);
    // Counts the primed input as already past, so the next block starts right after it.
    // writeHistory may have lengthened the ring, so the wrap has to use the length as it is now.
    blockPosition = (blockPosition + input.getNumSamples()) % historyLength;
}

void FirFilter::computeFramesAhead (bool summed)
{
    if (numOutputs == 0)
        return;
    createHistoryIfMissing();
    // No block size is known yet, so directTapCount serves as the reach, and partitions that a
    // longer direct reach would cover are computed too.
    for (std::size_t index = 0; index < partitions.size(); ++index)
        if (! restsWithin (index, directTapCount))
            partitions[index]->computeFramesAhead (currentBlock(), summed);
}

std::int64_t FirFilter::countTransformedSamples() const noexcept
{
    // Sums over the present partitions only, so the total can fall when new responses replace some
    // of them.
    std::int64_t count = 0;
    for (const auto& partition : partitions)
        count += partition->getTransformedSamples();
    return count;
}

} // namespace kelm::audio
