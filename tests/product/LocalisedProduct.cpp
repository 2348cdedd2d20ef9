/*
 * Sets up the product in a chosen language inside temporary data folders and gives tests access to
 * its editor. The constructor copies the translations and the help page, writes the language to
 * the settings file, then makes the plug-in and finally its editor, so each stage finds the files
 * it may read. The editor is a subclass that counts restart notices, and the accessors rely on the
 * type checks made during construction. Setup failures are thrown as exceptions, so a test never
 * goes on with half a product.
 */
#include "tests/product/LocalisedProduct.h"

#include "editor/OmbrelBasicUI.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "framework/properties/UILanguage.h"
#include "host/editor/ProcessorEditorWrapper.h"
#include "product/OmbrelBasicWrapper.h"
#include "tests/support/DisplayErrors.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/AboutDialog.h"
#include "ui/widgets/ProcessorHeaderComponent.h"

#include <stdexcept>

namespace kelm::test
{
namespace
{
/** The product editor with the restart notices after a language choice counted; each is shown
    as the product shows it, in a box inside the editor. */
class EditorCountingNotices : public editor::OmbrelBasicUI
{
public:
    using editor::OmbrelBasicUI::OmbrelBasicUI;

    int restartNotices = 0;

protected:
    // Counts the notice first, then lets the product show it as usual.
    void showLanguageChangedNotice (const juce::String& title, const juce::String& message) override
    {
        ++restartNotices;
        editor::OmbrelBasicUI::showLanguageChangedNotice (title, message);
    }
};
} // namespace

juce::File shippedTranslationFolder()
{
    return juce::File (KELM_TRANSLATIONS_DIR);
}

juce::File shippedTranslationFile (const std::string& languageCode)
{
    // Spaces and colons are dropped from the product name to get the file name: a product "A: B"
    // with the code "de" would give "AB_de.loc".
    const juce::String name (OmbrelBasicWrapper::productName);
    return shippedTranslationFolder().getChildFile (name.removeCharacters (" :") + "_" + juce::String (languageCode) + ".loc");
}

std::vector<std::string> translatedLanguageCodes()
{
    std::vector<std::string> codes;
    // Walks the enumeration without knowing its size: a value belongs to it as long as its code
    // leads back to the same value. The first one that does not ends the loop, so the languages
    // must be numbered from 0 without gaps.
    for (int value = 0;; ++value)
    {
        const auto language = static_cast<editing::UILanguage> (value);
        const auto code = editing::getLanguageCode (language);
        if (editing::getLanguageFromCode (code) != language)
            break; // past the last language
        if (language != editing::UILanguage::english)
            codes.push_back (code);
    }
    return codes;
}

LocalisedProduct::LocalisedProduct (const std::string& languageCode)
{
    // The editor's notices are real boxes, which the framework first makes windows of their own.
    ignoreDisplayErrors();

    // Installed as the user's own copies, where an installation without root puts them.
    const auto productFolder = juce::File (juce::String (folders.getUserDataFolder().string()))
                                   .getChildFile ("Kelm Digital")
                                   .getChildFile (OmbrelBasicWrapper::productName);
    const auto translations = productFolder.getChildFile ("Localization");
    const auto help = helpFolder();
    // Each folder must exist before it is copied into, and the chain stops at the first operation
    // that fails.
    if (! translations.createDirectory() || ! shippedTranslationFolder().copyDirectoryTo (translations)
        || ! help.createDirectory() || ! juce::File (KELM_HELP_DIR).copyDirectoryTo (help))
        throw std::runtime_error ("LocalisedProduct: cannot install the translation files and the help page");

    {
        juce::PropertiesFile::Options options;
        // A negative delay turns off saving by timer, so the file is written by the explicit
        // save() below, whose result can be checked. The enclosing block ends this object before
        // the plug-in is made.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (
            ProcessorWrapper::getSettingsFileLocation (OmbrelBasicWrapper::settingsName,
                                                       juce::String (OmbrelBasicWrapper::versionText).getIntValue()),
            options);
        settings.setValue ("UI-Language", juce::String (languageCode));
        if (! settings.save())
            throw std::runtime_error ("LocalisedProduct: cannot write the settings file");
    }

    instance.reset (createPluginFilter());

    // In place of the module's own factory, which another test of this program may have removed.
    audio::OmbrelBasicProcessor::setEditorFactory ([] (audio::OmbrelBasicProcessor& processor) -> audio::ProcessorUI*
                                                   { return new EditorCountingNotices (&processor); });

    // The counting factory has to be set by now, because getRestartNoticeCount() casts the editor
    // to EditorCountingNotices without a check.
    shell.reset (instance->createEditor());
    // The first test guards the second, which dereferences the shell. Together they justify the
    // unchecked casts in getEditor().
    if (dynamic_cast<ProcessorEditorWrapper*> (shell.get()) == nullptr
        || dynamic_cast<editor::OmbrelBasicUI*> (&static_cast<ProcessorEditorWrapper&> (*shell).getUI()) == nullptr)
        throw std::runtime_error ("LocalisedProduct: the product editor was not made");
}

LocalisedProduct::~LocalisedProduct()
{
    // The editor refers to its processor, so it has to be destroyed first.
    shell.reset();
    instance.reset();
}

editor::OmbrelBasicUI& LocalisedProduct::getEditor() const
{
    return static_cast<editor::OmbrelBasicUI&> (static_cast<ProcessorEditorWrapper&> (*shell).getUI());
}

int LocalisedProduct::getRestartNoticeCount() const
{
    return static_cast<const EditorCountingNotices&> (getEditor()).restartNotices;
}

void LocalisedProduct::removeHelp() const
{
    // Removes only the temporary copy made by the constructor, not the folder it was copied from.
    // It is const because it changes the disk and no member.
    if (! helpFolder().deleteRecursively())
        throw std::runtime_error ("LocalisedProduct: cannot remove the help page");
}

// Must name the same product folder as the constructor, beside "Localization".
juce::File LocalisedProduct::helpFolder() const
{
    return juce::File (juce::String (folders.getUserDataFolder().string()))
        .getChildFile ("Kelm Digital")
        .getChildFile (OmbrelBasicWrapper::productName)
        .getChildFile ("Help");
}

ui::PropertyEditor& LocalisedProduct::showPreferences() const
{
    auto& editor = getEditor();
    editor.showPreferences();
    // Asked for after showPreferences(), since the editor may have no page before that. The page
    // stays the editor's; the reference must not outlive this product.
    auto* page = dynamic_cast<ui::PropertyEditor*> (editor.getPreferencesPage());
    if (page == nullptr)
        throw std::runtime_error ("LocalisedProduct: no preferences page");
    return *page;
}

// Fills the launch options as the header does but opens no window. The title goes out through
// windowTitle, and the caller owns the returned box, which is null if the content is not an
// AboutDialog.
std::unique_ptr<ui::AboutDialog> LocalisedProduct::makeAboutBox (juce::String& windowTitle) const
{
    juce::DialogWindow::LaunchOptions options;
    getEditor().getHeader().fillAboutDialogOptions (options);
    windowTitle = options.dialogTitle;
    return std::unique_ptr<ui::AboutDialog> (dynamic_cast<ui::AboutDialog*> (options.content.release()));
}

} // namespace kelm::test
