// The editor base's preset menu, preset export and import, clipboard copy and paste, and the
// preferences page. Pasted and imported text is outside input: it goes through the settings
// manager's guarded readers, which refuse anything that is not a preset document of this
// processor before they change a value.

#include "host/editor/ProcessorUI.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "host/editor/EditorToolkit.h"
#include "host/editor/KeyboardFocus.h"
#include "host/editor/PropertyPageComponent.h"
#include "host/wrapper/FailureReport.h"

namespace kelm::audio
{

namespace
{
const juce::Identifier folderNodeType { "PresetFolder" };
const juce::Identifier presetNodeType { "Preset" };
const juce::Identifier nameProperty { "Name" };
const juce::Identifier indexProperty { "Index" };

constexpr int exportChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int importChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
const char* const presetFilePattern = "*.xml";

/** A file for a path the caller gave; none for an empty or relative path (which would be
    resolved against the host's working directory). */
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

//==============================================================================
void ProcessorUI::rebuildPresetMenu()
{
    presetMenu.clear();

    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    manager->rebuildPresetList();

    // The factory folder, then the user folder.
    for (const auto& folder : manager->getPresetTree())
    {
        presetMenu.addSectionHeader (juce::translate (folder.getProperty (nameProperty).toString()));
        addPresetMenuItems (presetMenu, folder);
    }

    presetMenu.addSectionHeader (juce::translate ("Import & export"));
    presetMenu.addItem (saveUserPresetFileItemId, juce::translate ("Save user preset file..."));
    presetMenu.addItem (loadUserPresetFileItemId, juce::translate ("Load user preset file..."));
    presetMenu.addSeparator();
    presetMenu.addItem (copyToClipboardItemId, juce::translate ("Copy to clipboard"));
    presetMenu.addItem (pasteFromClipboardItemId, juce::translate ("Paste from clipboard"), ! readClipboardBytes().empty());
}

void ProcessorUI::addPresetMenuItems (juce::PopupMenu& menu, const juce::ValueTree& folder)
{
    for (const auto& child : folder)
    {
        const auto name = child.getProperty (nameProperty).toString();

        if (child.hasType (folderNodeType))
        {
            juce::PopupMenu subMenu;
            addPresetMenuItems (subMenu, child);
            menu.addSubMenu (name, subMenu);
        }
        else if (child.hasType (presetNodeType))
        {
            menu.addItem (firstPresetItemId + static_cast<int> (child.getProperty (indexProperty)), name, true, false);
        }
    }
}

void ProcessorUI::showPresetMenu (juce::Component* target)
{
    if (getSettingsManager() == nullptr)
        return;

    rebuildPresetMenu();

    // Asynchronous: the host may close the editor while the menu is open; the menu then goes
    // with the UI, and its choice reaches nobody.
    openPresetMenu.show (presetMenu, juce::PopupMenu::Options().withTargetComponent (target),
                         [this] (int itemId) { handlePresetMenuResult (itemId); });
}

void ProcessorUI::handlePresetMenuResult (int itemId)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    try
    {
        switch (itemId)
        {
            case saveUserPresetFileItemId: exportPresetFile ({}); return;
            case loadUserPresetFileItemId: importPresetFile ({}); return;
            case copyToClipboardItemId: copyPresetToClipboard(); return;
            case pasteFromClipboardItemId: pastePresetFromClipboard(); return;
            default: break;
        }

        if (itemId >= firstPresetItemId)
            manager->selectPreset (itemId - firstPresetItemId);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorUI", "a preset menu command", exception.what());
    }
}

//==============================================================================
void ProcessorUI::exportPresetFile (const juce::String& path)
{
    if (getSettingsManager() == nullptr)
        return;

    if (path.isEmpty())
        launchExportChooser();
    else if (const auto file = fileFromPath (path); file != juce::File())
        exportPresetTo (file);
}

void ProcessorUI::launchExportChooser()
{
    auto* manager = getSettingsManager();

    // Suggest the current preset's file in the user folder when its name can be a file name.
    auto initial = manager->getUserPresetFile (manager->getCurrentPresetName());
    if (initial == juce::File())
        initial = manager->getUserPresetFolder();

    fileChooser = std::make_unique<juce::FileChooser> (
        juce::translate ("Please choose a file name for the preset file you want to export..."), initial, presetFilePattern);
    fileChooser->launchAsync (exportChooserFlags,
                              [ui = juce::Component::SafePointer<ProcessorUI> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (const auto file = chooser.getResult(); ui != nullptr && file != juce::File())
                                      ui->exportPresetTo (file);
                              });
}

void ProcessorUI::exportPresetTo (const juce::File& file)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // The file's name becomes the preset's name, so it must be one.
    const auto presetName = file.getFileNameWithoutExtension();
    if (! ProcessorSettingsManager::isValidPresetName (presetName) || ! manager->savePreset (file))
        return;

    manager->setCurrentPresetName (presetName);
    rebuildPresetMenu();
}

void ProcessorUI::importPresetFile (const juce::String& path)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    if (path.isEmpty())
    {
        launchImportChooser();
        return;
    }

    const auto file = fileFromPath (path);
    if (file == juce::File())
        return;

    manager->pushUndoState();
    manager->loadPreset (file, {});
}

void ProcessorUI::launchImportChooser()
{
    fileChooser = std::make_unique<juce::FileChooser> (juce::translate ("Please select the preset file you want to import..."),
                                                       getSettingsManager()->getUserPresetFolder(), presetFilePattern);
    fileChooser->launchAsync (importChooserFlags,
                              [ui = juce::Component::SafePointer<ProcessorUI> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (const auto file = chooser.getResult(); ui != nullptr && file != juce::File())
                                      ui->importPresetFile (file.getFullPathName());
                              });
}

//==============================================================================
void ProcessorUI::copyPresetToClipboard()
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    try
    {
        // The framework's default text form: standard header, lines wrapped at 60, CR LF.
        const auto document = manager->createPresetXml (manager->getCurrentPresetName());
        writeClipboardText (document->toString());
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorUI", "copying the preset", exception.what());
    }
}

void ProcessorUI::pastePresetFromClipboard()
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // The clipboard's bytes come as the system gave them, unchecked: the preset reader decodes
    // them as it decodes a file's before anything reads them.
    const auto bytes = readClipboardBytes();
    if (bytes.empty())
        return;

    const auto document = ProcessorSettingsManager::parsePresetBytes (bytes);
    if (document == nullptr || document->getChildByName ("ParameterSettings") == nullptr)
        return;

    try
    {
        // Pasting replaces every setting: the user can take it back.
        manager->pushUndoState();
        manager->applyPresetXml (*document);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorUI", "pasting a preset", exception.what());
    }
}

std::string ProcessorUI::readClipboardBytes()
{
    return juce::SystemClipboard::getTextFromClipboard().toStdString();
}

void ProcessorUI::writeClipboardText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

//==============================================================================
void ProcessorUI::showPreferences()
{
    auto* manager = getSettingsManager();
    auto* toolkit = EditorToolkit::get();
    if (manager == nullptr || processor == nullptr || (preferencesPage == nullptr && toolkit == nullptr))
        return;

    std::list<std::shared_ptr<BasePropertyRepresentation>> page;
    getPropertyRepresentations (page);
    manager->buildSettingsPage (page);

    // The page edits the UI's container: it holds the processor's own value objects for the
    // persistent settings, and edits go back to the processor through propertyChanged.
    PropertyNameList processorSettings;
    manager->registerSettings (processorSettings);
    for (const auto& [name, propertyId] : processorSettings)
        if (auto value = processor->getProperty (propertyId))
            setProperty (propertyId, std::move (value), true);

    if (preferencesPage != nullptr)
    {
        preferencesPage->clearProperties();
    }
    else
    {
        preferencesPage = toolkit->createPropertyPage (juce::translate ("Preferences"), this, 0);
        if (preferencesPage == nullptr)
            return;
        addChildComponent (*preferencesPage);
        preferencesPage->disableAutoSize();
        placePreferencesPage();
    }

    for (const auto& representation : page)
        preferencesPage->addProperty (representation);
    preferencesPage->updateLayout();
    preferencesPage->setVisible (true);
    // Return and Escape reach the page at once, whatever had the keyboard before (the display
    // menu's window had it last, and is gone).
    giveKeyboardFocus (*preferencesPage);
}

} // namespace kelm::audio
