#pragma once

#include "framework/signal/Signal32.h"

#include <vector>

namespace kelm::audio
{

// Magnitude curves of the equaliser bands, evaluated at a vector of frequencies in Hz. Each
// returns a one-channel signal with one linear magnitude per frequency, in the same order.
//
// order is a slope in dB per octave divided by 6; bandwidthOctaves is in octaves; cornerDb moves
// the level of a cut at its cutoff (0: the Butterworth -3.01 dB). No argument is validated:
// frequencies of 0 or below, orders of 0 and bandwidths of 0 give what the formulas give.
// Stateless; each call that returns its result allocates it. Scalar arithmetic, one frequency at a time.

/** High-pass shape 1 / sqrt(x^n + k x^(n/2) + 1) with x = (cutoff / f)^2 and k = 2 / g - 2,
    g = 10^(2 cornerDb / 20); the squared magnitude at the cutoff is g / 2. 0 for f <= 0. */
Signal32 lowCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb);

/** Low-pass shape, as lowCutResponse with x = (f / cutoff)^2; 1 at f = 0. */
Signal32 highCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb);

/** 1 + e H above gainDb 0, 1 / (1 + e H) below, with e = 10^(|gainDb| / 20) - 1 and H the
    low-cut shape at frequencyHz: 1 far below, 10^(gainDb / 20) far above. A cornerDb at or below
    -|gainDb| leaves the shelf frequency without lift (the lowest corner the shape takes). */
Signal32 highShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb);

/** As highShelfResponse on the high-cut shape: 10^(gainDb / 20) far below, 1 far above. */
Signal32 lowShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb);

/** A bell on the band-pass shape: exactly gainDb at frequencyHz, 1 at f = 0. */
Signal32 peakResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float bandwidthOctaves, float order);

/** The same five responses written into result, whose buffer is reused when it already holds
    the frequencies' count and is not shared: then they allocate nothing (the audio thread
    recomputes its curves this way). */
void lowCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb, Signal32& result);
void highCutResponse (const std::vector<float>& frequencies, float cutoffHz, float order, float cornerDb, Signal32& result);
void highShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb,
                        Signal32& result);
void lowShelfResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order, float cornerDb,
                       Signal32& result);
void peakResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float bandwidthOctaves, float order,
                   Signal32& result);

/** A run of frequencies (bins) of a curve: indices first to first + count - 1. */
struct BinRange
{
    int first = 0;
    int count = 0;
};

/** The same five responses for the frequencies of bins only, written into the same indices of
    result, which must already hold the frequencies' count (a curve computed in slices, a few
    bins a block); the other samples stay as they are. Each value equals the whole form's bit
    for bit. Allocate nothing when result is not shared. */
void lowCutResponse (const std::vector<float>& frequencies, BinRange bins, float cutoffHz, float order, float cornerDb,
                     Signal32& result);
void highCutResponse (const std::vector<float>& frequencies, BinRange bins, float cutoffHz, float order, float cornerDb,
                      Signal32& result);
void highShelfResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float order,
                        float cornerDb, Signal32& result);
void lowShelfResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float order,
                       float cornerDb, Signal32& result);
void peakResponse (const std::vector<float>& frequencies, BinRange bins, float gainDb, float frequencyHz, float bandwidthOctaves,
                   float order, Signal32& result);

/** Sizes curve to one channel of the frequencies' count (its buffer reused when large enough
    and unshared) and returns the range of all of them: a whole curve through a range form. */
BinRange allBins (const std::vector<float>& frequencies, Signal32& curve);

/** B = 1 / sqrt(1 + x^order), x = |f0^2 - f^2| q / (f f0), q = sqrt(d) / (d - 1), d = 2^bandwidth:
    1 at the centre frequency f0. */
Signal32 bandPassResponse (const std::vector<float>& frequencies, float frequencyHz, float bandwidthOctaves, float order);

/** 1 - the band-pass shape: 0 at the centre frequency. */
Signal32 bandStopResponse (const std::vector<float>& frequencies, float frequencyHz, float bandwidthOctaves, float order);

/** lowShelfResponse (gainDb) x highShelfResponse (-gainDb) at one frequency with cornerDb 0:
    10^(gainDb / 20) far below, 10^(-gainDb / 20) far above. */
Signal32 tiltResponse (const std::vector<float>& frequencies, float gainDb, float frequencyHz, float order);

} // namespace kelm::audio
