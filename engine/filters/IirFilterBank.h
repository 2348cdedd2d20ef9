#pragma once

#include "engine/filters/IirCoefficients.h"
#include "framework/signal/Signal32.h"
#include "platform/dsp/IirFilter.h"

#include <vector>

namespace kelm::audio
{

/** One recursive filter per channel, in single precision, whose delay lines survive a change of
    coefficients: a filter can be retuned while audio runs through it without a click.

    Allocation: setFilters always allocates; updateFilters and setFilter allocate only when the
    number of channels or an order changes (a full rebuild); a retune at the same orders, process
    and reset allocate nothing and may run on the audio thread. Used by one thread at a time; not
    copyable. */
class IirFilterBank
{
public:
    /** Empty: no channels. */
    IirFilterBank() = default;
    IirFilterBank (IirFilterBank&&) noexcept = default;
    IirFilterBank& operator= (IirFilterBank&&) noexcept = default;
    IirFilterBank (const IirFilterBank&) = delete;
    IirFilterBank& operator= (const IirFilterBank&) = delete;

    //==============================================================================
    /** Full rebuild, one channel per record, every delay line zeroed. Allocates. Throws
        std::invalid_argument for a record whose b and a differ in length or are empty, and the
        vector exception for a0 = 0; the bank is unchanged then. */
    void setFilters (const std::vector<IirCoefficients>& filters);

    /** New coefficients that keep each channel's filter memory: the delay line is read out and
        given back with the new taps. A different number of records, or a different order in any
        channel, rebuilds instead (setFilters). Throws like setFilters. */
    void updateFilters (const std::vector<IirCoefficients>& filters);

    /** updateFilters with numChannels copies of one record (without building that vector). */
    void setFilter (int numChannels, const IirCoefficients& filter);

    /** Every delay line to zero; the taps stay. */
    void reset();

    /** Frees the per-channel filters and delay lines: the bank is empty again, and the next
        setFilter or updateFilters rebuilds it. */
    void releaseBuffers();

    //==============================================================================
    /** Audio thread: allocates nothing and takes no lock.
        For each channel c of the bank: row c of input (its full sample count) filtered into row
        c of output (made unique first). output needs the bank's channels and at least the
        input's samples; input must have the bank's channels (a missing row throws the
        null-pointer error). */
    void process (const Signal32& input, Signal32& output);

    //==============================================================================
    /** The taps as the filter takes them: b0..bN then a0..aN, converted to float. */
    static std::vector<float> makeTaps (const IirCoefficients& filter);

    int getNumChannels() const noexcept { return numChannels; }

    /** The largest order among the channels. */
    int getMaximumOrder() const noexcept { return maximumOrder; }

    const std::vector<IirCoefficients>& getCoefficients() const noexcept { return coefficients; }

private:
    template <typename FilterOf>
    void rebuild (int count, FilterOf filterOf);

    template <typename FilterOf>
    void update (int count, FilterOf filterOf);

    std::vector<IirCoefficients> coefficients;  // one per channel, as last given
    std::vector<platform::IirFilter32> filters; // one per channel: taps and delay line
    int maximumOrder = 0;
    int numChannels = 0;
    Signal32 delayLines;     // numChannels x maximumOrder: where a retune parks the memory
    std::vector<float> taps; // one channel's taps, reused by every retune
};

} // namespace kelm::audio
