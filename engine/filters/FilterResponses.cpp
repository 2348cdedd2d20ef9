#include "engine/filters/FilterResponses.h"

#include "framework/util/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{
namespace
{
/** The range of the corner level handed from a shelf to its cut shape, in dB. A shelf corner
    at or below minus the shelf's gain has no level of its own to map to (the logarithm of a
    number at or below 0), so it takes the lowest one: no lift at the shelf frequency. */
constexpr float minimumShelfCornerDb = -48.0f;
constexpr float maximumShelfCornerDb = 48.0f;

/** The narrowest band a band shape is drawn for, in octaves (the bandwidth parameters' floor):
    a width of 0 or below makes the shape's q infinite or negative and its magnitudes NaN. */
constexpr float minimumBandwidthOctaves = 0.01f;

/** magnitudeAt (f) for the frequencies of bins, into the same indices of result's one channel. */
template <typename MagnitudeAt>
void evaluate (const std::vector<float>& frequencies, BinRange bins, MagnitudeAt magnitudeAt, Signal32& result)
{
    if (bins.count <= 0)
        return;
    float* const row = result.getWritePointer (0);
    for (int i = bins.first; i < bins.first + bins.count; ++i)
        row[i] = magnitudeAt (frequencies[static_cast<std::size_t> (i)]);
}

/** The same for every frequency into a new signal. */
template <typename MagnitudeAt>
Signal32 evaluate (const std::vector<float>& frequencies, MagnitudeAt magnitudeAt)
{
    Signal32 result;
    evaluate (frequencies, allBins (frequencies, result), magnitudeAt, result);
    return result;
}

/** 1 / sqrt(x^n + k x^(n/2) + 1), with k = 2 / g - 2 and g = 10^(2 cornerDb / 20). */
class CutShape
{
public:
    CutShape (float orderToUse, float cornerDb)
        : order (orderToUse),
          k (2.0f / static_cast<float> (decibelsToGain (2.0 * cornerDb)) - 2.0f)
    {
    }

    /** ratio: cutoff / f for the low cut, f / cutoff for the high cut. */
    float operator() (float ratio) const
    {
        // x^n as the square of x^(n/2): one power per frequency instead of two.
        const double x = ratio * ratio;
        const double halfPower = std::pow (x, order / 2.0);
        return static_cast<float> (1.0 / std::sqrt (halfPower * halfPower + k * halfPower + 1.0));
    }

private:
    double order;
    double k;
};

float lowCutAt (const CutShape& shape, float f, float cutoffHz)
{
    return f <= 0.0f ? 0.0f : shape (cutoffHz / f);
}

float highCutAt (const CutShape& shape, float f, float cutoffHz)
{
    return shape (f / cutoffHz);
}

/** e = 10^(|gainDb| / 20) - 1: how far a boost or cut of gainDb departs from 1. */
float excessGain (float gainDb)
{
    return static_cast<float> (decibelsToGain (static_cast<double> (std::abs (gainDb)))) - 1.0f;
}

/** 1 + e x shape for a boost, its reciprocal for a cut. */
float applyGain (float gainDb, float e, float shape)
{
    const float boost = 1.0f + e * shape;
    return gainDb > 0.0f ? boost : 1.0f / boost;
}

/** A shelf of gainDb on a cut shape. cornerDb lifts the shelf at its frequency, where the boost
    is 1 + (10^((|gainDb| + cornerDb) / 20) - 1) / sqrt 2 (cornerDb 0: 1 + e / sqrt 2); the
    corner level handed to the shape for that is kept within -48 to 48 dB, so that any corner
    the curve editor offers gives finite magnitudes. */
template <typename ShapeAt>
void shelfResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float order,
                    float cornerDb, ShapeAt shapeAt, Signal32& result)
{
    const float absoluteGainDb = std::abs (gainDb);
    const float e = excessGain (gainDb);
    float shapeCornerDb = 0.0f;
    if (e > 0.0f)
    {
        const double cornerExcess = (decibelsToGain (static_cast<double> (absoluteGainDb + cornerDb)) - 1.0) / e;
        shapeCornerDb = cornerExcess > 0.0 ? static_cast<float> (gainToDecibels (cornerExcess)) : minimumShelfCornerDb;
    }
    const CutShape shape (order, std::clamp (shapeCornerDb, minimumShelfCornerDb, maximumShelfCornerDb));
    evaluate (
        frequencies, bins, [&] (float f) { return applyGain (gainDb, e, shapeAt (shape, f, frequencyHz)); }, result);
}

/** The band-pass shape of a centre frequency, bandwidth and order. */
class BandShape
{
public:
    BandShape (float centreHz, float bandwidthOctaves, float orderToUse) : centre (centreHz), order (orderToUse)
    {
        const float d = std::pow (2.0f, std::max (bandwidthOctaves, minimumBandwidthOctaves));
        q = std::sqrt (d) / (d - 1.0f);
    }

    float operator() (float f) const
    {
        const float x = std::abs (centre * centre - f * f) * q / (f * centre);
        return 1.0f / std::sqrt (1.0f + std::pow (x, order));
    }

private:
    float centre;
    float order;
    float q = 0.0f;
};
} // namespace

BinRange allBins (const std::vector<float>& frequencies, Signal32& curve)
{
    const auto size = static_cast<int> (frequencies.size());
    curve.setSize (1, size);
    return { 0, size };
}

void lowCutResponse (const std::vector<float>& frequencies, BinRange bins, float cutoffHz, float order, float cornerDb,
                     Signal32& result)
{
    const CutShape shape (order, cornerDb);
    evaluate (
        frequencies, bins, [&] (float f) { return lowCutAt (shape, f, cutoffHz); }, result);
}

void highCutResponse (const std::vector<float>& frequencies, BinRange bins, float cutoffHz, float order, float cornerDb,
                      Signal32& result)
{
    const CutShape shape (order, cornerDb);
    evaluate (
        frequencies, bins, [&] (float f) { return highCutAt (shape, f, cutoffHz); }, result);
}

void highShelfResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float order,
                        float cornerDb, Signal32& result)
{
    shelfResponse (frequencies, bins, gainDb, frequencyHz, order, cornerDb, lowCutAt, result);
}

void lowShelfResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float order,
                       float cornerDb, Signal32& result)
{
    shelfResponse (frequencies, bins, gainDb, frequencyHz, order, cornerDb, highCutAt, result);
}

void peakResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float bandwidthOctaves,
                   float order, Signal32& result)
{
    const BandShape band (frequencyHz, bandwidthOctaves, order);
    const float e = excessGain (gainDb);
    evaluate (
        frequencies, bins, [&] (float f) { return applyGain (gainDb, e, band (f)); }, result);
}

void lowCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb, Signal32& result)
{
    lowCutResponse (frequencies, allBins (frequencies, result), cutoffHz, order, cornerDb, result);
}

void highCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb, Signal32& result)
{
    highCutResponse (frequencies, allBins (frequencies, result), cutoffHz, order, cornerDb, result);
}

void highShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb,
                        Signal32& result)
{
    highShelfResponse (frequencies, allBins (frequencies, result), gainDb, frequencyHz, order, cornerDb, result);
}

void lowShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb,
                       Signal32& result)
{
    lowShelfResponse (frequencies, allBins (frequencies, result), gainDb, frequencyHz, order, cornerDb, result);
}

void peakResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float bandwidthOctaves, float order,
                   Signal32& result)
{
    peakResponse (frequencies, allBins (frequencies, result), gainDb, frequencyHz, bandwidthOctaves, order, result);
}

namespace
{
/** The response into a new signal of the frequencies' length, by respond (result). */
template <typename Respond>
Signal32 newResponse (const std::vector<float>& frequencies, Respond respond)
{
    Signal32 result (1, static_cast<int> (frequencies.size()));
    respond (result);
    return result;
}
} // namespace

Signal32 lowCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb)
{
    return newResponse (frequencies, [&] (Signal32& result) { lowCutResponse (frequencies, cutoffHz, order, cornerDb, result); });
}

Signal32 highCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb)
{
    return newResponse (frequencies, [&] (Signal32& result) { highCutResponse (frequencies, cutoffHz, order, cornerDb, result); });
}

Signal32 highShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb)
{
    return newResponse (frequencies, [&] (Signal32& result)
                        { highShelfResponse (frequencies, gainDb, frequencyHz, order, cornerDb, result); });
}

Signal32 lowShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb)
{
    return newResponse (frequencies,
                        [&] (Signal32& result) { lowShelfResponse (frequencies, gainDb, frequencyHz, order, cornerDb, result); });
}

Signal32 peakResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float bandwidthOctaves, float order)
{
    return newResponse (frequencies, [&] (Signal32& result)
                        { peakResponse (frequencies, gainDb, frequencyHz, bandwidthOctaves, order, result); });
}

Signal32 bandPassResponse (const std::vector<float>& frequencies, float frequencyHz, float bandwidthOctaves, float order)
{
    const BandShape band (frequencyHz, bandwidthOctaves, order);
    return evaluate (frequencies, band);
}

Signal32 bandStopResponse (const std::vector<float>& frequencies, float frequencyHz, float bandwidthOctaves, float order)
{
    const BandShape band (frequencyHz, bandwidthOctaves, order);
    return evaluate (frequencies, [&] (float f) { return 1.0f - band (f); });
}

Signal32 tiltResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order)
{
    return lowShelfResponse (frequencies, gainDb, frequencyHz, order, 0.0f)
           * highShelfResponse (frequencies, -gainDb, frequencyHz, order, 0.0f);
}

} // namespace kelm::audio
