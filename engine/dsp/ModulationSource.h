#pragma once

#include "engine/dsp/NoiseGenerator.h"
#include "engine/filters/IirFilterBank64.h"
#include "framework/signal/Signal32.h"
#include "framework/signal/Signal64.h"

namespace kelm::audio
{

/** A multichannel low-frequency oscillator: the slowly wandering control signal of the
    modulation stage, one per channel. The engine uses band-limited noise (Gaussian noise through
    a double-precision low pass at the modulation rate); sine, square and triangle are the
    periodic alternatives.

    Every sample is clipped to [-amplitude, amplitude] and then has the offset added. The noise
    is set up so that its deviation is about 0.1 x amplitude: the clip is reached only in rare
    peaks. The noise comes from a seed derived from the phase, so a set-up always gives the same
    sequence.

    Set-up calls allocate only at the first set-up and when the channel count changes; generate into a caller's signal
    allocates nothing once the source has seen its block size and may run on the audio thread.
    Owned by the modulation stage, on the rendering thread; not copyable. */
class ModulationSource
{
public:
    /** The waveform values; any other value gives silence (plus the offset). */
    enum Waveform : int
    {
        sine = 1,          // a cosine tone per channel
        filteredNoise = 2, // Gaussian noise through a low pass at the frequency
        square = 3,        // +amplitude for the first half cycle, -amplitude for the second
        triangle = 4,      // -amplitude at phase 0 rising to +amplitude at phase pi
    };

    /** Filtered noise, frequency 1, amplitude 1, offset 1, spread 0, phase 0; no channels and
        sample rate 0: call setFormat and a set-up before generate. */
    ModulationSource() = default;

    //==============================================================================
    /** Stores both; they take effect at the next set-up. */
    void setFormat (int numChannels, double sampleRate);

    /** Sizes the noise waveform's work for blocks of up to maximumBlockSize at the channel count
        set, so that generate allocates nothing for them. Allocates. */
    void reserve (int maximumBlockSize);

    /** The filtered-noise waveform. The generator restarts for the channels with deviation
        sqrt(sampleRate / (2 frequency)) x 0.1, correlation spread and the seed phase x 2^32
        (truncated, modulo 2^32); the low pass moves to frequency (q 0.7071067811865), keeping
        its memory when the channel count is unchanged, so a change of rate continues without a
        jump. Allocates when the channel count changes. A frequency of 0 or below throws the
        vector exception (no finite deviation) and leaves the source as it was. */
    void setFilteredNoise (float offset, float frequencyHz, float amplitude, float phase, float spread);

    /** Any waveform: filteredNoise goes to setFilteredNoise; the others store the values.
        For the periodic waveforms phase is the starting phase in radians and spread sets the
        channels' phase offsets: 0 spreads them evenly round the cycle, 1 gives all the same. */
    void setWaveform (int waveform, float offset, float frequencyHz, float amplitude, float phase, float spread);

    //==============================================================================
    /** The next numSamples of every channel into output (set to numChannels x numSamples; its
        buffer is reused when it is large enough and not shared). The sine needs
        frequency / sampleRate below 0.5, otherwise the vector exception is thrown. */
    void generate (int numSamples, Signal32& output);

    /** The same into a new signal. Allocates the result. */
    Signal32 generate (int numSamples);

    //==============================================================================
    int getWaveform() const noexcept { return waveform; }
    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getOffset() const noexcept { return offset; }
    float getAmplitude() const noexcept { return amplitude; }
    float getFrequency() const noexcept { return frequency; }
    float getSpread() const noexcept { return spread; }

    /** The running phase of the periodic waveforms, radians in [0, 2 pi). */
    float getPhase() const noexcept { return phase; }

private:
    void generateSine (Signal32& output, int numSamples);
    void generateNoise (Signal32& output, int numSamples);

    /** Square (triangle false) or triangle, sample by sample from each channel's phase. */
    void generateStepped (Signal32& output, int numSamples, bool triangle);

    /** The starting phase of channel in [0, 2 pi): the channels spread round the cycle. */
    float getChannelPhase (int channel) const;

    void clipAndOffset (Signal32& output, int numSamples) const;

    /** Stores the values every waveform's set-up takes. */
    void storeSettings (int newWaveform, float newOffset, float frequencyHz, float newAmplitude, float newPhase, float newSpread);

    int waveform = filteredNoise;
    IirFilterBank64 filter;       // the low pass of the noise waveform
    IirCoefficients noiseLowPass; // its design, rewritten in place by every set-up
    NoiseGenerator noise;         // the noise of the noise waveform
    static constexpr int noiseChunkLength = 64;
    Signal32 noiseChunk;                   // numChannels x noiseChunkLength: the draws being used up
    int noiseChunkUsed = noiseChunkLength; // samples of each row already used
    int numChannels = 0;
    double sampleRate = 0.0;
    float offset = 1.0f;    // added to every sample after clipping, when not 0
    float amplitude = 1.0f; // peak value: the clip level
    float frequency = 1.0f; // oscillator frequency or noise bandwidth, Hz
    float spread = 0.0f;    // channel phase spread (periodic) or correlation (noise)
    float phase = 0.0f;     // running phase of the periodic waveforms, radians in [0, 2 pi)
    Signal64 noiseWork;     // the noise in double on its way through the low pass
};

} // namespace kelm::audio
