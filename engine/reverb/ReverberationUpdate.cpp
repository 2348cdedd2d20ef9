#include "engine/reverb/Reverberation.h"

#include "framework/signal/ComplexSignal32.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace kelm::audio
{

namespace
{
/** Every engine index whose change reshapes the early reflections: their level, the late
    reverb they carry, their pattern, decay and room, and the late reverb's onset and
    equaliser. */
bool shapesEarlyReflections (int index)
{
    namespace P = EngineParameter;
    return index == P::erBoost || index == P::algorithm || index == P::earlyReflectionsType || index == P::reverbTime
           || index == P::roomSize || index == P::bloom
           || (index >= P::eqFirst && index < P::eqFirst + P::equaliserParameterCount);
}

/** True when any index from first to last (inclusive) is marked. */
template <std::size_t size>
bool anyOf (const std::array<bool, size>& marks, int first, int last)
{
    for (int index = first; index <= last; ++index)
        if (marks[static_cast<std::size_t> (index)])
            return true;
    return false;
}
} // namespace

//==============================================================================
void Reverberation::updateParameters()
{
    namespace P = EngineParameter;

    // Most blocks have nothing to take: no value set since the parts were given theirs, and no
    // application due. They read no value, so they need no claim on the values either. Changes
    // are applied every 0.1 s of audio while rendering runs, but at once at the first block
    // after a prepare or reset (the host set its values since), and at every block offline,
    // where each block waits for what it posted.
    const bool cadenceDue = applyAtOnce || isNonRealtime() || playTimeSeconds - lastUpdateTimeSeconds > updateIntervalSeconds;
    const bool applicationDue = cadenceDue && ! rebuildWaiting.load();
    if (! applicationDue && ! partsWantValues && valueChanges.load (std::memory_order_acquire) == valueChangesInParts)
        return;

    // While a batch of values is being written (a preset or program) nothing is taken: the
    // block renders with what it has and the next block catches up with the whole set.
    if (! tryBeginParameterApplication())
        return;
    const ParameterApplicationScope application { *this };

    // The late reverb and the current early reflections read their own copies of the values;
    // they follow the engine's at the block boundaries after a change, and only here.
    copyValuesIntoParts();

    if (! applicationDue)
        return;

    const ChangedFlags changed = takeChangedFlags();

    if (changed[P::algorithm])
        switchLateReverb (chosenLateReverb());

    if (anyShapesEarlyReflections (changed))
    {
        rebuildWanted = true;
        earlyReflectionsBehind = true;
    }
    if (changed[P::dispersion])
    {
        // Designed by the update worker, like the early reflections, and taken over from it.
        dispersionWanted.store (true);
        rebuildWanted = true;
    }
    if (rebuildWanted)
        postRebuild();

    if (changed[P::preDelay])
        updatePreDelay();
    if (changed[P::modulationDepth] || changed[P::modulationRate])
        updateModulation();

    if (changed[P::dryMute] || changed[P::dryLevel] || anyOf (changed, P::dryPanFirst, P::dryPanFirst + P::panParameterCount - 1))
        updateDryGains();
    if (changed[P::reverbMute] || changed[P::reverbLevel]
        || anyOf (changed, P::reverbPanFirst, P::reverbPanFirst + P::panParameterCount - 1))
        updateReverbGains();
    if (changed[P::erMute] || changed[P::freeze] || changed[P::reverbLevel]
        || anyOf (changed, P::erPanFirst, P::erPanFirst + P::panParameterCount - 1))
        updateEarlyReflectionGains();

    // The previous gain vectors stay: the block ramps from them and then takes the new ones.
    lastUpdateTimeSeconds = playTimeSeconds;
    applyAtOnce = false;
}

Reverberation::ChangedFlags Reverberation::takeChangedFlags()
{
    // Each flag is cleared as it is read: a value set from now on is applied later.
    ChangedFlags changed {};
    for (int index = 0; index < EngineParameter::totalCount; ++index)
        if (parameters.contains (index))
            changed[static_cast<std::size_t> (index)] = parameters.get (index).clearChanged();
    return changed;
}

bool Reverberation::anyShapesEarlyReflections (const ChangedFlags& changed)
{
    for (int index = 0; index < EngineParameter::totalCount; ++index)
        if (changed[static_cast<std::size_t> (index)] && shapesEarlyReflections (index))
            return true;
    return false;
}

void Reverberation::takeValuesInForce()
{
    // A batch being written on another thread (a preset or program) is waited for, so that the
    // render starts with the whole set.
    while (! tryBeginParameterApplication())
        std::this_thread::yield();
    const ParameterApplicationScope application { *this };

    // Taken here as applied: nothing is applied again at the first update during rendering.
    const ChangedFlags changed = takeChangedFlags();
    const bool rebuild = earlyReflectionsBehind || anyShapesEarlyReflections (changed);

    // The reverb "Algorithm" chooses, with every value, and what it derives from them at once.
    activeLateReverb.store (chosenLateReverb());
    for (BaseLateReverb* lateReverb : { static_cast<BaseLateReverb*> (&vividHall), static_cast<BaseLateReverb*> (&legacyHall) })
        copyChangedValues (*lateReverb);
    BaseLateReverb& lateReverb = *activeLateReverb.load();
    lateReverb.deriveStateNow();

    // What a rebuild on the worker would bring (it was cancelled, and one already taken is
    // dropped), built here: the late reverb's pending state, then the early reflections, whose
    // impulse responses carry its onset.
    incomingEarlyReflections.reset();
    earlyReflections->setLateReverb (&lateReverb);
    if (rebuild)
    {
        lateReverb.buildPendingState();
        copyChangedValues (*earlyReflections);
        earlyReflections->prepare (inputLayout, pannerLayout);
    }
    earlyReflectionsBehind = false;

    // A standby all-pass is for an older "Dispersion": the reset designs the one in force.
    dispersionWanted.store (false);
    const std::lock_guard<std::mutex> dispersionLock (dispersionMutex);
    standbyDispersionReady = false;
}

BaseLateReverb* Reverberation::chosenLateReverb()
{
    const int choice = static_cast<int> (std::lround (getValue (EngineParameter::algorithm)));
    if (choice == static_cast<int> (ReverbAlgorithm::vividHall))
        return &vividHall;
    if (choice == static_cast<int> (ReverbAlgorithm::legacyHall))
        return &legacyHall;
    return activeLateReverb.load();
}

void Reverberation::switchLateReverb (BaseLateReverb* next)
{
    // Published first: a value set from now on reaches the new reverb directly, and every
    // value set before is copied below. A reverb that already renders keeps its tail.
    if (next != activeLateReverb.load())
    {
        activeLateReverb.store (next);
        next->reset();
    }

    copyChangedValues (*next);
    earlyReflections->setLateReverb (next);
    partsWantValues = true;
}

void Reverberation::setParameterValue (int index, float value, const void* source, bool notify)
{
    BaseAudioProcessor::setParameterValue (index, value, source, notify);
    // Released after the value is stored: a block that reads the new count reads the new value.
    valueChanges.fetch_add (1, std::memory_order_release);
}

void Reverberation::copyValuesIntoParts()
{
    // A value set while the copy runs counts after it: the next block copies again.
    const std::uint32_t changes = valueChanges.load (std::memory_order_acquire);
    if (changes == valueChangesInParts && ! partsWantValues)
        return;
    copyChangedValues (*activeLateReverb.load());
    copyChangedValues (*earlyReflections);
    valueChangesInParts = changes;
    partsWantValues = false;
}

void Reverberation::copyChangedValues (BaseAudioProcessor& target)
{
    // Only values that differ are set, so that a steady block touches no changed flag.
    for (int index = 0; index < EngineParameter::registeredCount; ++index)
    {
        if (! target.hasParameter (index))
            continue;
        const float value = getValue (index);
        if (target.getParameterValue (index) != value)
            target.setParameterValue (index, value, this, false);
    }
}

void Reverberation::postRebuild()
{
    // The worker holds the job lock only for a moment; should it hold it now, the rebuild is
    // posted at the next application instead of waiting here, unless the host renders offline.
    BaseLateReverb* const lateReverb = activeLateReverb.load();
    auto job = [this, lateReverb] { return buildEarlyReflections (lateReverb); };
    rebuildWaiting.store (true);
    if (isNonRealtime())
        updateSequencer.post (std::move (job));
    else if (! updateSequencer.tryPost (std::move (job)))
    {
        rebuildWaiting.store (false);
        return;
    }
    rebuildWanted = false;
}

void Reverberation::waitForRebuild()
{
    updateSequencer.waitUntilIdle();
}

Reverberation::EarlyReflectionsPointer Reverberation::buildEarlyReflections (BaseLateReverb* lateReverb)
{
    // Taken by the worker: parameter application may go on (a newer job replaces this one).
    rebuildWaiting.store (false);
    releaseRetiredEarlyReflections();

    // Held for the whole build: prepare and the destructor wait for it before they change or
    // release the layouts and late reverbs read here.
    const std::lock_guard<std::mutex> lock (rebuildMutex);
    if (! prepared.load())
        return nullptr;

    // The off-thread work of the rendering state first: a new Dispersion all-pass, the late
    // reverb's own (the output filter for a new equaliser).
    if (dispersionWanted.exchange (false))
        buildStandbyDispersion();
    lateReverb->buildPendingState();

    auto object = std::make_shared<EarlyReflections>();
    object->setLateReverb (lateReverb);

    {
        // The values are copied as one set: never half of a preset that is being written.
        while (! tryBeginParameterApplication())
            std::this_thread::yield();
        const ParameterApplicationScope application { *this };
        copyChangedValues (*object);
    }

    object->setMaximumBlockSize (renderBlockCapacity.load());
    if (! object->prepare (getInputConfiguration(), getOutputConfiguration()))
        return nullptr;

    // Started from the input recorded up to now: the rendering thread only feeds it the blocks
    // recorded after this.
    Signal32 recentInput;
    const std::int64_t position = inputHistory.snapshot (object->getLength(), recentInput);
    object->primeAhead (recentInput, position);
    return object;
}

void Reverberation::releaseRetiredEarlyReflections()
{
    std::array<EarlyReflectionsPointer, std::tuple_size_v<decltype (retiredEarlyReflections)>> released;
    {
        const std::lock_guard<std::mutex> lock (retiredMutex);
        std::swap (released, retiredEarlyReflections);
    }
    // Released here, on the worker, outside the lock.
}

std::unique_lock<std::mutex> Reverberation::stopRebuilds()
{
    updateSequencer.cancel();
    std::unique_lock<std::mutex> lock (rebuildMutex);
    // What a rebuild that was running stored meanwhile was built for the old state.
    updateSequencer.cancel();
    rebuildWaiting.store (false);
    rebuildWanted = false;
    return lock;
}

//==============================================================================
void Reverberation::updatePreDelay()
{
    const auto preDelaySamples = static_cast<int> (getValue (EngineParameter::preDelay) * inputLayout.getSampleRate() / 1000.0);
    latePreDelay.setDelay (preDelaySamples);
    earlyPreDelay.setDelay (preDelaySamples);
}

void Reverberation::updateModulation()
{
    modulation.setModulation (getValue (EngineParameter::modulationRate), getValue (EngineParameter::modulationDepth));
}

void Reverberation::rebuildDispersion()
{
    const int length = nextPowerOfTwo (static_cast<int> (inputLayout.getSampleRate() / 25.0));
    const int numBins = length / 2 + 1;

    // A phase whose slope (the group delay) grows towards low frequencies: an all-pass that
    // smears the low end in time by up to "Dispersion" % of the response length.
    pendingDispersionPercent = getValue (EngineParameter::dispersion);
    const double c = -pendingDispersionPercent * platform::twoPi
                     / (static_cast<double> (std::log (1.0f / static_cast<float> (numBins))) * 100.0);
    Signal32 phase (1, numBins);
    float* const phases = phase.getWritePointer (0);
    double accumulated = 0.0;
    phases[0] = 0.0f;
    for (int i = 0; i + 1 < numBins; ++i)
    {
        accumulated += static_cast<double> (std::log (static_cast<float> (i + 1) / static_cast<float> (numBins))) * c;
        phases[i + 1] = static_cast<float> (accumulated);
    }

    const Signal32 magnitude (1, numBins, 1.0f / static_cast<float> (length));
    dispersionFft.setSize (length);
    pendingDispersionResponse = dispersionFft.inverse (polarToComplex (magnitude, phase));
}

void Reverberation::buildStandbyDispersion()
{
    const std::lock_guard<std::mutex> lock (dispersionMutex);
    rebuildDispersion();
    loadDispersionResponse (standbyDispersion);

    // The rendering thread primes it with up to dispersionLength samples of the wet signal.
    standbyDispersion.reservePriming (dispersionLength);
    standbyDispersionReady = true;
}

bool Reverberation::takeStandbyDispersion()
{
    const std::unique_lock<std::mutex> lock (dispersionMutex, std::try_to_lock);
    if (! lock.owns_lock() || ! standbyDispersionReady)
        return false;
    std::swap (incomingDispersion, standbyDispersion);
    standbyDispersionReady = false;
    loadedDispersionPercent = pendingDispersionPercent;
    return true;
}

void Reverberation::loadDispersionResponse (FirFilter& filter)
{
    if (pendingDispersionResponse.isEmpty())
        return;
    filter.setImpulseResponse (pendingDispersionResponse.duplicateChannel (pannerLayout.getNumSpeakers()));
    pendingDispersionResponse = Signal32();
}

void Reverberation::updateDryGains()
{
    const float gain = getSwitch (EngineParameter::dryMute) ? 0.0f : decibelsToGain (getValue (EngineParameter::dryLevel));
    panGains (dryGains, gain, EngineParameter::dryPanFirst);
}

void Reverberation::updateReverbGains()
{
    const float gain = getSwitch (EngineParameter::reverbMute) ? 0.0f : decibelsToGain (getValue (EngineParameter::reverbLevel));
    panGains (reverbGains, gain, EngineParameter::reverbPanFirst);
}

void Reverberation::updateEarlyReflectionGains()
{
    // "ER Boost" acts inside the early reflections; "Freeze" silences them, as the late reverb
    // holds its tail.
    const bool silenced = getSwitch (EngineParameter::erMute) || getSwitch (EngineParameter::freeze);
    const float gain = silenced ? 0.0f : decibelsToGain (getValue (EngineParameter::reverbLevel));
    panGains (earlyGains, gain, EngineParameter::erPanFirst);
}

void Reverberation::panGains (std::vector<float>& gains, float gain, int panFirst) const
{
    // Into the vector's own storage, which has the output's size from the first reset on.
    namespace P = EngineParameter;
    pannerLayout.fillPanningGains (
        gains, gain, getValue (panFirst + P::leftRightPanOffset), getValue (panFirst + P::backFrontPanOffset),
        getValue (panFirst + P::bottomTopPanOffset), getValue (panFirst + P::leftRightDivergenceOffset),
        getValue (panFirst + P::backFrontDivergenceOffset), getValue (panFirst + P::bottomTopDivergenceOffset));
}

//==============================================================================
void Reverberation::drainPool()
{
    latency.drain();
}

float Reverberation::getValue (int index) const
{
    return parameters.get (index).getValue();
}

bool Reverberation::getSwitch (int index) const
{
    return parameters.get (index).getValue() >= 0.5f;
}

} // namespace kelm::audio
