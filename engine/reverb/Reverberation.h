#pragma once

#include "engine/dsp/Delay.h"
#include "engine/dsp/FirFilter.h"
#include "engine/dsp/PrimingHistory.h"
#include "engine/dsp/PublishedHistory.h"
#include "engine/filters/RealFft.h"
#include "engine/reverb/BaseAudioWriter.h"
#include "engine/reverb/EarlyReflections.h"
#include "engine/reverb/EngineParameterTable.h"
#include "engine/reverb/FdnReverb.h"
#include "engine/reverb/LatencyChunker.h"
#include "engine/reverb/ModulatedDelay.h"
#include "engine/reverb/RandomReverb.h"
#include "framework/processor/BaseAudioProcessor.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "framework/threads/UpdateSequencer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelm::audio
{

/** The reverb engine: turns each input block into one output block made of the routed dry
    signal, the early reflections and the late reverb of the chosen algorithm, with pre-delay,
    stereo-spread narrowing, per-speaker gains ramped over one block, the Dispersion all-pass and
    a silence gate. Registers the 56 engine parameters 0 to 55; keeps the pan and divergence
    parameters 75 to 92 unregistered at their defaults.

    Parameter changes become rendering state only at block boundaries on the rendering thread,
    never while a posted early-reflection rebuild waits to be started and never while a
    parameter batch is open (a preset or program being written), so that a set is taken whole.
    In real time they are applied at most once per 0.1 s of audio, but at once at the first
    block after a prepare or reset, so that what the host set before that block starts its
    rebuild there and is heard as soon as the rebuild is done (the dry and wet gains at once).
    While the host renders offline (isNonRealtime), every block applies what was set before it
    and waits for the rebuild it posted before it renders, so that a value set before a block
    shapes that block from its first sample, and a render repeats whatever the machine's load
    and the worker's timing. The early reflections are rebuilt whole on the update worker,
    which also primes the new object with the input recorded up to then and computes what that
    input leaves for its convolution; the rendering thread feeds it the blocks recorded since
    (at most catchUpBlocksPerBlock a block) and then swaps it in with a one-block half-cosine
    crossfade. The object swapped out is parked and released by the worker at its next job,
    never on the audio thread.

    Threads:
    - process and renderBlock: the host's audio thread. With a latency mode, renderBlock runs on
      the pool's one worker, in the order the chunks were queued, while the audio thread holds
      the latency mutex and waits for older results.
    - prepare, setLatencyMode and destruction: the host's or the message thread, never
      concurrently with each other.
    - reset: any thread, the rendering thread included, even while a block runs: it only marks
      the state for the next block to clear.
    - setParameterValue: any thread, any time. The values reach the late reverb and the early
      reflections only at block boundaries on the rendering thread, and never while a parameter
      batch is open, so that a preset or program is rendered whole or not at all.
    - addAudioWriter and removeAudioWriter: the message thread; removal waits for a block being
      handed out.
    - The update worker builds early-reflection objects; it reads parameter values, layouts and
      the late reverbs' build operations, never the rendering state.

    Locks, in the order they may be taken (a lock is only ever taken while holding locks above
    it in this list):
    1. latency mutex (recursive, the LatencyChunker's): the latency input queue and the pending
       pool results. Held by process for a whole latency-mode call, and by drainPool while it
       waits.
    2. rebuild mutex: held by the update worker for a whole rebuild, and by prepare and the
       destructor while they change or release what a rebuild reads (layouts, late reverbs), so
       that neither races a rebuild already running. Never taken on the rendering thread.
    3. processor mutex (recursive): rendering and prepare. The rendering thread only tries it:
       a block that finds it held (prepare running on another thread, which hosts do not do
       while they render) returns its input as it is instead of waiting; it
       reads nothing that prepare sets (layouts, dry routing, work buffers) before it holds
       the mutex.
    4. the early reflections' and the late reverbs' own recursive mutexes: taken by their
       prepare, by EarlyReflections::setMaximumBlockSize (in prepare, and on the update worker
       for an object it is building, which nothing else sees yet) and by Vivid Hall's
       deriveStateNow (before each offline block). Their process and reset take none.
    5. Legacy Hall's standby lock (FdnReverb's standbyMutex): held by whoever builds its next
       output filter for a whole build and while it feeds the filter the rendered stream (the
       update worker; prepare); the rendering thread only tries it, at the block that would take
       the filter over.
    6. each of these short leaf locks, never held together and never while waiting: the update
       sequencer's job lock and result lock; the current-object lock (the pointer to the current
       early reflections, for readers off the rendering thread); the retired lock (swapped-out
       early reflections waiting for the worker); the writers lock (between addAudioWriter and
       removeAudioWriter only); the dispersion lock (the pending Dispersion response and the
       standby all-pass the worker designs); the publish locks of the input history and of
       Legacy Hall's output history (the copies of the recent signal that a rebuilt object is
       primed with; the latter is taken under the standby lock). The rendering thread only ever
       tries the job, result, current-object, retired, dispersion and publish locks, and never
       takes the writers lock.
    The processor mutex is never held while waiting for the pool.

    Allocation: prepare allocates. With latency mode 0 a block allocates nothing, provided the
    caller drops the returned block before the next call and no writer keeps it: parameter
    changes are applied in place, and whatever must be designed (the early reflections, a new
    Dispersion all-pass, the Legacy Hall's output filter) is built by the update
    worker and swapped in without waiting. The modulation stage and the Vivid Hall recompute
    their set-ups into storage sized at prepare. Nothing on the rendering thread depends on the
    host's block size beyond the prepared maximum: blocks may change size from one call to the
    next, and an algorithm switch lands at the next parameter application, allocating nothing.
    The latency modes allocate every chunk (the pool's task and future).

    Input: a sample that is not a number or infinite is taken as silence, and the reverb takes
    no sample louder than +24 dB over full scale (the dry path passes finite samples as they
    are); should the wet signal still turn non-finite, the block's wet part is dropped and the
    signal state restarts from silence. The output is always finite.

    Not copyable. */
class Reverberation : public BaseAudioProcessor
{
public:
    /** The engine's name, "Ombrel 2". */
    static constexpr const char* name = "Ombrel 2";

    /** Parameters are applied at most this often, in seconds of rendered audio. */
    static constexpr double updateIntervalSeconds = 0.1;

    /** An input block whose peak magnitude is at most this counts as silence. */
    static constexpr float silenceThreshold = 2.5e-6f;

    /** Audio writers that may be registered at once. */
    static constexpr int maximumAudioWriters = 16;

    /** The largest chunk a latency mode renders: half the largest mode. */
    static constexpr int largestLatencyChunk = 1024;

    /** A rebuilt early-reflection object arrives primed with the input up to some moment; it
        is fed the blocks recorded since then, at most this many a block, before it takes over,
        so that the rendering thread never makes up for a long wait in one block. */
    static constexpr int catchUpBlocksPerBlock = 3;

    /** Sets up the parameters at their defaults, the update worker (std::system_error when it
        cannot start), both late reverbs (Vivid Hall active) and default early reflections.
        Nothing is prepared. */
    Reverberation();

    /** Waits for pending pool chunks and for a rebuild that is running, then releases
        everything; the update worker is stopped and joined last. */
    ~Reverberation() override;

    Reverberation (const Reverberation&) = delete;
    Reverberation& operator= (const Reverberation&) = delete;

    //==============================================================================
    // Preparation: host or message thread.

    /** Waits for pending pool chunks and for a rebuild that is running; then stores the layouts
        and, when both sample rates are equal and each side has a speaker, prepares the
        modulation stage, both late reverbs and the current early reflections (rebuilt on this
        thread), sizes every work buffer for blocks of up to the maximum block size (or
        largestLatencyChunk, whichever is larger), resets and returns true. Otherwise returns
        false and the engine stays unprepared (process returns its input unchanged). Allocates. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Block latency = the latency mode; no additional latency; rate ratio 1. */
    LatencyInfo getLatency() override;

    /** The silence gate's time for the current values (four times the slowest band's decay, a
        second and the pre-delay), plus the longest block the engine is prepared to render, after
        which the output of silent input is exact silence; infinity while "Freeze" holds the
        tail. Before the first prepare, the gate's time alone. Any thread; lock-free. */
    double getTailSeconds() override;

    /** True: the output layout may differ from the input layout. */
    bool supportsDifferentLayouts() override;

    /** Has the next block clear all signal state (as the first block after prepare starts)
        and apply every value set since at once: the gains from its first sample, the late
        reverb "Algorithm" chooses, and a rebuild of whatever the values call for on the update
        worker (offline the block waits for it). With latency mode 0 it takes no lock, allocates
        nothing and builds nothing, so any thread may call it, the rendering thread included;
        a latency mode's pending chunks are waited for and discarded here. */
    void reset() override;

    /** A reset that also builds, there and then, whatever the values in force call for (the late
        reverb "Algorithm" chooses and what it derives, the early reflections, the Dispersion
        all-pass), so that the next block renders with them from its first sample, as after a
        prepare. For a host's prepare that finds nothing to prepare again: never on the
        rendering thread; waits for a running rebuild and allocates. */
    void prepareValuesInForce() override;

    /** "Ombrel 2". */
    std::string getName() override;

    /** The framework's update, then the change is counted, so that the rendering thread copies
        the values into the late reverb and the early reflections at its next block boundary.
        Any thread; lock-free, allocates nothing. */
    void setParameterValue (int index, float value, const void* source, bool notify) override;

    //==============================================================================
    // Rendering.

    /** Latency mode 0: renderBlock. Otherwise the input joins the latency queue, every complete
        chunk of half the latency mode is queued on the pool, and the result is all finished
        chunks but the newest, as one block (an empty signal while fewer than two are pending):
        a multiple of half the latency mode, varying from call to call. Audio thread. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    /** Renders one block now: applies parameter changes, then (under the processor mutex) the
        silence gate, late and early parts, the early-reflection swap, pre-delay, spread, gains,
        Dispersion and dry signal, and hands the output to every writer.

        The first bypassed block is rendered in full and then resets the engine; later bypassed
        blocks return the input routed onto the output layout, without gain. The returned block
        shares the engine's work buffer: drop it before the next call (a copy kept longer makes
        the next block copy that buffer). An input whose channel count differs from the prepared
        input layout gives silence on the output layout and changes no state; vector errors
        throw std::runtime_error. A block that finds the processor mutex held by another
        thread, or the engine not prepared, returns the input itself. Audio thread, or the
        pool worker. */
    Signal32 renderBlock (const Signal32& input, bool bypassed);

    //==============================================================================
    // Audio writers: message thread (never from inside a writer's write). The rendering thread
    // reads the list without a lock; neither call allocates.

    /** Registers the non-owning pointer in a free slot (the same pointer may be registered more
        than once); from the next block on the writer receives every output block. Throws
        std::length_error when maximumAudioWriters are registered. */
    void addAudioWriter (BaseAudioWriter* writer);

    /** Removes every entry of the pointer; after the call the writer receives nothing. Waits
        for a block being handed out at that moment, never for later ones. */
    void removeAudioWriter (BaseAudioWriter* writer);

    //==============================================================================
    // Latency modes: host or message thread (the full reverb processor's "Latency" setting).

    /** True for 0, 512, 1024 and 2048 samples. */
    static bool isValidLatencyMode (int samples) noexcept;

    /** Switches the latency mode. A value that isValidLatencyMode refuses changes nothing and
        returns false. The one-thread pool is created at the first non-zero mode and kept. Chunks
        of the old mode still pending are waited for and discarded and the latency queue
        restarts empty, so no chunk of the old mode is returned afterwards. Waits for a chunk in
        progress; allocates the pool. */
    bool setLatencyMode (int samples);

    /** The latency mode in samples. Any thread. */
    int getLatencyMode() const noexcept { return latency.getMode(); }

    //==============================================================================
    // Inspection: any thread.

    /** The current early reflections (shared, so they stay valid while held). */
    std::shared_ptr<EarlyReflections> getEarlyReflections();

    /** The late reverb that renders now. */
    BaseLateReverb& getActiveLateReverb() noexcept { return *activeLateReverb.load(); }

    /** The two late reverbs, which live as long as the engine. */
    RandomReverb& getVividHall() noexcept { return vividHall; }
    FdnReverb& getLegacyHall() noexcept { return legacyHall; }

    /** True while a rebuild of the early reflections is posted and not yet started. */
    bool isRebuildPending() const noexcept { return rebuildWaiting.load(); }

    /** Waits until no rebuild of the early reflections is posted or running: its result then
        waits for the next block. Not on the rendering thread, which waits so itself only while
        the host renders offline. */
    void waitForRebuild();

protected:
    /** Waits under the latency mutex for every pending pool chunk, in order, and discards it.
        Unlike a cancel of the rebuild, it leaves a posted or running rebuild alone, so that the
        early reflections still follow the parameters after a latency switch. Not on the
        rendering thread: it waits for chunks that need the processor mutex. */
    void drainPool();

    /** Stops the latency pool and the update worker, after a rebuild that is running; the
        worker reads values through virtual calls, so a derived processor calls this first in
        its destructor, before its own parts go. The destructor calls it too; calling it twice is
        harmless. Nothing is rebuilt afterwards: for destruction only. The thread that destroys
        the processor; waits. */
    void stopBackgroundWork();

private:
    using EarlyReflectionsPointer = std::shared_ptr<EarlyReflections>;

    //==============================================================================
    // The steps of renderBlock, in order.
    void updateParameters();
    Signal32 renderBypassed (const Signal32& input);
    bool updateSilenceGate (float inputPeak, int numSamples);
    Signal32 renderSilence (int numSamples);
    Signal32 renderLatePart (const Signal32& input);
    Signal32 renderEarlyPart (const Signal32& input);
    void swapEarlyReflections (const Signal32& input, Signal32& earlyPart);
    bool takeIncomingEarlyReflections();
    bool catchUpIncomingEarlyReflections (int blockSize);
    /** The part through its pre-delay line: work holds the delayed part, or the part itself is
        returned when the line is idle, unless writable asks for a copy in work that a later step
        may change in place. */
    const Signal32& applyPreDelay (Delay<float>& line, const Signal32& part, Signal32& work, bool writable);
    /** Narrows lateWork and earlyWork (in place) by "Stereo Spread"; call only below 100 %. */
    void applyStereoSpread();
    void mixWet (const Signal32& late, const Signal32& early);
    /** The wet signal after the all-pass: wet itself, or the running filter's result (valid
        until that filter runs again). */
    const Signal32& applyDispersion();
    /** mixed, or wet cleared when mixed holds a sample that is no finite number (the signal
        state then restarts from silence). */
    const Signal32& recoverFromNonFiniteState (const Signal32& mixed);
    /** wet = mixed + the routed dry input times the dry gains; non-finite samples become 0. */
    void addDry (const Signal32& input, const Signal32& mixed);
    void handToWriters (const Signal32& output);
    void recordInputHistory (const Signal32& input);
    void endBlock (bool bypassed);

    /** Clears all signal state and recomputes the derived state; done by prepare, by the first
        block after a reset, and as the step that ends the first bypassed block (it leaves the latency queue alone, which
        belongs to the audio thread while the pool renders). Processor mutex. */
    void resetRendering (bool mayWait);

    //==============================================================================
    // Block helpers.

    /** The input on the output layout: the input itself when the layouts are equal, otherwise
        the routed signal in a work buffer. */
    Signal32 routeDry (const Signal32& input);

    /** Full-range channels of signal (in place) move towards their mean by 1 - k. */
    void narrowSpread (Signal32& signal, float k);

    /** destination = finish (addend + source times the gains), the gains ramped with a
        half-cosine from previous to current over the block when they differ; without an addend
        (null) finish (source times the gains). One pass; addend may be destination, source may
        not. */
    template <typename Finish>
    void applyGainRamp (const std::vector<float>& current, const std::vector<float>& previous, const Signal32& source,
                        const Signal32* addend, Signal32& destination, Finish finish);

    /** A half-cosine ramp from 0 to 1 over numSamples (one channel), cached per block size. */
    const float* unitFade (int numSamples);

    /** destination = (1 - fade) x outgoing + fade x incoming, channel by channel. */
    void crossfade (const Signal32& outgoing, const Signal32& incoming, Signal32& destination);

    /** Parks object (and one left over from an earlier block) in the retired slots, for the
        update worker to release. When the worker holds the retired lock right now the object
        waits for the next block. Rendering thread; never waits. */
    void retireEarlyReflections (EarlyReflectionsPointer object);

    /** The dry routing weights for the prepared layouts. */
    void computeDryRouting();

    //==============================================================================
    // Parameter application (ReverberationUpdate.cpp).

    /** Makes next the active late reverb (reset, unless it already renders), copies the
        engine's values into it and gives it to the current early reflections. */
    void switchLateReverb (BaseLateReverb* next);
    /** The late reverb "Algorithm" chooses. */
    BaseLateReverb* chosenLateReverb();

    using ChangedFlags = std::array<bool, EngineParameter::totalCount>;

    /** The changed flag of every engine parameter, each cleared as it is read. */
    ChangedFlags takeChangedFlags();

    /** True when a marked index reshapes the early reflections. */
    static bool anyShapesEarlyReflections (const ChangedFlags& changed);

    /** prepareValuesInForce's part of parameter application: takes every changed flag as
        applied, makes the chosen late reverb active with the engine's values and what it
        derives from them, and rebuilds the early reflections on this thread when a change since
        their build shapes them (a rebuild on the worker is cancelled by then). Under the rebuild
        lock and the processor mutex; allocates. */
    void takeValuesInForce();

    /** Sets every engine value (0 to 55) that target holds and that differs from its own on
        target (engine as source, no notification). The rendering thread at a block boundary,
        the update worker on a new object, or prepare; allocates nothing. */
    void copyChangedValues (BaseAudioProcessor& target);

    /** copyChangedValues into the active late reverb and the current early reflections, when a
        value was set since the last copy or either part is new to them. Rendering thread. */
    void copyValuesIntoParts();

    /** Ends a successful tryBeginParameterApplication when it goes out of scope. */
    struct ParameterApplicationScope
    {
        BaseAudioProcessor& processor;
        ~ParameterApplicationScope() { processor.endParameterApplication(); }
    };

    /** Posts the rebuild of the early reflections for the active late reverb. */
    void postRebuild();

    /** The rebuild job, on the update worker: a new object with the engine's values, prepared
        for the engine's layouts (which builds it). Null when it cannot be built. */
    EarlyReflectionsPointer buildEarlyReflections (BaseLateReverb* lateReverb);

    /** Drops the retired objects; the update worker, at the start of each job. */
    void releaseRetiredEarlyReflections();

    /** Cancels a posted rebuild and waits for a running one; returns the held rebuild lock,
        under which no rebuild starts. Not the rendering thread. */
    std::unique_lock<std::mutex> stopRebuilds();

    void updatePreDelay();
    void updateModulation();
    /** Computes the Dispersion response for the current value as the pending response. The
        update worker or prepare, under the dispersion lock; allocates. */
    void rebuildDispersion();

    /** Designs the pending response into the standby all-pass and readies it for the rendering
        thread. The update worker; allocates. */
    void buildStandbyDispersion();

    /** Swaps a ready standby all-pass into incomingDispersion. Rendering thread; never waits. */
    bool takeStandbyDispersion();
    void updateDryGains();
    void updateReverbGains();
    void updateEarlyReflectionGains();

    /** The panner on the output layout: gain and the six values of the pan group at panFirst. */
    void panGains (std::vector<float>& gains, float gain, int panFirst) const;

    /** Loads the pending Dispersion response (one channel, copied to every output speaker) into
        filter, and empties the pending response. */
    void loadDispersionResponse (FirFilter& filter);

    /** "Reverb Time" times the longest factor of the decay equaliser's enabled bands (at least
        1): how long the slowest band of the tail takes to fade. */
    float longestDecaySeconds() const;

    /** Seconds of silent input after which the gate silences the output: four times
        longestDecaySeconds, a second and "Pre-Delay". */
    float silenceGateSeconds() const;

    float getValue (int index) const;
    bool getSwitch (int index) const;

    //==============================================================================
    std::recursive_mutex processorMutex;
    std::mutex rebuildMutex;
    std::mutex writersMutex;       // serialises addAudioWriter and removeAudioWriter; never the rendering thread
    std::mutex currentObjectMutex; // guards assignments of earlyReflections and reads off the rendering thread
    std::mutex retiredMutex;       // guards retiredEarlyReflections
    std::array<EarlyReflectionsPointer, 4> retiredEarlyReflections;
    UpdateSequencer<EarlyReflectionsPointer> updateSequencer;
    LatencyChunker latency; // the latency modes; holds the latency mutex and the pool

    PublishedHistory inputHistory; // recent input, to prime rebuilt early reflections
    // The writers, read by the rendering thread without a lock; a free slot is null.
    std::array<std::atomic<BaseAudioWriter*>, maximumAudioWriters> writers {};
    std::atomic<unsigned> writerPasses { 0 }; // odd while the rendering thread hands a block out
    std::atomic<int> writerCount { 0 };       // registered slots; changed under the writers lock

    // One gain per output speaker; the previous block's vectors are where the ramps start.
    std::vector<float> dryGains;
    std::vector<float> reverbGains;
    std::vector<float> earlyGains;
    std::vector<float> previousDryGains;
    std::vector<float> previousReverbGains;
    std::vector<float> previousEarlyGains;

    std::atomic<bool> rebuildWaiting { false }; // posted, not yet taken by the worker
    // Counts every value set (after it is stored): a block whose count equals the one its parts
    // were given last copies nothing, so a steady block costs no walk over the 56 values.
    std::atomic<std::uint32_t> valueChanges { 0 };
    std::uint32_t valueChangesInParts = 0; // the count when the parts were given the values
    bool partsWantValues = true;           // a part took over since: copy whatever the count
    bool rebuildWanted = false;            // a rebuild is due but could not be posted yet
    bool earlyReflectionsBehind = false;   // a change that shapes them was applied since they were built
    bool wasBypassed = false;
    std::atomic<bool> resetWanted { false }; // the host reset: the next block clears the state
    bool applyAtOnce = false;                // the next application need not wait for the cadence
    bool freshStart = false;                 // nothing has sounded since the last prepare or reset
    double silentTimeSeconds = 0.0; // double: a float sum of many blocks drifts by milliseconds
    double lastUpdateTimeSeconds = 0.0;
    double playTimeSeconds = 0.0;

    EarlyReflectionsPointer earlyReflections;         // current; assigned under currentObjectMutex
    EarlyReflectionsPointer incomingEarlyReflections; // taken from the worker, swapped in once caught up
    std::int64_t incomingPosition = 0;                // the input position it has been fed up to
    EarlyReflectionsPointer retiringEarlyReflections; // swapped out, not yet parked
    std::atomic<BaseLateReverb*> activeLateReverb;
    RandomReverb vividHall;
    FdnReverb legacyHall;

    Signal32 pendingDispersionResponse;           // one channel; empty when none is pending (dispersion lock)
    float pendingDispersionPercent = 0.0f;        // the value it was designed for (dispersion lock)
    float loadedDispersionPercent = -1.0f;        // the value the running all-pass was designed for
    std::atomic<bool> dispersionWanted { false }; // a new all-pass is due from the worker
    std::mutex dispersionMutex;                   // the pending response and the standby all-pass
    FirFilter standbyDispersion;                  // designed by the worker, swapped in by the renderer
    bool standbyDispersionReady = false;          // dispersion lock
    FirFilter dispersion;                         // the all-pass that renders
    FirFilter incomingDispersion;                 // takes over with a newly loaded response
    bool dispersionActive = false;                // the last block ran the all-pass
    PrimingHistory wetHistory;                    // recent wet signal, to prime a taking-over all-pass
    RealFft dispersionFft;

    ModulatedDelay modulation;
    Delay<float> latePreDelay;
    Delay<float> earlyPreDelay;

    SpeakerConfiguration pannerLayout; // the output layout
    SpeakerConfiguration inputLayout;
    std::atomic<bool> prepared { false };
    std::atomic<int> renderBlockCapacity { 0 };     // the largest block the work buffers are sized for
    std::atomic<double> preparedSampleRate { 0.0 }; // of the last prepare that took, for getTailSeconds
    int dispersionLength = 0;                       // samples of the Dispersion response

    // Dry routing, fixed at prepare: output speaker j gets the sum of input k x weight (j, k).
    bool dryPassesThrough = true;
    std::vector<float> dryRouting;       // numOutputs x numInputs
    std::vector<bool> outputIsFullRange; // per output speaker

    // Work buffers of a block.
    Signal32 reverbInput; // the input as the reverb takes it, when it needed cleaning
    Signal32 dryInput;    // the input as the dry path takes it, when it needed cleaning
    Signal32 lateWork;    // the late part after its pre-delay line, or copied for "Stereo Spread"
    Signal32 earlyWork;   // the same for the early part
    Signal32 wet;
    Signal32 routedDry;
    Signal32 spreadMean;
    Signal32 silentBlock;
    Signal32 crossfadeWork;
    Signal32 catchUpWork; // recorded input on its way to the incoming early reflections
    Signal32 fadeShape;
    int fadeShapeLength = -1;

    EngineParameterTable parameters; // 0 to 55 registered; 75 to 92 unregistered
};

} // namespace kelm::audio
