#include "engine/reverb/Reverberation.h"

#include "engine/dsp/ChannelMatrix.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/MathHelpers.h"
#include "platform/vector/BlockLoops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace kelm::audio
{

namespace
{
/** The input history keeps at least this much audio, longer than any early-reflection filter,
    so that a swapped-in object can be primed with all it needs. */
constexpr double inputHistorySeconds = 1.0;

/** Blocks are assumed to be at most this long when the host has announced no maximum. */
constexpr int defaultBlockCapacity = 4096;

std::vector<int> engineParameterIndices()
{
    auto indices = EngineParameterTable::indexRange (0, EngineParameter::registeredCount - 1);
    const auto pans = EngineParameterTable::indexRange (EngineParameter::dryPanFirst, EngineParameter::totalCount - 1);
    indices.insert (indices.end(), pans.begin(), pans.end());
    return indices;
}

/** The reverb takes no input louder than this (+24 dB over full scale, beyond any real mix): a
    broken source upstream sending huge values gives a loud tail, never an overflow inside the
    network. The dry path is not limited. */
constexpr float largestReverbInput = 16.0f;

constexpr float largestFinite = std::numeric_limits<float>::max();

/** 1 when every sample of the row is a number of at most limit in magnitude, else 0; in
    partial results the compiler can keep in vector registers. */
int rowIsWithin (const float* samples, int count, float limit) noexcept
{
    return platform::reduceElements (
        count, 1, [samples, limit] (int i) { return std::abs (samples[i]) <= limit ? 1 : 0; }, // 0 for a NaN
        [] (int a, int b) { return a & b; });
}

/** The largest magnitude in the row; NaNs leave it as it was (std::max keeps its first
    argument), and the largest of a set does not depend on the order it is taken in. */
float rowPeak (const float* samples, int count) noexcept
{
    return platform::reduceElements (
        count, 0.0f, [samples] (int i) { return std::abs (samples[i]); }, [] (float a, float b) { return std::max (a, b); });
}

/** True when every sample of every channel is a number of at most limit in magnitude. */
bool isWithin (const Signal32& signal, float limit)
{
    int within = 1;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        within &= rowIsWithin (signal.getReadPointer (channel), signal.getNumSamples(), limit);
    return within != 0;
}

/** destination = source with every sample that is not a number or infinite set to 0 and the
    rest clamped to +-limit. */
void limitInto (const Signal32& source, float limit, Signal32& destination)
{
    destination.setSize (source.getNumChannels(), source.getNumSamples());
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
    {
        const float* const in = source.getReadPointer (channel);
        float* const out = destination.getWritePointer (channel);
        for (int i = 0; i < source.getNumSamples(); ++i)
            out[i] = std::abs (in[i]) <= largestFinite ? std::clamp (in[i], -limit, limit) : 0.0f;
    }
}

/** value, or 0 when it is not a finite number. */
float finiteOrZero (float value) noexcept
{
    return std::abs (value) <= largestFinite ? value : 0.0f;
}

/** The input's peak magnitude (as peakMagnitude gives it) and whether every sample is a number
    of at most largestReverbInput in magnitude (as isWithin), from one pass. */
struct InputLevel
{
    float peak = 0.0f;
    bool within = true;
};

InputLevel measureInput (const Signal32& signal)
{
    InputLevel level;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        const float* const samples = signal.getReadPointer (channel);
        level.peak = std::max (level.peak, rowPeak (samples, signal.getNumSamples()));
        level.within &= rowIsWithin (samples, signal.getNumSamples(), largestReverbInput) != 0;
    }
    return level;
}

/** The largest magnitude of any sample of any channel. */
float peakMagnitude (const Signal32& signal)
{
    float peak = 0.0f;
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        peak = std::max (peak, rowPeak (signal.getReadPointer (channel), signal.getNumSamples()));
    return peak;
}

bool hasSpeaker (const SpeakerConfiguration& layout, int type)
{
    const auto& types = layout.getSpeakerTypes();
    return std::find (types.begin(), types.end(), type) != types.end();
}
} // namespace

//==============================================================================
Reverberation::Reverberation()
    : latency ([this] (const Signal32& block, bool bypassed) { return renderBlock (block, bypassed); }),
      activeLateReverb (&vividHall),
      parameters (engineParameterIndices())
{
    parameters.registerWith (*this, 0, EngineParameter::registeredCount - 1);
    earlyReflections = std::make_shared<EarlyReflections>();
    earlyReflections->setLateReverb (&vividHall);
}

Reverberation::~Reverberation()
{
    stopBackgroundWork();
}

void Reverberation::stopBackgroundWork()
{
    latency.shutdown();

    // Everything a rebuild reads goes away after this: the worker ends once a job it has taken
    // is done, and one it has taken but not yet started finds nothing to build.
    {
        const auto rebuildLock = stopRebuilds();
        prepared.store (false);
    }
    updateSequencer.cancel();
    updateSequencer.stopWorker();
}

//==============================================================================
bool Reverberation::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    // A pending chunk needs the processor mutex to finish, so the pool drains before it is taken.
    drainPool();
    const auto rebuildLock = stopRebuilds();
    const std::lock_guard<std::recursive_mutex> lock (processorMutex);

    prepared.store (false);
    incomingEarlyReflections.reset();
    BaseAudioProcessor::prepare (input, output);

    // Everything below is made from the values in force now; a value set from now on is
    // applied during rendering.
    takeChangedFlags();
    earlyReflectionsBehind = false;

    const double sampleRateHz = input.getSampleRate();
    if (! (sampleRateHz > 0.0) || ! std::isfinite (sampleRateHz) || sampleRateHz != output.getSampleRate()
        || input.getNumSpeakers() < 1 || output.getNumSpeakers() < 1)
        return false;

    const int numInputs = input.getNumSpeakers();
    const int numOutputs = output.getNumSpeakers();
    const int maximumBlockSize = getMaximumBlockSize();
    const int capacity = std::max (maximumBlockSize > 0 ? maximumBlockSize : defaultBlockCapacity, largestLatencyChunk);
    renderBlockCapacity.store (capacity);
    preparedSampleRate.store (sampleRateHz);

    inputLayout = input;
    pannerLayout = output;

    // The slowest rate at full depth wanders furthest: the stage makes room for it now.
    float slowestRateHz = 0.0f, fastestRateHz = 0.0f, smallestDepth = 0.0f, largestDepth = 0.0f;
    parameters.get (EngineParameter::modulationRate).getRange (slowestRateHz, fastestRateHz);
    parameters.get (EngineParameter::modulationDepth).getRange (smallestDepth, largestDepth);
    modulation.prepare (numInputs, sampleRateHz, capacity, ModulatedDelay::excursionSecondsFor (slowestRateHz, largestDepth));

    for (BaseLateReverb* lateReverb : { static_cast<BaseLateReverb*> (&vividHall), static_cast<BaseLateReverb*> (&legacyHall) })
    {
        copyChangedValues (*lateReverb);
        lateReverb->setMaximumBlockSize (capacity);
        lateReverb->prepare (input, output);
    }
    // The reverb "Algorithm" chooses renders from the first block.
    activeLateReverb.store (chosenLateReverb());

    copyChangedValues (*earlyReflections);
    earlyReflections->setLateReverb (activeLateReverb.load());
    earlyReflections->setMaximumBlockSize (capacity);
    earlyReflections->prepare (input, output);

    computeDryRouting();

    const int historyCapacity = std::max (earlyReflections->getLength(),
                                          static_cast<int> (std::ceil (sampleRateHz * inputHistorySeconds)));
    inputHistory.allocate (numInputs, historyCapacity);

    dispersionLength = nextPowerOfTwo (static_cast<int> (sampleRateHz / 25.0));
    RealFft::prepare (dispersionLength);
    dispersion.prepare (capacity);
    incomingDispersion.prepare (capacity);
    wetHistory.allocate (numOutputs, dispersionLength);

    // The pre-delay lines hold the longest "Pre-Delay" and a block, so that automating it
    // allocates nothing.
    float shortestPreDelayMs = 0.0f, longestPreDelayMs = 0.0f;
    getParameterRange (EngineParameter::preDelay, shortestPreDelayMs, longestPreDelayMs);
    const auto longestPreDelaySamples = static_cast<int> (std::ceil (longestPreDelayMs * sampleRateHz / 1000.0));
    latePreDelay.prepare (numOutputs, longestPreDelaySamples, capacity);
    earlyPreDelay.prepare (numOutputs, longestPreDelaySamples, capacity);

    fadeShape = Signal32 (1, capacity);
    fadeShapeLength = -1;

    for (Signal32* work : { &lateWork, &earlyWork, &wet, &routedDry, &crossfadeWork })
        work->setSize (numOutputs, capacity);
    for (Signal32* work : { &reverbInput, &dryInput, &catchUpWork })
        work->setSize (numInputs, capacity);
    spreadMean.setSize (1, capacity);
    silentBlock.setSize (numOutputs, capacity);
    silentBlock.clear();

    prepared.store (true);
    {
        const std::lock_guard<std::mutex> dispersionLock (dispersionMutex);
        standbyDispersion.prepare (capacity);
        standbyDispersionReady = false;
        loadedDispersionPercent = -1.0f;
    }
    resetRendering (true);
    return true;
}

LatencyInfo Reverberation::getLatency()
{
    LatencyInfo info;
    info.blockLatency = latency.getMode();
    info.additionalLatency = 0;
    info.rateRatio = 1.0;
    return info;
}

bool Reverberation::supportsDifferentLayouts()
{
    return true;
}

void Reverberation::reset()
{
    // Hosts may reset on their processing thread (a VST3 host stopping processing): nothing
    // here waits, allocates or builds. The next block clears the signal state, on the rendering
    // thread and under the processor mutex, and applies the values in force at once. Only a
    // latency mode has chunks of its own to discard (the product runs without one).
    if (latency.getMode() != 0)
        latency.discardPending();
    resetWanted.store (true);
}

void Reverberation::prepareValuesInForce()
{
    latency.discardPending();
    const auto rebuildLock = stopRebuilds();
    const std::lock_guard<std::recursive_mutex> lock (processorMutex);
    if (! prepared.load())
        return;
    takeValuesInForce();
    resetWanted.store (false);
    resetRendering (true);
}

void Reverberation::resetRendering (bool mayWait)
{
    const std::lock_guard<std::recursive_mutex> lock (processorMutex);
    if (! prepared.load())
        return;

    updateModulation();
    modulation.reset();

    // The running all-pass is redesigned only when "Dispersion" moved since it was designed, and
    // never on the rendering thread: there the update worker brings the new one (the change is
    // still due, or its all-pass waits in the standby filter), and at 0 none is needed at all.
    if (mayWait && loadedDispersionPercent != getValue (EngineParameter::dispersion))
    {
        const std::lock_guard<std::mutex> dispersionLock (dispersionMutex);
        rebuildDispersion();
        loadedDispersionPercent = pendingDispersionPercent;
        loadDispersionResponse (dispersion);
    }
    dispersion.reset();
    incomingDispersion.reset();
    wetHistory.clear();
    dispersionActive = getValue (EngineParameter::dispersion) > 0.0f;

    latePreDelay.clear();
    earlyPreDelay.clear();
    updatePreDelay();

    earlyReflections->reset();
    activeLateReverb.load()->reset();

    updateDryGains();
    updateReverbGains();
    updateEarlyReflectionGains();
    previousDryGains = dryGains;
    previousReverbGains = reverbGains;
    previousEarlyGains = earlyGains;

    silentTimeSeconds = 0.0;
    lastUpdateTimeSeconds = 0.0;
    playTimeSeconds = 0.0;
    inputHistory.clear();
    wasBypassed = false;
    partsWantValues = true;

    // What the host set since, or sets before the first block, is applied by that block.
    applyAtOnce = true;
    freshStart = true;
}

std::string Reverberation::getName()
{
    return name;
}

//==============================================================================
std::shared_ptr<EarlyReflections> Reverberation::getEarlyReflections()
{
    const std::lock_guard<std::mutex> lock (currentObjectMutex);
    return earlyReflections;
}

//==============================================================================
void Reverberation::addAudioWriter (BaseAudioWriter* writer)
{
    const std::lock_guard<std::mutex> lock (writersMutex);
    for (auto& slot : writers)
    {
        if (slot.load() == nullptr)
        {
            slot.store (writer);
            writerCount.fetch_add (1);
            return;
        }
    }
    throw std::length_error ("Reverberation: too many audio writers");
}

void Reverberation::removeAudioWriter (BaseAudioWriter* writer)
{
    const std::lock_guard<std::mutex> lock (writersMutex);
    for (auto& slot : writers)
        if (slot.load() == writer)
        {
            slot.store (nullptr);
            writerCount.fetch_sub (1);
        }

    // A block being handed out may have read the pointer before it was cleared: wait for that
    // block only. Later blocks no longer see the writer.
    const unsigned pass = writerPasses.load();
    if (pass % 2 != 0)
        while (writerPasses.load() == pass)
            std::this_thread::yield();
}

//==============================================================================
bool Reverberation::isValidLatencyMode (int samples) noexcept
{
    return LatencyChunker::isValidMode (samples);
}

bool Reverberation::setLatencyMode (int samples)
{
    return latency.setMode (samples);
}

//==============================================================================
Signal32 Reverberation::process (const Signal32& input, bool bypassed)
{
    return latency.process (input, bypassed);
}

Signal32 Reverberation::renderBlock (const Signal32& input, bool bypassed)
{
    if (input.isEmpty())
        return {};

    // Offline the host waits for each block anyway: the rebuild posted by an earlier block is
    // awaited, as a worker that keeps up with real time would have finished it by now.
    if (isNonRealtime())
        waitForRebuild();

    // Only prepare and reset, which the host never runs while it renders, hold this lock for
    // long; the writer list and the parameters have locks of their own. Should either run
    // anyway, the block passes its input on rather than wait: the layouts, the dry routing and
    // the work buffers are prepare's until the lock is held.
    const std::unique_lock<std::recursive_mutex> lock (processorMutex, std::try_to_lock);
    if (! lock.owns_lock() || ! prepared.load())
        return input;

    // A host's odd call must not take the session down: a block of another channel count than
    // prepared is answered with silence on the output layout, and the state stays as it was.
    if (input.getNumChannels() != inputLayout.getNumSpeakers())
        return renderSilence (input.getNumSamples());

    const int numSamples = input.getNumSamples();

    if (resetWanted.exchange (false))
        resetRendering (false);

    updateParameters();
    if (isNonRealtime())
    {
        // Offline, whatever the block calls for is there before it renders: every value set
        // before the block shapes it, and the block a result lands at never depends on the
        // machine. In real time the late reverb spreads this work over its next blocks.
        activeLateReverb.load()->deriveStateNow();
        waitForRebuild();
    }
    if (freshStart)
    {
        // Nothing has sounded since the start: the values set before it sound from its first
        // sample, with no ramp from the old ones.
        previousDryGains = dryGains;
        previousReverbGains = reverbGains;
        previousEarlyGains = earlyGains;
    }
    playTimeSeconds += numSamples / inputLayout.getSampleRate();

    // A sample that is no number counts as silence everywhere; the reverb also takes no
    // absurdly loud sample. Clean input (the usual case) is used as it is, and the one pass that
    // found it clean also gave the silence gate its peak.
    const InputLevel level = measureInput (input);
    const bool inputIsClean = level.within;
    if (! inputIsClean)
    {
        limitInto (input, largestReverbInput, reverbInput);
        limitInto (input, largestFinite, dryInput);
    }
    const Signal32& source = inputIsClean ? input : reverbInput;
    const Signal32& dry = inputIsClean ? input : dryInput;

    if (bypassed && wasBypassed)
        return renderBypassed (dry);

    if (updateSilenceGate (inputIsClean ? level.peak : peakMagnitude (source), numSamples))
        return renderSilence (numSamples);

    {
        // The two parts share their renderers' buffers: they go before anything renders again.
        const Signal32 latePart = renderLatePart (source);
        Signal32 earlyPart = renderEarlyPart (source);
        swapEarlyReflections (source, earlyPart);
        const bool spread = getValue (EngineParameter::stereoSpread) < 100.0f;
        const Signal32& late = applyPreDelay (latePreDelay, latePart, lateWork, spread);
        const Signal32& early = applyPreDelay (earlyPreDelay, earlyPart, earlyWork, spread);
        if (spread)
            applyStereoSpread();
        mixWet (late, early);
    }

    addDry (dry, recoverFromNonFiniteState (applyDispersion()));
    handToWriters (wet);
    recordInputHistory (source);

    if (bypassed)
        resetRendering (false);

    endBlock (bypassed);
    return wet;
}

//==============================================================================
Signal32 Reverberation::renderBypassed (const Signal32& input)
{
    const Signal32 output = routeDry (input);
    handToWriters (output);
    return output;
}

bool Reverberation::updateSilenceGate (float inputPeak, int numSamples)
{
    if (getSwitch (EngineParameter::freeze))
    {
        silentTimeSeconds = 0.0;
        return false;
    }

    // The peak magnitude: a loud block of negative samples is not silence.
    if (inputPeak > silenceThreshold)
        silentTimeSeconds = 0.0;
    else
        silentTimeSeconds += numSamples / inputLayout.getSampleRate();

    return silentTimeSeconds > silenceGateSeconds();
}

float Reverberation::silenceGateSeconds() const
{
    return longestDecaySeconds() * 4.0f + 1.0f + getValue (EngineParameter::preDelay) / 1000.0f;
}

double Reverberation::getTailSeconds()
{
    if (getSwitch (EngineParameter::freeze))
        return std::numeric_limits<double>::infinity();

    // The gate counts silence from the end of the last block that held sound, which may end up
    // to a block after the sound itself: the longest block rendered counts too.
    const double sampleRateHz = preparedSampleRate.load();
    const double blockSeconds = sampleRateHz > 0.0 ? renderBlockCapacity.load() / sampleRateHz : 0.0;
    return silenceGateSeconds() + blockSeconds;
}

float Reverberation::longestDecaySeconds() const
{
    // The decay equaliser's shelves and peak may hold a band up to twice "Reverb Time": the tail
    // lasts as long as its slowest band.
    namespace P = EngineParameter;
    float longestFactor = 1.0f;
    for (const auto& [enableOffset, timeOffset] : { std::pair { P::lowShelfEnableOffset, P::lowShelfGainOrTimeOffset },
                                                    std::pair { P::peakEnableOffset, P::peakGainOrTimeOffset },
                                                    std::pair { P::highShelfEnableOffset, P::highShelfGainOrTimeOffset } })
        if (getSwitch (P::decayFirst + enableOffset))
            longestFactor = std::max (longestFactor, getValue (P::decayFirst + timeOffset) / 100.0f);
    return getValue (P::reverbTime) * longestFactor;
}

Signal32 Reverberation::renderSilence (int numSamples)
{
    // Nothing writes into this buffer but a new allocation, so it stays silent.
    if (silentBlock.setSize (pannerLayout.getNumSpeakers(), numSamples))
        silentBlock.clear();
    handToWriters (silentBlock);
    return silentBlock;
}

Signal32 Reverberation::renderLatePart (const Signal32& input)
{
    BaseLateReverb* const lateReverb = activeLateReverb.load();
    if (lateReverb == &legacyHall && getValue (EngineParameter::modulationDepth) > 0.0f)
        return lateReverb->process (modulation.process (input), false);
    return lateReverb->process (input, false);
}

Signal32 Reverberation::renderEarlyPart (const Signal32& input)
{
    return earlyReflections->process (input, false);
}

void Reverberation::swapEarlyReflections (const Signal32& input, Signal32& earlyPart)
{
    if (retiringEarlyReflections != nullptr)
        retireEarlyReflections (nullptr);

    if (! takeIncomingEarlyReflections())
        return;

    // At the start nothing of the old object has sounded: the new one renders the whole block.
    const bool smooth = isSmoothUpdate() && ! freshStart;
    if (smooth && ! catchUpIncomingEarlyReflections (input.getNumSamples()))
        return;

    EarlyReflectionsPointer outgoing;
    {
        // Another thread setting a parameter on the current object: swap on the next block.
        const std::unique_lock<std::mutex> lock (currentObjectMutex, std::try_to_lock);
        if (! lock.owns_lock())
            return;
        outgoing = std::move (earlyReflections);
        earlyReflections = std::move (incomingEarlyReflections);
        incomingEarlyReflections.reset();
        partsWantValues = true;
    }

    if (smooth)
    {
        // Caught up with the input before this block: it gets this block once.
        const Signal32 incomingPart = earlyReflections->process (input, false);
        crossfade (earlyPart, incomingPart, crossfadeWork);
        earlyPart = crossfadeWork;
    }
    else
    {
        // Without a crossfade the new object starts from silence.
        earlyReflections->reset();
        if (freshStart)
            earlyPart = earlyReflections->process (input, false);
    }

    retireEarlyReflections (std::move (outgoing));
}

bool Reverberation::takeIncomingEarlyReflections()
{
    if (incomingEarlyReflections == nullptr)
    {
        if (! updateSequencer.takeResult (incomingEarlyReflections) || incomingEarlyReflections == nullptr)
            return false;
        incomingPosition = incomingEarlyReflections->getPrimedPosition();
    }

    // Built for layouts that have changed since: dropped, the current object stays.
    if (! incomingEarlyReflections->hasConfigurations (inputLayout, pannerLayout))
    {
        retireEarlyReflections (std::move (incomingEarlyReflections));
        incomingEarlyReflections.reset();
        return false;
    }
    return true;
}

bool Reverberation::catchUpIncomingEarlyReflections (int blockSize)
{
    // Fed in blocks no longer than this one, a few of them: the catch-up costs no more than a
    // few of the host's blocks.
    EarlyReflections& incoming = *incomingEarlyReflections;
    return feedRecordedSince (
        inputHistory, incomingPosition, incoming.getLength(), blockSize, catchUpBlocksPerBlock, catchUpWork,
        [&incoming] (const Signal32& block) { incoming.advance (block); }, [&incoming] { incoming.reset(); });
}

const Signal32& Reverberation::applyPreDelay (Delay<float>& line, const Signal32& part, Signal32& work, bool writable)
{
    // A line that still holds samples runs on after the pre-delay went to 0, so that it empties
    // at the next change instead of keeping stale audio.
    if (line.getDelay() > 0 || line.getNumQueuedSamples() > 0)
    {
        line.process (part, work);
        return work;
    }
    // Undelayed, the part is mixed as it is; only a step that writes in place needs a copy.
    if (! writable)
        return part;
    copySignal (part, work);
    return work;
}

void Reverberation::applyStereoSpread()
{
    const float spreadPercent = getValue (EngineParameter::stereoSpread);
    const float k = std::clamp (spreadPercent / 100.0f, 0.0f, 1.0f);
    narrowSpread (earlyWork, k);
    narrowSpread (lateWork, k);
}

void Reverberation::mixWet (const Signal32& late, const Signal32& early)
{
    // wet = late x its gains + early x theirs, the sum taken as the second part goes on.
    applyGainRamp (reverbGains, previousReverbGains, late, nullptr, wet, [] (float value) { return value; });
    applyGainRamp (earlyGains, previousEarlyGains, early, &wet, wet, [] (float value) { return value; });
}

const Signal32& Reverberation::applyDispersion()
{
    const bool wanted = getValue (EngineParameter::dispersion) > 0.0f;
    const bool responsePending = wanted && takeStandbyDispersion();

    if (! wanted && ! dispersionActive)
    {
        wetHistory.write (wet);
        return wet;
    }

    // A filter taking over starts from the wet signal before this block, then gets this block
    // once: a new response in the standby filter, or the running filter after it sat idle.
    FirFilter* incomingFilter = nullptr;
    if (responsePending)
    {
        incomingFilter = &incomingDispersion;
    }
    else if (wanted && ! dispersionActive)
    {
        incomingFilter = &dispersion;
    }

    if (incomingFilter != nullptr && wetHistory.getNumSamples() > 0)
    {
        incomingFilter->primeHistory (wetHistory.newest (wetHistory.getNumSamples()));
    }
    else if (incomingFilter != nullptr)
    {
        incomingFilter->reset();
    }
    wetHistory.write (wet);

    if (incomingFilter == nullptr && wanted)
    {
        // Steady: the running all-pass, whose result the dry path adds onto where it lies.
        return dispersion.process (wet).front();
    }

    // What was heard so far fades out (the running all-pass, or the untouched wet signal), and
    // what takes over fades in.
    // At the start nothing of the old all-pass has sounded: what takes over renders the block.
    const bool smooth = isSmoothUpdate() && ! freshStart;
    Signal32 outgoing;
    if (smooth && dispersionActive && incomingFilter != &dispersion)
        outgoing = dispersion.processFirst (wet);

    Signal32 incoming;
    if (incomingFilter != nullptr)
        incoming = incomingFilter->processFirst (wet);

    const Signal32& from = outgoing.isEmpty() ? wet : outgoing;
    const Signal32& to = incoming.isEmpty() ? wet : incoming;
    if (smooth)
        crossfade (from, to, crossfadeWork);
    else
        copySignal (to, crossfadeWork);
    copySignal (crossfadeWork, wet);

    if (incomingFilter == &incomingDispersion)
        std::swap (dispersion, incomingDispersion);
    dispersionActive = wanted;
    return wet;
}

const Signal32& Reverberation::recoverFromNonFiniteState (const Signal32& mixed)
{
    if (isWithin (mixed, largestFinite))
        return mixed;

    // Whatever made the state non-finite, it would stay so as long as input keeps coming: the
    // block's wet part is dropped and the signal state starts again from silence.
    wet.clear();
    activeLateReverb.load()->reset();
    earlyReflections->reset();
    modulation.reset();
    latePreDelay.clear();
    earlyPreDelay.clear();
    dispersion.reset();
    incomingDispersion.reset();
    wetHistory.clear();
    inputHistory.clear();
    return wet;
}

void Reverberation::addDry (const Signal32& input, const Signal32& mixed)
{
    // wet = mixed + the dry signal x its gains, and a sample that is no finite number (a huge dry
    // sample times a gain above 1) becomes 0.
    applyGainRamp (dryGains, previousDryGains, routeDry (input), &mixed, wet, [] (float value) { return finiteOrZero (value); });
}

void Reverberation::handToWriters (const Signal32& output)
{
    // No editor open (the usual case while a host renders): no pass to mark.
    if (writerCount.load() == 0)
        return;
    writerPasses.fetch_add (1);
    for (auto& slot : writers)
        if (BaseAudioWriter* const writer = slot.load())
            writer->write (output);
    writerPasses.fetch_add (1);
}

void Reverberation::recordInputHistory (const Signal32& input)
{
    inputHistory.write (input);
}

void Reverberation::endBlock (bool bypassed)
{
    freshStart = false;
    previousDryGains = dryGains;
    previousReverbGains = reverbGains;
    previousEarlyGains = earlyGains;
    wasBypassed = bypassed;
}

//==============================================================================
Signal32 Reverberation::routeDry (const Signal32& input)
{
    if (dryPassesThrough)
        return input;
    mixThroughMatrix (input, dryRouting, MatrixOrder::destinationMajor, pannerLayout.getNumSpeakers(), routedDry);
    return routedDry;
}

void Reverberation::computeDryRouting()
{
    const int numInputs = inputLayout.getNumSpeakers();
    const int numOutputs = pannerLayout.getNumSpeakers();

    dryPassesThrough = inputLayout.getSampleRate() == pannerLayout.getSampleRate()
                       && inputLayout.getSpeakerTypes() == pannerLayout.getSpeakerTypes();

    outputIsFullRange.assign (static_cast<std::size_t> (numOutputs), true);
    for (int output = 0; output < numOutputs; ++output)
        outputIsFullRange[static_cast<std::size_t> (output)] = pannerLayout.getSpeakerDescription (output).isFullRange();

    dryRouting.assign (static_cast<std::size_t> (numOutputs * numInputs), 0.0f);
    auto weight = [&] (int output, int input) -> float&
    { return dryRouting[static_cast<std::size_t> (output * numInputs + input)]; };

    const bool frontPair = hasSpeaker (inputLayout, SpeakerDescription::left)
                           && hasSpeaker (inputLayout, SpeakerDescription::right);
    const bool frontTriple = frontPair && hasSpeaker (inputLayout, SpeakerDescription::centre);

    if (numInputs == 1)
    {
        for (int output = 0; output < numOutputs; ++output)
            if (outputIsFullRange[static_cast<std::size_t> (output)])
                weight (output, 0) = 1.0f;
    }
    else if ((numInputs == 2 && frontPair) || (numInputs == 3 && frontTriple))
    {
        // Each input reaches the full-range outputs near it on the left-right axis; from a
        // stereo pair a centre output gets half of each side.
        const float width = inputLayout.isStereo() ? 2.0f : 1.0f;
        for (int output = 0; output < numOutputs; ++output)
        {
            if (! outputIsFullRange[static_cast<std::size_t> (output)])
                continue;
            const float outputX = pannerLayout.getSpeakerDescription (output).getPosition().x;
            for (int input = 0; input < numInputs; ++input)
            {
                const float inputX = inputLayout.getSpeakerDescription (input).getPosition().x;
                const float w = 1.0f - std::abs (outputX - inputX) / width;
                if (w > 0.0f)
                    weight (output, input) = w;
            }
        }
    }
    else
    {
        for (int output = 0; output < numOutputs; ++output)
            for (int input = 0; input < numInputs; ++input)
                if (pannerLayout.getSpeakerType (output) == inputLayout.getSpeakerType (input))
                    weight (output, input) = 1.0f;
    }
}

void Reverberation::narrowSpread (Signal32& signal, float k)
{
    const int numChannels = signal.getNumChannels();
    const int numSamples = signal.getNumSamples();
    if (numChannels == 0)
        return;

    auto isFullRange = [this] (int channel)
    { return channel >= static_cast<int> (outputIsFullRange.size()) || outputIsFullRange[static_cast<std::size_t> (channel)]; };

    // The mean counts channel 0 and the full-range channels, scaled by every channel (an LFE
    // included).
    spreadMean.setSize (1, numSamples);
    float* const mean = spreadMean.getWritePointer (0);
    copyFloats (signal.getReadPointer (0), mean, numSamples);
    for (int channel = 1; channel < numChannels; ++channel)
    {
        if (! isFullRange (channel))
            continue;
        const float* const source = signal.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            mean[i] += source[i];
    }
    const float scale = std::sqrt (1.0f / static_cast<float> (numChannels));
    for (int i = 0; i < numSamples; ++i)
        mean[i] *= scale;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (! isFullRange (channel))
            continue;
        float* const samples = signal.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = k * samples[i] + (1.0f - k) * mean[i];
    }
}

template <typename Finish>
void Reverberation::applyGainRamp (const std::vector<float>& current, const std::vector<float>& previous, const Signal32& source,
                                   const Signal32* addend, Signal32& destination, Finish finish)
{
    const int numChannels = source.getNumChannels();
    const int numSamples = source.getNumSamples();
    const auto channelCount = static_cast<std::size_t> (numChannels);
    const bool ramp = current != previous && current.size() == channelCount && previous.size() == channelCount;
    const float* const fade = ramp ? unitFade (numSamples) : nullptr;

    destination.setSize (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The write pointer first: when destination is the addend it makes the one buffer private.
        float* const out = destination.getWritePointer (channel);
        const float* const in = source.getReadPointer (channel);
        const float* const base = addend != nullptr ? addend->getReadPointer (channel) : nullptr;
        const auto index = static_cast<std::size_t> (channel);

        // A channel without a gain of its own is not routed anywhere.
        const float gain = index < current.size() ? current[index] : 0.0f;
        auto write = [&] (auto gainAt)
        {
            if (base != nullptr)
                platform::writeElements (out, numSamples, [&] (int i) { return finish (base[i] + in[i] * gainAt (i)); });
            else
                platform::writeElements (out, numSamples, [&] (int i) { return finish (in[i] * gainAt (i)); });
        };
        if (ramp)
        {
            const float start = previous[index];
            const float step = gain - start;
            write ([start, step, fade] (int i) { return start + step * fade[i]; });
        }
        else
        {
            write ([gain] (int) { return gain; });
        }
    }
}

const float* Reverberation::unitFade (int numSamples)
{
    // Written into the buffer that prepare sized for the longest block; only a longer block
    // makes it grow.
    if (fadeShapeLength != numSamples)
    {
        fadeShape.setSize (1, numSamples);
        fillRaisedCosineFade (fadeShape.getWritePointer (0), numSamples, 0.0f, 1.0f);
        fadeShapeLength = numSamples;
    }
    return fadeShape.getReadPointer (0);
}

void Reverberation::crossfade (const Signal32& outgoing, const Signal32& incoming, Signal32& destination)
{
    const int numChannels = outgoing.getNumChannels();
    const int numSamples = outgoing.getNumSamples();
    const float* const fade = unitFade (numSamples);

    destination.setSize (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* const out = destination.getWritePointer (channel);
        const float* const from = outgoing.getReadPointer (channel);
        const float* const to = channel < incoming.getNumChannels() ? incoming.getReadPointer (channel) : nullptr;
        for (int i = 0; i < numSamples; ++i)
            out[i] = (1.0f - fade[i]) * from[i] + (to != nullptr ? fade[i] * to[i] : 0.0f);
    }
}

void Reverberation::retireEarlyReflections (EarlyReflectionsPointer object)
{
    {
        const std::unique_lock<std::mutex> lock (retiredMutex, std::try_to_lock);
        if (lock.owns_lock())
        {
            for (EarlyReflectionsPointer* waiting : { &retiringEarlyReflections, &object })
            {
                if (*waiting == nullptr)
                    continue;
                const auto slot = std::find (retiredEarlyReflections.begin(), retiredEarlyReflections.end(), nullptr);
                if (slot != retiredEarlyReflections.end())
                    *slot = std::move (*waiting);
            }
        }
    }

    // Not parked: waits here for the next block. Only when one is already waiting and every
    // slot is taken is an object released on this thread.
    if (object != nullptr && retiringEarlyReflections == nullptr)
        retiringEarlyReflections = std::move (object);
}

} // namespace kelm::audio
