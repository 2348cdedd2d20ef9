#include "engine/reverb/RandomReverb.h"

#include "framework/signal/VectorOps.h"
#include "platform/vector/BlockLoops.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The envelope that follows the input's spectrum: its attack ("Bloom"), its release ("Reverb
// Time", longer for the lateral part with "Spread"), and the swirl that blurs it across
// logarithmic bins or sharpens it on the linear ones. Audio thread; allocates nothing.

namespace kelm::audio
{
namespace
{
constexpr float lateralReleaseBase = 1.1f; // release stretch per 50 % of "Spread" above 100 %

/** Envelope and amplitude values below this are 0: some 400 dB below any signal, so decaying
    envelopes end in silence instead of denormal numbers. */
constexpr float tinyAmplitude = 1.0e-20f;

/** 1 - 1000^(negativeHopSeconds / timeSeconds): the share of its distance to the target that
    the envelope covers in one hop, when it covers 60 dB in timeSeconds. In float throughout (the
    maths helpers' decay computes its power in double). */
float followCoefficient (float negativeHopSeconds, float timeSeconds)
{
    return 1.0f - std::pow (1000.0f, negativeHopSeconds / timeSeconds);
}

void flushTiny (Signal32& signal)
{
    float* row = signal.getWritePointer (0);
    platform::writeElements (row, signal.getNumSamples(), [=] (int i) { return row[i] < tinyAmplitude ? 0.0f : row[i]; });
}

/** state += attack x max (x - state, 0) + release x min (x - state, 0), then state *= gains
    (when given) and values below tinyAmplitude become 0, bin by bin. */
void followTarget (Signal32& state, const Signal32& target, float attack, float release, const Signal32* gains)
{
    float* s = state.getWritePointer (0);
    const float* x = target.getReadPointer (0);
    const int count = state.getNumSamples();
    const auto followed = [=] (int i)
    {
        const float e = x[i] - s[i];
        return s[i] + (attack * std::max (e, 0.0f) + release * std::min (e, 0.0f));
    };
    if (gains == nullptr)
    {
        platform::writeElements (s, count, [=] (int i) { const float v = followed (i); return v < tinyAmplitude ? 0.0f : v; });
        return;
    }
    const float* g = gains->getReadPointer (0);
    platform::writeElements (s, count, [=] (int i) { const float v = followed (i) * g[i]; return v < tinyAmplitude ? 0.0f : v; });
}

/** Filters a one-channel signal in place with a symmetric kernel of odd length, centred, the
    ends extended by the first and last sample: the centred filtering of a finite signal that the
    convolution gives, done directly because the kernels have at most a few taps. padded is the
    work signal. */
void filterCentredInPlace (const std::vector<float>& kernel, Signal32& padded, Signal32& signal)
{
    const int count = signal.getNumSamples();
    const int taps = static_cast<int> (kernel.size());
    if (taps <= 1 || count == 0)
        return;

    const int before = (taps - 1) / 2;
    const int after = taps - 1 - before;
    padded.setSize (1, count + taps - 1);
    padded.copyFrom (before, signal);
    const float* row = signal.getReadPointer (0);
    padded.fill (row[0], 0, before);
    padded.fill (row[count - 1], before + count, before + count + after);

    const float* in = padded.getReadPointer (0);
    const float* k = kernel.data();
    platform::writeElements (signal.getWritePointer (0), count, [=] (int i)
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += k[j] * in[i + j];
        return sum;
    });
}
} // namespace

void RandomReverb::followEnvelope (bool wide)
{
    const float d = static_cast<float> (-hopSize / sampleRate);
    const float reverbTime = getReverbTimeSeconds();
    const float attackTime = bloomAttackSeconds<float> (getBloom(), getRoomSizePercent());
    const float attack = followCoefficient (d, attackTime); // "Room Size" 0: instant
    const float release = followCoefficient (d, reverbTime);

    const Signal32& target = targetOnEnvelopeBins();
    if (! isFrozen())
        advanceEnvelopes (target, wide, d, reverbTime, attack, release);

    // The decay over one frame.
    const float frameDecay = std::pow (1.0f - release, static_cast<float> (hopsPerFrame));

    envelopeToLinearBins (envelope, envelopeOut, frameDecay);
    if (getSwirl() < 0.0f)
        applySwirlSharpening (envelopeOut);
    flushTiny (envelopeOut);

    if (wide)
    {
        envelopeToLinearBins (lateralEnvelope, lateralOut, frameDecay);
        flushTiny (lateralOut);
    }
}

const Signal32& RandomReverb::targetOnEnvelopeBins()
{
    const Signal32* target = &amplitude;
    if (swirlDomainLogarithmic)
    {
        envelopeInput.setSize (1, numLogBins);
        linearToLog.apply (amplitude, envelopeInput);
        target = &envelopeInput;
    }
    if (envelope.getNumSamples() != target->getNumSamples())
        copySignal (*target, envelope);
    if (lateralEnvelope.getNumSamples() != target->getNumSamples())
        copySignal (*target, lateralEnvelope);
    return *target;
}

void RandomReverb::advanceEnvelopes (const Signal32& target, bool wide, float negativeHopSeconds, float reverbTime,
                                     float attack, float release)
{
    const Signal32* gains = decayGains.getNumSamples() == envelope.getNumSamples() ? &decayGains : nullptr;
    if (swirlDomainLogarithmic)
        applySwirlSmoothing (envelope);
    if (! wide)
    {
        followTarget (envelope, target, attack, release, gains);
        return;
    }

    // The lateral part decays longer than the rest by the same factor.
    const float stretch = std::pow (lateralReleaseBase, std::max ((getSpread() - 100.0f) / 50.0f, 0.0f));
    followTarget (envelope, target, attack, followCoefficient (negativeHopSeconds, reverbTime / stretch), gains);
    if (swirlDomainLogarithmic)
        applySwirlSmoothing (lateralEnvelope);
    followTarget (lateralEnvelope, target, attack, followCoefficient (negativeHopSeconds, reverbTime * stretch), gains);
}

void RandomReverb::envelopeToLinearBins (const Signal32& state, Signal32& out, float gain)
{
    const Signal32* linear = &state;
    if (swirlDomainLogarithmic)
    {
        mappedState.setSize (1, getNumLinearBins());
        logToLinear.apply (state, mappedState);
        linear = &mappedState;
    }
    const float* s = linear->getReadPointer (0);
    const float* e = eqMagnitude.getReadPointer (0);
    platform::writeElements (out.getWritePointer (0), getNumLinearBins(), [=] (int i) { return gain * s[i] * e[i]; });
}

void RandomReverb::applySwirlSmoothing (Signal32& state)
{
    filterCentredInPlace (smoothingKernel, kernelPadded, state);
}

void RandomReverb::applySwirlSharpening (Signal32& linearEnvelope)
{
    filterCentredInPlace (sharpeningKernel, kernelPadded, linearEnvelope);
    float* row = linearEnvelope.getWritePointer (0);
    platform::writeElements (row, linearEnvelope.getNumSamples(), [=] (int i) { return std::max (row[i], 0.0f); });
}

void RandomReverb::mapEnvelopeDomain (bool toLogarithmic)
{
    // Both envelopes move, so that neither the main nor the lateral tail is lost (also while
    // frozen). An envelope of another size has never been filled in this domain and stays.
    const int sourceBins = toLogarithmic ? getNumLinearBins() : numLogBins;
    const int targetBins = toLogarithmic ? numLogBins : getNumLinearBins();
    const MapScale& scale = toLogarithmic ? linearToLog : logToLinear;
    for (auto* state : { &envelope, &lateralEnvelope })
    {
        if (state->getNumSamples() != sourceBins)
            continue;
        mappedState.setSize (1, targetBins);
        scale.apply (*state, mappedState);
        copySignal (mappedState, *state);
    }
}

} // namespace kelm::audio
