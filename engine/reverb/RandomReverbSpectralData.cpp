#include "engine/reverb/RandomReverb.h"

#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// What the parameters make of the spectral data, at most every 0.1 s of audio: the decay gains
// per bin, the equaliser magnitude and the swirl kernels, computed a slice of bins a block into
// back buffers and installed whole. Audio thread (and prepare, and deriveStateNow off it);
// allocates nothing once prepared.

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

constexpr double spectralUpdateIntervalSeconds = 0.1; // of audio, between parameter updates
} // namespace

void RandomReverb::updateSpectralData()
{
    const bool dataMissing = decayGains.isEmpty() || eqMagnitude.isEmpty();
    if (processedTime <= lastUpdateTime + spectralUpdateIntervalSeconds && ! dataMissing && ! spectralUpdateDue)
        return;
    spectralUpdateDue = false;

    // The first data (at prepare) at once; later ones in slices after the blocks' frame work.
    takeSpectralChanges (dataMissing);
}

void RandomReverb::deriveStateNow()
{
    const std::lock_guard<std::recursive_mutex> lock (processingMutex);
    if (hopSize > 0)
        takeSpectralChanges (true);
}

void RandomReverb::takeSpectralChanges (bool atOnce)
{
    // An update takes a hop of audio, half the interval: one still in progress
    // here (never, short of a prepare in between) completes before the next begins.
    if (spectralUpdate.pending)
        advanceSpectralUpdate (spectralUpdate.totalBins);

    const bool newKernels = anyHeldParameterChanged (P::swirl, P::swirl);
    const bool logarithmic = getSwirl() > 0.0f;
    const bool newDecayGains = decayGains.isEmpty() || logarithmic != swirlDomainLogarithmic
                               || anyHeldParameterChanged (P::reverbTime, P::reverbTime)
                               || anyHeldParameterChanged (P::decayFirst, P::decayFirst + P::equaliserParameterCount - 1);
    const bool newEqMagnitude = eqMagnitude.isEmpty()
                                || anyHeldParameterChanged (P::eqFirst, P::inEqFirst + P::equaliserParameterCount - 1);
    clearChangedFlags();
    lastUpdateTime = processedTime;

    if (newKernels || newDecayGains || newEqMagnitude)
    {
        beginSpectralUpdate (newKernels, newDecayGains, newEqMagnitude, logarithmic);
        if (atOnce)
            advanceSpectralUpdate (spectralUpdate.totalBins);
    }
}

void RandomReverb::advanceSpectralSlice (int numSamples, bool carriedFrameWork)
{
    // The update's bins go over a hop of audio, whatever the block size. A block that carries
    // none of a frame's steps takes twice its even share of them; one that carries a step (a
    // transform, the envelope, a channel's draws) takes none, unless the update has fallen
    // behind the latest schedule that still completes it within the hop: nothing over the
    // first half of the hop, then evenly to the end. A frame's steps bunch up at the start of
    // its hop, and a slice on top of them made those blocks the dearest of a parameter change.
    if (! spectralUpdate.pending)
        return;
    auto& update = spectralUpdate;
    const auto hop = static_cast<std::int64_t> (std::max (hopSize, 2));
    const auto total = static_cast<std::int64_t> (update.totalBins);
    update.samplesElapsed = static_cast<int> (
        std::min<std::int64_t> (update.samplesElapsed + static_cast<std::int64_t> (numSamples), hop));
    const auto ceilingOf = [] (std::int64_t numerator, std::int64_t denominator)
    { return (numerator + denominator - 1) / denominator; };

    const std::int64_t done = update.decayBinsDone + update.eqBinsDone;
    const std::int64_t halfHop = hop / 2;
    const std::int64_t latest = update.samplesElapsed <= halfHop
                                    ? 0
                                    : ceilingOf (total * (update.samplesElapsed - halfHop), hop - halfHop);
    std::int64_t budget = latest - done;
    if (! carriedFrameWork)
        budget = std::max (budget, ceilingOf (2 * total * std::max (numSamples, 1), hop));
    // Also with no bins to compute (new kernels alone), so that the update is installed.
    advanceSpectralUpdate (static_cast<int> (std::clamp<std::int64_t> (budget, 0, total)));
}

void RandomReverb::beginSpectralUpdate (bool newKernels, bool newDecayGains, bool newEqMagnitude, bool logarithmic)
{
    // The values of this moment for the kernels and "Reverb Time"; the equaliser bands are read
    // slice by slice (a band moved meanwhile sets its changed flag again, and the next update
    // recomputes the curve).
    const int m = getNumLinearBins();
    spectralUpdate = {};
    spectralUpdate.pending = true;
    spectralUpdate.kernels = newKernels;
    spectralUpdate.decayGains = newDecayGains;
    spectralUpdate.eqMagnitude = newEqMagnitude;
    spectralUpdate.logarithmic = logarithmic;
    spectralUpdate.reverbTime = getReverbTimeSeconds();
    if (newKernels)
        computeSwirlKernels (nextSmoothingKernel, nextSharpeningKernel);
    if (newDecayGains)
    {
        (logarithmic ? linearDecayGains : nextDecayGains).setSize (1, m);
        spectralUpdate.totalBins += m;
    }
    if (newEqMagnitude)
    {
        nextEqMagnitude.setSize (1, m);
        spectralUpdate.totalBins += m;
    }
    bandMagnitude.setSize (1, m);
}

void RandomReverb::advanceSpectralUpdate (int binBudget)
{
    // D first, then E, each bin as the whole curve computes it.
    const int m = getNumLinearBins();
    auto& update = spectralUpdate;
    if (update.decayGains && update.decayBinsDone < m && binBudget > 0)
    {
        const BinRange bins { update.decayBinsDone, std::min (binBudget, m - update.decayBinsDone) };
        computeDecayGainSlice (bins);
        update.decayBinsDone += bins.count;
        spectralBinCount += bins.count;
        binBudget -= bins.count;
    }
    if (update.eqMagnitude && update.eqBinsDone < m && binBudget > 0)
    {
        const BinRange bins { update.eqBinsDone, std::min (binBudget, m - update.eqBinsDone) };
        getEqMagnitude (binFrequencies, bins, nextEqMagnitude, bandMagnitude);
        update.eqBinsDone += bins.count;
        spectralBinCount += bins.count;
    }

    const bool complete = (! update.decayGains || update.decayBinsDone == m) && (! update.eqMagnitude || update.eqBinsDone == m);
    if (complete)
        installSpectralData();
}

void RandomReverb::computeDecayGainSlice (BinRange bins)
{
    // The extra decay per hop of each bin beyond the nominal release, so that the envelope
    // falls by 60 dB in the bin's own decay time T = "Reverb Time" x the decay bands' factor.
    // 1000^(-hop / T) as exp (-hop ln 1000 / T): one exponential per bin.
    const double hop = hopSize / sampleRate;
    const double decayPerTime = -hop * std::log (1000.0);
    const float reverbTime = spectralUpdate.reverbTime;
    const double nominal = std::exp (decayPerTime / reverbTime);
    Signal32& gains = spectralUpdate.logarithmic ? linearDecayGains : nextDecayGains;
    getDecayTimeFactors (binFrequencies, bins, gains, bandMagnitude);
    float* row = gains.getWritePointer (0);
    for (int i = bins.first; i < bins.first + bins.count; ++i)
    {
        const float decayTime = row[i] * reverbTime;
        row[i] = static_cast<float> (std::exp (decayPerTime / decayTime) / nominal);
    }
}

void RandomReverb::installSpectralData()
{
    // Between two blocks, so that a frame's envelope reads the old data or the new, never a mix.
    auto& update = spectralUpdate;
    if (update.kernels)
    {
        smoothingKernel.swap (nextSmoothingKernel);
        sharpeningKernel.swap (nextSharpeningKernel);
    }
    if (update.logarithmic != swirlDomainLogarithmic)
    {
        swirlDomainLogarithmic = update.logarithmic;
        mapEnvelopeDomain (update.logarithmic);
    }
    if (update.decayGains)
    {
        if (update.logarithmic)
        {
            nextDecayGains.setSize (1, numLogBins);
            linearToLog.apply (linearDecayGains, nextDecayGains);
        }
        std::swap (decayGains, nextDecayGains);
    }
    if (update.eqMagnitude)
        std::swap (eqMagnitude, nextEqMagnitude);
    update.pending = false;
}

void RandomReverb::computeSwirlKernels (std::vector<float>& smoothing, std::vector<float>& sharpening) const
{
    const float swirl = getSwirl();
    if (swirl > 0.0f)
    {
        // A raised-cosine blur over up to 17 logarithmic bins.
        const double reach = 7.0 * (swirl / 100.0) * (swirl / 100.0) + 1.0;
        const int half = static_cast<int> (std::trunc (reach));
        smoothing.resize (static_cast<std::size_t> (2 * half + 1));
        double sum = 0.0;
        for (int j = -half; j <= half; ++j)
        {
            const double tap = j == 0 ? 1.0 : 0.5 + 0.5 * std::cos (std::abs (j) * platform::pi / reach);
            smoothing[static_cast<std::size_t> (j + half)] = static_cast<float> (tap);
            sum += tap;
        }
        const auto scale = static_cast<float> (1.0 / sum);
        for (auto& tap : smoothing)
            tap *= scale;
        sharpening.assign (1, 1.0f);
    }
    else
    {
        // Below 0 a peaking kernel of sum 1 sharpens the envelope on the linear bins.
        const float side = swirl / 100.0f;
        smoothing.assign (1, 1.0f);
        sharpening.assign ({ side, 1.0f - swirl / 50.0f, side });
    }
}

void RandomReverb::updateSwirlKernel()
{
    computeSwirlKernels (smoothingKernel, sharpeningKernel);
}

} // namespace kelm::audio
