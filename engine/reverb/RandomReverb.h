#pragma once

#include "engine/dsp/NoiseGenerator.h"
#include "engine/dsp/SignalHistory.h"
#include "engine/filters/HalvedRealFft.h"
#include "engine/filters/RealFft.h"
#include "engine/reverb/BaseLateReverb.h"
#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/MapScale.h"
#include "framework/signal/Signal32.h"
#include "framework/signal/SignalFifo.h"
#include "framework/signal/SignalPool.h"
#include "framework/speakers/SpeakerConfiguration.h"

#include <array>
#include <complex>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kelm::audio
{

/** "Vivid Hall": a short-time spectral late reverb. The input is analysed in frames of four hops
    of 50 ms; per frequency bin a decaying envelope follows the input's magnitude (attack set by
    "Bloom" and "Room Size", release by "Reverb Time" and the decay-time equaliser), and the tail
    is Gaussian noise whose spectrum is shaped frame by frame by that envelope and the output and
    input equalisers. "Swirl" blurs the envelope across logarithmic bins (above 0) or sharpens it
    on the linear bins (below 0); "Spread" above 100 % gives the lateral part of a multi-speaker
    output a longer decay than the rest; "Freeze" holds the envelope. The first five hops of the
    tail are not produced here: buildImpulseResponse shapes them for the early-reflection filter.

    Threads and locks:
    - prepare and reset run off the audio thread (or on it under the engine's processor mutex,
      never concurrently with process). prepare and setNoiseSeed take the processing mutex,
      which serialises them; reset takes no lock, since the engine may reset the reverb on the
      rendering thread (an algorithm switch). prepare allocates and plans the transforms; reset
      allocates nothing.
    - process runs on the audio thread and takes no lock: prepare and setNoiseSeed are never
      run while it renders (the engine's processor mutex sees to that). A frame's work goes one
      step a block (more where a hop has fewer blocks than steps), from the block that
      completes its input: each input channel's transform, the envelope, a wide frame's lateral
      noise, each output channel's inverse transform, then for the next noise spectrum each
      output channel's draws, the frame of noise and each channel's transform; work whose
      output is due at once is done at once. Large transforms go in quarters (halves halved
      again), each a step of its own, so that no step is much heavier than a quarter of a
      transform of N points (or a whole one where N is small). It allocates nothing for blocks
      up to the maximum block size: the input waits in a ring, and prepare renders silence
      through a few frames so that the queues and their chunk pools already have their steady
      sizes. A parameter change that reshapes the decay gains, the equaliser or the swirl kernel
      recomputes them on the audio thread, at most once per 0.1 s of audio, in slices of bins
      over the blocks of a hop (those that carry no step of a frame's work, as far as they
      suffice) into storage sized at prepare; the new data replace the old whole, between two
      blocks.
    - getImpulseResponseLength and buildImpulseResponse run on the engine's background worker:
      they read parameter values and what prepare fixed, and write only their result.
    Lock order: the engine's processor mutex, then this object's processing mutex. */
class RandomReverb : public BaseLateReverb
{
public:
    RandomReverb();
    ~RandomReverb() override;

    //==============================================================================
    // Set-up.

    /** Sizes everything for the configurations (hop H = 50 ms, frame L = 4 H, transform size N
        the next power of two), plans the transforms, seeds the noise (the next seed of its
        sequence, unless a fixed one is set) and resets. False
        (nothing else changed) when the two sample rates differ or a side has no speaker.
        Allocates. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Clears the envelope and the signal history and restarts the tail, with H + L samples of
        silence primed in the input, and the noise from the prepared seed; the next block takes
        changed values at once. Allocates nothing and transforms nothing: the frames of the
        primed silence are silent whatever the noise, and the noise for the frames after them is
        made step by step over the blocks of their hops, as process always makes it. */
    void reset() override;

    /** Computes the decay gains, the equaliser and the swirl kernels for the values held now, at
        once, rather than over the blocks of a hop after the next 0.1 s of audio. The rendering
        thread before an offline block, never while process runs; takes the processing mutex;
        allocates nothing once prepared. */
    void deriveStateNow() override;

    /** The noise's seed unless one is set: every prepare of every reverb restarts the noise
        from it, so that a render repeats whatever other instances the host runs, in this
        process or another, and however often it prepared this one. (It is the first seed that
        earlier versions gave an instance's first prepare, so their first renders sound alike.) */
    static constexpr unsigned int standardNoiseSeed = 3499211612u;

    /** Seeds every later prepare's noise with seed (tests); std::nullopt returns to
        standardNoiseSeed. */
    void setNoiseSeed (std::optional<unsigned int> seed);

    //==============================================================================
    // Processing: audio thread.

    /** The late reverb of the block: nOut channels and the input's sample count (the input has
        one channel per input speaker). The bypass flag is ignored. The result shares a buffer
        that the next call reuses; a caller that keeps it past the next call makes that call copy
        (allocate). An empty signal before the first successful prepare. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    //==============================================================================
    // The early-reflection builder's interface (RandomReverbOnset.cpp): background worker;
    // allocate.

    /** H + L: the five hops that the early-reflection filter carries. */
    int getImpulseResponseLength() override;

    /** The tail's onset, shaped from noise (one signal per output speaker, one channel per input
        speaker, at least H + L samples): per path a delayed, faded-in noise burst that decays
        at "Reverb Time" and fades out over its last two hops. LFE paths are silent. */
    std::vector<Signal32> buildImpulseResponse (const std::vector<Signal32>& noise) override;

    //==============================================================================
    // Sizes fixed by the last successful prepare (0 before).

    int getHopSize() const noexcept { return hopSize; }
    int getFrameLength() const noexcept { return frameLength; }
    int getFftSize() const noexcept { return fftSize; }
    /** m = N / 2 + 1. */
    int getNumLinearBins() const noexcept { return fftSize > 0 ? fftSize / 2 + 1 : 0; }
    /** u = round (512 log10 fs). */
    int getNumLogarithmicBins() const noexcept { return numLogBins; }

    /** Transform steps run since construction (a whole transform of N points, or a quarter of
        one where they go in quarters): the reverb's heavy work, for inspection. */
    std::int64_t countTransformSteps() const noexcept { return transformStepCount; }

    /** Bins of spectral data (decay gains D and equaliser E, each bin once an update) computed
        since construction: the work of a parameter change, for inspection. */
    std::int64_t countSpectralBins() const noexcept { return spectralBinCount; }

private:
    /** Noise spectra held at a time: at most two waiting, one a frame reads, one being made. */
    static constexpr int noiseSpectrumSlots = 4;
    /** Whole frames in the H + L samples of silence that reset primes the input with. */
    static constexpr int primedSilentFrames = 2;
    /** L = 4 H. */
    static constexpr int hopsPerFrame = 4;
    /** From this N on (96 kHz and above), every transform of N points goes in quarters, steps
        of their own. Below it a whole transform is cheap enough for a block: halving 16384 at
        48 kHz lowered the spikes by about a tenth and raised the mean block by some 7 to 13 %,
        for the halves' extra passes over the samples and bins. At 96 kHz halves of 32768 were
        still the dearest blocks, about twice the mean one; quarters brought the 99.9th
        percentile block from 4.8 to 6.7 times the mean block to 4.4 to 5.1 times, for some 7 %
        more on the mean block. */
    static constexpr int smallestSplitFftSize = 32768;
    /** The halvings of a split transform: 2, quarters. */
    static constexpr int splitFftLevels = 2;
    /** The envelope's attack time in seconds at "Bloom" and "Room Size" 100 %. */
    static constexpr float bloomSecondsAtFullScale = 0.8f;

    /** The envelope's attack time in seconds for "Bloom" and "Room Size" (both %), computed in
        T's precision; 0 (an instant attack) at either 0. */
    template <typename T>
    static T bloomAttackSeconds (T bloomPercent, T roomSizePercent)
    {
        return bloomPercent / T (100) * T (bloomSecondsAtFullScale) * roomSizePercent / T (100);
    }

    /** value rounded to the nearest integer, ties to even. */
    static int roundHalfToEven (double value);

    //==============================================================================
    // The steps of prepare (RandomReverb.cpp). All allocate.

    /** Speaker counts, which speakers are full range and the output speakers' x positions. */
    void takeSpeakerLayout (const SpeakerConfiguration& input, const SpeakerConfiguration& output);
    /** H, L and N for the sample rate. */
    void sizeFrames (double sampleRateHz);
    /** Restarts the noise generator from seed, at the level that a frame of noise needs. */
    void seedNoise (unsigned int seed);
    /** The bin frequencies and the scales between the linear and the logarithmic bins. */
    void buildBinScales();
    /** The analysis windows and the synthesis window. */
    void buildWindows();
    /** The frame, spectrum and transform buffers of a hop, and the transform's plan. */
    void allocateFrameBuffers();
    /** The envelopes, the spectral data and the work signals at their largest, and the queues
        and their pools empty. */
    void allocateEnvelopeSignals();
    /** Renders silence to grow every queue and pool, then resets (which restarts the noise).
        The end of prepare; allocates. */
    void warmUp();

    //==============================================================================
    // Decay gains, equaliser and swirl kernels from the parameters (RandomReverbSpectralData.cpp).

    /** At the start of a block: every 0.1 s of audio a new update of what the changed
        parameters reshape. The first (no D or E yet, at prepare) is computed at once; later
        ones are spread over the blocks of a hop (advanceSpectralSlice) and installed whole.
        Allocates nothing once prepared. */
    void updateSpectralData();
    /** An update of what the changed parameters reshape, from their values of this moment;
        computed at once with atOnce, else left for the slices. */
    void takeSpectralChanges (bool atOnce);
    /** At the end of a block of numSamples: the next slice of an update in progress, mostly in
        blocks that carried none of a frame's steps (carriedFrameWork false). */
    void advanceSpectralSlice (int numSamples, bool carriedFrameWork);
    /** Starts an update from the parameters' values of this moment. */
    void beginSpectralUpdate (bool newKernels, bool newDecayGains, bool newEqMagnitude, bool logarithmic);
    /** Computes up to binBudget bins of the update in progress; installs it once complete. */
    void advanceSpectralUpdate (int binBudget);
    /** D of bins on the linear bins, for the update's "Reverb Time". */
    void computeDecayGainSlice (BinRange bins);
    /** The complete update replaces the kernels, the swirl domain, D and E at once. */
    void installSpectralData();
    /** The swirl kernels for the current "Swirl", into the given vectors (within their capacity). */
    void computeSwirlKernels (std::vector<float>& smoothing, std::vector<float>& sharpening) const;
    void updateSwirlKernel();

    //==============================================================================
    // The noise stream and its spectra (RandomReverbNoise.cpp).

    /** Draws the noise that the next noise spectrum still lacks (one hop in steady state). */
    void queueFreshNoise();
    bool needsFreshNoise() const noexcept;
    /** One output channel's draws of the fresh noise; the last one queues the noise. The draws
        continue one stream channel after channel, as drawing all channels at once would. */
    void drawNextNoiseChannel();
    /** Windows the next frame of noise (drawing what is missing first) and queues its spectrum;
        completes a spectrum in progress first. */
    void queueNoiseSpectrum();
    /** Takes the next frame of noise for a spectrum whose channels are transformed step by step. */
    void beginNoiseSpectrum();
    /** Window and transform (or its next step) of the next channel of the spectrum in progress;
        the last one queues the spectrum. */
    void transformNextNoiseChannel();
    bool isTransformingNoise() const noexcept { return noiseSpectrumChannel != notTransformingNoise; }

    //==============================================================================
    // Shaping the noise by the input's envelope (RandomReverbShaping.cpp).

    /** Y of one output channel into shapedChannel. */
    void shapeChannel (const ComplexSignal32& noiseSpectrum, int channel);
    void computeInputAmplitude (const ComplexSignal32& input);
    void sumLateralNoise (const ComplexSignal32& noiseSpectrum);

    //==============================================================================
    // The envelope with its bloom, release and swirl (RandomReverbEnvelope.cpp).

    /** From amplitude (one channel, m bins) into envelopeOut (A) and, when wide, lateralOut (B). */
    void followEnvelope (bool wide);
    /** a on the envelope's bins (the logarithmic ones while the swirl domain flag is set); an
        envelope of another size starts from it. */
    const Signal32& targetOnEnvelopeBins();
    /** One hop of S (and in a wide frame S2) towards target, then the decay gains. */
    void advanceEnvelopes (const Signal32& target, bool wide, float negativeHopSeconds, float reverbTime, float attack,
                           float release);
    /** gain x state on the linear bins x E into out, values below the envelope's floor 0; with
        sharpen, filtered by the sharpening kernel and clipped at 0 first. */
    void envelopeToLinearBins (const Signal32& state, Signal32& out, float gain, bool sharpen);
    void mapEnvelopeDomain (bool toLogarithmic);

    //==============================================================================
    // The frame schedule of process (RandomReverbFrames.cpp).

    /** Takes the oldest input frame, once the previous frame's work is done; its analysis is
        then pending. */
    void beginFrame();
    /** A frame of the silence reset primed, while the envelopes are at rest: its output is
        silence whatever the noise, so it takes none and costs no transform; the envelopes take
        its level (0) as a frame's shaping would. */
    void passSilentFrame();
    /** One step of pending work: an analysis step, else a synthesis step, else a step of a noise
        spectrum ahead. */
    void advanceFrameWork();
    /** One step of a noise spectrum ahead (its draws, its frame or a channel's transform),
        while fewer than two wait. */
    void advanceNoiseWork();
    /** The steps a block of numSamples takes: one, or as many as keep a hop's steps within
        its blocks where a hop has fewer blocks than steps. */
    int frameStepsForBlock (int numSamples) const noexcept;
    /** The transform (or its next step) of the frame's next input channel; after the last one,
        the shaping in two
        steps (the envelope, then a wide frame's lateral noise), which leaves the frame's
        synthesis pending. */
    void analyseNextStep();
    /** The first step of the shaping: the oldest noise spectrum leaves the list for the frame;
        the input's amplitude and the envelope A (and B) of the frame. */
    void shapeEnvelope();
    void finishAnalysis();
    bool isAnalysing() const noexcept { return analysisStep != notAnalysing; }
    /** The next step of the pending frame's next output channel: its shaping, inverse transform
        (or a step of it) and overlap-add; the last one pushes the frame's hop into the output
        queue. */
    void synthesiseNextChannel();
    void finishSynthesis();
    /** An output channel's synthesis steps: one with a whole transform; with a split one, the
        shaping and each step of the transform. */
    int synthesisStepsPerChannel() const noexcept { return transformSteps == 1 ? 1 : 1 + transformSteps; }
    /** Step (0 to transformSteps - 1) of the forward transform of N samples at input into the
        bins at output: with split transforms through split, else the whole transform in step 0. */
    void forwardTransformStep (HalvedRealFft& split, int step, const float* input, std::complex<float>* output);
    /** Step of the inverse transform of the bins at input (scratch: a whole transform
        overwrites them) into N samples at output, as forwardTransformStep. */
    void inverseTransformStep (HalvedRealFft& split, int step, std::complex<float>* input, float* output);

    //==============================================================================
    float getSwirl() const;
    float getBloom() const;
    float getSpread() const;

    std::recursive_mutex processingMutex;
    NoiseGenerator noise;
    SpeakerConfiguration outputSpeakers; // copy for the panner, taken at the end of prepare

    int frameLength = 0; // L
    int fftSize = 0;     // N
    int hopSize = 0;     // H

    SignalHistory inputRing; // the input; the oldest unreadInput samples are still to be framed
    int unreadInput = 0;
    SignalFifo outputQueue;
    SignalFifo noiseQueue;

    // The transforms of N points: whole, or in quarters from smallestSplitFftSize on. Each split
    // one holds the transform in progress between its steps; analysis, synthesis and noise
    // each have their own, since their steps interleave.
    int transformSteps = 1;         // 1 whole, else the steps of a split transform
    platform::RealFftPlan wholeFft; // used when transformSteps is 1
    HalvedRealFft inputFft;         // an input channel's forward transform
    HalvedRealFft synthesisFft;     // an output channel's inverse transform
    HalvedRealFft noiseFft;         // a noise channel's forward transform

    Signal32 envelope;         // S: per bin, on the linear or logarithmic bins
    Signal32 lateralEnvelope;  // S2: the lateral part's envelope, in the same domain as S
    Signal32 decayGains;       // D: the extra per-hop decay of each bin, in S's domain
    Signal32 eqMagnitude;      // E: output times input equaliser, m linear bins
    Signal32 linearDecayGains; // D on the linear bins, before mapping onto the logarithmic ones
    Signal32 nextDecayGains;   // D of an update in progress, swapped in when complete
    Signal32 nextEqMagnitude;  // E of an update in progress, swapped in when complete
    Signal32 bandMagnitude;    // one equaliser band's magnitude while E or D is computed
    Signal32 inputWindow;      // nIn x L, square-root Hann
    Signal32 noiseWindow;      // nOut x N, square-root Hann
    Signal32 synthesisWindow;  // nOut x L: Hann over L / 2 divided by the noise window and L
    Signal32 noiseFrame;       // nOut x N
    Signal32 freshNoiseRow;    // 1 x up to N: one channel's draws

    // The waiting noise spectra (nOut x m each), a ring oldest first, so that queueing one
    // allocates nothing.
    std::array<ComplexSignal32, noiseSpectrumSlots> noiseSpectra;
    int oldestNoiseSpectrum = 0;
    int numNoiseSpectra = 0;

    Signal32 inputFrame;           // nIn x L
    ComplexSignal32 inputSpectrum; // nIn x m
    Signal32 inverseBuffer;        // 1 x N: one output channel's frame, synthesised channel by channel
    Signal32 paddedInputFrame;     // nIn x N, zeros beyond L
    Signal32 overlapAccumulator;   // nOut x L; beyond 2 H it stays 0, as the synthesis window is there

    // Symmetric kernels of odd length; {1} leaves a signal as it is. Their capacity is
    // reserved at construction, so that a new "Swirl" replaces them without allocating.
    std::vector<float> smoothingKernel;     // "Swirl" above 0: blurs S across logarithmic bins
    std::vector<float> sharpeningKernel;    // "Swirl" below 0: sharpens A on the linear bins
    std::vector<float> nextSmoothingKernel; // the kernels of an update in progress
    std::vector<float> nextSharpeningKernel;

    // A spectral-data update in progress: what it replaces, how far it has come and the
    // "Reverb Time" it began with.
    struct SpectralUpdate
    {
        bool pending = false;
        bool kernels = false;     // new kernels wait in nextSmoothingKernel and nextSharpeningKernel
        bool decayGains = false;  // D is computed into nextDecayGains (or linearDecayGains)
        bool eqMagnitude = false; // E is computed into nextEqMagnitude
        bool logarithmic = false; // the swirl domain the update installs
        int decayBinsDone = 0;
        int eqBinsDone = 0;
        int totalBins = 0;      // the bins of D and E together
        int samplesElapsed = 0; // of audio since the update began, up to a hop
        float reverbTime = 0.0f;
    };
    SpectralUpdate spectralUpdate;

    MapScale logToLinear; // u to m bins
    MapScale linearToLog; // m to u bins

    bool swirlDomainLogarithmic = false; // S lives on the logarithmic bins ("Swirl" above 0)

    double lastUpdateTime = 0.0; // seconds of audio processed at the last spectral update
    double processedTime = 0.0;  // seconds of audio processed since reset
    bool spectralUpdateDue = false;  // the next block takes changed values whatever the interval

    std::vector<float> binFrequencies; // m values, i fs / N

    //==============================================================================
    // Fixed at prepare, besides the members above.
    double sampleRate = 0.0;
    int numLogBins = 0;
    int numInputs = 0;
    int numOutputs = 0;
    std::vector<bool> inputIsFullRange;  // per input speaker
    std::vector<bool> outputIsFullRange; // per output speaker
    std::vector<float> outputX;          // x position per output speaker
    std::optional<unsigned int> fixedNoiseSeed;
    unsigned int noiseSeed = standardNoiseSeed; // of the last prepare: every reset restarts it

    // Work signals of one frame, sized at prepare.
    Signal32 amplitude;                 // a: 1 x m
    Signal32 envelopeInput;             // x: a on S's bins, 1 x (m or u)
    Signal32 envelopeOut;               // A: 1 x m
    Signal32 lateralOut;                // B: 1 x m
    Signal32 mappedState;               // S or S2 mapped into the other domain when "Swirl" crosses 0
    Signal32 kernelPadded;              // a signal padded for centred kernel filtering
    ComplexSignal32 shapedChannel;      // Y of one output channel: 1 x m
    ComplexSignal32 lateralSum;         // M: 1 x m
    bool wideFrame = false;             // the frame being synthesised has a lateral part
    bool lateralDirectionFound = false; // some output speaker is off x = 0

    // The frame whose synthesis is pending: the next output channel (numOutputs when none is
    // pending), the noise spectrum slot it reads (out of the list already, so that queueing
    // leaves it alone) and the hop it fills (a chunk of outputChunks, pushed when complete;
    // nothing else takes an output chunk meanwhile); the channel's synthesis steps done.
    int synthesisChannel = 0;
    int synthesisStep = 0;
    int synthesisNoiseSlot = 0;
    Signal32* pendingChunk = nullptr;

    // The frame whose analysis is pending: the next step, transformSteps a channel, then the
    // shaping's two; notAnalysing when none is.
    static constexpr int notAnalysing = -1;
    int analysisStep = notAnalysing;
    int silentFramesAhead = 0; // frames of the silence reset primed that are still to come
    std::int64_t transformStepCount = 0;
    std::int64_t spectralBinCount = 0;
    std::int64_t frameStepCount = 0; // every step of a frame's work, to tell the blocks that carry one

    // The noise spectrum in progress: the next output channel to window and transform
    // (notTransformingNoise when none is), and the fresh noise being drawn: its chunk (null
    // when none is) and the next channel to draw.
    static constexpr int notTransformingNoise = -1;
    int noiseSpectrumChannel = notTransformingNoise;
    int noiseTransformStep = 0; // the transform steps done of that channel
    Signal32* freshNoise = nullptr;
    int freshNoiseChannel = 0;

    SignalPool outputChunks; // finished hops
    SignalPool noiseChunks;  // fresh noise
    Signal32 outputBlock;    // what process returns
};

} // namespace kelm::audio
