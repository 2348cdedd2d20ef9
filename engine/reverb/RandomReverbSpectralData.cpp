#include "engine/reverb/RandomReverb.h"

#include "platform/maths/MathConstants.h"

#include <cmath>

// What the parameters make of the spectral data, at most every 0.1 s of audio: the decay gains
// per bin, the equaliser magnitude and the swirl kernels. Audio thread (and prepare); allocates
// nothing once prepared.

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

constexpr double spectralUpdateIntervalSeconds = 0.1; // of audio, between parameter updates
} // namespace

void RandomReverb::updateSpectralData()
{
    if (processedTime <= lastUpdateTime + spectralUpdateIntervalSeconds && ! decayGains.isEmpty()
        && ! eqMagnitude.isEmpty())
        return;

    if (anyHeldParameterChanged (P::swirl, P::swirl))
        updateSwirlKernel();

    const bool logarithmic = getSwirl() > 0.0f;
    if (logarithmic != swirlDomainLogarithmic)
    {
        decayGains.setSize (1, 0); // computed again below, for the new domain
        swirlDomainLogarithmic = logarithmic;
        mapEnvelopeDomain (logarithmic);
    }

    if (decayGains.isEmpty() || anyHeldParameterChanged (P::reverbTime, P::reverbTime)
        || anyHeldParameterChanged (P::decayFirst, P::decayFirst + P::equaliserParameterCount - 1))
        updateDecayGains();

    if (eqMagnitude.isEmpty() || anyHeldParameterChanged (P::eqFirst, P::inEqFirst + P::equaliserParameterCount - 1))
        getEqMagnitude (binFrequencies, eqMagnitude, bandMagnitude);

    clearChangedFlags();
    lastUpdateTime = processedTime;
}

void RandomReverb::updateDecayGains()
{
    // The extra decay per hop of each bin beyond the nominal release, so that the envelope
    // falls by 60 dB in the bin's own decay time; computed on the linear bins and, in the
    // logarithmic domain, mapped onto those.
    // 1000^(-hop / T) as exp (-hop ln 1000 / T): one exponential per bin.
    const double hop = hopSize / sampleRate;
    const double decayPerTime = -hop * std::log (1000.0);
    const double nominal = std::exp (decayPerTime / getReverbTimeSeconds());
    Signal32& gains = swirlDomainLogarithmic ? linearDecayGains : decayGains;
    getDecayTimeCurve (binFrequencies, gains, bandMagnitude);
    float* row = gains.getWritePointer (0);
    for (int i = 0; i < gains.getNumSamples(); ++i)
        row[i] = static_cast<float> (std::exp (decayPerTime / row[i]) / nominal);
    if (swirlDomainLogarithmic)
    {
        decayGains.setSize (1, numLogBins);
        linearToLog.apply (linearDecayGains, decayGains);
    }
}

void RandomReverb::updateSwirlKernel()
{
    const float swirl = getSwirl();
    if (swirl > 0.0f)
    {
        // A raised-cosine blur over up to 17 logarithmic bins.
        const double reach = 7.0 * (swirl / 100.0) * (swirl / 100.0) + 1.0;
        const int half = static_cast<int> (std::trunc (reach));
        smoothingKernel.resize (static_cast<std::size_t> (2 * half + 1));
        double sum = 0.0;
        for (int j = -half; j <= half; ++j)
        {
            const double tap = j == 0 ? 1.0 : 0.5 + 0.5 * std::cos (std::abs (j) * platform::pi / reach);
            smoothingKernel[static_cast<std::size_t> (j + half)] = static_cast<float> (tap);
            sum += tap;
        }
        const auto scale = static_cast<float> (1.0 / sum);
        for (auto& tap : smoothingKernel)
            tap *= scale;
        sharpeningKernel.assign (1, 1.0f);
    }
    else
    {
        // Below 0 a peaking kernel of sum 1 sharpens the envelope on the linear bins.
        const float side = swirl / 100.0f;
        smoothingKernel.assign (1, 1.0f);
        sharpeningKernel.assign ({ side, 1.0f - swirl / 50.0f, side });
    }
}

} // namespace kelm::audio
