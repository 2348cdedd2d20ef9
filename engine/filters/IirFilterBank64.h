#pragma once

#include "engine/filters/IirCoefficients.h"
#include "framework/signal/Signal64.h"
#include "platform/dsp/IirFilter.h"

#include <vector>

namespace kelm::audio
{

/** One recursive filter per channel in double precision, every channel running the same
    coefficients, whose memory survives a change of coefficients: the modulation source's low
    pass can move with its rate without a click. The coefficients are taken as the design gives
    them (b0..bN, a0..aN; the filter normalises by a0).

    Allocation: setFilter allocates when the order or the channel count changes (a rebuild); a
    retune at the same order and channel count, and process into a caller's signal, allocate
    nothing and may run on the audio thread. Used by one thread at a time; not copyable. */
class IirFilterBank64
{
public:
    /** Empty: no channels. */
    IirFilterBank64() = default;
    IirFilterBank64 (IirFilterBank64&&) noexcept = default;
    IirFilterBank64& operator= (IirFilterBank64&&) noexcept = default;
    IirFilterBank64 (const IirFilterBank64&) = delete;
    IirFilterBank64& operator= (const IirFilterBank64&) = delete;

    //==============================================================================
    /** numChannels filters of these coefficients. With the order and the channel count unchanged
        every channel keeps its filter memory (read out and given back with the new taps);
        otherwise the bank is rebuilt with every channel starting from silence. Throws
        std::invalid_argument when b and a differ in length or are empty, and the vector
        exception for a0 = 0; the bank is unchanged then. */
    void setFilter (int numChannels, const IirCoefficients& coefficients);

    /** Every channel's memory to zero; the coefficients stay. */
    void reset();

    //==============================================================================
    /** Audio thread: allocates nothing when output's buffer is its own and large enough.
        Row c of input (its full sample count) filtered into row c of output (made unique first),
        for each channel c of the bank. output needs the bank's channels and at least the
        input's samples, input the bank's channels (a missing row throws the null-pointer error).
        input and output may be the same signal. */
    void process (const Signal64& input, Signal64& output);

    /** A new signal of getNumChannels() x the input's samples filtered as above; an input
        without buffer or samples gives an empty signal. Allocates the result. */
    Signal64 process (const Signal64& input);

    //==============================================================================
    int getNumChannels() const noexcept { return numChannels; }
    int getOrder() const noexcept { return order; }

    /** The coefficients as last set. */
    const std::vector<double>& getNumerator() const noexcept { return b; }
    const std::vector<double>& getDenominator() const noexcept { return a; }

private:
    void rebuild (int newNumChannels, int newOrder);

    std::vector<double> b;                      // numerator of the current filter
    std::vector<double> a;                      // denominator of the current filter
    std::vector<platform::IirFilter64> filters; // one per channel: taps and memory
    int order = 0;                              // number of b taps - 1
    int numChannels = 0;
    Signal64 delayLines;      // numChannels x order: where a retune parks the memory
    std::vector<double> taps; // b0..bN then a0..aN, reused by every retune
};

} // namespace kelm::audio
