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

/** value, or 0 below tinyAmplitude. */
inline float flushedTiny (float value) noexcept
{
    return value < tinyAmplitude ? 0.0f : value;
}

/** A symmetric kernel of odd length applied centred to a one-channel signal whose ends are
    extended by its first and last value: the centred filtering of a finite signal that the
    convolution gives, done directly because the kernels have at most a few taps. The values to
    filter go into the padded work signal between the extended ends, so that the filtered values
    can be written in place of the originals or taken straight into the next step. */
class CentredFilter
{
public:
    /** Sizes padded for count values (count > 0, a kernel of more than one tap). */
    CentredFilter (const std::vector<float>& kernel, Signal32& padded, int count)
        : taps (kernel.data()),
          numTaps (static_cast<int> (kernel.size())),
          count (count)
    {
        padded.setSize (1, count + numTaps - 1);
        row = padded.getWritePointer (0);
    }

    /** Where the count values to filter go. */
    float* values() const noexcept { return row + (numTaps - 1) / 2; }

    /** Extends the ends, once the values are in place. */
    void extendEnds() const noexcept
    {
        const int before = (numTaps - 1) / 2;
        const int after = numTaps - 1 - before;
        std::fill (row, row + before, row[before]);
        std::fill (row + before + count, row + before + count + after, row[before + count - 1]);
    }

    /** dest[i] = finish (i, filtered value i) for every value; the filtered value is the taps
        times the values around it, summed from 0 in tap order. dest may be the signal whose
        values were copied in. The sums run a block of values at a time with the taps outside,
        so that the block's sums stay in vector registers. */
    template <typename Finish>
    void writeFiltered (float* dest, Finish finish) const noexcept
    {
        using platform::blockWidth;
        const int wholeCount = count - count % blockWidth;
        for (int start = 0; start < wholeCount; start += blockWidth)
        {
            float sums[blockWidth];
            for (int q = 0; q < blockWidth; ++q)
                sums[q] = 0.0f;
            for (int j = 0; j < numTaps; ++j)
            {
                const float tap = taps[j];
                const float* in = row + start + j;
                for (int q = 0; q < blockWidth; ++q)
                    sums[q] += tap * in[q];
            }
#pragma GCC ivdep
            for (int q = 0; q < blockWidth; ++q)
                dest[start + q] = finish (start + q, sums[q]);
        }
        for (int i = wholeCount; i < count; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < numTaps; ++j)
                sum += taps[j] * row[i + j];
            dest[i] = finish (i, sum);
        }
    }

private:
    const float* taps;
    int numTaps;
    int count;
    float* row = nullptr;
};

/** Calls write with step, where step (i, s) is bin i's state s after one hop: s + attack x
    max (x[i] - s, 0) + release x min (x[i] - s, 0), times gains[i] (when given), and 0 below
    tinyAmplitude. The gains are chosen once here rather than tested in every bin. */
template <typename Write>
void withFollowStep (const float* x, float attack, float release, const float* gains, Write write)
{
    const auto followed = [=] (int i, float s)
    {
        const float e = x[i] - s;
        return s + (attack * std::max (e, 0.0f) + release * std::min (e, 0.0f));
    };
    if (gains == nullptr)
        write ([=] (int i, float s) { return flushedTiny (followed (i, s)); });
    else
        write ([=] (int i, float s) { return flushedTiny (followed (i, s) * gains[i]); });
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

    envelopeToLinearBins (envelope, envelopeOut, frameDecay, getSwirl() < 0.0f);
    if (wide)
        envelopeToLinearBins (lateralEnvelope, lateralOut, frameDecay, false);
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

void RandomReverb::advanceEnvelopes (const Signal32& target, bool wide, float negativeHopSeconds, float reverbTime, float attack,
                                     float release)
{
    const float* gains = decayGains.getNumSamples() == envelope.getNumSamples() ? decayGains.getReadPointer (0) : nullptr;
    const float* x = target.getReadPointer (0);
    // On the logarithmic bins the state is smoothed as it enters the hop: the smoothed values
    // are read straight from the padded copy.
    const bool smooth = swirlDomainLogarithmic && smoothingKernel.size() > 1;
    const auto follow = [&] (Signal32& state, float stateRelease)
    {
        const int count = state.getNumSamples();
        float* s = state.getWritePointer (0);
        if (! smooth || count == 0)
        {
            withFollowStep (x, attack, stateRelease, gains,
                            [=] (auto step) { platform::writeElements (s, count, [=] (int i) { return step (i, s[i]); }); });
            return;
        }
        const CentredFilter smoothed (smoothingKernel, kernelPadded, count);
        std::copy_n (s, count, smoothed.values());
        smoothed.extendEnds();
        withFollowStep (x, attack, stateRelease, gains, [&] (auto step) { smoothed.writeFiltered (s, step); });
    };

    if (! wide)
    {
        follow (envelope, release);
        return;
    }

    // The lateral part decays longer than the rest by the same factor.
    const float stretch = std::pow (lateralReleaseBase, std::max ((getSpread() - 100.0f) / 50.0f, 0.0f));
    follow (envelope, followCoefficient (negativeHopSeconds, reverbTime / stretch));
    follow (lateralEnvelope, followCoefficient (negativeHopSeconds, reverbTime * stretch));
}

void RandomReverb::envelopeToLinearBins (const Signal32& state, Signal32& out, float gain, bool sharpen)
{
    const int m = getNumLinearBins();
    const float* s = state.getReadPointer (0);
    const float* e = eqMagnitude.getReadPointer (0);
    // gain x state x E, each value passed through finish on its way to dest.
    const auto writeScaled = [&] (float* dest, auto finish)
    {
        if (swirlDomainLogarithmic)
            logToLinear.applyToRow (s, dest, [=] (int i, float linear) { return finish (gain * linear * e[i]); });
        else
            platform::writeElements (dest, m, [=] (int i) { return finish (gain * s[i] * e[i]); });
    };
    const auto clipped = [] (float value) { return flushedTiny (std::max (value, 0.0f)); };

    float* o = out.getWritePointer (0);
    if (! sharpen)
    {
        writeScaled (o, [] (float value) { return flushedTiny (value); });
        return;
    }
    if (sharpeningKernel.size() <= 1 || m == 0)
    {
        writeScaled (o, clipped);
        return;
    }
    // Sharpened, then negative values set to 0: the scaled values go straight between the
    // padded ends, and the filtered ones are clipped on their way out.
    const CentredFilter sharpened (sharpeningKernel, kernelPadded, m);
    writeScaled (sharpened.values(), [] (float value) { return value; });
    sharpened.extendEnds();
    sharpened.writeFiltered (o, [=] (int, float value) { return clipped (value); });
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
