#include "engine/dsp/FirFilter.h"

#include "framework/signal/VectorError.h"
#include "platform/vector/VectorArithmetic.h"

#include <algorithm>

namespace kelm::audio
{

FirFilter::Partition::Partition (int channels, int outputs, int size, std::vector<Segment> partitionSegments)
    : numOutputs (outputs),
      numChannels (channels),
      fftSize (2 * size),
      segments (std::move (partitionSegments)),
      segment (channels, 2 * size),
      productSpectrum (std::max (channels, outputs), size + 1),
      inverseResult (std::max (channels, outputs), 2 * size),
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
    return static_cast<int> (outputQueues.front().getNumSamples());
}

int FirFilter::Partition::countDueFrames (int blockSize, int& lag) const noexcept
{
    // The next frame to compute starts where the queue ends; the first segment's input for it
    // starts lag samples before the block. Every frame whose input lies within what the history
    // holds (up to the end of this block) is computed now.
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
    }
    return inputSpectra[slot];
}

void FirFilter::Partition::gatherInputSpectra (const InputHistory& input, int start)
{
    // A segment that lags d frames behind the first reads the input of d frames earlier.
    const int size = getSize();
    for (std::size_t index = 0; index < segments.size(); ++index)
    {
        const int delay = segmentDelays[index];
        frameSpectra[index] = &inputSpectrum (input, nextFrame - delay, start - delay * size);
    }
    ++nextFrame;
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
    // Allocates: the queues are longer than ever before (the first blocks of a block size).
    framePool.emplace_back (std::max (numChannels, numOutputs), getSize());
    framePool.back().setSize (channels, getSize());
    nextPoolFrame = 0;
    return framePool.back();
}

void FirFilter::Partition::queueFrame (SignalFifo& queue, int channels)
{
    // Overlap-save: the second half of the inverse transform is the frame.
    Signal32& frame = acquireFrame (channels);
    inverseResult.copyTo (getSize(), frame);
    queue.push (frame);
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
void FirFilter::Partition::process (const InputHistory& input, std::vector<Signal32>& results)
{
    useQueuesFor (false);
    const int size = getSize();
    const int bins = size + 1;
    int lag = 0;
    const int frames = countDueFrames (results.front().getNumSamples(), lag);
    productSpectrum.setSize (numChannels, bins);
    inverseResult.setSize (numChannels, fftSize);

    for (int frame = 0; frame < frames; ++frame)
    {
        gatherInputSpectra (input, input.blockStart + frame * size - lag);
        for (std::size_t output = 0; output < outputQueues.size(); ++output)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* product = productSpectrum.getWritePointer (channel);
                for (std::size_t index = 0; index < segments.size(); ++index)
                {
                    const auto* inputBins = frameSpectra[index]->getReadPointer (channel);
                    const auto* responseBins = irSpectra[index][output].getReadPointer (channel);
                    checkVectorStatus (index == 0 ? platform::multiply (inputBins, responseBins, product, bins)
                                                  : platform::addProduct (inputBins, responseBins, product, bins));
                }
            }
            fft.inverseOverwritingInput (productSpectrum, inverseResult);
            queueFrame (outputQueues[output], numChannels);
        }
    }

    for (std::size_t output = 0; output < outputQueues.size(); ++output)
        outputQueues[output].popInto (results[output]);
}

void FirFilter::Partition::processSummed (const InputHistory& input, Signal32& result)
{
    useQueuesFor (true);
    const int size = getSize();
    const int bins = size + 1;
    int lag = 0;
    const int frames = countDueFrames (result.getNumSamples(), lag);
    productSpectrum.setSize (numOutputs, bins);
    inverseResult.setSize (numOutputs, fftSize);

    for (int frame = 0; frame < frames; ++frame)
    {
        gatherInputSpectra (input, input.blockStart + frame * size - lag);
        for (int output = 0; output < numOutputs; ++output)
        {
            auto* product = productSpectrum.getWritePointer (output);
            bool first = true;
            for (std::size_t index = 0; index < segments.size(); ++index)
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    const auto* inputBins = frameSpectra[index]->getReadPointer (channel);
                    const auto* responseBins = irSpectra[index][static_cast<std::size_t> (output)].getReadPointer (channel);
                    checkVectorStatus (first ? platform::multiply (inputBins, responseBins, product, bins)
                                             : platform::addProduct (inputBins, responseBins, product, bins));
                    first = false;
                }
        }
        fft.inverseOverwritingInput (productSpectrum, inverseResult);
        queueFrame (outputQueues.front(), numOutputs);
    }

    outputQueues.front().popInto (result);
}

//==============================================================================
void FirFilter::Partition::reset()
{
    for (auto& queue : outputQueues)
        queue.clear();
    std::fill (spectrumFrames.begin(), spectrumFrames.end(), -1);
}

} // namespace kelm::audio
