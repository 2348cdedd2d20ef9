#pragma once

#include "engine/filters/FilterResponses.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/processor/BaseAudioProcessor.h"
#include "framework/signal/Signal32.h"

#include <vector>

namespace kelm::audio
{

/** The abstract base of the engine's two late-reverb algorithms ("Vivid Hall" RandomReverb and
    "Legacy Hall" FdnReverb): a processor of its own with its own copies of the parameters both
    share, registered under their engine indices: "Reverb Time" (8), "Freeze" (9), "Room Size"
    (10), the input equaliser (56 to 74), the output equaliser (37 to 55) and the decay-time
    equaliser (18 to 36). The engine forwards every change by index to the active algorithm.

    The base only holds parameters and computes curves from them; preparation, reset and
    processing belong to the algorithms. Each parameter keeps its atomic changed flag: the
    algorithms read the flags to decide what to rebuild and clear them after a rebuild
    (clearChangedFlags); the base never clears them.

    Threads: no lock here. Parameter values may be written from any thread.
    getImpulseResponseLength, buildImpulseResponse and getEqImpulseResponse run on the engine's
    background worker while the audio thread processes with the same object: they read only
    parameter values and state fixed at preparation and build their results in new objects
    (they allocate). The curve functions are const; those that return their results allocate
    them, those that write into a caller's signals need not.

    Not copyable. */
class BaseLateReverb : public BaseAudioProcessor
{
public:
    /** Builds and registers the shared parameters (engine definitions, defaults), in the order 8,
        9, 10, 56 to 74, 37 to 55, 18 to 36. */
    BaseLateReverb();
    ~BaseLateReverb() override;

    BaseLateReverb (const BaseLateReverb&) = delete;
    BaseLateReverb& operator= (const BaseLateReverb&) = delete;

    //==============================================================================
    // The early-reflection builder's interface. Background worker; allocate.

    /** The number of samples at the start of the late response that the algorithm does not
        produce itself and that the early-reflection filter must carry instead, at the current
        settings (0 when the algorithm produces its whole response). */
    virtual int getImpulseResponseLength() = 0;

    /** noise holds one signal per output speaker of the prepared output configuration, each with
        one channel per input speaker and at least getImpulseResponseLength() samples. The result
        has the same shape: for output speaker i, channel k is the response from input speaker k
        over the part that getImpulseResponseLength names. */
    virtual std::vector<Signal32> buildImpulseResponse (const std::vector<Signal32>& noise) = 0;

    /** Builds what a parameter change needs and process must not build itself (it would
        allocate); process takes it over at a later block without waiting. The base has nothing
        to build. Background worker (the engine calls it at the start of every early-reflection
        rebuild), never concurrently with prepare; allocates. */
    virtual void buildPendingState() {}

    /** Derives from the values held now, at once, what process would otherwise derive over its
        next blocks, so that the next block has them from its first sample. The engine calls it
        before each block while the host renders offline, on the rendering thread and never while
        process runs, after copying its values in; may wait for its own lock. The base derives
        nothing here: its process takes the values at its next block. */
    virtual void deriveStateNow() {}

    //==============================================================================
    // Curves of the current parameter values. Any thread; allocate their results.

    /** One channel, one sample per frequency (Hz): the linear magnitude of the output equaliser
        times the input equaliser (enabled bands only). */
    Signal32 getEqMagnitude (const std::vector<float>& frequenciesHz) const;

    /** A linear-phase FIR filter with the equaliser magnitude at the output sample rate, centred
        at sample length / 2, the same in every one of numChannels channels. length must be a
        power of two (the vector exception is thrown otherwise). */
    Signal32 getEqImpulseResponse (int numChannels, int length) const;

    /** The decay time in seconds at each frequency (Hz): "Reverb Time" times the product of the
        enabled decay-time bands' magnitudes. One channel, one sample per frequency. */
    Signal32 getDecayTimeCurve (const std::vector<float>& frequenciesHz) const;

    /** The product of the enabled decay-time bands' magnitudes alone (1 where none acts): the
        factor by which the decay time at each frequency differs from "Reverb Time". */
    Signal32 getDecayTimeFactors (const std::vector<float>& frequenciesHz) const;

    /** The same three curves written into curve, with band as work signal: they allocate
        nothing when both buffers already hold the frequencies' count and are not shared (the
        audio thread recomputes them this way). */
    void getEqMagnitude (const std::vector<float>& frequenciesHz, Signal32& curve, Signal32& band) const;
    void getDecayTimeCurve (const std::vector<float>& frequenciesHz, Signal32& curve, Signal32& band) const;
    void getDecayTimeFactors (const std::vector<float>& frequenciesHz, Signal32& curve, Signal32& band) const;

    /** The same three curves for the frequencies of bins only, into the same indices of curve;
        curve and band must already hold the frequencies' count, and their other samples stay
        as they are. Each value equals the whole form's bit for bit, for the parameter values
        of the moment: a curve computed in slices over several blocks (the audio thread's way
        of spreading the work) reads the values anew for each slice. Allocate nothing when the
        buffers are not shared. */
    void getEqMagnitude (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& curve, Signal32& band) const;
    void getDecayTimeCurve (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& curve, Signal32& band) const;
    void getDecayTimeFactors (const std::vector<float>& frequenciesHz, BinRange bins, Signal32& curve, Signal32& band) const;

    //==============================================================================
    // The decay-time equaliser's units as response arguments.

    /** Slope order of a decay band: -20 log10 (1 - slope / 100) / 6 for a slope in "%/oct."
        (50 %/oct. halves the time per octave, about order 1). */
    static float decaySlopeOrder (float slopePercentPerOctave);

    /** Gain in dB of a decay band whose time is given in "%": 20 log10 (time / 100). */
    static float decayGainDb (float timePercent);

    //==============================================================================
    // Shared parameter values. Any thread (atomic).

    float getReverbTimeSeconds() const;
    float getRoomSizePercent() const;
    bool isFrozen() const;

    /** The value of any parameter the object holds (bool parameters as 0 or 1). Throws
        std::out_of_range "Parameter index" for an index it does not hold. */
    float getFloatValue (int index) const;
    bool getBoolValue (int index) const;

protected:
    /** For an algorithm with parameters of its own: builds the shared ones and the given extra
        engine indices in one table, registers the shared ones as the default constructor does,
        then the extra ones in the given order. The algorithm renames or adjusts its own entries
        through getParameterTable. */
    explicit BaseLateReverb (const std::vector<int>& algorithmIndices);

    /** Every parameter object of this processor (the shared and the algorithm's own). */
    const EngineParameterTable& getParameterTable() const noexcept { return parameterTable; }

    /** True when any parameter held with an index from first to last has its changed flag set. */
    bool anyHeldParameterChanged (int first, int last) const;

    /** Clears the changed flag of every parameter this object holds. The rendering thread. */
    void clearChangedFlags();

private:
    /** The magnitude of one band of the equaliser whose first index is given into magnitude,
        or false (magnitude untouched) when the band is off. bandEnableOffset is one of the
        *EnableOffset values. */
    bool getBandMagnitude (int equaliserFirst, int bandEnableOffset, const std::vector<float>& frequenciesHz, BinRange bins,
                           Signal32& magnitude) const;

    /** product *= the band's magnitude over bins when the band is on; band is the work signal. */
    void multiplyBandMagnitude (int equaliserFirst, int bandEnableOffset, const std::vector<float>& frequenciesHz, BinRange bins,
                                Signal32& product, Signal32& band) const;

    EngineParameterTable parameterTable;
    std::vector<int> heldIndices; // every index of parameterTable, in registration order
};

} // namespace kelm::audio
