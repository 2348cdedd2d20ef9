#pragma once

#include "engine/filters/RealFft.h"
#include "platform/dsp/RealFftPlan.h"
#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/Signal32.h"
#include "framework/signal/SignalFifo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelm::audio
{

/** Partitioned convolution of a stream of blocks with long multichannel impulse responses, at no
    added latency and for any block size.

    The first taps are convolved directly in the time domain. The rest of the response is laid
    out in partitions of growing power-of-two sizes, each convolved by overlap-save FFT as soon as
    its input is complete; each partition's output frames wait in a queue until they are due.
    The partitions of one size are computed by one Partition object, which transforms each input
    segment once for all of them. The layout depends on the responses alone, never on the block
    size: hosts change the size from one call to the next (they split their blocks at automation
    points), and a layout that followed it would be rearranged, on the audio thread, whenever
    they do. Long blocks (of sizes prepare was told of) take the first taps by one transform of
    the block, as far as the block's length reaches, and the partitions within that reach rest
    for the block; a partition needed again after resting starts from the history.

    Every result equals the linear convolution of everything written so far with the responses
    (to float rounding), whatever the block sizes, also straight after a new load: a load drops
    the frames computed with the old responses, and the partitions recompute them from the input
    history. The history keeps what the longest response prepared for (or loaded before) reads;
    a load of a longer response than that grows the history, and the input older than what it
    kept counts as silence for the new response until the stream has refilled it.

    Threads: none inside. The owner loads, processes and resets from one thread at a time (under
    its own lock when it shares the object). Loading and prepare allocate; after prepare, process
    allocates nothing for blocks up to the prepared size, whatever their sizes and order (see
    process). */
class FirFilter
{
public:
    /** Taps convolved in the time domain; also the size of the first tail partition. */
    static constexpr int directTapCount = 128;

    /** Length of the circular input history (and of its spare headroom) at construction. */
    static constexpr int initialHistoryLength = 4096;

    /** Denser layout: a half-size partition follows every this-many doublings of the size. */
    static constexpr int denserPartitionStep = 4;

    /** Blocks from this size on convolve the direct part's taps by one transform of the block
        (when prepare knew of such blocks) rather than by a dot product per sample, which costs
        more the longer the block. */
    static constexpr int smallestTransformedDirectBlock = 64;

    /** The partition sizes double up to this size and then repeat. Partitions of one size share
        their transforms, so beyond it a longer response costs a product per partition instead
        of ever longer transforms, and the block in which every partition's frame falls due stays
        within reach of the real-time budget. */
    static constexpr int maximumPartitionSize = 4096;

    class Partition;
    class DirectTransforms;

    /** Empty: no responses; process yields no results. */
    FirFilter();

    /** Loads one response (setImpulseResponse). Allocates. */
    explicit FirFilter (const Signal32& response);

    ~FirFilter();
    FirFilter (FirFilter&&) noexcept;
    FirFilter& operator= (FirFilter&&) noexcept;
    FirFilter (const FirFilter&) = delete;
    FirFilter& operator= (const FirFilter&) = delete;

    //==============================================================================
    // Set-up: call off the audio thread.

    /** Uses the denser partition layout (a half-size partition after every
        denserPartitionStep-th doubling) from the next load of responses on. */
    void setDenserPartitioning();

    /** Prepare time, allocates: sizes the history, the work signals and every partition's queues
        and frame buffers for blocks of up to maximumBlockSize samples in any order, now and at
        every later load, so that no such block grows anything. The history also keeps what a
        response of maximumResponseLength taps reads, so that a later load of a response up to
        that length convolves the input written before it. Drops the queued frames (the next
        block recomputes them from the history: the output stays exact). Optional: without it,
        the first blocks of a size longer than any before grow what they need. */
    void prepare (int maximumBlockSize, int maximumResponseLength = 0);

    /** Allocates: room for primeHistory with inputs of up to length samples, so that priming
        on the audio thread grows nothing. */
    void reservePriming (int length);

    /** setImpulseResponses with one response. Allocates. */
    void setImpulseResponse (const Signal32& response);

    /** Allocates: loads the responses, one per result; all must have the same channel count and
        length (otherwise std::invalid_argument, and nothing changes). An empty vector unloads
        everything. The same count and channel count keep the input history, so the stream goes
        on with the new responses from the next block; any other count or channel count starts
        from an empty history. */
    void setImpulseResponses (const std::vector<Signal32>& responses);

    //==============================================================================
    // Processing: audio thread.

    /** Writes the block into the history and returns one result per response, each
        numChannels x the block's length: channel c of result j is input channel c convolved with
        channel c of response j. The results are kept inside the filter and valid until the next
        call; a copy of a result shares its buffer, so a caller that keeps one past the next call
        makes that call copy the buffer (allocate) before it writes.

        Allocates nothing for blocks up to the prepared size. Without prepare, or for a longer
        block, the first blocks of a size longer than any before grow the history, the work
        signals and the queued frames. The transforms come from the process-wide plan cache that
        loading fills. No responses: no results. Throws std::invalid_argument for an input whose
        channel count is not numChannels. */
    const std::vector<Signal32>& process (const Signal32& input);

    /** The first result of process (sharing its buffer); empty without responses. */
    Signal32 processFirst (const Signal32& input);

    /** Takes the block into the stream as processSummed (summed) or process would, without
        computing its output (the first taps' share, which needs no transform, is skipped): how
        a filter that takes over mid-stream catches up with blocks it was not given. Allocates
        like process. */
    void advance (const Signal32& input, bool summed);

    /** numOutputs x the block's length: channel j is the sum over the input channels c of input
        channel c convolved with channel c of response j. Allocates like process. A filter is
        used either with process or with processSummed; switching drops the queued frames (the
        output stays exact). */
    Signal32 processSummed (const Signal32& input);

    /** Filters the whole finite signal with the first response, aligned on the response's
        centre: a symmetric response of odd length does not shift the signal. Outside the signal
        the input is taken as its first and last sample (extendEdges) or as silence. Resets the
        stream first and leaves the padded signal in the history. Allocates the result (and,
        like process, for a signal longer than any before). */
    Signal32 filterCentred (const Signal32& input, bool extendEdges);

    /** Zeroes the input history and every queued output frame: the output continues in step,
        from silence. Allocates nothing after prepare, and transforms nothing: the blocks after
        it carry no more work than those of a steady stream of silence. */
    void reset();

    /** Clears the history and the queued frames, then writes input into the history as if it
        had been processed, without producing its output: the next block continues the stream
        after it (computing the frames the input completes, unless computeFramesAhead did). Allocates when the input is
        longer than the history's headroom. */
    void primeHistory (const Signal32& input);

    /** Computes now every output frame whose input the history already holds (for the form
        summed says: processSummed or process), as the next blocks would otherwise: after
        primeHistory with a long input, the next block computes only the frames its own samples
        complete, not all those of the primed input. The output is the same. Off the audio
        thread; allocates like process. */
    void computeFramesAhead (bool summed);

    /** Samples the partitions have transformed since they were made (each transform of one
        channel or one output row counts its length): what the filter has computed, for
        inspection. */
    std::int64_t countTransformedSamples() const noexcept;

    //==============================================================================
    // History mechanics (public for the owners that manage a history of their own).

    /** Writes the block at the write position, wrapping; a block longer than the headroom first
        grows the headroom (to at least twice, at least the block) and the history with it. */
    void writeHistory (const Signal32& block);

    /** Grows the circular history to newLength keeping its samples in time order (the samples
        before the write position stay, the older ones move to the end, the gap between them is
        silence). A length that is not longer only keeps the positions in range: the history
        never shrinks, which would break the time order of what it holds. Allocates. */
    void resizeHistory (int newLength);

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }
    int getNumOutputs() const noexcept { return numOutputs; }
    int getHistoryLength() const noexcept { return historyLength; }

    /** Samples covered by the direct part and the tail partitions (at least directTapCount). */
    int getCoveredLength() const noexcept { return coveredLength; }

    /** The layout: sizes and offsets of the tail partitions, in order of offset. */
    const std::vector<int>& getPartitionSizes() const noexcept { return partitionSizes; }
    const std::vector<int>& getPartitionOffsets() const noexcept { return partitionOffsets; }

    /** The partitions, one per size (and phase), in order of their first offset. */
    const std::vector<std::unique_ptr<Partition>>& getPartitions() const noexcept { return partitions; }

    /** Where the block being processed starts in the history, with the history's length: what a
        partition reads its input segments from. */
    struct InputHistory
    {
        const Signal32& samples;
        int length;
        int blockStart;

        /** destination's length of samples from history position start on (any integer, taken
            modulo the length), into destination's channels. */
        void copyTo (int start, Signal32& destination) const;

        /** count samples per channel from history position start on, to be read in place: the
            history's own rows where the samples lie in one run, otherwise a copy in spare
            (resized to the channels x count; allocates only when it is too small). */
        struct Rows
        {
            const Signal32& signal;
            int offset;
            const float* row (int channel) const noexcept { return signal.getReadPointer (channel) + offset; }
        };
        Rows readRows (int start, int count, Signal32& spare) const;
    };

private:
    void unload();
    void computeLayout (int responseLength);
    void loadDirectTaps();
    void prepareTransforms();
    void arrangePartitions();
    int layoutReach() const noexcept;
    int historyNeededFor (int blockSize) const noexcept;
    int preparedReach() const noexcept;
    void prepareWorkSignals (int blockSize);
    void createHistoryIfMissing();
    void growHeadroom (int newHeadroom);
    bool beginBlock (const Signal32& input);
    void endBlock (int blockSize) noexcept;
    InputHistory currentBlock() const noexcept { return { history, historyLength, blockPosition }; }
    /** The taps the direct part covers in a block of blockSize. */
    int directReachFor (int blockSize) const noexcept;
    /** True when the partition's taps all lie within the direct part's reach: it rests. A
        partition that rested and is needed again starts from the history (Partition::reset). */
    bool restsWithin (std::size_t partition, int reach);
    /** Where the partition's taps end within the responses. */
    int lastTapOf (const Partition& partition) const noexcept;
    void processDirect (int blockSize, int reach);
    void processDirectSummed (int blockSize, int reach);
    InputHistory::Rows directWindowRows (int reach, int blockSize);
    void prepareDirectTransforms();

    Signal32 history;                    // circular input history, historyChannels x historyLength
    int headroom = initialHistoryLength; // spare history beyond what the partitions need
    int historyLength = initialHistoryLength;
    int writePosition = 0;    // where the next input sample goes
    int blockPosition = 0;    // start of the block being processed; = writePosition between blocks
    int historyChannels = -1; // -1 until the first write or load

    std::vector<Signal32> impulseResponses;             // one per output, numChannels x length
    std::vector<std::unique_ptr<Partition>> partitions; // one per size (and phase), in order of offset
    std::vector<Signal32> workOutputs;                  // per output: where advance drops the partitions' shares
    std::vector<Signal32> results;                      // per output: what process returns
    Signal32 summedResult;                              // what processSummed returns
    Signal32 summedWork;                                // the same for advance in the summed form
    Signal32 centredInput;                              // filterCentred's padded signal
    int numChannels = 0;                                // channels of every response and of the input
    int numOutputs = 0;                                 // number of responses
    int largestBlockSize = 0;                           // longest block seen (or prepared for)
    int coveredLength = directTapCount;                 // taps covered by the direct part and the tail
    int maximumBlockSize = 0;                           // from prepare; 0 when not prepared
    int maximumResponseLength = 0;                      // from prepare: the longest response the history serves
    std::vector<Signal32> directTaps;                   // per output: the first taps of each channel, reversed
    Signal32 directWindow;                              // the input the direct part reads, when it wraps round the history
    std::vector<const float*> directRowSources;         // the direct part's rows of one call (outputs x channels, sized at load)
    std::vector<const float*> directRowTaps;
    std::vector<float*> directRowResults;
    std::unique_ptr<DirectTransforms> directTransforms; // the direct part of long blocks, by transform
    std::vector<bool> partitionResting;                 // per partition: it rested in the last block
    int partitionStep = 1;                              // denser layout: extra partition after every step-th doubling
    bool denser = false;                                // denser layout on
    std::vector<int> partitionSizes;                    // sizes of the tail partitions
    std::vector<int> partitionOffsets;                  // where each tail partition starts
};

//==============================================================================
/** The partitions of one size P: segments [offset, offset + tapCount) of the response (tapCount
    <= P), convolved by overlap-save with transforms of 2P. Segments whose offsets differ by whole
    multiples of P share their work: each input segment is transformed once and its spectrum kept
    for as many frames as the farthest segment lags behind the first (a frequency-domain delay
    line), and every output frame is one sum of products and one inverse transform, however many
    segments there are.

    It starts every P-sample output frame as soon as the input history holds that frame's input
    and queues the frames until they are due. A frame's work is a series of steps of one transform
    each (the newest input segment's, channel by channel, then one inverse per output row); when
    the frame is due some blocks after its input is complete (a partition that starts well past
    its own size into the response), the steps are spread evenly over those blocks, so that the
    blocks in which the large partitions complete their input carry a share of the work rather
    than all of it. The result is the same either way. The frames live in a pool of buffers that
    the queues share, so that in a steady state computing and queueing a frame allocates
    nothing. */
class FirFilter::Partition
{
public:
    /** Where one segment lies in the response. */
    struct Segment
    {
        int offset;   // first response sample
        int tapCount; // taps from offset on (at most P; fewer where the response ends earlier)

        bool operator== (const Segment& other) const noexcept { return offset == other.offset && tapCount == other.tapCount; }
    };

    /** Allocates: transform, work signals, the delay line and one queue per output. segments:
        in offset order, offsets apart by whole multiples of size and at least size into the
        response. */
    Partition (int numChannels, int numOutputs, int size, std::vector<Segment> segments);

    Partition (const Partition&) = delete;
    Partition& operator= (const Partition&) = delete;

    /** Allocates: the spectra of every segment of every response, scaled by 1 / 2P so that no
        frame needs scaling. Drops the queued frames. */
    void setImpulseResponses (const std::vector<Signal32>& responses);

    /** What a partition does with the block's share of its output: write it into the results
        (the first partition of a block), or add it onto what the partitions before it wrote. */
    enum class Share
    {
        write,
        add
    };

    /** Computes the frames whose input is complete and takes the block's share from each
        output's queue into results[j] (numChannels x B each), as share says. */
    void process (const InputHistory& input, std::vector<Signal32>& results, Share share = Share::write);

    /** The same for the summed form: frame channel j is the sum over channels c of channel c
        convolved with channel c of response j; one queue carries the numOutputs-channel frames,
        and result (numOutputs x B) receives the block's share. */
    void processSummed (const InputHistory& input, Signal32& result, Share share = Share::write);

    /** Drops every queued frame and every kept input spectrum; the next block recomputes what it
        needs from the history. Allocates nothing. */
    void reset();

    /** For a history that has just been cleared: the state a stream of silence leaves, with
        silent frames queued up to the first segment's offset and the kept input spectra those
        of silence, so that the blocks after it compute only the frames their own samples
        complete, as in a steady stream, rather than every frame of the silent history at once.
        The output is the same. Allocates nothing after reserveFor. */
    void resetToSilence();

    /** Allocates: frame buffers and queue rings for as many frames as blocks of up to
        maximumBlockSize samples, in any order, keep waiting, so that computing and queueing
        them allocates nothing. Drops the queued frames (reset). */
    void reserveFor (int maximumBlockSize);

    /** P. */
    int getSize() const noexcept { return fftSize / 2; }

    /** The first segment's offset: the partition's frames are due offset + P samples after their
        input segment starts. */
    int getOffset() const noexcept { return segments.front().offset; }

    /** The last segment's offset + P: how far back the partition reads before the block. */
    int getEnd() const noexcept { return segments.back().offset + getSize(); }

    const std::vector<Segment>& getSegments() const noexcept { return segments; }

    /** Output samples queued and not yet due, counting the frame in progress. */
    int getQueuedSamples() const noexcept;

    /** Steps of the frame in progress that later blocks will run; 0 when no frame is. */
    int getPendingSteps() const noexcept { return pendingSteps - pendingStep; }

    /** Computes every frame whose input the history holds up to the block start, in the form
        summed says, and leaves the queues for the next block to take from. */
    void computeFramesAhead (const InputHistory& input, bool summed);

    /** Samples transformed since construction: 2P for each transform of a channel or row. */
    std::int64_t getTransformedSamples() const noexcept { return transformedSamples; }

private:
    int countDueFrames (int blockSize, int& lag) const noexcept;
    const ComplexSignal32& inputSpectrum (const InputHistory& input, std::int64_t frame, int start);
    Signal32& acquireFrame (int channels);
    void useQueuesFor (bool summedFrames);
    static void takeShare (SignalFifo& queue, Signal32& result, Share share);

    /** Advances the frame in progress and starts (and advances) every frame whose input the
        block completes; the frames that this block needs are finished. */
    void computeFrames (const InputHistory& input, int blockSize);
    /** Takes the frame whose newest input segment starts at history position start: gathers the
        older segments' spectra and copies the newest segment; its steps are pending then. */
    void startFrame (const InputHistory& input, int start);
    /** Output samples queued before the frame in progress. */
    int samplesBeforePendingFrame() const noexcept;
    /** The steps of the frame in progress that this block takes: all that are left when the
        block needs the frame, else this block's share of an even spread over the blocks from
        the frame's start until it is due. */
    int stepsForBlock (int blockSize) noexcept;
    void runFrameSteps (int count);
    void forwardStep (int channel);
    void inverseStep (int output, int channel);
    /** The sum over the segments (and, summed, over the channels) of input times response
        spectrum for one frame row, into rowSpectrum. */
    void sumProducts (int output, int channel);

    int numOutputs;                                      // as the filter's
    int numChannels;                                     // as the filter's
    int fftSize;                                         // 2P
    bool queuesHoldSummedFrames = false;                 // which form the queued frames were computed for
    std::vector<Segment> segments;                       // in offset order
    std::vector<int> segmentDelays;                      // per segment: frames it lags behind the first
    Signal32 segment;                                    // input segment, numChannels x 2P
    std::vector<ComplexSignal32> inputSpectra;           // delay line of input spectra, numChannels x (P + 1) each
    std::vector<std::int64_t> spectrumFrames;            // per delay-line slot: the frame it holds; -1 none
    std::vector<const ComplexSignal32*> frameSpectra;    // per segment: its input spectrum for the frame at hand
    std::int64_t nextFrame = 0;                          // index of the next frame on the partition's grid
    std::int64_t transformedSamples = 0;                 // 2P per transform of a channel or row, since construction
    ComplexSignal32 rowSpectrum;                         // one row's sum of products, 1 x (P + 1)
    Signal32 rowResult;                                  // one row's inverse transform, 1 x 2P
    int pendingStep = 0;                                 // next step of the frame in progress
    int pendingSteps = 0;                                // steps of that frame; 0 when none is in progress
    int pendingBlock = 0;                                // blocks the frame in progress has been given so far
    int pendingBlocks = 1;                               // blocks it spreads over (set at its first block)
    std::size_t newestSlot = 0;                          // delay-line slot of the frame's newest input spectrum
    std::int64_t newestFrame = 0;                        // its frame number
    Signal32* frameBeingFilled = nullptr;                // pool buffer of the row being filled, not queued yet
    std::vector<SignalFifo> outputQueues;                // per output: frames computed ahead
    std::vector<std::vector<ComplexSignal32>> irSpectra; // per segment, per output: numChannels x (P + 1), scaled
    std::vector<Signal32> framePool;                     // frame buffers; a buffer no queue holds is free
    std::size_t nextPoolFrame = 0;                       // where the search for a free frame starts
    RealFft fft;                                         // transform of fftSize, no scaling either way
};

//==============================================================================
/** The direct part of a long block by one transform: the block with the reach of input before
    it, transformed, times the spectrum of the responses' first taps, transformed back; the
    samples past the reach are the block's (a linear convolution, since the transform is at least
    as long as the input it takes). The same result as the dot products to float rounding, for
    less work once blocks are long.

    A longer block covers more taps this way, as far as the partitions allow: up to the longest
    reach (a tap where no partition straddles) that is no longer than the block, so that the
    partitions wholly within it rest for that block. Every pair of transform size and reach that
    a block from smallestTransformedDirectBlock up to the longest prepared for may take is made
    at construction, with its plan and spectra; nothing is laid out per block. */
class FirFilter::DirectTransforms
{
public:
    /** Allocates: plans and spectra for blocks of smallestTransformedDirectBlock up to
        maximumBlockSize samples. reaches: ascending, from directTapCount on, each at most the
        responses' length. */
    DirectTransforms (const std::vector<Signal32>& responses, std::vector<int> reaches, int maximumBlockSize);

    DirectTransforms (const DirectTransforms&) = delete;
    DirectTransforms& operator= (const DirectTransforms&) = delete;

    /** True when blocks of blockSize go by transform. */
    bool serves (int blockSize) const noexcept;

    /** The taps a block it serves covers: the longest reach no longer than the block. */
    int reachFor (int blockSize) const noexcept;

    /** The longest reach any block takes. */
    int getLongestReach() const noexcept { return reachFor (maximumBlockSize); }

    /** results[j] channel c = the first reachFor (blockSize) taps of response j, channel c,
        applied to the window (that reach less one sample before the block, then the block).
        Allocates nothing. */
    void process (const InputHistory::Rows& window, int blockSize, std::vector<Signal32>& results);

    /** result channel j = the sum over channels c of the same. */
    void processSummed (const InputHistory::Rows& window, int blockSize, Signal32& result);

private:
    /** One transform size with one reach: its plan and, per response, the spectra of the first
        reach taps (numChannels rows), scaled by 1 / N so that no result needs scaling. */
    struct Size
    {
        int reach;
        platform::RealFftPlan plan;
        std::vector<ComplexSignal32> spectra;
    };

    /** The transform length for a block and its reach: the window fits. */
    static int lengthFor (int blockSize, int reach) noexcept;
    /** The size and reach for a block it serves. */
    Size& sizeFor (int blockSize) noexcept;
    /** Transforms every channel of the window, zero-padded, into inputSpectra. */
    void transformWindow (Size& size, const InputHistory::Rows& window, int blockSize);
    /** The inverse of product; returns the block's samples within it. */
    const float* inverseOfProduct (Size& size);

    int numChannels;
    int maximumBlockSize;
    std::vector<int> reaches;     // ascending
    std::vector<Size> sizes;      // every (length, reach) a served block takes
    Signal32 segment;             // one channel of the window, zero-padded
    ComplexSignal32 inputSpectra; // the window's spectrum, numChannels rows
    ComplexSignal32 product;      // one result row's spectrum
    Signal32 inverse;             // one result row
};

} // namespace kelm::audio
