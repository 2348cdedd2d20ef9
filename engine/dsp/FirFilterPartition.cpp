#include "engine/dsp/FirFilter.h"

#include "framework/signal/VectorError.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorCopy.h"

#include <algorithm>
#include <complex>

namespace kelm::audio
{

FirFilter::Partition::Partition (int channels, int outputs, int size, std::vector<Segment> partitionSegments)
    : numOutputs (outputs),
      numChannels (channels),
      fftSize (2 * size),
      segments (std::move (partitionSegments)),
      segment (channels, 2 * size),
      rowSpectrum (1, size + 1),
      rowResult (1, 2 * size),
      outputQueues (static_cast<std::size_t> (outputs)),
      irSpectra (segments.size())
{
    for (const auto& each : segments)
        segmentDelays.push_back ((each.offset - segments.front().offset) / size);

    // The delay line holds the input spectra of as many frames as the last segment lags behind.
    const auto delayLineLength = static_cast<std::size_t> (segmentDelays.back() + 1);
    inputSpectra.reserve (delayLineLength);
    for (std::size_t slot = 0; slot < delayLineLength; ++slot)
        inputSpectra.emplace_back (channels, size + 1);
    spectrumFrames.assign (delayLineLength, -1);
    // Frame numbers start past the longest delay, so that no frame a segment asks for is
    // negative (and none looks like an empty slot).
    nextFrame = static_cast<std::int64_t> (delayLineLength);
    frameSpectra.resize (segments.size());
    fft.setSize (fftSize);
}

void FirFilter::Partition::setImpulseResponses (const std::vector<Signal32>& responses)
{
    const int size = getSize();
    const int irLength = responses.empty() ? 0 : responses.front().getNumSamples();
    const float scale = 1.0f / static_cast<float> (fftSize);

    for (std::size_t index = 0; index < segments.size(); ++index)
    {
        const Segment& part = segments[index];
        const int taps = std::clamp (std::min (part.tapCount, irLength - part.offset), 0, size);
        auto& spectra = irSpectra[index];
        spectra.resize (responses.size());
        for (std::size_t output = 0; output < responses.size(); ++output)
        {
            segment.clear();
            segment.copyFrom (0, responses[output], part.offset, part.offset + taps);
            ComplexSignal32& spectrum = spectra[output];
            spectrum.setSize (numChannels, size + 1);
            fft.forward (segment, spectrum);
            // The transforms do not scale; scaling the response once spares a pass over every frame.
            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* bins = reinterpret_cast<float*> (spectrum.getWritePointer (channel));
                checkVectorStatus (platform::multiplyByConstant (bins, scale, bins, 2 * (size + 1)));
            }
        }
    }
    reset();
}

//==============================================================================
int FirFilter::Partition::getQueuedSamples() const noexcept
{
    return samplesBeforePendingFrame() + (pendingSteps > 0 ? getSize() : 0);
}

int FirFilter::Partition::samplesBeforePendingFrame() const noexcept
{
    // Summed frames go to the first queue whole; otherwise the last queue gets its share of a
    // frame last. Either way that queue never holds the frame in progress.
    const auto& queue = queuesHoldSummedFrames ? outputQueues.front() : outputQueues.back();
    return static_cast<int> (queue.getNumSamples());
}

int FirFilter::Partition::countDueFrames (int blockSize, int& lag) const noexcept
{
    // The next frame to start begins where the queue (with the frame in progress) ends; the
    // first segment's input for it starts lag samples before the block. Every frame whose input
    // lies within what the history holds (up to the end of this block) is started now.
    const int size = getSize();
    lag = getOffset() + size - getQueuedSamples();
    return (lag + blockSize) / size - 1;
}

const ComplexSignal32& FirFilter::Partition::inputSpectrum (const InputHistory& input, std::int64_t frame, int start)
{
    // Each input segment is transformed once and kept while a later segment still needs it;
    // after a reset the delay line fills again from the history.
    const auto slot = static_cast<std::size_t> (frame % static_cast<std::int64_t> (inputSpectra.size()));
    if (spectrumFrames[slot] != frame)
    {
        input.copyTo (start, segment);
        fft.forward (segment, inputSpectra[slot]);
        spectrumFrames[slot] = frame;
        transformedSamples += static_cast<std::int64_t> (numChannels) * fftSize;
    }
    return inputSpectra[slot];
}

Signal32& FirFilter::Partition::acquireFrame (int channels)
{
    // A frame buffer that no queue shares any more is free. The queues release their frames in
    // the order they were pushed, so the search usually stops at its first step.
    for (std::size_t step = 0; step < framePool.size(); ++step)
    {
        const std::size_t index = (nextPoolFrame + step) % framePool.size();
        if (framePool[index].getData().use_count() == 1)
        {
            nextPoolFrame = (index + 1) % framePool.size();
            framePool[index].setSize (channels, getSize());
            return framePool[index];
        }
    }
    // Allocates: the queues are longer than reserveFor made room for (blocks longer than
    // prepared, or no prepare).
    framePool.emplace_back (std::max (numChannels, numOutputs), getSize());
    framePool.back().setSize (channels, getSize());
    nextPoolFrame = 0;
    return framePool.back();
}

void FirFilter::Partition::useQueuesFor (bool summedFrames)
{
    if (summedFrames != queuesHoldSummedFrames)
    {
        reset();
        queuesHoldSummedFrames = summedFrames;
    }
}

//==============================================================================
void FirFilter::Partition::startFrame (const InputHistory& input, int start)
{
    // A segment that lags d frames behind the first reads the input of d frames earlier; those
    // spectra were transformed for earlier frames (unless a reset dropped them).
    const int size = getSize();
    newestFrame = nextFrame++;
    for (std::size_t index = 1; index < segments.size(); ++index)
    {
        const int delay = segmentDelays[index];
        frameSpectra[index] = &inputSpectrum (input, newestFrame - delay, start - delay * size);
    }
    // The newest segment waits in the segment buffer for its transforms, a channel a step.
    newestSlot = static_cast<std::size_t> (newestFrame % static_cast<std::int64_t> (inputSpectra.size()));
    spectrumFrames[newestSlot] = -1;
    input.copyTo (start, segment);
    frameSpectra.front() = &inputSpectra[newestSlot];

    pendingStep = pendingBlock = 0;
    pendingSteps = numChannels + (queuesHoldSummedFrames ? numOutputs : numOutputs * numChannels);
}

int FirFilter::Partition::stepsForBlock (int blockSize) noexcept
{
    const int before = samplesBeforePendingFrame();
    if (before < blockSize || blockSize <= 0)
        return pendingSteps - pendingStep; // this block needs the frame
    // The steps spread evenly over the blocks from the frame's start to the one that needs it,
    // each placed in the middle of its share, away from the frame's first and last blocks (where
    // the frames of the partitions of the sizes below complete too).
    if (pendingBlock == 0)
        pendingBlocks = before / blockSize + 1;
    const int target = (2 * pendingSteps * (pendingBlock + 1) + pendingBlocks) / (2 * pendingBlocks);
    ++pendingBlock;
    return std::clamp (target, pendingStep, pendingSteps) - pendingStep;
}

void FirFilter::Partition::runFrameSteps (int count)
{
    for (; count > 0 && pendingStep < pendingSteps; --count, ++pendingStep)
    {
        if (pendingStep < numChannels)
        {
            forwardStep (pendingStep);
            continue;
        }
        const int row = pendingStep - numChannels;
        if (queuesHoldSummedFrames)
            inverseStep (row, 0);
        else
            inverseStep (row / numChannels, row % numChannels);
    }
    if (pendingStep >= pendingSteps)
        pendingSteps = pendingStep = 0;
}

void FirFilter::Partition::forwardStep (int channel)
{
    fft.forwardChannel (segment, channel, inputSpectra[newestSlot]);
    transformedSamples += fftSize;
    if (channel == numChannels - 1)
        spectrumFrames[newestSlot] = newestFrame;
}

void FirFilter::Partition::inverseStep (int output, int channel)
{
    // Summed, a frame is one numOutputs-row buffer in the one queue, a row per output; else each
    // output's queue gets a numChannels-row frame, a row per channel.
    const int rows = queuesHoldSummedFrames ? numOutputs : numChannels;
    const int row = queuesHoldSummedFrames ? output : channel;
    if (row == 0)
        frameBeingFilled = &acquireFrame (rows);

    sumProducts (output, channel);
    fft.inverseOverwritingInput (rowSpectrum, rowResult);
    transformedSamples += fftSize;
    // Overlap-save: the second half of the inverse transform is the frame.
    checkVectorStatus (platform::moveBytes (rowResult.getReadPointer (0) + getSize(), frameBeingFilled->getWritePointer (row),
                                            getSize() * static_cast<int> (sizeof (float))));

    if (row == rows - 1)
    {
        outputQueues[queuesHoldSummedFrames ? 0 : static_cast<std::size_t> (output)].push (*frameBeingFilled);
        frameBeingFilled = nullptr;
    }
}

void FirFilter::Partition::sumProducts (int output, int channel)
{
    const int bins = getSize() + 1;
    auto* product = rowSpectrum.getWritePointer (0);
    const int firstChannel = queuesHoldSummedFrames ? 0 : channel;
    const int endChannel = queuesHoldSummedFrames ? numChannels : channel + 1;
    bool first = true;
    for (std::size_t index = 0; index < segments.size(); ++index)
        for (int c = firstChannel; c < endChannel; ++c)
        {
            const auto* inputBins = frameSpectra[index]->getReadPointer (c);
            const auto* responseBins = irSpectra[index][static_cast<std::size_t> (output)].getReadPointer (c);
            checkVectorStatus (first ? platform::multiply (inputBins, responseBins, product, bins)
                                     : platform::addProduct (inputBins, responseBins, product, bins));
            first = false;
        }
}

void FirFilter::Partition::computeFrames (const InputHistory& input, int blockSize)
{
    if (pendingSteps > 0)
        runFrameSteps (stepsForBlock (blockSize));

    int lag = 0;
    const int frames = countDueFrames (blockSize, lag);
    for (int frame = 0; frame < frames; ++frame)
    {
        runFrameSteps (pendingSteps); // a frame still in progress goes first
        startFrame (input, input.blockStart + frame * getSize() - lag);
        runFrameSteps (frame == frames - 1 ? stepsForBlock (blockSize) : pendingSteps);
    }
}

void FirFilter::Partition::computeFramesAhead (const InputHistory& input, bool summed)
{
    // A block of no samples needs every frame its input completes, and takes none.
    useQueuesFor (summed);
    computeFrames (input, 0);
}

//==============================================================================
void FirFilter::Partition::process (const InputHistory& input, std::vector<Signal32>& results, Share share)
{
    useQueuesFor (false);
    computeFrames (input, results.front().getNumSamples());
    for (std::size_t output = 0; output < outputQueues.size(); ++output)
        takeShare (outputQueues[output], results[output], share);
}

void FirFilter::Partition::processSummed (const InputHistory& input, Signal32& result, Share share)
{
    useQueuesFor (true);
    computeFrames (input, result.getNumSamples());
    takeShare (outputQueues.front(), result, share);
}

void FirFilter::Partition::takeShare (SignalFifo& queue, Signal32& result, Share share)
{
    if (share == Share::add)
        queue.popAddInto (result);
    else
        queue.popInto (result);
}

//==============================================================================
void FirFilter::Partition::reset()
{
    for (auto& queue : outputQueues)
        queue.clear();
    std::fill (spectrumFrames.begin(), spectrumFrames.end(), -1);
    pendingSteps = pendingStep = pendingBlock = 0;
    frameBeingFilled = nullptr;
}

void FirFilter::Partition::resetToSilence()
{
    reset();

    // The input spectra of the frames before the next one: those of silence. A segment that
    // lags d frames behind reads frame next - d, whose input lies wholly before the next block.
    const auto slots = static_cast<std::int64_t> (inputSpectra.size());
    for (std::int64_t frame = nextFrame - slots; frame < nextFrame; ++frame)
    {
        const auto slot = static_cast<std::size_t> (frame % slots);
        ComplexSignal32& spectrum = inputSpectra[slot];
        for (int channel = 0; channel < spectrum.getNumChannels(); ++channel)
            std::fill_n (spectrum.getWritePointer (channel), spectrum.getNumSamples(), std::complex<float> {});
        spectrumFrames[slot] = frame;
    }

    // Silent frames up to the first segment's offset: the next frame to compute then starts a
    // partition before the next block, as in a steady stream, so that each block computes only
    // the frames its own samples complete.
    const int size = getSize();
    const int queued = getOffset();
    const int rows = queuesHoldSummedFrames ? numOutputs : numChannels;
    const std::size_t queues = queuesHoldSummedFrames ? 1 : outputQueues.size();
    for (std::size_t queue = 0; queue < queues; ++queue)
    {
        for (int frame = 0; frame * size < queued; ++frame)
        {
            Signal32& silent = acquireFrame (rows);
            silent.clear();
            outputQueues[queue].push (silent);
        }
        outputQueues[queue].skip (static_cast<int> (outputQueues[queue].getNumSamples()) - queued);
    }
}

void FirFilter::Partition::reserveFor (int maximumBlockSize)
{
    reset();
    if (maximumBlockSize <= 0)
        return;

    // A block of B computes every frame its input completes, which leaves at most offset + B
    // samples queued before it takes its share; those lie in at most (offset + B) / P + 2 frames
    // (the front one partly taken). Each output's queue holds frames of its own (one queue in
    // the summed form), and one more frame is being filled.
    const int size = getSize();
    const auto framesPerQueue = static_cast<std::size_t> ((getOffset() + maximumBlockSize) / size + 2);
    const std::size_t framesNeeded = framesPerQueue * outputQueues.size() + 1;
    while (framePool.size() < framesNeeded)
        framePool.emplace_back (std::max (numChannels, numOutputs), size);
    nextPoolFrame = 0;

    // The queues' rings only grow: filled once to their longest, they keep the room.
    for (auto& queue : outputQueues)
    {
        for (std::size_t frame = 0; frame < framesPerQueue; ++frame)
            queue.push (framePool[frame]);
        queue.clear();
    }
}

} // namespace kelm::audio
