/*
 * Computes second-order filter taps, numerator in b and denominator in a, and fills Hann-shaped
 * windows. Each design first turns its frequency into a capped angle; the two shelves also share
 * their intermediate terms and differ only in signs. The forms that return a filter call the ones
 * that write into an existing filter, so each formula stands once. Both windows go through one
 * fill routine and one Hann formula.
 */
#include "engine/filters/FilterDesign.h"

#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{
namespace
{
constexpr double highestDesignFrequency = 0.45; // of the sample rate

/** The corner as an angle in radians per sample, kept below 0.45 of the sample rate. */
double cornerAngle (double frequencyHz, double sampleRate)
{
    // 30000 Hz at a rate of 48000 is 0.625, so it designs at 0.45. Staying below half the rate
    // keeps the sine of the angle, and with it alpha, above 0 for positive frequencies.
    return platform::twoPi * std::min (frequencyHz / sampleRate, highestDesignFrequency);
}

/** What both shelves share: A = sqrt(gain), cos w0 and r = 2 sqrt(A) alpha at shelf slope 1. */
struct ShelfTerms
{
    double a;
    double cosW0;
    double r;
};

ShelfTerms makeShelfTerms (double frequencyHz, double gain, double sampleRate)
{
    const double w0 = cornerAngle (frequencyHz, sampleRate);
    const double a = std::sqrt (gain);
    // At slope 1 the gain drops out of the general alpha formula, leaving sin(w0) / sqrt(2).
    const double alpha = std::sin (w0) * std::sqrt (2.0) * 0.5;
    return { a, std::cos (w0), 2.0 * std::sqrt (a) * alpha };
}

double hannValue (int i, int length)
{
    return hannWindowAt (platform::twoPi * (i + 0.5) / length);
}

/** numChannels x length, every row valueOf (i), computed in double and stored as float. */
template <typename ValueOf>
Signal32 makeWindow (int numChannels, int length, ValueOf valueOf)
{
    // Negative sizes become 0, and then valueOf is never called, so a length of 0 is never divided
    // by.
    Signal32 window (std::max (numChannels, 0), std::max (length, 0));
    for (int channel = 0; channel < window.getNumChannels(); ++channel)
    {
        float* const row = window.getWritePointer (channel);
        for (int i = 0; i < window.getNumSamples(); ++i)
            row[i] = static_cast<float> (valueOf (i));
    }
    return window;
}
} // namespace

void designLowPass (double frequencyHz, double sampleRate, double q, IirCoefficients& filter)
{
    const double w0 = cornerAngle (frequencyHz, sampleRate);
    const double c = std::cos (w0);
    // q must not be 0; a larger q shrinks alpha and sharpens the resonance.
    const double alpha = std::sin (w0) / (2.0 * q);
    filter.b.assign ({ (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0 });
    filter.a.assign ({ 1.0 + alpha, -2.0 * c, 1.0 - alpha });
}

IirCoefficients designLowPass (double frequencyHz, double sampleRate, double q)
{
    IirCoefficients filter;
    designLowPass (frequencyHz, sampleRate, q, filter);
    return filter;
}

void designLowShelf (double frequencyHz, double gain, double sampleRate, IirCoefficients& filter)
{
    const auto [a, c, r] = makeShelfTerms (frequencyHz, gain, sampleRate);
    // Gain 4 at a quarter of the sample rate gives a = 2, c = 0, r = 2, so b = {10, 4, 2} and a =
    // {5, -2, 1}: 16 / 4 = 4 at DC, 8 / 8 = 1 at Nyquist.
    filter.b.assign ({ a * ((a + 1) - (a - 1) * c + r), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - r) });
    filter.a.assign ({ (a + 1) + (a - 1) * c + r, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - r });
}

void designHighShelf (double frequencyHz, double gain, double sampleRate, IirCoefficients& filter)
{
    const auto [a, c, r] = makeShelfTerms (frequencyHz, gain, sampleRate);
    // The low shelf with the sign of every cosine term and of both middle taps flipped, which
    // swaps DC and Nyquist: the same inputs give b = {10, -4, 2} and a = {5, 2, 1}.
    filter.b.assign ({ a * ((a + 1) + (a - 1) * c + r), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - r) });
    filter.a.assign ({ (a + 1) - (a - 1) * c + r, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - r });
}

IirCoefficients designLowShelf (double frequencyHz, double gain, double sampleRate)
{
    IirCoefficients filter;
    designLowShelf (frequencyHz, gain, sampleRate, filter);
    return filter;
}

IirCoefficients designHighShelf (double frequencyHz, double gain, double sampleRate)
{
    IirCoefficients filter;
    designHighShelf (frequencyHz, gain, sampleRate, filter);
    return filter;
}

//==============================================================================
double hannWindowAt (double phaseRadians)
{
    return 0.5 - 0.5 * std::cos (phaseRadians);
}

Signal32 makeHannWindow (int length)
{
    return makeWindow (1, length, [length] (int i) { return hannValue (i, length); });
}

Signal32 makeSqrtHannWindow (int numChannels, int length)
{
    // The root is taken in double, before rounding to float. Length 4 has Hann values of about
    // 0.146, 0.854, 0.854, 0.146, so squared entries half a window apart add up to 1.
    return makeWindow (numChannels, length, [length] (int i) { return std::sqrt (hannValue (i, length)); });
}

} // namespace kelm::audio
