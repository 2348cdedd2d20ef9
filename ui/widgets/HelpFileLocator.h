#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace kelm::audio
{
class BaseAudioProcessor;
} // namespace kelm::audio

namespace kelm::ui
{

/** Where a processor's help pages are installed: one HTML file per interface language, looked
    for per user first (an install made without root), then in the common data folder.

    Stateless. findHelpFile reads the interface language, which the message thread sets, so it
    runs there; the others may run on any thread. Every call allocates and reads the file system
    (it may wait on the disk): never on the audio thread. */
class HelpFileLocator
{
public:
    /** The help file for the interface language when it exists, else the one for English; an
        invalid file when neither exists. Message thread. */
    static juce::File findHelpFile (kelm::audio::BaseAudioProcessor& processor);

    /** The help file for a language code, looked for in the per-user data folder, then in the
        common one: <folder>/Kelm Digital/<N>/Help/<N'>_<code>.html for N the processor's name,
        then its product name, then "Tamsor"; the first that exists. In the folder a colon of N
        becomes a blank; in the file name blanks and colons are left out. An invalid file when
        none exists, or for a code that is not an interface language's. */
    static juce::File getHelpFile (kelm::audio::BaseAudioProcessor& processor, const std::string& languageCode);

    /** Where an installation for this user puts the processor's English help page (the first
        data folder's file for the processor's name), whether or not it exists: the place to
        name when no help is found. */
    static juce::File getInstalledHelpFile (kelm::audio::BaseAudioProcessor& processor);

    /** The data folders searched for help files, in order: the per-user one ($XDG_DATA_HOME
        when it is an absolute path, else ~/.local/share), then the common one. */
    static std::vector<juce::File> getHelpDataFolders();

    /** The help page of the processor: its name without blanks and colons, then ".html". */
    static juce::String getHelpTopic (kelm::audio::BaseAudioProcessor& processor);
};

} // namespace kelm::ui
