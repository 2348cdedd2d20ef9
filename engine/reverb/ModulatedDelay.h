#pragma once

#include "engine/dsp/ModulationSource.h"
#include "framework/signal/Signal32.h"

#include <array>
#include <vector>

namespace kelm::audio
{

/** The engine's modulation stage: a short delay line whose delay wanders randomly around a
    centre, in front of the Legacy Hall late reverb while "Modulation Depth" is above 0.

    The input is upsampled by 2 (zero insertion and a 15-tap windowed-sinc half-band kernel) and
    read back at the wandering position by linear interpolation. The position is the centre plus
    Gaussian noise low-passed at "Modulation Rate", clipped to the excursion: the delay never
    leaves centre +- excursion, and the excursion is "Modulation Depth" % of 3 ms / rate (3 ms at
    1 Hz, 0.6 ms at 5 Hz, 100 %).

    Threads: the engine's rendering thread only, under its processor mutex. prepare allocates;
    setModulation allocates nothing once prepared, unless the excursion outgrows the longest one
    prepare was told of (the buffer then grows); reset allocates nothing; process allocates
    nothing for blocks up to the prepared maximum. Not copyable. */
class ModulatedDelay
{
public:
    static constexpr int oversampling = 2;
    static constexpr int kernelLength = 15;

    /** The state after construction: nothing set up yet. */
    static constexpr int modeNone = 0;
    /** After a set-up: noise modulation. */
    static constexpr int modeNoise = 2;

    /** Oversampling 2, kernel length 15, everything else zero, the source in noise mode. */
    ModulatedDelay();

    ModulatedDelay (const ModulatedDelay&) = delete;
    ModulatedDelay& operator= (const ModulatedDelay&) = delete;

    //==============================================================================
    /** Stores the channel count and sample rate (also in the modulation source), empties the
        buffer and the interpolation's past and loads the interpolation kernel.
        maximumBlockSize, when known, sizes the work buffers and transforms so that blocks up to
        that size never allocate, and the buffer has room for longestExcursionSeconds (see
        excursionSecondsFor), so that no set-up up to it allocates. Allocates. */
    void prepare (int numChannels, double sampleRate, int maximumBlockSize = 0, float longestExcursionSeconds = 0.0f);

    /** Sets the stage up from "Modulation Rate" (Hz) and "Modulation Depth" (%): excursion,
        buffer length and the noise source (restarted from its seed). The buffer keeps its
        samples, and the next block brings it to the new length, except when the depth rises from
        0: the engine bypassed the stage meanwhile, so the buffer and the interpolation are
        emptied (without allocating). The set-up the stage already has changes nothing: the
        delay goes on wandering where it is. Throws std::invalid_argument for a rate that is not
        a positive number; a negative depth counts as 0. */
    void setModulation (float rateHz, float depthPercent);

    /** Empties the buffer, puts every channel's delay at the centre, clears the interpolation's
        past and restarts the noise source from its seed. */
    void reset();

    //==============================================================================
    /** The input (the prepared channel count) delayed by the wandering delay: the same channel
        count and length. The result shares an internal buffer: drop it before the next call, or
        that call copies the buffer. Throws std::invalid_argument for another channel count. */
    Signal32 process (const Signal32& input);

    /** The excursion in seconds that setModulation gives for this rate (Hz, above 0) and depth
        (%): depth / 100 x 3 ms / rate, 0 for a depth at or below 0. */
    static float excursionSecondsFor (float rateHz, float depthPercent);

    //==============================================================================
    /** The 15-tap half-band kernel: (0.5 - 0.5 cos (2 pi (i + 1) / 16)) sin (x) / x with
        x = (7 - i) pi / 2, 1 at the centre. One channel. */
    static Signal32 makeInterpolationKernel();

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getMode() const noexcept { return mode; }
    float getRate() const noexcept { return rateHz; }

    /** Excursion in seconds and in oversampled samples (E). */
    float getExcursionSeconds() const noexcept { return excursionSeconds; }
    float getExcursionSamples() const noexcept { return excursion; }

    /** Oversampled samples the buffer holds between blocks (M). */
    int getBufferLength() const noexcept { return bufferLength; }

    /** Per channel, the read offset used for the last output sample, in [0, 2E] oversampled
        samples. */
    const std::vector<float>& getCurrentDelays() const noexcept { return currentDelays; }

private:
    /** Buffer length, excursion in samples, the channels' delays and the source, from the
        excursion in seconds, the rate and the format. */
    void updateModulation();

    /** M for an excursion: both sides of it at the oversampled rate, plus the kernel. */
    static int bufferLengthFor (float excursionSeconds, double sampleRate);

    /** The noise source from its seed, for the current set-up. */
    void restartSource();

    /** Forgets the buffered and interpolated input; allocates nothing. */
    void clearHistory();

    /** Brings the buffer to exactly M samples: zeros added after the newest, or the oldest
        dropped. */
    void fitBufferToLength();

    /** Makes room for `samples` oversampled samples per channel, keeping what is buffered. */
    void reserveBuffer (int samples);

    /** The input upsampled and interpolated, appended to the buffer. */
    void appendOversampled (const Signal32& input);

    /** y[j] from the buffer at 2j + delay, for the block's modulation. */
    void readModulated (int numSamples);

    /** Drops the oldest count samples of the buffer. */
    void dropOldest (int count);

    int numChannels = 0;
    double sampleRate = 0.0;
    std::vector<float> currentDelays; // oversampled samples, per channel
    float baseDelaySeconds = 0.0f;    // the centre's own delay; always 0 here
    int bufferLength = 0;             // M, oversampled samples held between blocks
    int mode = modeNone;
    float excursionSeconds = 0.0f;
    float rateHz = 0.0f;
    float excursion = 0.0f;  // E, oversampled samples
    ModulationSource source; // the wandering, clipped to +-E

    std::array<float, kernelLength> interpolationKernel {}; // the half-band kernel
    Signal32 buffer;                                        // oversampled input, oldest first; `buffered` samples valid
    int buffered = 0;
    Signal32 upsampled;  // the kernel's past, then the block with zeros between its samples
    Signal32 modulation; // the block's offsets from the centre, per channel
    Signal32 output;     // what process returns
};

} // namespace kelm::audio
