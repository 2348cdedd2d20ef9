#include "framework/settings/ProcessorSettingsManager.h"

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/BaseCustomData.h"
#include "framework/settings/PresetXmlParser.h"
#include "framework/streams/MemoryStream.h"
#include "framework/streams/TextFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

namespace kelm
{

namespace
{

const juce::Identifier presetTag { "Preset" };
const char* const parameterSettingsTag = "ParameterSettings";
const char* const customDataTag = "CustomData";
const juce::Identifier parameterTag { "Parameter" };
const juce::Identifier processorIdAttribute { "processor-id" };
const juce::Identifier presetNameAttribute { "preset-name" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier unitAttribute { "unit" };
const juce::Identifier valueAttribute { "value" };
const juce::Identifier nameAttribute { "name" };
const juce::Identifier binaryDataAttribute { "binaryData" };

// What the product writes and reads through here stays far inside these bounds. A preset holds
// "Preset", "ParameterSettings", one "Parameter" per parameter (the engine has 56) and
// "CustomData" with one element per custom data entry (the product has none): 59 elements, 11
// names and three levels; an older-format preset has no more. The settings file holds
// "PROPERTIES", one "VALUE" per key and the few elements of its stored settings: under 30
// elements and 20 names. Beyond the bounds a text is no document of ours:
// - nesting: the element tree is freed and copied recursively, so the bound also keeps those
//   within any thread's stack;
// - elements: each is an allocation of the framework's;
// - names: each new one enters the framework's process-wide name pool for good, at a cost that
//   grows with the pool.
constexpr XmlLimits presetLimits { 64, 1024, 64 };

// The longest number text accepted for an id or a value (the writer needs about 25).
constexpr int maximumNumberLength = 100;

/** The first child element whose tag matches ignoring case (the document's own rule for
    tags); the root's own tag plays no part. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** A whole decimal number with an optional sign, blanks around it allowed, inside int's range. */
bool parseWholeNumber (const juce::String& attributeText, int& result)
{
    const auto text = attributeText.trim();
    if (text.isEmpty() || text.length() > maximumNumberLength)
        return false;

    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    if (! isDigit (*p))
        return false;

    std::int64_t magnitude = 0;
    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    for (; ! p.isEmpty(); ++p)
    {
        if (! isDigit (*p))
            return false;
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit)
            return false;
    }

    if (! negative && magnitude == limit)
        return false;

    result = static_cast<int> (negative ? -magnitude : magnitude);
    return true;
}

/** A decimal number in the writer's forms (sign, digits, point, exponent; no "nan" or "inf")
    that a float can hold. */
bool parseParameterValue (const juce::String& attributeText, float& result)
{
    const auto text = attributeText.trim();
    if (text.isEmpty() || text.length() > maximumNumberLength)
        return false;

    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    int mantissaDigits = 0;
    while (isDigit (*p))
        ++p, ++mantissaDigits;
    if (*p == '.')
        for (++p; isDigit (*p); ++p)
            ++mantissaDigits;
    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (! isDigit (*p))
            return false;
        while (isDigit (*p))
            ++p;
    }

    if (! p.isEmpty())
        return false;

    const double value = text.getDoubleValue();
    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return false;

    result = static_cast<float> (value);
    return true;
}

/** Decodes the framework's block form "<byte count>.<six bits a character>" strictly: the count
    must be decimal and sane, and exactly the characters it needs must follow, each from the
    alphabet. (The framework's own decoder skips bad characters and trusts the count.) */
bool decodeBinaryData (const juce::String& text, juce::MemoryBlock& bytes)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return false;

    const auto countText = text.substring (0, dot);
    if (! countText.containsOnly ("0123456789"))
        return false;

    const auto count = countText.getLargeIntValue();
    if (count > ProcessorSettingsManager::maximumPresetBytes)
        return false;

    const auto characters = text.substring (dot + 1);
    if (characters.length() != static_cast<int> ((count * 8 + 5) / 6))
        return false;
    if (! characters.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"))
        return false;

    return bytes.fromBase64Encoding (text) && static_cast<std::int64_t> (bytes.getSize()) == count;
}

/** Clears the processor's smooth update flag while a document is applied and sets it again
    however the application ends. */
class SmoothUpdateSuspension
{
public:
    explicit SmoothUpdateSuspension (audio::BaseAudioProcessor& p) : processor (p) { processor.setSmoothUpdate (false); }

    ~SmoothUpdateSuspension() { processor.setSmoothUpdate (true); }

    SmoothUpdateSuspension (const SmoothUpdateSuspension&) = delete;
    SmoothUpdateSuspension& operator= (const SmoothUpdateSuspension&) = delete;

private:
    audio::BaseAudioProcessor& processor;
};

} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::createPresetXml (const juce::String& presetName)
{
    const ScopedSettingsLock lock (*this);
    if (processor == nullptr)
        throw std::logic_error ("ProcessorSettingsManager: no processor attached");

    auto root = std::make_unique<juce::XmlElement> (presetTag);
    auto* settings = root->createNewChildElement (parameterSettingsTag);
    settings->setAttribute (processorIdAttribute, juce::String (processor->getProcessorId().toString()));
    if (presetName.isNotEmpty())
        settings->setAttribute (presetNameAttribute, presetName);

    for (int index = 0; index < processor->getNumParameters(); ++index)
    {
        if (! processor->hasParameter (index))
            continue;

        const auto info = processor->getParameterInfo (index);
        auto* parameter = settings->createNewChildElement (parameterTag);
        parameter->setAttribute (idAttribute, index);
        parameter->setAttribute (unitAttribute, juce::String::fromUTF8 (info.unit.c_str()));
        parameter->setAttribute (valueAttribute, static_cast<double> (processor->getParameterValue (index)));
        parameter->setAttribute (nameAttribute, juce::String::fromUTF8 (info.name.c_str()));
    }

    root->addChildElement (createCustomDataXml().release());
    return root;
}

std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::createCustomDataXml()
{
    const ScopedSettingsLock lock (*this);
    auto element = std::make_unique<juce::XmlElement> (customDataTag);

    auto* customData = dynamic_cast<audio::BaseCustomData*> (processor);
    if (customData == nullptr)
        return element;

    std::vector<audio::CustomDataEntry> entries;
    customData->getCustomData (entries);

    for (const auto& entry : entries)
    {
        const auto name = juce::String::fromUTF8 (entry.name.c_str());
        if (! juce::XmlElement::isValidXmlName (name))
            throw std::invalid_argument ("custom data entry name is not an XML name: " + entry.name);

        juce::MemoryBlock bytes;
        if (entry.data != nullptr && entry.data->getSize() > 0)
            bytes.append (entry.data->getData(), static_cast<std::size_t> (entry.data->getSize()));

        element->createNewChildElement (name)->setAttribute (binaryDataAttribute, bytes.toBase64Encoding());
    }

    return element;
}

//==============================================================================
bool ProcessorSettingsManager::isAcceptedProcessorId (const juce::XmlElement& parameterSettings) const
{
    const auto idText = parameterSettings.getStringAttribute (processorIdAttribute);
    if (idText.isEmpty())
        return true; // documents that name no processor are anyone's

    try
    {
        const auto id = Guid::fromString (idText.toStdString());
        return std::find (acceptedProcessorIds.begin(), acceptedProcessorIds.end(), id) != acceptedProcessorIds.end();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool ProcessorSettingsManager::decodeCustomDataXml (const juce::XmlElement& customData,
                                                    std::vector<audio::CustomDataEntry>& entries) const
{
    entries.clear();

    for (auto* child : customData.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        juce::MemoryBlock bytes;
        if (child->hasAttribute (binaryDataAttribute) && ! decodeBinaryData (child->getStringAttribute (binaryDataAttribute), bytes))
            return false;

        auto stream = std::make_shared<files::MemoryStream>();
        if (bytes.getSize() > 0)
            stream->write (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
        stream->setPosition (0);

        entries.push_back ({ child->getTagName().toStdString(), std::move (stream) });
    }

    return true;
}

bool ProcessorSettingsManager::readCustomDataXml (const juce::XmlElement& customDataElement)
{
    const ScopedSettingsLock lock (*this);
    auto* customData = dynamic_cast<audio::BaseCustomData*> (processor);
    if (customData == nullptr)
        return false;

    std::vector<audio::CustomDataEntry> entries;
    if (! decodeCustomDataXml (customDataElement, entries))
        return false;

    return customData->setCustomData (entries);
}

void ProcessorSettingsManager::resetToDefaults()
{
    const ScopedSettingsLock lock (*this);
    if (processor == nullptr)
        return;

    for (int index = 0; index < processor->getNumParameters(); ++index)
        if (processor->hasParameter (index) && ignoredParameters.count (index) == 0)
            processor->resetParameterToDefault (index);

    if (auto* customData = dynamic_cast<audio::BaseCustomData*> (processor))
        customData->setCustomData ({});
}

bool ProcessorSettingsManager::applyPresetXml (const juce::XmlElement& presetRoot)
{
    const ScopedSettingsLock lock (*this);
    if (processor == nullptr)
        return false;

    // Everything is checked before anything changes: a document that would be refused half-way
    // must not leave the user's settings reset.
    const auto* settings = findChildIgnoringCase (presetRoot, parameterSettingsTag);
    if (settings == nullptr || ! isAcceptedProcessorId (*settings))
        return false;

    std::vector<std::pair<int, float>> values;
    for (auto* child : settings->getChildIterator())
    {
        if (! child->hasAttribute (idAttribute))
            continue;

        int index = 0;
        if (! parseWholeNumber (child->getStringAttribute (idAttribute), index))
            return false;
        if (index < 0 || ignoredParameters.count (index) != 0 || ! processor->hasParameter (index))
            continue;

        float value = 0.0f;
        if (! child->hasAttribute (valueAttribute) || ! parseParameterValue (child->getStringAttribute (valueAttribute), value))
            return false;

        values.emplace_back (index, value);
    }

    auto* customData = dynamic_cast<audio::BaseCustomData*> (processor);
    const auto* customDataElement = findChildIgnoringCase (presetRoot, customDataTag);
    std::vector<audio::CustomDataEntry> customEntries;
    if (customData != nullptr && customDataElement != nullptr && ! decodeCustomDataXml (*customDataElement, customEntries))
        return false;

    {
        const SmoothUpdateSuspension suspension (*processor);
        // The renderer takes the document whole: never the defaults before its values arrive.
        const audio::BaseAudioProcessor::ParameterBatch batch (*processor);
        resetToDefaults();

        if (const auto reading = readPresetParameters (presetRoot); reading != PresetReading::notRead)
        {
            processor->notifyProcessorStateChanged();
            return reading == PresetReading::applied;
        }

        const auto name = settings->getStringAttribute (presetNameAttribute);
        if (name.isNotEmpty())
            setCurrentPresetName (name);

        for (const auto& [index, value] : values)
            processor->setParameterValueAsGesture (index, value);

        processor->notifyProcessorStateChanged();
    }

    if (customData != nullptr && customDataElement != nullptr)
        customData->setCustomData (customEntries);

    return true;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::parsePresetText (const juce::String& text)
{
    // The stored bytes, counted without reading them as characters: they are checked only next.
    if (static_cast<std::int64_t> (std::strlen (text.toRawUTF8())) > maximumPresetBytes)
        return nullptr;

    return parseWellFormedXml (text, presetLimits);
}

std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::parsePresetBytes (std::string_view bytes)
{
    if (static_cast<std::int64_t> (bytes.size()) > maximumPresetBytes)
        return nullptr;

    const auto text = files::decodeText (bytes, files::TextEncodings::utf8OrUtf16);
    return text.has_value() ? parsePresetText (files::makeString (*text)) : nullptr;
}

std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::readPresetFile (const juce::File& file)
{
    const auto bytes = files::readFileBytes (file, maximumPresetBytes);
    return bytes.has_value() ? parsePresetBytes (*bytes) : nullptr;
}

bool ProcessorSettingsManager::applyPresetFile (const juce::File& file)
{
    try
    {
        // Read from the full path: the working directory belongs to the host.
        const auto root = readPresetFile (file);
        return root != nullptr && applyPresetXml (*root);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool ProcessorSettingsManager::loadPreset (const juce::File& file, const juce::String& presetName)
{
    const ScopedSettingsLock lock (*this);
    if (! applyPresetFile (file))
        return false;

    currentPresetName = presetName.isNotEmpty() ? presetName : file.getFileNameWithoutExtension();
    notifyPresetNameChanged();
    return true;
}

bool ProcessorSettingsManager::savePreset (const juce::File& file)
{
    const ScopedSettingsLock lock (*this);
    try
    {
        // The user's preset folder exists once something is saved into it; other folders are
        // the caller's and must exist already.
        if (file.getParentDirectory() == userPresetFolder && ! userPresetFolder.createDirectory())
            return false;

        const auto document = createPresetXml ({});
        if (! document->writeTo (file))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }

    currentPresetName = file.getFileNameWithoutExtension();
    return true;
}

} // namespace kelm
