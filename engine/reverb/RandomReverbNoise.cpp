#include "engine/reverb/RandomReverb.h"

// The noise that the tail is shaped from: one continuous stream of Gaussian noise, windowed
// into frames a hop apart and transformed, with a few spectra queued ahead. Audio thread (and
// prepare and reset); allocates nothing once the chunk pool has its steady size.

namespace kelm::audio
{

bool RandomReverb::needsFreshNoise() const noexcept
{
    return noiseQueue.getNumSamples() < fftSize;
}

void RandomReverb::queueFreshNoise()
{
    const auto queued = noiseQueue.getNumSamples();
    if (queued < fftSize)
    {
        Signal32& fresh = noiseChunks.acquire (numOutputs, fftSize - static_cast<int> (queued));
        noise.fill (fresh);
        noiseQueue.push (fresh);
    }
}

void RandomReverb::queueNoiseSpectrum()
{
    queueFreshNoise();
    noiseQueue.peekInto (noiseFrame);
    noiseQueue.skip (hopSize);
    noiseFrame *= noiseWindow;

    // The callers keep at most two spectra waiting besides the one a pending synthesis reads
    // (reset queues three with none pending), so a slot is always free.
    if (numNoiseSpectra == noiseSpectrumSlots - 1 && synthesisChannel < numOutputs)
        finishSynthesis();
    if (numNoiseSpectra == noiseSpectrumSlots)
    {
        oldestNoiseSpectrum = (oldestNoiseSpectrum + 1) % noiseSpectrumSlots;
        --numNoiseSpectra;
    }
    auto& slot = noiseSpectra[static_cast<std::size_t> ((oldestNoiseSpectrum + numNoiseSpectra) % noiseSpectrumSlots)];
    fft.forward (noiseFrame, slot);
    ++numNoiseSpectra;
}

} // namespace kelm::audio
