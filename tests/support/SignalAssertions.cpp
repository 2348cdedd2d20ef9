/*
 * Measures rendered audio and checks it for tests, in the time domain and by frequency. The
 * frequency side rests on transform, which zero-pads the samples to a power of two: bandPass
 * weights the bins and returns through inverseTransform, while bandEnergy sums them. Decay times
 * come from energyDecayCurveDb, to which measureDecayTime fits a line. The functions share no
 * state, and each transform plans its own FFT.
 */
#include "tests/support/SignalAssertions.h"

#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/AlignedMemory.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>

namespace kelm::test
{
namespace
{
// A finite floor where the logarithm of 0 would give minus infinity.
constexpr double silenceDb = -400.0;

// Takes a ratio of energies, hence the factor 10: 0.001 gives -30 dB. Amplitudes need 20, as in
// windowedLevelsDb.
double toDb (double energyRatio)
{
    return energyRatio > 0.0 ? 10.0 * std::log10 (energyRatio) : silenceDb;
}

// Rounds up by doubling: 5 gives 8, 8 stays 8, and 0 gives 1.
int powerOfTwoAtLeast (std::size_t n)
{
    int size = 1;
    while (static_cast<std::size_t> (size) < n)
        size *= 2;
    return size;
}

/** One forward transform of the samples zero-padded to a power of two. */
struct Spectrum
{
    // The length in samples after padding, which sets the frequency of each bin and the scale of
    // the inverse.
    int size = 0;
    // The non-redundant half of a real signal's spectrum, from 0 Hz to half the sample rate: size
    // / 2 + 1 bins, so 5 for a size of 8.
    std::vector<std::complex<float>> bins;
};

Spectrum transform (const std::vector<float>& samples)
{
    Spectrum spectrum;
    // At least 2, so that bin 0 and bin size / 2 are two separate bins, which the weighting in
    // bandEnergy relies on.
    spectrum.size = powerOfTwoAtLeast (std::max<std::size_t> (samples.size(), 2));
    platform::RealFftPlan plan;
    if (plan.initialise (spectrum.size) != platform::VectorStatus::ok)
        throw std::runtime_error ("SignalAssertions: the transform cannot be planned");

    auto input = platform::makeAlignedArray<float> (static_cast<std::size_t> (spectrum.size));
    auto output = platform::makeAlignedArray<std::complex<float>> (static_cast<std::size_t> (spectrum.size / 2 + 1));
    // The copy below covers only the samples; the rest of the buffer has to be silence for the
    // padding to add no energy.
    std::fill (input.get(), input.get() + spectrum.size, 0.0f);
    std::copy (samples.begin(), samples.end(), input.get());
    plan.forward (input.get(), output.get());
    spectrum.bins.assign (output.get(), output.get() + spectrum.size / 2 + 1);
    return spectrum;
}

std::vector<float> inverseTransform (const Spectrum& spectrum, std::size_t length)
{
    platform::RealFftPlan plan;
    if (plan.initialise (spectrum.size) != platform::VectorStatus::ok)
        throw std::runtime_error ("SignalAssertions: the transform cannot be planned");

    auto bins = platform::makeAlignedArray<std::complex<float>> (spectrum.bins.size());
    std::copy (spectrum.bins.begin(), spectrum.bins.end(), bins.get());
    auto output = platform::makeAlignedArray<float> (static_cast<std::size_t> (spectrum.size));
    plan.inverse (bins.get(), output.get());

    // Only the first length samples are returned, which cuts off the padding. The length must not
    // exceed the transform size.
    std::vector<float> result (length);
    // An unscaled forward and inverse pair multiplies the signal by the transform size; the
    // division takes that factor out again.
    for (std::size_t n = 0; n < length; ++n)
        result[n] = output[n] / static_cast<float> (spectrum.size);
    return result;
}

/** 1 inside the band, a raised-cosine taper over `taperOctaves` outside each edge, 0 beyond. */
double bandWeight (double frequency, double lowHz, double highHz, double taperOctaves)
{
    // Removes the constant part of the signal even when lowHz is 0, and keeps the division below
    // away from 0.
    if (frequency <= 0.0)
        return 0.0;
    // Distances from the edges in octaves, positive outside the band. The larger one tells how far
    // outside the frequency lies, and neither is positive within the band.
    const double belowLow = std::log2 (lowHz / frequency);
    const double aboveHigh = std::log2 (frequency / highHz);
    const double outside = std::max (belowLow, aboveHigh);
    if (outside <= 0.0)
        return 1.0;
    if (outside >= taperOctaves)
        return 0.0;
    // Half a cosine period joins 1 at the edge to 0 at the end of the taper; halfway, the cosine
    // is 0 and the weight 0.5.
    return 0.5 + 0.5 * std::cos (M_PI * outside / taperOctaves);
}
} // namespace

std::vector<float> channelSamples (const audio::Signal32& signal, int channel)
{
    // A null row gives an empty vector, which the level functions read as 0.
    const float* row = signal.getReadPointer (channel);
    if (row == nullptr)
        return {};
    return std::vector<float> (row, row + signal.getNumSamples());
}

audio::Signal32 concatenate (const std::vector<audio::Signal32>& blocks)
{
    int channels = 0;
    int total = 0;
    for (const auto& block : blocks)
    {
        channels = std::max (channels, block.getNumChannels());
        total += block.getNumSamples();
    }
    // Sized by the widest block and filled with zeros, so a block with fewer channels leaves
    // silence in the others.
    audio::Signal32 joined (channels, total, 0.0f);
    int position = 0;
    for (const auto& block : blocks)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            const float* source = block.getReadPointer (c);
            std::copy (source, source + block.getNumSamples(), joined.getWritePointer (c) + position);
        }
        // Advances once per block, after all its channels: after blocks of 64 and 32 samples the
        // next one starts at 96.
        position += block.getNumSamples();
    }
    return joined;
}

//==============================================================================
::testing::AssertionResult hasOnlyNormalSamples (const audio::Signal32& signal)
{
    for (int c = 0; c < signal.getNumChannels(); ++c)
    {
        const float* row = signal.getReadPointer (c);
        for (int n = 0; n < signal.getNumSamples(); ++n)
        {
            // Zero has a class of its own, FP_ZERO, and passes.
            const int kind = std::fpclassify (row[n]);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return ::testing::AssertionFailure()
                       << "channel " << c << " sample " << n << " is " << row[n] << (kind == FP_SUBNORMAL ? " (subnormal)" : "");
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isSilentChannel (const audio::Signal32& signal, int channel)
{
    const float* row = signal.getReadPointer (channel);
    if (row == nullptr)
        return ::testing::AssertionFailure() << "channel " << channel << " does not exist";
    // Negative zero compares equal to 0 and passes, while a NaN compares unequal and fails.
    for (int n = 0; n < signal.getNumSamples(); ++n)
        if (row[n] != 0.0f)
            return ::testing::AssertionFailure() << "channel " << channel << " sample " << n << " is " << row[n];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesWithin (const audio::Signal32& actual, const audio::Signal32& expected, float relativeTolerance,
                                          float minimumPeak)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "the shapes differ";

    // One peak is taken over all channels, so a quiet channel is held to the tolerance set by the
    // loudest one.
    float peak = 0.0f;
    float largestDifference = 0.0f;
    int worstSample = 0;
    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const float reference = expected.getReadPointer (channel)[i];
            const float difference = std::abs (actual.getReadPointer (channel)[i] - reference);
            peak = std::max (peak, std::abs (reference));
            if (difference > largestDifference)
            {
                largestDifference = difference;
                worstSample = i;
            }
        }
    // A reference that peaks exactly at minimumPeak fails too.
    if (! (peak > minimumPeak))
        return ::testing::AssertionFailure() << "the reference peaks at " << peak << ", not above " << minimumPeak;
    // With a reference peak of 0.5, a relative tolerance of 0.01 allows a difference of 0.005.
    if (largestDifference > relativeTolerance * peak)
        return ::testing::AssertionFailure() << "a difference of " << largestDifference << " at sample " << worstSample
                                             << ", against " << relativeTolerance * peak << " allowed";
    return ::testing::AssertionSuccess();
}

double peakLevel (const std::vector<float>& samples)
{
    double peak = 0.0;
    for (const float sample : samples)
        peak = std::max (peak, std::abs (static_cast<double> (sample)));
    return peak;
}

double rmsLevel (const std::vector<float>& samples, int start, int count)
{
    // The range is cut to the samples there are, and the mean is taken over those: start 90 and
    // count 20 in 100 samples average the last 10.
    const auto first = static_cast<std::size_t> (std::clamp (start, 0, static_cast<int> (samples.size())));
    const auto end = std::min (samples.size(), first + static_cast<std::size_t> (std::max (count, 0)));
    if (end <= first)
        return 0.0;
    double sum = 0.0;
    for (std::size_t n = first; n < end; ++n)
        sum += static_cast<double> (samples[n]) * samples[n];
    return std::sqrt (sum / static_cast<double> (end - first));
}

std::vector<double> windowedLevelsDb (const std::vector<float>& samples, int windowLength)
{
    std::vector<double> levels;
    if (windowLength <= 0)
        return levels;
    // With 1000 samples and windows of 300, the windows start at 0, 300 and 600; the last 100
    // samples are left out.
    for (std::size_t start = 0; start + static_cast<std::size_t> (windowLength) <= samples.size();
         start += static_cast<std::size_t> (windowLength))
    {
        const double rms = rmsLevel (samples, static_cast<int> (start), windowLength);
        levels.push_back (rms > 0.0 ? 20.0 * std::log10 (rms) : silenceDb);
    }
    return levels;
}

//==============================================================================
std::vector<double> energyDecayCurveDb (const std::vector<float>& samples)
{
    std::vector<double> remaining (samples.size());
    double sum = 0.0;
    // Summing from the end gives every remaining energy in one pass. Samples 2, 1, 1 leave 6, 2
    // and 1, which become 0, about -4.8 and about -7.8 dB. The decrement sits in the condition
    // because the unsigned index cannot go below 0.
    for (std::size_t n = samples.size(); n-- > 0;)
    {
        sum += static_cast<double> (samples[n]) * samples[n];
        remaining[n] = sum;
    }
    const double total = sum;
    for (auto& value : remaining)
        value = total > 0.0 ? toDb (value / total) : silenceDb;
    return remaining;
}

// Inside this function toDb is the level passed in and hides the conversion function of that name.
double measureDecayTime (const std::vector<float>& samples, double sampleRate, double fromDb, double toDb)
{
    // Integrate from the loudest sample on, so that a late onset does not count as decay.
    std::size_t peak = 0;
    // The strict comparison keeps the first of several equal peaks.
    for (std::size_t n = 0; n < samples.size(); ++n)
        if (std::abs (samples[n]) > std::abs (samples[peak]))
            peak = n;
    const std::vector<float> tail (samples.begin() + static_cast<std::ptrdiff_t> (peak), samples.end());
    const auto curve = energyDecayCurveDb (tail);

    // Least-squares line through the curve between the two levels.
    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    std::size_t count = 0;
    bool reachedEnd = false;
    for (std::size_t n = 0; n < curve.size(); ++n)
    {
        // The curve never rises, so all later points lie below toDb as well and the loop can stop.
        // Only a point below that level proves that the decay covered the whole range.
        if (curve[n] < toDb)
        {
            reachedEnd = true;
            break;
        }
        if (curve[n] > fromDb)
            continue;
        const double t = static_cast<double> (n) / sampleRate;
        sumT += t;
        sumY += curve[n];
        sumTT += t * t;
        sumTY += t * curve[n];
        ++count;
    }
    // A line needs two points; with fewer the slope's denominator below would be 0.
    if (! reachedEnd || count < 2)
        return std::numeric_limits<double>::quiet_NaN();

    const double k = static_cast<double> (count);
    const double slopeDbPerSecond = (k * sumTY - sumT * sumY) / (k * sumTT - sumT * sumT);
    // Time to fall 60 dB at the fitted slope: -30 dB per second gives 2 seconds. A line that does
    // not fall gives infinity.
    return slopeDbPerSecond < 0.0 ? -60.0 / slopeDbPerSecond : std::numeric_limits<double>::infinity();
}

double measureT30 (const std::vector<float>& samples, double sampleRate)
{
    return measureDecayTime (samples, sampleRate, -5.0, -35.0);
}

//==============================================================================
std::vector<float> bandPass (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz)
{
    if (samples.empty())
        return {};
    constexpr double taperOctaves = 1.0 / 12.0;
    auto spectrum = transform (samples);
    for (std::size_t bin = 0; bin < spectrum.bins.size(); ++bin)
    {
        // Bin spacing is the sample rate over the padded size: at 48000 Hz and size 1024, bin 2
        // lies at 93.75 Hz. The weight is real, so it scales a bin without shifting its phase.
        const double frequency = static_cast<double> (bin) * sampleRate / spectrum.size;
        spectrum.bins[bin] *= static_cast<float> (bandWeight (frequency, lowHz, highHz, taperOctaves));
    }
    return inverseTransform (spectrum, samples.size());
}

std::vector<float> octaveBand (const std::vector<float>& samples, double sampleRate, double centreHz)
{
    // A centre of 1000 Hz gives a band from about 707 to 1414 Hz.
    return bandPass (samples, sampleRate, centreHz / std::sqrt (2.0), centreHz * std::sqrt (2.0));
}

double bandEnergy (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz)
{
    if (samples.empty())
        return 0.0;
    const auto spectrum = transform (samples);
    double energy = 0.0;
    const auto last = spectrum.bins.size() - 1;
    for (std::size_t bin = 0; bin <= last; ++bin)
    {
        const double frequency = static_cast<double> (bin) * sampleRate / spectrum.size;
        // Both edges are inclusive, so a bin exactly on the edge between two adjoining bands
        // counts in both.
        if (frequency < lowHz || frequency > highHz)
            continue;
        // Bins 0 and N / 2 stand once in the full spectrum, every other one twice.
        const double weight = (bin == 0 || bin == last) ? 1.0 : 2.0;
        energy += weight * std::norm (std::complex<double> (spectrum.bins[bin]));
    }
    // The unscaled transform makes the bin energies too large by its size. For the samples 1, 0,
    // 0, 0 the three bins have energy 1 each, weighted 1 + 2 + 1 = 4, and 4 / 4 gives the signal's
    // energy of 1.
    return energy / spectrum.size;
}

} // namespace kelm::test
