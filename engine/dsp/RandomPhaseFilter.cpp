#include "engine/dsp/RandomPhaseFilter.h"

#include "engine/dsp/NoiseGenerator.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/MathHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace kelm::audio
{
namespace
{
/** Rounds of "flatten the magnitude, then window in time": each round brings the response
    closer to both flat and short. */
constexpr int phaseIterations = 128;

/** The seed of the design noise: the same layout always gets the same phases. */
constexpr unsigned int designSeed = 1;

/** numChannels x transformSize: 1 + max(2 slope, 0) - i x 2 slope / length for i < length,
    0 after; so the response is confined to length samples, with its energy tilted by slope. */
Signal32 makeEnvelope (int numChannels, int transformSize, int length, float slope)
{
    Signal32 envelope (1, transformSize, 0.0f);
    float* const row = envelope.getWritePointer (0);
    const float start = 1.0f + std::max (2.0f * slope, 0.0f);
    for (int i = 0; i < length; ++i)
        row[i] = start - static_cast<float> (i) * 2.0f * slope / static_cast<float> (length);
    return envelope.duplicateChannel (numChannels);
}
} // namespace

void RandomPhaseFilter::design (const SpeakerConfiguration& layout, float lengthSeconds, float slope)
{
    const int newLength = std::max (static_cast<int> (lengthSeconds * layout.getSampleRate()), 0);
    const int transformSize = nextPowerOfTwo (std::max (2 * newLength, 2));
    const int numChannels = layout.getNumSpeakers();
    const int numBins = transformSize / 2 + 1;

    fft.setSize (transformSize);
    const Signal32 envelope = makeEnvelope (numChannels, transformSize, newLength, slope);
    const Signal32 unitMagnitude (numChannels, numBins, 1.0f);

    NoiseGenerator noise;
    noise.setGaussian (numChannels, 1.0f, 0.0f, designSeed);
    Signal32 response = noise.generate (transformSize);
    ComplexSignal32 spectrum (numChannels, numBins);
    for (int round = 0; round < phaseIterations; ++round)
    {
        fft.forward (response, spectrum);
        fft.inverse (polarToComplex (unitMagnitude, spectrum.getPhase()), response);
        response *= envelope;
    }
    fft.forward (response, spectrum);

    phase = spectrum.getPhase();
    length = newLength;
}

Signal32 RandomPhaseFilter::makeImpulseResponse (const Signal32& magnitude)
{
    const int numBins = getNumBins();
    if (magnitude.getNumChannels() != 1 || magnitude.getNumSamples() != numBins || numBins == 0)
        throw std::invalid_argument ("a random-phase impulse response needs one magnitude per bin of the designed filter");

    const Signal32 response = fft.inverse (polarToComplex (magnitude.duplicateChannel (getNumChannels()), phase));
    Signal32 result = response.getRange (0, length);
    result *= 1.0f / static_cast<float> (2 * (numBins - 1));
    return result;
}

} // namespace kelm::audio
