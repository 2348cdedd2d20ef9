#pragma once

#include "tests/support/TempDataFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace kelm::editor
{
class OmbrelBasicUI;
} // namespace kelm::editor

namespace kelm::ui
{
class AboutDialog;
class PropertyEditor;
} // namespace kelm::ui

namespace kelm::test
{

/** The folder of the translation files kept in the repository, one per language. */
juce::File shippedTranslationFolder();

/** The shipped translation file for a language code, named as the product looks for it. */
juce::File shippedTranslationFile (const std::string& languageCode);

/** The codes of every interface language other than English, from the framework's list. */
std::vector<std::string> translatedLanguageCodes();

/** The product as a host makes it (through createPluginFilter) in fresh data folders, with the
    shipped translation files installed for the user and the language code stored as the user's
    choice, so that it comes up in that language through its own lookup and loader; its editor
    open. Message thread; the framework's GUI side must be initialised. */
class LocalisedProduct
{
public:
    explicit LocalisedProduct (const std::string& languageCode);
    ~LocalisedProduct();

    editor::OmbrelBasicUI& getEditor() const;

    /** The plug-in as its host sees it. */
    juce::AudioProcessor& getPlugin() const { return *instance; }

    /** Opens the preferences page as the display menu does, and returns it. */
    ui::PropertyEditor& showPreferences() const;

    /** How often the editor gave the notice that a new language needs a restart (each is shown
        too, in the editor's own box). */
    int getRestartNoticeCount() const;

    /** The installed help page's folder, and removing it as if help had never been installed. */
    juce::File helpFolder() const;
    void removeHelp() const;

    /** The about box as the header launches it, and the title of its window. */
    std::unique_ptr<ui::AboutDialog> makeAboutBox (juce::String& windowTitle) const;

private:
    TempDataFolders folders;
    std::unique_ptr<juce::AudioProcessor> instance;
    std::unique_ptr<juce::AudioProcessorEditor> shell;
};

} // namespace kelm::test
