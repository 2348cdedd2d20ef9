// The per-user settings file (PluginSettingsFile), the interface language and the translation
// files (LocalisationFile).
//
// Keys of the settings file: "UI-Language" (a language code), "<N>-Settings" (element
// "UI-SETTINGS") and "<N>-Processor-Settings" (element "PROCESSOR-SETTINGS"), where N is the
// processor's name with every blank replaced by "-". A settings element has one child per
// persistent property, named after it, holding the value's text in "val".

#include "host/wrapper/ProcessorWrapper.h"

#include "framework/properties/Translation.h"
#include "framework/properties/UILanguage.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "framework/streams/TextFileReader.h"
#include "host/wrapper/FailureReport.h"
#include "host/wrapper/LocalisationFile.h"
#include "host/wrapper/PluginSettingsFile.h"
#include "platform/system/SystemFolders.h"
#include "platform/system/UserLanguage.h"
#include "platform/system/UserShareFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

namespace kelm
{

namespace
{
const char* const languageKey = "UI-Language";
const char* const editorSettingsTag = "UI-SETTINGS";
const char* const processorSettingsTag = "PROCESSOR-SETTINGS";
const char* const valueAttribute = "val";
const char* const fallbackTranslationName = "Tamsor";

/** Translation files are tables of short texts; anything larger is not one. */
constexpr juce::int64 maximumTranslationFileBytes = 4 * 1024 * 1024;

juce::File folderFromPlatform (const std::string& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}

/** <data folder>/Kelm Digital/<name, ":" as " ">/Localization/<name without " " and ":">_<code>.loc */
juce::File localisationFileUnder (const std::string& dataFolder, const juce::String& name, const std::string& languageCode)
{
    // Only the interface languages' own codes may become part of a path: the code can come from
    // the settings file, which is outside input.
    if (! isKnownLanguageCode (languageCode) || name.isEmpty())
        return {};

    const auto folderName = name.replaceCharacter (':', ' ');
    const auto fileName = name.removeCharacters (" :") + "_" + juce::String (languageCode) + ".loc";

    return folderFromPlatform (dataFolder)
        .getChildFile (ProcessorWrapper::companyName)
        .getChildFile (folderName)
        .getChildFile ("Localization")
        .getChildFile (fileName);
}

/** The editors' themes choose the default typeface by interface language (Japanese and Chinese
    need a face with their glyphs), and the framework caches typefaces by font name: faces chosen
    for another language must go when an instance starts in a new one. */
void forgetTypefacesOfOtherLanguages (const std::string& languageCode)
{
    static std::mutex mutex;
    static std::string languageOfCachedTypefaces = "en";

    const std::lock_guard<std::mutex> lock (mutex);
    if (languageCode == languageOfCachedTypefaces)
        return;
    juce::Typeface::clearTypefaceCache();
    languageOfCachedTypefaces = languageCode;
}
} // namespace

//==============================================================================
std::string languageCodeForSystemLanguage (const std::string& systemLanguage)
{
    const auto text = juce::String::fromUTF8 (systemLanguage.c_str());
    const auto language = text.upToFirstOccurrenceOf ("-", false, false);
    const auto region = text.fromFirstOccurrenceOf ("-", false, false);

    if (language.equalsIgnoreCase ("zh"))
    {
        const bool traditional = region.equalsIgnoreCase ("hk") || region.equalsIgnoreCase ("tw") || region.equalsIgnoreCase ("mo");
        return traditional ? "zh-hant" : "zh-hans";
    }
    return language.toStdString();
}

bool isKnownLanguageCode (const std::string& code)
{
    return editing::getLanguageCode (editing::getLanguageFromCode (code)) == code;
}

juce::File getLocalisationFile (const juce::String& name, const std::string& languageCode)
{
    return localisationFileUnder (platform::getCommonDataFolder(), name, languageCode);
}

juce::File findLocalisationFile (const juce::String& name, const std::string& languageCode)
{
    const auto userFile = localisationFileUnder (platform::getUserShareFolder(), name, languageCode);
    return userFile.existsAsFile() ? userFile : getLocalisationFile (name, languageCode);
}

std::unique_ptr<juce::LocalisedStrings> readLocalisationFile (const juce::File& file)
{
    // Decoded as the framework decodes files, but never read past the limit.
    const auto text = files::readTextFile (file, maximumTranslationFileBytes, files::TextEncodings::utf8OrUtf16OrWindows1252);
    if (! text.has_value())
        return nullptr;

    // The framework's reader takes what it can parse line by line and skips the rest. The tables
    // only translate texts: nothing read from them ever becomes a path or a command.
    auto strings = std::make_unique<juce::LocalisedStrings> (*text, false);
    if (strings->getMappings().size() == 0)
        return nullptr;
    return strings;
}

//==============================================================================
juce::String ProcessorWrapper::getSettingsApplicationName (const juce::String& name, int major)
{
    auto applicationName = name;
    if (applicationName.isNotEmpty() && ! juce::CharacterFunctions::isLetterOrDigit (applicationName.getLastCharacter()))
        applicationName << major;

    // One file name in one folder: no separators either.
    return juce::File::createLegalFileName (applicationName.removeCharacters (" :"));
}

juce::File ProcessorWrapper::getSettingsFileLocation (const juce::String& name, int major)
{
    return folderFromPlatform (platform::getUserDataFolder())
        .getChildFile (companyName)
        .getChildFile (getSettingsApplicationName (name, major) + ".prop");
}

std::unique_ptr<PluginSettingsFile> ProcessorWrapper::createSettingsFile() const
{
    return std::make_unique<PluginSettingsFile> (getSettingsFileLocation (settingsName, majorVersion));
}

void ProcessorWrapper::initialiseLocalisation()
{
    auto code = languageCodeForSystemLanguage (platform::getUserLanguage());

    // A stored choice wins, but only a language the interface has: anything else in the file is
    // treated as missing.
    if (settingsFile != nullptr)
        if (const auto stored = settingsFile->getValue (languageKey); stored.has_value())
            if (const auto storedCode = stored->toStdString(); isKnownLanguageCode (storedCode))
                code = storedCode;

    // The processor's own name first, then the product name it was given, then the shared one.
    constexpr int productNameId = audio::BaseAudioProcessor::productNamePropertyId;
    auto file = findLocalisationFile (juce::String::fromUTF8 (processor->getName().c_str()), code);
    if (! file.existsAsFile() && processor->holdsType<std::string> (productNameId))
        file = findLocalisationFile (juce::String::fromUTF8 (processor->get (productNameId).c_str()), code);
    if (! file.existsAsFile())
        file = findLocalisationFile (fallbackTranslationName, code);

    setUILanguageFromCode (code);
    languageAtStart = getUILanguageCode();
    forgetTypefacesOfOtherLanguages (languageAtStart);
    // Without a usable file no translation is current: texts stay English.
    juce::LocalisedStrings::setCurrentMappings (readLocalisationFile (file).release());
    setTranslationHook (translateWithLocalisedStrings);
}

void ProcessorWrapper::storeLanguageIfChanged()
{
    // A language chosen in the preferences takes effect for the next instances; an instance that
    // saw no choice leaves the stored one alone (another host may have stored a newer one).
    const auto code = getUILanguageCode();
    if (settingsFile != nullptr && code != languageAtStart)
        settingsFile->setValue (languageKey, juce::String (code));
}

//==============================================================================
juce::String ProcessorWrapper::getSettingsKeyPrefix() const
{
    return juce::String::fromUTF8 (processor->getName().c_str()).replaceCharacter (' ', '-');
}

void ProcessorWrapper::saveEditorSettings (const PropertyContainer& uiSettings, const PropertyNameList& persistentProperties)
{
    if (processor == nullptr || settingsFile == nullptr)
        return;

    runGuarded (
        "saving the editor settings",
        [&] { saveSettingsElement (getSettingsKeyPrefix() + "-Settings", editorSettingsTag, uiSettings, persistentProperties); });
}

void ProcessorWrapper::loadEditorSettings (PropertyContainer& uiSettings, const PropertyNameList& persistentProperties)
{
    if (processor == nullptr || settingsFile == nullptr)
        return;

    runGuarded (
        "loading the editor settings",
        [&] { loadSettingsElement (getSettingsKeyPrefix() + "-Settings", editorSettingsTag, uiSettings, persistentProperties); });
}

void ProcessorWrapper::saveProcessorSettings()
{
    if (const auto names = getStoredProcessorSettings(); ! names.empty())
        saveSettingsElement (getSettingsKeyPrefix() + "-Processor-Settings", processorSettingsTag, *processor, names);
}

void ProcessorWrapper::loadProcessorSettings()
{
    if (const auto names = getStoredProcessorSettings(); ! names.empty())
        loadSettingsElement (getSettingsKeyPrefix() + "-Processor-Settings", processorSettingsTag, *processor, names);
}

PropertyNameList ProcessorWrapper::getStoredProcessorSettings() const
{
    PropertyNameList names;
    if (processor == nullptr || settingsFile == nullptr)
        return names;

    if (auto* manager = getSettingsManager())
        manager->registerSettings (names);
    return names;
}

namespace
{
/** The settings element of the listed properties that the container holds, in list order. */
juce::XmlElement makeSettingsElement (const juce::String& tag, const PropertyContainer& container, const PropertyNameList& names)
{
    juce::XmlElement element (tag);
    for (const auto& [name, propertyId] : names)
    {
        const auto value = container.getProperty (propertyId);
        const auto childName = juce::String::fromUTF8 (name.c_str());
        if (value == nullptr || ! juce::XmlElement::isValidXmlName (childName))
            continue;

        element.createNewChildElement (childName)->setAttribute (valueAttribute,
                                                                 juce::String::fromUTF8 (value->toString().c_str()));
    }
    return element;
}

/** Parses each child whose tag is a listed name into the container's existing value (which keeps
    its type) and announces it. A child that fails is reported and skipped; children with other
    tags are ignored. */
void applySettingsElement (const juce::XmlElement& element, PropertyContainer& container, const PropertyNameList& names)
{
    for (const auto* child : element.getChildIterator())
    {
        for (const auto& [name, propertyId] : names)
        {
            if (child->getTagName() != juce::String::fromUTF8 (name.c_str()))
                continue;

            try
            {
                const auto value = container.getProperty (propertyId);
                if (value == nullptr)
                    continue;

                // The typed parsers throw before they change the value.
                value->fromString (child->getStringAttribute (valueAttribute).toStdString());
                container.setProperty (propertyId, value, true);
            }
            catch (const std::exception& exception)
            {
                reportFailure ("ProcessorWrapper", "reading a stored setting", exception.what());
            }
        }
    }
}
} // namespace

void ProcessorWrapper::saveSettingsElement (const juce::String& key, const juce::String& tag, const PropertyContainer& container,
                                            const PropertyNameList& names)
{
    const auto element = makeSettingsElement (tag, container, names);

    // Settings this instance did not change are not written, so that another instance's newer
    // ones survive.
    const auto text = PluginSettingsFile::xmlValueText (element);
    if (const auto loaded = settingsAtLoad.find (key); loaded != settingsAtLoad.end() && loaded->second == text)
        return;

    settingsFile->setXmlValue (key, element);
    settingsAtLoad[key] = text;
}

void ProcessorWrapper::loadSettingsElement (const juce::String& key, const juce::String& tag, PropertyContainer& container,
                                            const PropertyNameList& names)
{
    if (const auto element = settingsFile->getXmlValue (key))
        applySettingsElement (*element, container, names);

    // What the owner holds now is its starting point; saving compares with it.
    settingsAtLoad[key] = PluginSettingsFile::xmlValueText (makeSettingsElement (tag, container, names));
}

} // namespace kelm
