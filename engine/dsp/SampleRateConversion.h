#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/BoolProcessorParameter.h"
#include "framework/processor/TypedProcessorParameter.h"
#include "framework/signal/Signal32.h"
#include "framework/signal/Signal64.h"
#include "framework/signal/SignalFifo.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace kelm::audio
{

/** The processor "ReSample": resamples a multichannel stream by any ratio with a polyphase
    windowed-sinc filter (Gaussian window) evaluated in double precision. The output rate is the
    output configuration's sample rate scaled by "PitchScale"; between the "UpSamplingFactor"
    polyphase points the output can interpolate linearly. The level meter uses one to oversample
    four times for true-peak measurement.

    Parameters:
    | index | name                  | type  | unit | range       | default | decimals |
    | 0     | "PitchScale"          | float | "%"  | 0 to 1000   | 100     | 2        |
    | 1     | "FilterLength"        | float | "ms" | 0.1 to 100  | 1.5     | 2        |
    | 2     | "CutOffScaling"       | float | "%"  | 50 to 100   | 100     | 2        |
    | 3     | "UpSamplingFactor"    | int   |      | 1 to 4096   | 64      | 0        |
    | 4     | "LinearInterpolation" | bool  |      | Off, On     | Off     | 0        |

    Valid settings: "PitchScale" above 0, "UpSamplingFactor" a power of two (the phase is taken
    with a bit mask), both sample rates positive. Invalid settings are rejected, never divided by
    or used: prepare returns false, and a change to them while running is ignored (the converter
    keeps the design it runs with until the settings are valid again).

    The reported latency (numTaps / 2 + 1 input samples) is the audio held back: output is
    produced only once numTaps + 1 samples are queued beyond the read position. The queue starts
    with numTaps / 2 zeros, which line the filter's centre up with the first input sample.

    Threads: mutex (recursive) guards prepare, reset, process and getLatency. Parameters may be
    set from any thread and are picked up at the next process call. prepare allocates; reset
    allocates nothing beyond the queue's first chunk slot; process allocates nothing in steady
    state except when a shaping parameter changed (a new design may need larger filters), when a
    block needs larger work signals than any before, or when the caller still holds the previous
    result (its buffer is then left to the caller). */
class SampleRateConversion : public BaseAudioProcessor
{
public:
    enum ParameterIndex
    {
        pitchScaleIndex = 0,
        filterLengthIndex = 1,
        cutOffScalingIndex = 2,
        upSamplingFactorIndex = 3,
        linearInterpolationIndex = 4
    };

    SampleRateConversion();
    ~SampleRateConversion() override;

    //==============================================================================
    /** Accepted only when both sides have the same number of speakers and the settings are valid
        (with the new sample rates): stores both configurations, designs the filters, resets and
        returns true. Otherwise returns false and changes nothing. Allocates. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Block latency numTaps / 2 + 1 samples, no additional latency, rate ratio output rate x 100
        / ("PitchScale" x input rate), all of the design in use; zero latency and ratio 1 until
        prepared. */
    LatencyInfo getLatency() override;

    /** Restarts the stream from silence: read position 0, the queue holding only the input
        channel count x numTaps / 2 zeros. */
    void reset() override;

    /** Queues input and returns every output sample that the queued audio now determines (may be
        empty, and is empty before a successful prepare). A bypass passes the queued input
        through one for one, as at equal rates, delayed by the primed zeros: it never reads past
        the queued samples, and the queue does not grow at any ratio. Audio thread. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    /** "ReSample". */
    std::string getName() override;

    //==============================================================================
    /** True when the current parameter values with the prepared sample rates can be designed. */
    bool hasValidSettings();

    /** Taps per polyphase filter of the design in use; 0 until designed. */
    int getNumTaps();

private:
    bool areValidSettings (double inputRate, double outputRate) const;
    /** Designs the filters for the current parameter values and the stored rates; clears the
        changed flags of the parameters it reads. Allocates when the filters or the priming zeros
        grow. */
    void designFilters();
    /** Clears the changed flags of the parameters that shape the filters (0 to 3). */
    void clearShapingChanges() noexcept;
    /** The polyphase filter output at polyphase index k over the row x. */
    double evaluate (const double* x, std::int64_t k) const;
    void passThrough (int count);
    void resample (int count, double step, bool interpolate);

    TypedProcessorParameter<float> pitchScale;
    TypedProcessorParameter<float> filterLength;
    TypedProcessorParameter<float> cutOffScaling;
    TypedProcessorParameter<int> upSamplingFactor;
    BoolProcessorParameter linearInterpolation;

    std::recursive_mutex mutex;
    bool designed = false;     // a valid design is in use
    double inputRateHz = 0.0;  // the prepared rates and input channel count, kept here so that
    double outputRateHz = 0.0; // a redesign on the audio thread copies no configuration
    int inputChannels = 0;
    double step = 1.0;      // input samples per output sample of the design in use
    double rateRatio = 1.0; // output rate over input rate of the design in use
    int numTaps = 0;        // taps per polyphase filter; 0 until designed
    int upSampling = 1;     // polyphase filters of the design in use
    int phaseMask = 0;      // upSampling - 1
    int identityPhase = -1; // the phase whose filter is a pure delay, or -1
    Signal64 filters;       // upSampling rows (phases) x numTaps
    Signal32 primingZeros;  // input channel count x numTaps / 2 zeros, pushed by reset
    SignalFifo inputQueue;  // input not yet consumed
    double position = 0.0;  // read position in the front of inputQueue, in [0, 1) between calls

    // Work signals reused from block to block.
    Signal32 queuedInput;   // the whole queue, peeked
    Signal64 queuedInput64; // the same in double precision
    Signal64 resampled;     // the output in double precision
    Signal32 outputBlock;   // the output handed to the caller
};

} // namespace kelm::audio
