#pragma once

#include "framework/signal/Signal32.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::test
{

// Measurements on rendered audio for the engine's measured tests: validity of every sample,
// level over time, decay times by backward integration and band-limited copies of a signal.
// Plain double-precision loops; everything allocates. Any thread.

/** Channel `channel` of signal as a vector of its samples. */
std::vector<float> channelSamples (const audio::Signal32& signal, int channel);

/** The channels of several blocks (all with the same channel count) joined end to end. */
audio::Signal32 concatenate (const std::vector<audio::Signal32>& blocks);

//==============================================================================
/** Success when every sample of every channel is finite and not subnormal (0 is fine);
    otherwise the first offending channel, sample and value. */
::testing::AssertionResult hasOnlyNormalSamples (const audio::Signal32& signal);

/** Success when every sample of the channel is exactly 0; otherwise the first one that is not. */
::testing::AssertionResult isSilentChannel (const audio::Signal32& signal, int channel);

/** Success when actual has expected's channels and samples and no sample of it differs from
    expected's by more than relativeTolerance times expected's peak, which must exceed
    minimumPeak (a silent reference proves nothing); otherwise the largest difference and where. */
::testing::AssertionResult matchesWithin (const audio::Signal32& actual, const audio::Signal32& expected, float relativeTolerance,
                                          float minimumPeak);

/** The largest absolute sample (0 for no samples). */
double peakLevel (const std::vector<float>& samples);

/** Root mean square of samples [start, start + count) (clipped to the samples; 0 when empty). */
double rmsLevel (const std::vector<float>& samples, int start, int count);

/** The RMS level in dB of consecutive windows of windowLength samples (the last partial window
    left out); a silent window gives -400 dB. */
std::vector<double> windowedLevelsDb (const std::vector<float>& samples, int windowLength);

//==============================================================================
/** The Schroeder energy decay curve: at sample n, 10 log10 of the energy from n to the end over
    the whole energy (0 dB at sample 0, falling; -400 dB where nothing remains). */
std::vector<double> energyDecayCurveDb (const std::vector<float>& samples);

/** The decay time for 60 dB extrapolated from a least-squares line through the energy decay
    curve between fromDb and toDb (both below 0, fromDb above toDb), measured from the curve's
    peak on. NaN when the curve never falls to toDb. */
double measureDecayTime (const std::vector<float>& samples, double sampleRate, double fromDb, double toDb);

/** T30: measureDecayTime between -5 and -35 dB. */
double measureT30 (const std::vector<float>& samples, double sampleRate);

//==============================================================================
/** The samples with everything outside [lowHz, highHz] removed: one FFT over the whole signal
    (zero-padded to a power of two), band edges tapered with a raised cosine over 1/12 octave on
    each side to keep the time-domain ringing short, then the inverse transform. Same length. */
std::vector<float> bandPass (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz);

/** bandPass over the octave centred on centreHz (centre / sqrt 2 to centre x sqrt 2). */
std::vector<float> octaveBand (const std::vector<float>& samples, double sampleRate, double centreHz);

/** The energy (sum of squares) of the samples between lowHz and highHz, by Parseval over one
    FFT of the whole signal (no taper). */
double bandEnergy (const std::vector<float>& samples, double sampleRate, double lowHz, double highHz);

} // namespace kelm::test
