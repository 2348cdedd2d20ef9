#include "engine/dsp/SampleRateConversion.h"

#include "framework/signal/VectorError.h"
#include "platform/maths/MathConstants.h"
#include "platform/vector/VectorCopy.h"
#include "platform/vector/VectorMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::audio
{
namespace
{

bool isPowerOfTwo (int n) noexcept
{
    return n >= 1 && (n & (n - 1)) == 0;
}

bool isPositiveRate (double rateHz) noexcept
{
    return std::isfinite (rateHz) && rateHz > 0.0;
}

/** The output samples that available input samples yield at step input samples per output
    sample, kept within int (a tiny step could ask for more). */
int outputCountFor (std::int64_t available, double step)
{
    const double count = std::trunc (static_cast<double> (available) / step);
    return static_cast<int> (std::clamp (count, 0.0, static_cast<double> (std::numeric_limits<int>::max())));
}

} // namespace

SampleRateConversion::SampleRateConversion()
{
    pitchScale.setup ("PitchScale", "%", 0.0f, 1000.0f, 100.0f, 2, ProcessorParameter::linearScale);
    filterLength.setup ("FilterLength", "ms", 0.1f, 100.0f, 1.5f, 2, ProcessorParameter::linearScale);
    cutOffScaling.setup ("CutOffScaling", "%", 50.0f, 100.0f, 100.0f, 2, ProcessorParameter::linearScale);
    upSamplingFactor.setup ("UpSamplingFactor", "", 1, 4096, 64, 0, ProcessorParameter::linearScale);
    linearInterpolation.setup ("LinearInterpolation", "", false);

    addParameter (pitchScaleIndex, &pitchScale);
    addParameter (filterLengthIndex, &filterLength);
    addParameter (cutOffScalingIndex, &cutOffScaling);
    addParameter (upSamplingFactorIndex, &upSamplingFactor);
    addParameter (linearInterpolationIndex, &linearInterpolation);
}

SampleRateConversion::~SampleRateConversion() = default;

//==============================================================================
bool SampleRateConversion::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    if (input.getNumSpeakers() != output.getNumSpeakers() || ! areValidSettings (input.getSampleRate(), output.getSampleRate()))
        return false;

    BaseAudioProcessor::prepare (input, output);
    inputRateHz = input.getSampleRate();
    outputRateHz = output.getSampleRate();
    inputChannels = input.getNumSpeakers();
    designFilters();
    reset();
    return true;
}

LatencyInfo SampleRateConversion::getLatency()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    LatencyInfo latency;
    if (designed)
    {
        latency.blockLatency = numTaps / 2 + 1;
        latency.rateRatio = rateRatio;
    }
    return latency;
}

void SampleRateConversion::reset()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    position = 0.0;
    inputQueue.clear();
    inputQueue.push (primingZeros);
}

std::string SampleRateConversion::getName()
{
    return "ReSample";
}

bool SampleRateConversion::hasValidSettings()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    return areValidSettings (inputRateHz, outputRateHz);
}

int SampleRateConversion::getNumTaps()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    return numTaps;
}

//==============================================================================
Signal32 SampleRateConversion::process (const Signal32& input, bool bypassed)
{
    if (input.isEmpty())
        return {};

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    if (! designed)
        return {};

    // A change of the shaping parameters takes effect here; a change to invalid settings is
    // dropped, and the design in use stays until the settings are valid again.
    if (anyParameterChanged (pitchScaleIndex, upSamplingFactorIndex))
    {
        if (areValidSettings (inputRateHz, outputRateHz))
            designFilters();
        else
            clearShapingChanges();
    }
    // Read at every sample; needs no redesign.
    linearInterpolation.clearChanged();
    const bool interpolate = linearInterpolation.getTypedValue();

    inputQueue.push (input);

    // Output needs numTaps + 1 samples queued beyond the read position. A bypass passes the
    // queue through one for one whatever the ratio, so it never reads past the queued samples
    // and never lets the queue grow.
    const std::int64_t available = inputQueue.getNumSamples() - numTaps - 1;
    const bool passesThrough = bypassed || step == 1.0;
    const int count = outputCountFor (available, passesThrough ? 1.0 : step);
    if (count <= 0)
        return {};

    if (passesThrough)
        passThrough (count);
    else
        resample (count, step, interpolate);

    const double consumed = std::trunc (position);
    inputQueue.skip (static_cast<int> (consumed));
    position -= consumed;
    return outputBlock;
}

void SampleRateConversion::passThrough (int count)
{
    outputBlock.setSize (inputQueue.getNumChannels(), count);
    inputQueue.peekInto (outputBlock);
    position += count;
}

void SampleRateConversion::resample (int count, double stepSize, bool interpolate)
{
    const int channels = inputQueue.getNumChannels();
    const auto queued = static_cast<int> (inputQueue.getNumSamples());

    queuedInput.setSize (channels, queued);
    inputQueue.peekInto (queuedInput);
    queuedInput64.setSize (channels, queued);
    resampled.setSize (channels, count);
    outputBlock.setSize (channels, count);

    const double startPosition = position;
    for (int channel = 0; channel < channels; ++channel)
    {
        checkVectorStatus (
            platform::convert (queuedInput.getReadPointer (channel), queuedInput64.getWritePointer (channel), queued));
        const double* x = queuedInput64.getReadPointer (channel);
        double* y = resampled.getWritePointer (channel);

        position = startPosition;
        for (int i = 0; i < count; ++i)
        {
            const double f = upSampling * position;
            const auto k = static_cast<std::int64_t> (f);
            if (interpolate)
            {
                const double a = evaluate (x, k);
                const double b = evaluate (x, k + 1);
                const auto fraction = static_cast<float> (f - static_cast<double> (k));
                y[i] = a + (b - a) * fraction;
            }
            else
            {
                y[i] = evaluate (x, k);
            }
            position += stepSize;
        }

        checkVectorStatus (platform::convert (y, outputBlock.getWritePointer (channel), count));
    }
}

double SampleRateConversion::evaluate (const double* x, std::int64_t k) const
{
    const auto phase = static_cast<int> (k & phaseMask);
    const std::int64_t base = k / upSampling;
    if (phase == identityPhase)
        return x[base + numTaps / 2];
    if (numTaps < 1)
        return 0.0;

    double value = 0.0;
    checkVectorStatus (platform::dotProduct (x + base, filters.getReadPointer (phase), numTaps, value));
    return value;
}

//==============================================================================
bool SampleRateConversion::areValidSettings (double inputRate, double outputRate) const
{
    // A pitch scale of 0 would divide by zero, and the phase is taken with a bit mask.
    return pitchScale.getTypedValue() > 0.0f && isPowerOfTwo (upSamplingFactor.getTypedValue()) && isPositiveRate (inputRate)
           && isPositiveRate (outputRate);
}

void SampleRateConversion::clearShapingChanges() noexcept
{
    pitchScale.clearChanged();
    filterLength.clearChanged();
    cutOffScaling.clearChanged();
    upSamplingFactor.clearChanged();
}

void SampleRateConversion::designFilters()
{
    // Clear first: a value set while the design runs raises its flag again for the next block.
    clearShapingChanges();

    const double pitch = pitchScale.getTypedValue();
    const int phases = upSamplingFactor.getTypedValue();
    const int taps = static_cast<int> (std::nearbyint (filterLength.getTypedValue() * inputRateHz / 1000.0));
    const int centre = taps / 2;

    // When the conversion lowers the rate, the pass band shrinks with it.
    const double ratio = outputRateHz * 100.0 / (pitch * inputRateHz);
    const auto cutOff = static_cast<float> (cutOffScaling.getTypedValue() / 100.0 * std::min (ratio, 1.0));
    const double h = cutOff;
    const auto windowWidth = static_cast<double> (0.1f * static_cast<float> (taps));

    filters.setSize (phases, taps);
    for (int i = 0; i < phases && taps > 0; ++i)
    {
        double* row = filters.getWritePointer (i);
        for (int j = 0; j < taps; ++j)
        {
            const double v = j - centre - static_cast<double> (i) / phases;
            const double w = platform::pi * h * v;
            const double sinc = w == 0.0 ? 1.0 : std::sin (w) / w;
            const double window = std::exp (-0.5 * (v / windowWidth) * (v / windowWidth));
            row[j] = window * h * sinc;
        }
    }

    // Only phase 0 sits on whole samples; at full band its filter is a pure delay of centre taps,
    // taken directly so that it returns the input exactly.
    identityPhase = cutOff == 1.0f ? 0 : -1;
    numTaps = taps;
    upSampling = phases;
    phaseMask = phases - 1;
    step = pitch * inputRateHz / (outputRateHz * 100.0);
    rateRatio = ratio;

    if (primingZeros.getNumChannels() != inputChannels || primingZeros.getNumSamples() != centre)
        primingZeros = Signal32 (inputChannels, centre, 0.0f);
    designed = true;
}

} // namespace kelm::audio
