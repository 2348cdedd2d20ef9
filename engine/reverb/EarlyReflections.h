#pragma once

#include "engine/dsp/FirFilter.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/processor/BaseAudioProcessor.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm::audio
{

class BaseLateReverb;

/** The early part of the reverb: one of the fifteen reflection patterns (EarlyReflectionsType),
    each reflection a short burst of noise coloured by the late reverb's equaliser, laid into one
    multichannel impulse response together with the onset of the active late reverb's tail, and
    applied to the input by partitioned convolution.

    An object is built whole and never rebuilt in place: prepare builds the impulse responses
    from the parameter values the object holds at that moment. A later parameter change has no
    effect on an object already built; the engine builds a new object instead.

    Parameters (engine indices): 4 "EarlyReflectionsLevel" (the engine's "ER Boost"),
    7 "EarlyReflectionsType", 8 "ReverbTime", 10 "Room Size", 87 to 92 the "ER" pan and
    divergence group.

    Threads and locks:
    - prepare (which builds) runs on the engine's update worker for a new object that nobody
      else uses yet, or under the engine's processor mutex when the whole engine is prepared
      again. It allocates. The build reads the late reverb only through its three build
      operations and its atomic parameter values, so the audio thread may be rendering with
      that late reverb meanwhile.
    - process runs on the audio thread; reset and primeHistory on the rendering thread or under
      the engine's processor mutex. process allocates nothing for blocks up to the maximum block
      size (setMaximumBlockSize), whatever their sizes and order.
    - prepare and setMaximumBlockSize take this object's recursive mutex, which serialises
      them; process, reset and primeHistory take no lock, since nothing prepares the object
      that renders while it renders (the engine's processor mutex sees to that).
    Lock order: the engine's processor mutex, then this object's mutex; nothing is locked while
    this one is held except inside the late reverb's build operations (which take no lock).

    Not copyable. */
class EarlyReflections : public BaseAudioProcessor
{
public:
    /** One reflection of a pattern. */
    struct Reflection
    {
        float timeMs;  // arrival after the direct sound, before the room stretch
        float levelDb; // level of the reflection
        float pan;     // -1 to 1: +1 reaches the speaker at the input's own position, -1 the opposite
        float spread;  // scales the length of the reflection's noise burst
    };

    /** One built-in pattern: its reflections and how each burst is shaped. */
    struct Pattern
    {
        const Reflection* reflections;
        int numReflections;
        bool raisedCosineWindow; // true: raised-cosine bursts; false: exponential attack and decay
    };

    /** The pattern of an EarlyReflectionsType value (0 to 14); numReflections is 0 for any other
        value. Any thread. */
    static Pattern getPattern (int type);

    /** Default parameter values; no late reverb, nothing built (length 0). */
    EarlyReflections();
    ~EarlyReflections() override;

    EarlyReflections (const EarlyReflections&) = delete;
    EarlyReflections& operator= (const EarlyReflections&) = delete;

    //==============================================================================
    // Set-up: off the audio thread.

    /** Stores the late reverb whose tail onset and equaliser the build uses (non-owning; it must
        outlive every build). Call before prepare. */
    void setLateReverb (BaseLateReverb* newLateReverb) noexcept;
    BaseLateReverb* getLateReverb() const noexcept { return lateReverb; }

    /** Stores the configurations; then, when both sample rates are equal and both sides have a
        speaker, copies the output layout for the panner, builds the impulse responses, resets,
        clears the changed flag of every own parameter and returns true. Otherwise returns false
        and builds nothing. The late reverb should be prepared for the same layouts; without a
        late reverb the reflections are built from uncoloured noise and carry no tail onset.
        Allocates; takes the mutex. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Sizes the convolution for blocks of up to samples in any order, so that such blocks
        grow nothing on the audio thread. Allocates. */
    void setMaximumBlockSize (int samples) override;

    //==============================================================================
    // Rendering.

    /** Clears the convolution's history and queued output. Allocates nothing; takes no lock. */
    void reset() override;

    /** One output channel per output speaker, the input's length: the sum over input channels k
        of channel k convolved with row k of that speaker's impulse response. With bypassed set,
        silence of that shape, and the convolution is left alone; the same silence when nothing
        is built (no channels before the first build) or when the input's channel count is not
        the input speaker count of the build. Audio thread; takes no lock. The result shares a
        buffer that the next call reuses. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    /** Takes the block into the convolution as process would, without computing its output:
        how a rebuilt object catches up with the blocks recorded after primeAhead. Nothing when
        nothing is built or the channel count is not the build's. Rendering thread; takes no
        lock; allocates like process. */
    void advance (const Signal32& input);

    /** Resets the convolution, then writes input (one channel per input speaker) into its
        history as if it had been processed, so that the next block continues the stream after
        it; the block after it computes what that input leaves for the convolution (primeAhead
        does that at once, off the audio thread). The rendering thread or its owner; takes no
        lock; allocates only when input is longer than the history's spare room. */
    void primeHistory (const Signal32& input);

    /** Primes the convolution with recentInput, the engine's input up to streamPosition (a
        position of the engine's input history), and computes every output frame that input
        completes, so that the rendering thread only feeds it the blocks recorded after
        streamPosition before it takes over: the heavy part of starting mid-stream is done here.
        The update worker, before the object is handed over; allocates. */
    void primeAhead (const Signal32& recentInput, std::int64_t streamPosition);

    /** The stream position primeAhead was given; 0 for an object it never primed. Any thread
        after the hand-over. */
    std::int64_t getPrimedPosition() const noexcept { return primedPosition; }

    /** The convolution, for inspection off the audio thread. */
    const FirFilter& getConvolution() const noexcept { return convolution; }

    /** Samples the convolution has transformed since it was last primed (primeAhead or
        primeHistory): the work its renderer did, for inspection. The rendering thread, or
        between blocks. */
    std::int64_t getTransformedSamplesSincePrimed() const noexcept
    {
        return convolution.countTransformedSamples() - transformedWhenPrimed;
    }

    /** Length of the impulse responses in samples; 0 until built. Any thread after the build. */
    int getLength() const noexcept { return length; }

    /** The built impulse responses, one per output speaker with one channel per input speaker
        (empty until built). Off the audio thread; for inspection. */
    const std::vector<Signal32>& getImpulseResponses() const noexcept { return impulseResponses; }

private:
    /** Builds the impulse responses from the own parameters, the late reverb and the prepared
        configurations, and loads them into the convolution (EarlyReflectionsBuild.cpp).
        Allocates. */
    void buildImpulseResponses();

    /** One gain per output speaker: "EarlyReflectionsLevel" panned by the "ER" pan and
        divergence group. */
    std::vector<float> getOutputGains() const;

    std::recursive_mutex mutex;             // serialises prepare and setMaximumBlockSize
    BaseLateReverb* lateReverb = nullptr;   // the active late reverb; not owned
    FirFilter convolution;                  // denser partition layout
    int length = 0;                         // impulse-response length in samples; 0 until built
    int numOutputs = 0;                     // output speakers of the last build
    std::int64_t primedPosition = 0;        // the engine's stream position primeAhead caught up to
    std::int64_t transformedWhenPrimed = 0; // the convolution's transformed samples at the last priming
    SpeakerConfiguration outputSpeakers;    // copy of the output layout for the panner
    std::vector<Signal32> impulseResponses; // one per output speaker, nIn x length
    Signal32 silence;                       // what a bypassed block returns
    EngineParameterTable parameters;        // 4, 7, 8, 10 and 87 to 92
};

} // namespace kelm::audio
