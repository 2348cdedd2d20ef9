/*
 * Finds a processor's HTML help page by trying a fixed pattern of paths and returning the first
 * that exists. findHelpFile asks getHelpFile for the interface language, then for English;
 * getHelpFile tries its candidate names in the folders from getHelpDataFolders. The paths come
 * from helpFileCandidate, which getInstalledHelpFile also uses, so the place named to the user
 * matches one that is searched.
 */
#include "ui/widgets/HelpFileLocator.h"

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/properties/UILanguage.h"
#include "host/wrapper/ProcessorWrapper.h"
#include "platform/system/SystemFolders.h"
#include "platform/system/UserShareFolder.h"

namespace kelm::ui
{
namespace
{
const char* const fallbackHelpName = "Tamsor";
const char* const fallbackHelpLanguage = "en";

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

/** The help file of one name in one data folder: <folder>/Kelm Digital/<name, ":" as " ">/Help/
    <name without " " and ":">_<code>.html. */
juce::File helpFileCandidate (const juce::File& dataFolder, const juce::String& name, const std::string& languageCode)
{
    // A processor named "A: B" with code "en" gives the folder "A  B" (colon and blank become two
    // blanks) and the file "AB_en.html".
    return dataFolder.getChildFile (kelm::ProcessorWrapper::companyName)
        .getChildFile (name.replaceCharacter (':', ' '))
        .getChildFile ("Help")
        .getChildFile (name.removeCharacters (" :") + "_" + fromUtf8 (languageCode) + ".html");
}
} // namespace

juce::File HelpFileLocator::findHelpFile (kelm::audio::BaseAudioProcessor& processor)
{
    if (auto file = getHelpFile (processor, kelm::getUILanguageCode()); file != juce::File())
        return file;
    return getHelpFile (processor, fallbackHelpLanguage);
}

// The folder is the outer loop, so a per-user file under the last fallback name wins over a common
// file under the processor's own name.
juce::File HelpFileLocator::getHelpFile (kelm::audio::BaseAudioProcessor& processor, const std::string& languageCode)
{
    // Only the interface languages' own codes may become part of a path.
    if (! kelm::isKnownLanguageCode (languageCode))
        return {};

    const auto processorName = fromUtf8 (processor.getName());
    constexpr int productNameId = kelm::audio::BaseAudioProcessor::productNamePropertyId;
    auto productName = processor.holdsType<std::string> (productNameId) ? fromUtf8 (processor.get (productNameId)) : juce::String();
    if (productName.isEmpty())
        productName = processorName;

    // In order of preference. Without a product name the second entry equals the first and is
    // dropped, so no path is tried twice; the comparison is case-sensitive, as file names may be.
    juce::StringArray names { processorName, productName, fallbackHelpName };
    names.removeDuplicates (false);

    // A per-user install (made without root) comes first.
    for (const auto& folder : getHelpDataFolders())
        for (const auto& name : names)
            if (const auto file = helpFileCandidate (folder, name, languageCode); file.existsAsFile())
                return file;
    return {};
}

juce::File HelpFileLocator::getInstalledHelpFile (kelm::audio::BaseAudioProcessor& processor)
{
    return helpFileCandidate (getHelpDataFolders().front(), fromUtf8 (processor.getName()), fallbackHelpLanguage);
}

std::vector<juce::File> HelpFileLocator::getHelpDataFolders()
{
    std::vector<juce::File> folders;
    if (const auto user = kelm::platform::getUserShareFolder(); ! user.empty())
        folders.emplace_back (fromUtf8 (user));
    // Added whatever the user folder gave, so the list is never empty and getInstalledHelpFile may
    // take its front.
    folders.emplace_back (fromUtf8 (kelm::platform::getCommonDataFolder()));
    return folders;
}

juce::String HelpFileLocator::getHelpTopic (kelm::audio::BaseAudioProcessor& processor)
{
    return fromUtf8 (processor.getName()).removeCharacters (" :") + ".html";
}

} // namespace kelm::ui
