#include "host/wrapper/PluginSettingsFile.h"

#include "framework/settings/ProcessorSettingsManager.h"
#include "framework/streams/TextFileReader.h"

#include <utility>

namespace kelm
{

namespace
{
const char* const rootTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** Every instance in this process saves through here, so that two saves never interleave their
    read and write of the file. */
std::mutex& fileAccessLock()
{
    static std::mutex lock;
    return lock;
}

/** Values that look like XML are stored as elements, as the framework's properties file does;
    the guarded parser keeps a hostile value from expanding entities or nesting without bound. */
std::unique_ptr<juce::XmlElement> parseValueAsXml (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return nullptr;
    return ProcessorSettingsManager::parsePresetText (value);
}
} // namespace

PluginSettingsFile::PluginSettingsFile (juce::File settingsFile, int saveDelay)
    : file (std::move (settingsFile)),
      saveDelayMilliseconds (saveDelay)
{
}

PluginSettingsFile::~PluginSettingsFile()
{
    stopTimer();
    try
    {
        const std::lock_guard<std::mutex> guard (lock);
        saveLocked();
    }
    catch (const std::exception&)
    {
        // A destructor that runs inside the host must not throw; the changes are lost.
    }
}

//==============================================================================
std::optional<juce::String> PluginSettingsFile::getValue (const juce::String& key)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto found = pending.find (key); found != pending.end())
        return found->second;

    const auto stored = readFile (file);
    std::optional<juce::String> value;
    if (stored.containsKey (key))
        value = stored[key];

    lastSeen[key] = value;
    return value;
}

std::unique_ptr<juce::XmlElement> PluginSettingsFile::getXmlValue (const juce::String& key)
{
    const auto value = getValue (key);
    return value.has_value() ? parseValueAsXml (*value) : nullptr;
}

void PluginSettingsFile::setValue (const juce::String& key, const juce::String& value)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        const auto seen = lastSeen.find (key);
        if (seen != lastSeen.end() && seen->second == value)
        {
            // Back to what this instance saw: nothing of its own left to write.
            pending.erase (key);
            return;
        }
        pending[key] = value;
    }

    if (saveDelayMilliseconds == 0)
        save();
    else if (saveDelayMilliseconds > 0 && ! isTimerRunning())
        startTimer (saveDelayMilliseconds);
}

void PluginSettingsFile::setXmlValue (const juce::String& key, const juce::XmlElement& element)
{
    setValue (key, xmlValueText (element));
}

juce::String PluginSettingsFile::xmlValueText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

//==============================================================================
bool PluginSettingsFile::hasPendingChanges() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ! pending.empty();
}

bool PluginSettingsFile::save()
{
    const std::lock_guard<std::mutex> guard (lock);
    return saveLocked();
}

bool PluginSettingsFile::saveLocked()
{
    if (pending.empty())
        return true;

    const std::lock_guard<std::mutex> fileGuard (fileAccessLock());

    // What other instances saved since we last looked stays; only our own changes go on top.
    auto values = readFile (file);
    for (const auto& [key, value] : pending)
        values.set (key, value);

    juce::XmlElement document (rootTag);
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();
    for (int index = 0; index < keys.size(); ++index)
    {
        auto* entry = document.createNewChildElement (valueTag);
        entry->setAttribute (nameAttribute, keys[index]);

        if (auto element = parseValueAsXml (texts[index]))
            entry->addChildElement (element.release());
        else
            entry->setAttribute (valueAttribute, texts[index]);
    }

    // writeTo replaces the file through a temporary one, so a reader never sees half a file.
    if (! file.getParentDirectory().createDirectory() || ! document.writeTo (file, {}))
        return false;

    for (const auto& [key, value] : pending)
        lastSeen[key] = value;
    pending.clear();
    return true;
}

void PluginSettingsFile::timerCallback()
{
    stopTimer();
    save();
}

//==============================================================================
juce::StringPairArray PluginSettingsFile::readFile (const juce::File& settingsFile)
{
    juce::StringPairArray values (false);

    const auto text = files::readTextFile (settingsFile, maximumFileBytes, files::TextEncodings::utf8);
    if (! text.has_value())
        return values;

    const auto document = ProcessorSettingsManager::parsePresetText (*text);
    if (document == nullptr || ! document->hasTagName (rootTag))
        return values;

    for (const auto* entry : document->getChildWithTagNameIterator (valueTag))
    {
        const auto key = entry->getStringAttribute (nameAttribute);
        if (key.isEmpty())
            continue;

        const auto* element = entry->getFirstChildElement();
        values.set (key, element != nullptr ? xmlValueText (*element) : entry->getStringAttribute (valueAttribute));
    }
    return values;
}

} // namespace kelm
