#include "engine/reverb/RandomReverb.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorArithmetic.h"

#include <utility>

// The noise that the tail is shaped from: one continuous stream of Gaussian noise, windowed
// into frames a hop apart and transformed, with a few spectra queued ahead; the draws and the
// transforms go one output channel a step. Audio thread (and prepare and reset); allocates
// nothing once the chunk pool has its steady size.

namespace kelm::audio
{

bool RandomReverb::needsFreshNoise() const noexcept
{
    return noiseQueue.getNumSamples() < fftSize;
}

void RandomReverb::queueFreshNoise()
{
    while (needsFreshNoise())
        drawNextNoiseChannel();
}

void RandomReverb::drawNextNoiseChannel()
{
    ++frameStepCount;
    // The chunk holds what the next frame of noise lacks; nothing takes a noise chunk or skips
    // noise until it is queued, since queueing a spectrum draws the rest of it first.
    if (freshNoise == nullptr)
    {
        freshNoise = &noiseChunks.acquire (numOutputs, fftSize - static_cast<int> (noiseQueue.getNumSamples()));
        freshNoiseChannel = 0;
    }

    // The generator has one channel: a channel's draws follow the previous channel's in its one
    // stream, in the order in which a fill of all channels at once takes them.
    const int count = freshNoise->getNumSamples();
    freshNoiseRow.setSize (1, count);
    noise.fill (freshNoiseRow);
    copyFloats (freshNoiseRow.getReadPointer (0), freshNoise->getWritePointer (freshNoiseChannel), count);

    if (++freshNoiseChannel == numOutputs)
        noiseQueue.push (*std::exchange (freshNoise, nullptr));
}

void RandomReverb::queueNoiseSpectrum()
{
    if (! isTransformingNoise())
        beginNoiseSpectrum();
    while (isTransformingNoise())
        transformNextNoiseChannel();
}

void RandomReverb::beginNoiseSpectrum()
{
    ++frameStepCount;
    queueFreshNoise();
    noiseQueue.peekInto (noiseFrame);
    noiseQueue.skip (hopSize);

    // The callers keep at most two spectra waiting besides the one a pending synthesis reads
    // (reset queues three with none pending), so a slot is always free. The slot after the
    // waiting ones stays the same while the spectrum is transformed: taking the oldest moves
    // the start of the list and shortens it alike.
    if (numNoiseSpectra == noiseSpectrumSlots - 1 && synthesisChannel < numOutputs)
        finishSynthesis();
    if (numNoiseSpectra == noiseSpectrumSlots)
    {
        oldestNoiseSpectrum = (oldestNoiseSpectrum + 1) % noiseSpectrumSlots;
        --numNoiseSpectra;
    }
    noiseSpectrumChannel = 0;
}

void RandomReverb::transformNextNoiseChannel()
{
    ++frameStepCount;
    const int channel = noiseSpectrumChannel;
    auto& slot = noiseSpectra[static_cast<std::size_t> ((oldestNoiseSpectrum + numNoiseSpectra) % noiseSpectrumSlots)];
    float* frame = noiseFrame.getWritePointer (channel);
    const int step = noiseTransformStep;
    if (step == 0)
        checkVectorStatus (platform::multiply (frame, noiseWindow.getReadPointer (channel), frame, fftSize));
    forwardTransformStep (noiseFft, step, frame, slot.getWritePointer (channel));
    if (++noiseTransformStep < transformSteps)
        return;
    noiseTransformStep = 0;

    if (++noiseSpectrumChannel == numOutputs)
    {
        noiseSpectrumChannel = notTransformingNoise;
        ++numNoiseSpectra;
    }
}

} // namespace kelm::audio
