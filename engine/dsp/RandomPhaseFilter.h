#pragma once

#include "engine/filters/RealFft.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"

namespace kelm::audio
{

/** Decorrelating filters, one per output speaker: each has a flat-magnitude, random-phase
    response concentrated in `length` samples, and the speakers' responses differ, so that one
    signal through them comes out as several that sound alike but do not correlate.

    design fixes the random phases once (prepare time: it allocates and runs 2 x 128 transforms
    per speaker); makeImpulseResponse then turns any magnitude curve into one impulse response
    per speaker with those phases (allocates its result). The phases come from a fixed seed, so
    every design of the same layout, rate and length is the same. One thread at a time; not
    copyable. */
class RandomPhaseFilter
{
public:
    /** Empty: no transform, no phases. */
    RandomPhaseFilter() = default;
    RandomPhaseFilter (RandomPhaseFilter&&) noexcept = default;
    RandomPhaseFilter& operator= (RandomPhaseFilter&&) noexcept = default;
    RandomPhaseFilter (const RandomPhaseFilter&) = delete;
    RandomPhaseFilter& operator= (const RandomPhaseFilter&) = delete;

    //==============================================================================
    /** One phase row per speaker of layout, for impulse responses of lengthSeconds x the layout's
        sample rate (truncated). Their energy is shaped by a line that falls by 2 x slope over
        the length and never below 1 at its low end (slope 0: even). The transform size N is the
        smallest power of two not below twice the length. Allocates. */
    void design (const SpeakerConfiguration& layout, float lengthSeconds, float slope);

    /** One impulse response of `length` samples per phase row: magnitude (1 channel of
        getNumBins() bins, linear) with the row's phases, transformed back and scaled by 1 / N.
        Throws std::invalid_argument unless magnitude is one channel of getNumBins() samples (a
        filter that was never designed has 0 bins). Allocates. */
    Signal32 makeImpulseResponse (const Signal32& magnitude);

    //==============================================================================
    /** N / 2 + 1, the bins of a magnitude curve; 0 before design. */
    int getNumBins() const noexcept { return phase.getNumSamples(); }

    /** Impulse-response length in samples; 0 before design. */
    int getLength() const noexcept { return length; }

    /** Phase rows: the speakers of the designed layout. */
    int getNumChannels() const noexcept { return phase.getNumChannels(); }

private:
    int length = 0; // impulse-response length in samples
    RealFft fft;    // size N: the design's transform and every impulse response's
    Signal32 phase; // speakers x (N / 2 + 1) phases in radians
};

} // namespace kelm::audio
