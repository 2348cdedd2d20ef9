#include "engine/product/OmbrelProcessor.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/properties/Translation.h"
#include "framework/streams/InputStream.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

namespace kelm::audio
{

namespace
{

namespace P = EngineParameter;

/** The older set numbers its values 0 to 22; later ids are ignored. */
constexpr int lastLegacyId = 22;

/** The "Parameter" name that marks a document of the older set (id 1). */
const char* const legacyReverbLevelName = "ReverbLevel";

const juce::XmlElement* findParameterSettings (const juce::XmlElement& presetRoot)
{
    for (auto* child : presetRoot.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("ParameterSettings"))
            return child;
    return nullptr;
}

/** The legacy "EarlyReflectionsType" choice onto the current one; -1 when it has none. */
int convertLegacyEarlyReflectionsType (float oldValue)
{
    const auto r = std::round (oldValue); // halves away from zero
    if (r == 0.0f || r == 1.0f)
        return static_cast<int> (EarlyReflectionsType::room);
    if (r == 2.0f || r == 3.0f)
        return static_cast<int> (EarlyReflectionsType::hallMiddle);
    if (r >= 4.0f && r <= 10.0f)
        return static_cast<int> (r);
    return -1;
}

/** How one engine value comes from the older set. */
enum class LegacyRule
{
    fixed,               // value, whatever the old set held
    scaled,              // the old value times value
    unlessIgnored,       // the old value, unless the engine value is ignored
    enabledUnless,       // a switch: on unless the old value equals value
    earlyReflectionsType // the old choice converted; left alone when it has no counterpart
};

struct LegacyConversion
{
    LegacyRule rule;
    int index;   // the engine value set
    int oldId;   // the old value read (not for fixed)
    float value; // the rule's constant
};

/** The conversion of the older set, in the order the values are set. */
constexpr LegacyConversion legacyConversions[] {
    { LegacyRule::fixed, P::algorithm, -1, static_cast<float> (ReverbAlgorithm::legacyHall) },
    { LegacyRule::unlessIgnored, P::dryLevel, 0, 0.0f },
    { LegacyRule::unlessIgnored, P::reverbLevel, 1, 0.0f },
    { LegacyRule::scaled, P::reverbTime, 2, 1.0f },
    { LegacyRule::enabledUnless, P::decayLowShelfEnable, 3, 100.0f },
    { LegacyRule::scaled, P::decayLowShelfTime, 3, 1.0f },
    { LegacyRule::scaled, P::decayLowShelfFrequency, 4, 1.0f },
    { LegacyRule::fixed, P::decayHighShelfEnable, -1, 1.0f },
    { LegacyRule::fixed, P::decayHighShelfTime, -1, 50.0f },
    { LegacyRule::scaled, P::decayHighShelfFrequency, 5, 0.7f },
    { LegacyRule::scaled, P::preDelay, 6, 1.0f },
    { LegacyRule::scaled, P::roomSize, 7, 1.0f },
    { LegacyRule::scaled, P::stereoSpread, 8, 1.0f },
    { LegacyRule::scaled, P::modulationRate, 9, 1.0f },
    { LegacyRule::scaled, P::modulationDepth, 10, 1.0f },
    { LegacyRule::scaled, P::erBoost, 11, 1.0f },
    { LegacyRule::earlyReflectionsType, P::earlyReflectionsType, 12, 0.0f },
    { LegacyRule::fixed, P::eqLowCutEnable, -1, 1.0f },
    { LegacyRule::scaled, P::eqLowCutFrequency, 13, 1.0f },
    { LegacyRule::scaled, P::eqLowCutSlope, 14, 1.0f },
    { LegacyRule::fixed, P::eqLowShelfEnable, -1, 1.0f },
    { LegacyRule::scaled, P::eqLowShelfFrequency, 15, 1.0f },
    { LegacyRule::scaled, P::eqLowShelfGain, 16, 1.0f },
    { LegacyRule::scaled, P::eqLowShelfSlope, 17, 1.0f },
    { LegacyRule::fixed, P::eqHighShelfEnable, -1, 1.0f },
    { LegacyRule::scaled, P::eqHighShelfFrequency, 18, 1.0f },
    { LegacyRule::scaled, P::eqHighShelfGain, 19, 1.0f },
    { LegacyRule::scaled, P::eqHighShelfSlope, 20, 1.0f },
    { LegacyRule::fixed, P::eqHighCutEnable, -1, 1.0f },
    { LegacyRule::scaled, P::eqHighCutFrequency, 21, 1.0f },
    { LegacyRule::scaled, P::eqHighCutSlope, 22, 1.0f },
};

} // namespace

//==============================================================================
Guid OmbrelProcessor::getProcessorGuid()
{
    return Guid (0xf7b6dc38u, 0x01f9u, 0x4cf9u, { 0x90, 0xd4, 0x3e, 0x47, 0xb3, 0x91, 0x3e, 0x80 });
}

OmbrelProcessor::OmbrelProcessor()
{
    setProcessor (this);
    setValue (latencyPropertyId, 0, true);
}

OmbrelProcessor::~OmbrelProcessor()
{
    // The update worker may be rebuilding now, reading values through this object.
    stopBackgroundWork();
}

//==============================================================================
void OmbrelProcessor::propertyChanged (int propertyId, const Variant::Value& value)
{
    Reverberation::propertyChanged (propertyId, value);
    if (propertyId != latencyPropertyId)
        return;

    const int currentMode = getLatencyMode();
    auto* requested = dynamic_cast<Variant::VariantImpl<int>*> (value.get());

    if (requested == nullptr)
    {
        // Not an int (a settings file of another kind): keep the mode and store it again.
        setValue (latencyPropertyId, currentMode, false);
        return;
    }

    const int mode = requested->getValue();
    if (mode == currentMode)
        return;

    // The engine chunks the audio into halves of the mode; any value but the four choices
    // (from an edited settings file, say) could never be rendered, so it is refused. The
    // value object is the one just stored: putting the mode back into it keeps the store and
    // the listeners told after this truthful.
    if (! setLatencyMode (mode))
        requested->setValue (currentMode);
}

//==============================================================================
bool OmbrelProcessor::readState (std::shared_ptr<files::InputStream> stream)
{
    if (stream == nullptr)
        return false;

    const auto position = stream->getPosition();
    std::map<int, float> oldValues;

    try
    {
        std::int32_t count = 0;
        stream->readValue (count);

        if (count != legacyParameterCount)
        {
            stream->setPosition (position);
            return Reverberation::readState (stream);
        }

        for (int pair = 0; pair < legacyParameterCount; ++pair)
        {
            std::int32_t oldId = 0;
            float value = 0.0f;
            stream->readValue (oldId);
            stream->readValue (value);
            oldValues[oldId] = value;
        }
    }
    catch (const std::exception&)
    {
        // Cut short: not even the count, or fewer pairs than it promises. Nothing was applied.
        return false;
    }

    // Checked whole before anything is set, as the framework's reader checks its blocks.
    if (! canConvertLegacyParameters (oldValues) || ! convertLegacyParameters (oldValues))
        return false;

    notifyProcessorStateChanged();
    return true;
}

Guid OmbrelProcessor::getProcessorId()
{
    return getProcessorGuid();
}

bool OmbrelProcessor::hasEditor()
{
    return true;
}

ProcessorUI* OmbrelProcessor::createEditor()
{
    return makeEditor (*this);
}

void OmbrelProcessor::resetParameterToDefault (int index)
{
    if (index >= 0 && index < EngineParameter::registeredCount)
        valuesBeforeReset[static_cast<size_t> (index)] = getParameterValue (index);

    Reverberation::resetParameterToDefault (index);
}

//==============================================================================
void OmbrelProcessor::buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>& page)
{
    page.push_back (std::make_shared<HeaderRepresentation> (translate ("Processing Settings")));

    const std::vector<std::pair<std::string, int>> choices {
        { translate ("No latency"), 0 },
        { "512", 512 },
        { "1024", 1024 },
        { "2048", 2048 },
    };
    page.push_back (std::make_shared<MultipleChoiceRepresentation<int>> (latencyPropertyId,
                                                                         translate ("Processing latency (samples)"), choices));
}

void OmbrelProcessor::registerSettings (PropertyNameList& settings)
{
    settings.emplace_back ("Latency", latencyPropertyId);
}

ProcessorSettingsManager::PresetReading OmbrelProcessor::readPresetParameters (const juce::XmlElement& presetRoot)
{
    const auto* parameterSettings = findParameterSettings (presetRoot);
    if (parameterSettings == nullptr)
        return PresetReading::notRead;

    std::map<int, float> oldValues;
    bool isLegacy = false;
    bool valuesAreNumbers = true;

    for (auto* parameter : parameterSettings->getChildIterator())
    {
        if (parameter->isTextElement())
            continue;

        const int id = parameter->getIntAttribute ("id", -1);
        const double value = parameter->getDoubleAttribute ("value", 0.0);

        if (id >= 0 && id <= lastLegacyId && ! (std::isfinite (value) && std::abs (value) <= std::numeric_limits<float>::max()))
            valuesAreNumbers = false;

        oldValues[id] = static_cast<float> (value);

        if (id == 1 && parameter->getStringAttribute ("name") == legacyReverbLevelName)
            isLegacy = true;
    }

    if (! isLegacy)
        return PresetReading::notRead;

    // A document of the older set is converted whole or not at all: its ids mean other
    // parameters than today's, so the standard reader must never apply it.
    bool converted = false;
    if (valuesAreNumbers && canConvertLegacyParameters (oldValues))
    {
        try
        {
            converted = convertLegacyParameters (oldValues);
        }
        catch (const std::exception&)
        {
            converted = false;
        }
    }

    if (converted)
        return PresetReading::applied;

    restoreValuesBeforeReset();
    return PresetReading::refused;
}

void OmbrelProcessor::restoreValuesBeforeReset()
{
    const auto& ignored = getIgnoredParameters();
    for (int index = 0; index < EngineParameter::registeredCount; ++index)
        if (ignored.count (index) == 0)
            setParameterValueAsGesture (index, valuesBeforeReset[static_cast<size_t> (index)]);
}

//==============================================================================
bool OmbrelProcessor::canConvertLegacyParameters (const std::map<int, float>& oldValues)
{
    for (int id = 0; id <= lastLegacyId; ++id)
        if (oldValues.count (id) == 0)
            return false;
    return true;
}

bool OmbrelProcessor::convertLegacyParameters (const std::map<int, float>& oldValues)
{
    const auto& ignored = getIgnoredParameters();
    for (const LegacyConversion& row : legacyConversions)
    {
        float oldValue = 0.0f;
        if (row.rule != LegacyRule::fixed)
        {
            // A missing old id stops the conversion where it stands.
            const auto found = oldValues.find (row.oldId);
            if (found == oldValues.end())
                return false;
            oldValue = found->second;
        }

        float value = 0.0f;
        switch (row.rule)
        {
            case LegacyRule::fixed: value = row.value; break;
            case LegacyRule::scaled: value = oldValue * row.value; break;
            case LegacyRule::unlessIgnored:
                if (ignored.count (row.index) != 0)
                    continue;
                value = oldValue;
                break;
            case LegacyRule::enabledUnless: value = oldValue != row.value ? 1.0f : 0.0f; break;
            case LegacyRule::earlyReflectionsType:
            {
                const int type = convertLegacyEarlyReflectionsType (oldValue);
                if (type < 0)
                    continue;
                value = static_cast<float> (type);
                break;
            }
        }
        Reverberation::setParameterValue (row.index, value, nullptr, true);
    }
    return true;
}

} // namespace kelm::audio
