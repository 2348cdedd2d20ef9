/*
 * Turns the current values of the shared reverb parameters into frequency curves and, for the
 * equalisers, into an FIR filter. The curve forms that return a signal allocate it and call the
 * form that sizes a caller's buffers, which calls the form for a range of bins. That last form
 * starts from ones and multiplies in one enabled band after another. No lock is taken and each
 * value is read when its band is computed, so a change arriving meanwhile can affect only part of
 * a curve.
 */
#include "engine/reverb/BaseLateReverb.h"

#include "engine/filters/FilterResponses.h"
#include "engine/filters/RealFft.h"
#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/VectorError.h"
#include "framework/util/MathHelpers.h"
#include "platform/vector/VectorArithmetic.h"

#include <cmath>

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

/** The shared parameters in registration order: reverb time, freeze, room size, then the input,
    output and decay-time equalisers. */
std::vector<int> sharedIndices()
{
    std::vector<int> indices { P::reverbTime, P::freeze, P::roomSize };
    // Each equaliser adds a run of consecutive indices from its first one, 56 to 74 for the input
    // equaliser, so the list holds 3 + 3 * 19 = 60 entries.
    for (const int first : { P::inEqFirst, P::eqFirst, P::decayFirst })
        for (int offset = 0; offset < P::equaliserParameterCount; ++offset)
            indices.push_back (first + offset);
    return indices;
}

// The constructor calls this once for the table and once for heldIndices, so both cover the same
// indices. The shared ones come first, whatever an algorithm adds.
std::vector<int> withAlgorithmIndices (const std::vector<int>& algorithmIndices)
{
    auto indices = sharedIndices();
    indices.insert (indices.end(), algorithmIndices.begin(), algorithmIndices.end());
    return indices;
}

// Corner level of the cut and shelf bands at their frequency: the Butterworth shape.
constexpr float cornerDb = 0.0f;
} // namespace

BaseLateReverb::BaseLateReverb() : BaseLateReverb (std::vector<int> {}) {}

BaseLateReverb::BaseLateReverb (const std::vector<int>& algorithmIndices)
    : parameterTable (withAlgorithmIndices (algorithmIndices)),
      heldIndices (withAlgorithmIndices (algorithmIndices))
{
    // The address of the table's own entry is registered, so a value written through the
    // processor's parameter is the one that getFloatValue reads.
    for (const int index : heldIndices)
        addParameter (index, &parameterTable.get (index));
}

BaseLateReverb::~BaseLateReverb() = default;

//==============================================================================
float BaseLateReverb::decaySlopeOrder (float slopePercentPerOctave)
{
    // The share of the decay time left after one octave. A slope of 50 leaves 0.5, which is -6.02
    // dB and gives an order of about 1.003; a slope of 0 leaves 1 and gives order 0.
    const double remaining = 1.0 - static_cast<double> (slopePercentPerOctave) / 100.0;
    return static_cast<float> (-gainToDecibels (remaining) / 6.0);
}

float BaseLateReverb::decayGainDb (float timePercent)
{
    // 100 % gives 0 dB and so leaves the time unchanged, 50 % gives about -6.02 dB and 200 % about
    // +6.02 dB.
    return static_cast<float> (gainToDecibels (static_cast<double> (timePercent) / 100.0));
}

//==============================================================================
float BaseLateReverb::getReverbTimeSeconds() const
{
    return getFloatValue (P::reverbTime);
}

float BaseLateReverb::getRoomSizePercent() const
{
    return getFloatValue (P::roomSize);
}

bool BaseLateReverb::isFrozen() const
{
    return getBoolValue (P::freeze);
}

float BaseLateReverb::getFloatValue (int index) const
{
    return parameterTable.get (index).getValue();
}

bool BaseLateReverb::getBoolValue (int index) const
{
    return parameterTable.get (index).getValue() != 0.0f;
}

bool BaseLateReverb::anyHeldParameterChanged (int first, int last) const
{
    // Both ends are included, and indices that this object does not hold are skipped before get is
    // called. The flags stay set, so asking again gives the same answer until clearChangedFlags
    // runs.
    for (int index = first; index <= last; ++index)
        if (parameterTable.contains (index) && parameterTable.get (index).hasChanged())
            return true;
    return false;
}

void BaseLateReverb::clearChangedFlags()
{
    // This clears every held flag, not just one range, so a caller that tests several ranges has
    // to test them all first.
    for (const int index : heldIndices)
        parameterTable.get (index).clearChanged();
}

//==============================================================================
bool BaseLateReverb::getBandMagnitude (int equaliserFirst, int bandEnableOffset, const std::vector<float>& frequenciesHz,
                                       BinRange bins, Signal32& magnitude) const
{
    // An enabled flag of 0 returns before anything is written. The work signal may then still hold
    // the previous band, so the caller must not multiply by it.
    if (! getBoolValue (equaliserFirst + bandEnableOffset))
        return false;

    // Only the decay equaliser stores its gains and slopes as percentages. The other two pass
    // their gain on unchanged and divide the slope by 6, so a slope of 12 becomes order 2.
    const bool isDecay = equaliserFirst == P::decayFirst;
    const auto value = [&] (int offset) { return getFloatValue (equaliserFirst + offset); };
    const auto slopeOrder = [&] (int offset) { return isDecay ? decaySlopeOrder (value (offset)) : value (offset) / 6.0f; };
    const auto gainDb = [&] (int offset) { return isDecay ? decayGainDb (value (offset)) : value (offset); };

    switch (bandEnableOffset)
    {
        case P::lowCutEnableOffset:
            lowCutResponse (frequenciesHz, bins, value (P::lowCutFrequencyOffset), slopeOrder (P::lowCutSlopeOffset), cornerDb,
                            magnitude);
            return true;
        case P::lowShelfEnableOffset:
            lowShelfResponse (frequenciesHz, bins, gainDb (P::lowShelfGainOrTimeOffset), value (P::lowShelfFrequencyOffset),
                              slopeOrder (P::lowShelfSlopeOffset), cornerDb, magnitude);
            return true;
        // The band width goes through unconverted for all three equalisers, while gain and slope
        // still depend on which one is computed.
        case P::peakEnableOffset:
            peakResponse (frequenciesHz, bins, gainDb (P::peakGainOrTimeOffset), value (P::peakFrequencyOffset),
                          value (P::peakBandWidthOffset), slopeOrder (P::peakSlopeOffset), magnitude);
            return true;
        case P::highShelfEnableOffset:
            highShelfResponse (frequenciesHz, bins, gainDb (P::highShelfGainOrTimeOffset), value (P::highShelfFrequencyOffset),
                               slopeOrder (P::highShelfSlopeOffset), cornerDb, magnitude);
            return true;
        case P::highCutEnableOffset:
            highCutResponse (frequenciesHz, bins, value (P::highCutFrequencyOffset), slopeOrder (P::highCutSlopeOffset), cornerDb,
                             magnitude);
            return true;
        // An offset that names no band is treated like a band that is off.
        default: return false;
    }
}

namespace
{
// Every curve multiplies its bands in this order. Rounding depends on the order of the factors, so
// a range and a whole curve match bit for bit only while both use the same one.
constexpr int bandOrder[] = { P::lowCutEnableOffset, P::lowShelfEnableOffset, P::peakEnableOffset, P::highShelfEnableOffset,
                              P::highCutEnableOffset };

/** 1 over bins of curve's one channel. */
void setToOnes (Signal32& curve, BinRange bins)
{
    // The second position is the end of the range, not its length: first 4 and count 3 fill
    // samples 4, 5 and 6.
    if (bins.count > 0)
        curve.fill (1.0f, bins.first, bins.first + bins.count, 0);
}

/** curve *= factor (signal or gain) over bins, with the arithmetic of the whole signals' operators. */
void multiplyRange (Signal32& curve, const Signal32& factor, BinRange bins)
{
    if (bins.count > 0)
    {
        // The product is written over its own first operand. Only pointers and a count are passed
        // on, so both signals must already hold at least bins.first + bins.count samples.
        float* row = curve.getWritePointer (0) + bins.first;
        checkVectorStatus (platform::multiply (row, factor.getReadPointer (0) + bins.first, row, bins.count));
    }
}

void multiplyRange (Signal32& curve, float gain, BinRange bins)
{
    if (bins.count > 0)
    {
        float* row = curve.getWritePointer (0) + bins.first;
        checkVectorStatus (platform::multiplyByConstant (row, gain, row, bins.count));
    }
}

/** A curve into a new signal, by compute (curve, band work signal). */
template <typename Compute>
Signal32 newCurve (const std::vector<float>& frequenciesHz, Compute compute)
{
    const auto size = static_cast<int> (frequenciesHz.size());
    Signal32 curve (1, size);
    Signal32 band (1, size);
    compute (curve, band);
    return curve;
}
} // namespace

void BaseLateReverb::multiplyBandMagnitude (int equaliserFirst, int bandEnableOffset, const std::vector<float>& frequenciesHz,
                                            BinRange bins, Signal32& product, Signal32& band) const
{
    if (getBandMagnitude (equaliserFirst, bandEnableOffset, frequenciesHz, bins, band))
        multiplyRange (product, band, bins);
}

void BaseLateReverb::getEqMagnitude (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& magnitude, Signal32& band) const
{
    // Output and input band of each kind in turn.
    setToOnes (magnitude, bins);
    // Up to ten bands are multiplied in, two of each of the five kinds. With all of them off the
    // magnitude stays exactly 1.
    for (const int bandOffset : bandOrder)
    {
        multiplyBandMagnitude (P::eqFirst, bandOffset, frequenciesHz, bins, magnitude, band);
        multiplyBandMagnitude (P::inEqFirst, bandOffset, frequenciesHz, bins, magnitude, band);
    }
}

void BaseLateReverb::getDecayTimeFactors (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& factors,
                                          Signal32& band) const
{
    setToOnes (factors, bins);
    for (const int bandOffset : bandOrder)
        multiplyBandMagnitude (P::decayFirst, bandOffset, frequenciesHz, bins, factors, band);
}

void BaseLateReverb::getDecayTimeCurve (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& times, Signal32& band) const
{
    getDecayTimeFactors (frequenciesHz, bins, times, band);
    // The factors have no unit until this step makes them seconds: a reverb time of 2 s and a
    // factor of 0.5 give 1 s. Freeze has no influence on the curve.
    multiplyRange (times, getReverbTimeSeconds(), bins);
}

void BaseLateReverb::getEqMagnitude (const std::vector<float>& frequenciesHz, Signal32& magnitude, Signal32& band) const
{
    // Called for its effect on band alone, hence the unused result. The range form needs both
    // signals to hold one sample per frequency before it starts.
    allBins (frequenciesHz, band);
    getEqMagnitude (frequenciesHz, allBins (frequenciesHz, magnitude), magnitude, band);
}

void BaseLateReverb::getDecayTimeFactors (const std::vector<float>& frequenciesHz, Signal32& factors, Signal32& band) const
{
    allBins (frequenciesHz, band);
    getDecayTimeFactors (frequenciesHz, allBins (frequenciesHz, factors), factors, band);
}

void BaseLateReverb::getDecayTimeCurve (const std::vector<float>& frequenciesHz, Signal32& times, Signal32& band) const
{
    allBins (frequenciesHz, band);
    getDecayTimeCurve (frequenciesHz, allBins (frequenciesHz, times), times, band);
}

Signal32 BaseLateReverb::getEqMagnitude (const std::vector<float>& frequenciesHz) const
{
    return newCurve (frequenciesHz, [&] (Signal32& curve, Signal32& band) { getEqMagnitude (frequenciesHz, curve, band); });
}

Signal32 BaseLateReverb::getDecayTimeFactors (const std::vector<float>& frequenciesHz) const
{
    return newCurve (frequenciesHz, [&] (Signal32& curve, Signal32& band) { getDecayTimeFactors (frequenciesHz, curve, band); });
}

Signal32 BaseLateReverb::getDecayTimeCurve (const std::vector<float>& frequenciesHz) const
{
    return newCurve (frequenciesHz, [&] (Signal32& curve, Signal32& band) { getDecayTimeCurve (frequenciesHz, curve, band); });
}

Signal32 BaseLateReverb::getEqImpulseResponse (int numChannels, int length) const
{
    RealFft transform;
    transform.setSize (length); // throws for a length that is not a power of two

    const double sampleRate = getOutputConfiguration().getSampleRate();
    // A real signal's spectrum is complete with the bins from 0 Hz up to and including half the
    // sample rate. A length of 8 at 48000 Hz gives 5 bins, 6000 Hz apart, the last at 24000 Hz.
    const int numBins = length / 2 + 1;
    std::vector<float> frequencies (static_cast<std::size_t> (numBins));
    for (int bin = 0; bin < numBins; ++bin)
        frequencies[static_cast<std::size_t> (bin)] = static_cast<float> (bin * sampleRate / length);

    // Zero phase; the inverse transform does not scale, so 1 / N goes into the magnitude.
    auto magnitude = getEqMagnitude (frequencies);
    magnitude *= 1.0f / static_cast<float> (length);
    ComplexSignal32 spectrum (1, numBins);
    const float* source = magnitude.getReadPointer (0);
    auto* bins = spectrum.getWritePointer (0);
    // With every imaginary part 0 the response is symmetric about sample 0, so its left half wraps
    // round to the end of the block.
    for (int bin = 0; bin < numBins; ++bin)
        bins[bin] = { source[bin], 0.0f };

    Signal32 zeroPhase (1, length);
    transform.inverse (spectrum, zeroPhase);

    // Rotate by half the length so that the filter's centre lies at sample length / 2.
    const int half = length / 2;
    Signal32 centred (1, length);
    // The two copies swap the halves. For length 8, samples 4 to 7 move to 0 to 3 and samples 0 to
    // 3 to 4 to 7, which puts the old sample 0 at index 4.
    centred.copyFrom (0, zeroPhase, half, length);
    centred.copyFrom (length - half, zeroPhase, 0, half);
    return centred.duplicateChannel (numChannels);
}

} // namespace kelm::audio
