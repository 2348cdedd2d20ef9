#include "engine/product/OmbrelBasicProcessor.h"

#include "engine/product/FactoryPrograms.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/util/MathHelpers.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace kelm::audio
{

namespace
{

namespace P = EngineParameter;

static_assert (factoryProgramCount == 4, "one set of ready values per factory program");

/** The engine parameters that the "Mix" law owns; presets and programs leave them alone. */
const std::set<int> mixOwnedParameters { P::dryLevel, P::dryMute, P::reverbLevel, P::reverbMute };

// The law's floors in dB and the reverb's offset below the equal-power value.
constexpr double reverbFloorDb = -45.0;
constexpr double dryFloorDb = -48.0;
constexpr double reverbOffsetDb = -3.0;

/** 20 log10 of a single-precision root, in double precision, not below floorDb; a root of a
    negative number (a "Mix" outside 0 to 100) or of 0 gives the floor. */
double rootLevelDb (float fraction, double floorDb)
{
    const float root = std::sqrt (fraction);
    if (! (root > 0.0f))
        return floorDb;
    return std::max (gainToDecibels (static_cast<double> (root)), floorDb);
}

/** The document bytes of a base-64 text, undecoded: the preset reader judges them as it judges
    a file's. Empty when the text is no base 64. */
std::string programBytes (const std::string& base64Text)
{
    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, juce::StringRef (base64Text.c_str())))
        return {};
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getDataSize());
}

} // namespace

//==============================================================================
Guid OmbrelBasicProcessor::getProcessorGuid()
{
    return Guid (0x4e2b443bu, 0x430au, 0x4853u, { 0x97, 0xb5, 0x05, 0xfa, 0xaf, 0x7a, 0x52, 0xe7 });
}

OmbrelBasicProcessor::OmbrelBasicProcessor()
{
    // The engine renders synchronously on the host's audio thread: no latency mode.
    engine = std::make_unique<OmbrelProcessor>();
    engine->setValue (OmbrelProcessor::latencyPropertyId, 0, true);

    program.setChoices ("Program", "", { "Plate", "Room", "Hall", "Lush hall" }, ReverbProgram::hall);
    program.setAutomatable (true);
    program.setMetaParameter (false);
    program.setScale (ProcessorParameter::linearScale);
    addParameter (programParameterIndex, &program);

    mix.setup ("Mix", "%", 0.0f, 100.0f, 100.0f, 1, ProcessorParameter::linearScale);
    mix.setDiscrete (false);
    mix.setAutomatable (true);
    mix.setMetaParameter (false);
    addParameter (mixParameterIndex, &mix);

    setProcessor (this);

    engine->setIgnoredParameters (mixOwnedParameters);

    decodePrograms();

    // Loading a program applies the "Mix" law too, so a new instance is not louder than its
    // "Mix" of 100 says until the host first touches it.
    applyProgram (static_cast<int> (ReverbProgram::hall));
}

void OmbrelBasicProcessor::decodePrograms()
{
    // Each document goes through the engine's own preset reader once, here, and what it left in
    // the engine becomes the program's ready values: a program change later is a hand-over of
    // these, on any thread, with no decoding, parsing or allocation.
    for (int chosen = 0; chosen < factoryProgramCount; ++chosen)
    {
        auto& values = programValues[static_cast<std::size_t> (chosen)];
        values.clear();

        const auto document = parsePresetBytes (programBytes (getFactoryProgram (chosen)));
        if (document == nullptr || ! engine->applyPresetXml (*document))
            continue; // a program that does not read applies nothing, as before

        for (int index = 0; index < P::registeredCount; ++index)
            if (engine->hasParameter (index) && mixOwnedParameters.count (index) == 0)
                values.emplace_back (index, engine->getParameterValue (index));
    }
}

void OmbrelBasicProcessor::applyProgram (int chosen)
{
    if (std::this_thread::get_id() != renderingThread.load())
    {
        engine->beginParameterBatch();
    }
    else if (! engine->tryBeginParameterBatch())
    {
        // The update worker is copying the values for a rebuild: waiting here would hold the
        // audio thread on a lower-priority one. The next block hands the program over.
        pendingProgram.store (chosen);
        return;
    }
    // Any program kept for a later block is older than this one.
    pendingProgram.store (noPendingProgram);

    {
        // One batch: the engine renders the old settings or the new ones, never a mixture.
        const ParameterBatch batch (*engine, std::adopt_lock);
        for (const auto& [index, value] : programValues[static_cast<std::size_t> (chosen)])
            engine->setParameterValueAsGesture (index, value);
        applyMix();
    }
    engine->notifyProcessorStateChanged();
    notifyProcessorStateChanged();
}

OmbrelBasicProcessor::~OmbrelBasicProcessor()
{
    engine.reset();
}

//==============================================================================
bool OmbrelBasicProcessor::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    BaseAudioProcessor::prepare (input, output);
    return engine->prepare (input, output);
}

void OmbrelBasicProcessor::setMaximumBlockSize (int samples)
{
    BaseAudioProcessor::setMaximumBlockSize (samples);
    engine->setMaximumBlockSize (samples);
}

bool OmbrelBasicProcessor::supportsDifferentLayouts()
{
    return engine->supportsDifferentLayouts();
}

double OmbrelBasicProcessor::getTailSeconds()
{
    return engine->getTailSeconds();
}

void OmbrelBasicProcessor::setNonRealtime (bool offline) noexcept
{
    BaseAudioProcessor::setNonRealtime (offline);
    engine->setNonRealtime (offline);
}

void OmbrelBasicProcessor::reset()
{
    engine->reset();
}

void OmbrelBasicProcessor::prepareValuesInForce()
{
    engine->prepareValuesInForce();
}

//==============================================================================
void OmbrelBasicProcessor::setParameterValue (int index, float value, const void* source, bool notify)
{
    BaseAudioProcessor::setParameterValue (index, value, source, notify);

    if (std::isnan (value))
        return;

    if (index == programParameterIndex)
    {
        // Also for the current value: choosing the program again restores it after edits.
        const int chosen = static_cast<int> (program.getTypedValue());
        if (chosen >= 0 && chosen < factoryProgramCount)
            applyProgram (chosen);
    }
    else if (index == mixParameterIndex)
    {
        applyMix();
    }
}

void OmbrelBasicProcessor::applyMix()
{
    // The stored value: clamped to 0 to 100 by the parameter, never a NaN.
    const float m = mix.getTypedValue();

    const float dryMute = m > 99.9f ? 1.0f : 0.0f;
    const float wetMute = m < 0.1f ? 1.0f : 0.0f;
    const auto reverbLevel = static_cast<float> (rootLevelDb (m / 100.0f, reverbFloorDb) + reverbOffsetDb);
    const auto dryLevel = static_cast<float> (rootLevelDb ((100.0f - m) / 100.0f, dryFloorDb));

    engine->setParameterValue (P::dryMute, dryMute, nullptr, true);
    engine->setParameterValue (P::reverbMute, wetMute, nullptr, true);
    engine->setParameterValue (P::erMute, wetMute, nullptr, true);
    engine->setParameterValue (P::reverbLevel, reverbLevel, nullptr, true);
    engine->setParameterValue (P::dryLevel, dryLevel, nullptr, true);
}

//==============================================================================
Signal32 OmbrelBasicProcessor::process (const Signal32& input, bool bypassed)
{
    // Plain loads in the usual block: nothing to store, nothing kept.
    if (const auto thisThread = std::this_thread::get_id(); renderingThread.load() != thisThread)
        renderingThread.store (thisThread);
    if (pendingProgram.load() != noPendingProgram)
        if (const int pending = pendingProgram.exchange (noPendingProgram); pending != noPendingProgram)
            applyProgram (pending);

    return engine->process (input, bypassed);
}

std::string OmbrelBasicProcessor::getName()
{
    return productName;
}

Guid OmbrelBasicProcessor::getProcessorId()
{
    return getProcessorGuid();
}

bool OmbrelBasicProcessor::hasEditor()
{
    return true;
}

ProcessorUI* OmbrelBasicProcessor::createEditor()
{
    return makeEditor (*this);
}

//==============================================================================
void OmbrelBasicProcessor::loadProgram (const std::string& base64Text)
{
    if (const auto document = parsePresetBytes (programBytes (base64Text)))
        engine->applyPresetXml (*document);

    {
        const ParameterBatch batch (*engine);
        applyMix();
    }
    notifyProcessorStateChanged();
}

void OmbrelBasicProcessor::addAudioWriter (BaseAudioWriter* writer)
{
    engine->addAudioWriter (writer);
}

void OmbrelBasicProcessor::removeAudioWriter (BaseAudioWriter* writer)
{
    engine->removeAudioWriter (writer);
}

} // namespace kelm::audio
