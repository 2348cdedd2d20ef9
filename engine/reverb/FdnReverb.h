#pragma once

#include "engine/dsp/CircularDelayLine.h"
#include "engine/dsp/FirFilter.h"
#include "engine/dsp/PublishedHistory.h"
#include "engine/filters/IirFilterBank.h"
#include "engine/dsp/RandomPhaseFilter.h"
#include "engine/reverb/BaseLateReverb.h"
#include "framework/signal/Signal32.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm::audio
{

/** "Legacy Hall": a feedback delay network of 16 lines per network channel, mixed by a 16-point
    Walsh-Hadamard matrix. Each line has a feedback gain set from "Reverb Time" (so that it loses
    60 dB in that time whatever its length) and a low-shelf and a high-shelf absorption filter
    set from the decay-time equaliser's two shelf bands. One to four network channels run side by
    side; stereo to stereo and mono to mono feed them directly, every other layout pair goes
    through weights from the speaker positions. The output passes one convolution that applies
    the output equaliser with a different random phase per output speaker, which decorrelates
    the outputs. The network has no latency: the early-reflection filter carries none of it.

    The delay lines are circular buffers sized at prepare for the largest "Room Size", so that a
    change of room size (which restarts the tail) allocates nothing; a restart clears nothing
    either (the lines read silence until their new content comes round), so that a reset or a
    room change on the rendering thread costs the same at any room size.

    Threads and locks: prepare and buildPendingState's hand-over are serialised by their own
    mutexes; reset and process take no lock (process only tries the standby lock), because the
    engine never prepares the reverb while it renders (its processor mutex, taken first) and
    resets it only on the rendering thread or with rendering stopped. The standby lock is a leaf
    but for the output history's publish lock, which buildPendingState takes under it.
    prepare allocates; reset allocates nothing; process allocates nothing, also in a block that
    applies a changed "Room Size", reverb time, freeze or decay shelf (the shelves are
    redesigned in place). A changed equaliser needs a new output filter, which buildPendingState
    builds off the audio thread and keeps up with the network output until process takes it
    over, without waiting and without more work than a block of a steady stream.
    getImpulseResponseLength and buildImpulseResponse run on the engine's background worker
    without a lock and touch no rendering state.

    Not copyable. */
class FdnReverb : public BaseLateReverb
{
public:
    /** Delay lines per network channel. */
    static constexpr int numLines = 16;

    /** Network channels at most: front left, front right, rear left, rear right. */
    static constexpr int maxNetworkChannels = 4;

    /** Blocks of the network output a block feeds a new output filter that is catching up, at
        most: enough to make up for a slow build within a few blocks, few enough that no block
        carries much more than a steady one. */
    static constexpr int catchUpBlocksPerBlock = 2;

    FdnReverb();
    ~FdnReverb() override;

    //==============================================================================
    // Preparation. Host or message thread, not concurrently with process.

    /** Stores the layouts, picks the network channels and the mixing weights, designs the
        output decorrelation, sizes the delay lines, then resets. False (nothing usable) when the
        sample rates differ or either side has no speaker. Allocates. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Empties the delay lines (at the current "Room Size"), the absorption filters' memory and
        the output convolution's history; the tail restarts from silence. Allocates nothing,
        transforms nothing and goes through none of the delay lines' samples. */
    void reset() override;

    //==============================================================================
    /** Audio thread. Applies changed parameters, then runs the block: input speakers onto the
        network channels, the network, the network channels onto the output speakers, the output
        convolution. Returns output speakers x the input's samples; bypassed returns silence and
        leaves the tail as it was. The result shares an internal buffer: drop it before the next
        call, or the next call copies that buffer. An input whose channel count is not the prepared
        input's also returns silence and leaves the tail as it was. Before a successful prepare:
        an empty signal. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    //==============================================================================
    // The early-reflection builder's interface. Background worker; no lock.

    /** Builds the output filter for the current equaliser into the standby filter, starts it
        from the network output published so far (its frames computed ahead), and then keeps
        feeding it the network output as the rendering thread publishes it, until a block finds
        it given exactly what the running filter has been given and takes it over, continuing
        the stream; or until the stream has stood still for a moment (rendering stopped, or a
        host's long pause between blocks), after which the blocks feed it what little came after
        (at most catchUpBlocksPerBlock a block). A change of the equaliser is heard only after
        this ran. Background worker (the engine's rebuild job) or the message thread, never
        concurrently with prepare; waits for the history's publish lock, which the rendering
        thread only tries, and sleeps while it follows the stream; allocates. */
    void buildPendingState() override;

    /** 0: the network produces its whole response. */
    int getImpulseResponseLength() override;

    /** One silent signal per prepared output speaker, each with the prepared input's channel
        count and the first noise signal's length (0 without noise). Allocates. */
    std::vector<Signal32> buildImpulseResponse (const std::vector<Signal32>& noise) override;

    //==============================================================================
    // State of the prepared network (for inspection). Rendering thread.

    /** 1, 2 or 4 after a successful prepare; 0 before. */
    int getNumNetworkChannels() const noexcept { return numNetworkChannels; }

    /** True when speaker weights map the input onto the network and the network onto the output. */
    bool usesMixing() const noexcept { return mixing; }

    /** Samples currently held by the delay line of a network channel and a line. */
    int getDelayLength (int networkChannel, int line) const;

    /** Samples the delay lines have read, written or cleared since they were made: the memory
        the network has gone through, for inspection. */
    std::int64_t countDelayLineSamplesTouched() const noexcept;

    /** The weight of input speaker `speaker` into network channel `networkChannel` (0 when not
        mixing or out of range). */
    float getInputWeight (int speaker, int networkChannel) const;

    /** The weight of network channel `networkChannel` onto output speaker `speaker`. */
    float getOutputWeight (int networkChannel, int speaker) const;

    /** "Room Size" / 100 x 4 + 1: the scale of every delay time (1 to 5). */
    float getRoomFactor() const;

    /** The output convolution that renders, for inspection between blocks. */
    const FirFilter& getOutputFilter() const noexcept { return outputFilter; }

    /** Samples the output convolutions have transformed on the rendering thread since
        construction: the running filter's blocks, and a new filter's catching up before it takes
        over. What buildPendingState computes for the new filter is not counted. For inspection
        between blocks. */
    std::int64_t countRenderingTransformedSamples() const noexcept { return renderingTransformedSamples; }

private:
    //==============================================================================
    // The steps of process.
    void applyParameterChanges();
    const Signal32& mixInput (const Signal32& input);
    void processNetwork (const Signal32& x, int start, int numSamples, Signal32& y);
    const Signal32& mixOutput (const Signal32& y);

    // Parts of processNetwork.
    void readLines (int numSamples);
    void absorb (int line);
    void feedLines (const Signal32& x, int start, int numSamples);

    // Derived state.
    void updateDelays();
    void restartDelayLines();
    void updateAbsorption();
    /** Loads the output equaliser with the decorrelating phases into filter. Allocates. */
    void loadOutputResponse (FirFilter& filter);

    /** When the standby output filter is ready and its lock is free: swaps it in once it has
        been given what the running filter has; when the builder has stopped following the
        stream, feeds it the rest first (a few blocks of blockSize at most). Audio thread; never
        waits. */
    void takeStandbyOutputFilter (int blockSize);

    // The standby filter's builder side, standbyMutex held.
    /** Starts the standby filter from the network output published so far (reset count first). */
    void startStandbyFromHistory();
    /** Starts it from the snapshot in standbyStart, which ends at position. */
    void startStandby (std::uint32_t resets, std::int64_t position);
    /** Feeds it the network output published since standbyPosition; false when there was none. */
    bool followStream();
    /** followStream until the standby filter is taken over or the stream stands still. */
    void followStreamUntilTakenOver();
    /** The longest response loadOutputResponse makes, in samples. */
    int outputResponseLength() const noexcept;
    void cacheBlockSettings();

    /** Channel c of line `line` is fed from this channel of the mixed signal. */
    int sourceChannelFor (int line, int networkChannel) const noexcept;

    /** The delay of one network channel of one line, in samples, at room factor R. */
    int delaySamples (float roomFactor, int line, int networkChannel) const;

    CircularDelayLine& delayLine (int networkChannel, int line) noexcept;
    const CircularDelayLine& delayLine (int networkChannel, int line) const noexcept;

    /** Prepares the work signals for pieces and blocks up to these sizes. Allocates. */
    void sizeWorkSignals (int maxPieceSamples, int maxBlockSamples);

    std::recursive_mutex processingMutex;

    // Convolution with the decorrelating output equaliser, one response channel per output speaker.
    FirFilter outputFilter;

    // The next output filter, built, started from the recent network output and kept up with
    // it off the audio thread under standbyMutex (which the audio thread only tries), and
    // swapped in once it has been given the same stream as the running filter.
    std::mutex standbyMutex;
    FirFilter standbyOutputFilter;
    bool standbyReady = false;                        // guarded by standbyMutex
    std::int64_t standbyPosition = 0;                 // guarded by standbyMutex: the output history's position its input ends at
    std::uint32_t standbyResets = 0;                  // guarded by standbyMutex: resetCount when its input was taken
    Signal32 standbyStart;                            // guarded by standbyMutex: the builder's copy of the recent network output
    Signal32 standbyPiece;                            // guarded by standbyMutex: a piece of it on its way into the filter
    int followPieceSamples = 1;                       // the longest piece the builder feeds: the prepared block size
    std::atomic<bool> standbyFollowing { false };     // the builder keeps the standby filter up with the stream
    std::atomic<std::uint32_t> resetCount { 0 };      // resets so far: the output history restarted from silence
    std::atomic<std::int64_t> renderedPosition { 0 }; // the output history's position after the newest block
    PublishedHistory outputHistory;                   // what the output filter has been given, its response long
    Signal32 catchUpWork; // output speakers x block: a piece of the history on its way to the standby filter

    // The shelves' designs, rewritten in place for every line.
    IirCoefficients lowShelfDesign;
    IirCoefficients highShelfDesign;

    std::array<float, numLines> delayTimesSeconds {};                        // d_j at room factor 1
    std::array<float, numLines> feedbackGains {};                            // g_j, including the 1/4 of the mixing
    std::array<CircularDelayLine, maxNetworkChannels * numLines> delayLines; // channel c, line j at c x 16 + j
    std::array<Signal32, numLines> lines;                                    // the lines' samples of the piece, nc x n
    std::vector<float> feedBuffer;                                           // one channel's new samples for a delay line
    std::array<IirFilterBank, numLines> lowShelves;                          // per line, one channel per network channel
    std::array<IirFilterBank, numLines> highShelves;
    RandomPhaseFilter decorrelation; // one random phase per output speaker

    int numNetworkChannels = 0;
    bool mixing = false;

    // Fixed at prepare.
    double sampleRate = 0.0;
    std::atomic<int> numInputSpeakers { 0 };
    std::atomic<int> numOutputSpeakers { 0 };
    std::vector<float> inputWeights;  // numInputSpeakers x numNetworkChannels
    std::vector<float> outputWeights; // numNetworkChannels x numOutputSpeakers

    // Work signals of process.
    Signal32 networkInput;  // nc x block: the mixed input
    Signal32 networkOutput; // nc x block: line 15 after mixing, piece by piece
    Signal32 mixedOutput;   // output speakers x block
    Signal32 silentOutput;  // output speakers x block, zeros: the bypassed result

    std::int64_t renderingTransformedSamples = 0; // see countRenderingTransformedSamples

    // Settings read once per block.
    bool frozen = false;
    bool lowShelfOn = false;
    bool highShelfOn = false;
};

} // namespace kelm::audio
