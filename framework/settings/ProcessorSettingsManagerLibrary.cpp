/*
 * Turns the factory and user preset folders on disk into a flat list, addressed by index, and a
 * tree for display, then selects, searches and names presets through them. The folder paths must
 * be set before a rebuild can find files; the rebuild empties both structures, enters Reset and
 * walks the two folders with one running index, so a node's index property leads to its list
 * entry. Selection takes an index, applies the entry behind it and only then moves the undo
 * history, current index and name. Stepping to a neighbour goes through that same selection.
 */
#include "framework/settings/ProcessorSettingsManager.h"

#include "framework/processor/BaseAudioProcessor.h"
#include "platform/system/SystemFolders.h"

#include <algorithm>

namespace kelm
{

namespace
{

const juce::Identifier rootType { "Root" };
const juce::Identifier folderType { "PresetFolder" };
const juce::Identifier presetType { "Preset" };
const juce::Identifier nameProperty { "Name" };
const juce::Identifier indexProperty { "Index" };

/** A folder named by the platform layer (UTF-8); a relative name is taken from the working
    directory as the platform would. */
juce::File folderFromPlatform (const std::string& path)
{
    // getChildFile returns an absolute path unchanged, so the working directory matters only for a
    // relative one.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

/** The list order of files and folders: full paths compared character by character after
    folding both to upper case, whatever order the file system keeps; names that differ only in
    case (possible on case-sensitive file systems) then keep a fixed order too. */
bool comesBefore (const juce::File& a, const juce::File& b)
{
    // "Bass.xml" and "bass.xml" fold to the same text, so the plain comparison decides and puts
    // the capital first. Without that second step they would count as equal, and std::sort may
    // leave equal elements in either order, which could change preset indices between scans.
    const auto pathA = a.getFullPathName();
    const auto pathB = b.getFullPathName();
    const int folded = pathA.toUpperCase().compare (pathB.toUpperCase());
    return folded != 0 ? folded < 0 : pathA.compare (pathB) < 0;
}

juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor)
{
    // A missing folder is a normal case, since the user folder appears only with the first save;
    // it yields an empty list.
    if (! folder.isDirectory())
        return {};

    // The false keeps the search to direct children, and hidden entries are left out.
    auto children = folder.findChildFiles (whatToLookFor | juce::File::ignoreHiddenFiles, false);
    std::sort (children.begin(), children.end(), comesBefore);
    return children;
}

bool isPresetFile (const juce::File& file)
{
    // "*.xml", matched ignoring case as on the product's home platform.
    return file.getFileExtension().equalsIgnoreCase (".xml");
}

juce::String shownName (const juce::File& file, bool translateNames)
{
    // The file name itself is the translation key; juce::translate hands back the same text when
    // it has no translation. User presets skip this, so their names appear as they were saved.
    const auto name = file.getFileNameWithoutExtension();
    return translateNames ? juce::translate (name) : name;
}

} // namespace

//==============================================================================
void ProcessorSettingsManager::setUpPresetFolders()
{
    // The processor's name becomes one folder name: no separators may split it.
    const auto processorFolderName = juce::String::fromUTF8 (processor->getName().c_str())
                                         .replaceCharacter (':', ' ')
                                         .replaceCharacter ('/', ' ')
                                         .replaceCharacter ('\\', ' ');

    // A processor called "A/B" gets the folder "A B", giving data folder, company folder, "A B",
    // "Presets". Left in, the slash would make two nested folders.
    auto presetsBelow = [&] (const std::string& dataFolder)
    {
        return folderFromPlatform (dataFolder).getChildFile (companyFolderName).getChildFile (processorFolderName).getChildFile ("Presets");
    };

    // Neither folder is created here: a missing one lists no presets, and the user's folder is
    // made when a preset is first saved into it (savePreset), not for every instance a host loads.
    factoryPresetFolder = presetsBelow (platform::getCommonDataFolder());
    userPresetFolder = presetsBelow (platform::getUserDataFolder());
}

void ProcessorSettingsManager::rebuildPresetList()
{
    const ScopedSettingsLock lock (*this);
    // The root is made once and later only emptied, because a ValueTree is a handle to shared
    // data: replacing it would leave handles from getPresetTree on the old tree.
    if (! presetTree.isValid())
        presetTree = juce::ValueTree (rootType);

    presetTree.removeAllChildren (nullptr);
    presetList.clear();

    juce::ValueTree factoryNode (folderType);
    factoryNode.setProperty (nameProperty, juce::translate ("Factory presets"), nullptr);
    juce::ValueTree userNode (folderType);
    userNode.setProperty (nameProperty, juce::translate ("User presets"), nullptr);
    presetTree.appendChild (factoryNode, nullptr);
    presetTree.appendChild (userNode, nullptr);

    // Files and subfolders are inserted at their sorted positions, so Reset stays last.
    const auto resetName = juce::translate ("Reset");
    juce::ValueTree resetNode (presetType);
    resetNode.setProperty (nameProperty, resetName, nullptr);
    resetNode.setProperty (indexProperty, 0, nullptr);
    factoryNode.appendChild (resetNode, nullptr);
    presetList.push_back ({ resetName, resetEntryPath });
    resetEntryIndex = 0;

    // Reset holds 0, so files start at 1. With two factory files, one file in a factory subfolder
    // and one user file, they get 1 and 2, then 3, then 4.
    int runningIndex = 1;
    addPresetFolder (factoryNode, factoryPresetFolder, runningIndex, true);
    addPresetFolder (userNode, userPresetFolder, runningIndex, false);
}

void ProcessorSettingsManager::addPresetFolder (juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex,
                                                bool translateNames)
{
    const ScopedSettingsLock lock (*this);
    const auto subfolders = sortedChildren (folder, juce::File::findDirectories);

    // The folder's own files are numbered before its subfolders, although the subfolder nodes end
    // up in front of them. Files a and b with a subfolder S holding c give the indices 1, 2 and 3,
    // but the node order S, a, b.
    addPresetFiles (folder, folderNode, runningIndex, translateNames);

    for (int position = 0; position < subfolders.size(); ++position)
    {
        juce::ValueTree subfolderNode (folderType);
        // Calling addPresetFiles here, not addPresetFolder, ends the scan one level down.
        addPresetFiles (subfolders[position], subfolderNode, runningIndex, translateNames);
        subfolderNode.setProperty (nameProperty, shownName (subfolders[position], translateNames), nullptr);
        folderNode.addChild (subfolderNode, position, nullptr);
    }
}

void ProcessorSettingsManager::addPresetFiles (const juce::File& folder, juce::ValueTree& folderNode, int& runningIndex,
                                               bool translateNames)
{
    const ScopedSettingsLock lock (*this);
    auto files = sortedChildren (folder, juce::File::findFiles);
    // Other files go before the loop, so position counts presets only and matches the node's place
    // among its siblings.
    files.removeIf ([] (const juce::File& file) { return ! isPresetFile (file); });

    for (int position = 0; position < files.size(); ++position)
    {
        const auto name = shownName (files[position], translateNames);

        juce::ValueTree presetNode (presetType);
        presetNode.setProperty (nameProperty, name, nullptr);
        presetNode.setProperty (indexProperty, runningIndex, nullptr);
        folderNode.addChild (presetNode, position, nullptr);

        // During a rebuild runningIndex equals the list size, so this appends; the clamp keeps the
        // insert position inside the list for any other starting value.
        const auto at = static_cast<std::size_t> (std::clamp (runningIndex, 0, static_cast<int> (presetList.size())));
        presetList.insert (presetList.begin() + static_cast<std::ptrdiff_t> (at), { name, files[position].getFullPathName() });
        ++runningIndex;
    }
}

//==============================================================================
int ProcessorSettingsManager::getNumPresets() const
{
    const ScopedSettingsLock lock (*this);
    return static_cast<int> (presetList.size());
}

ProcessorSettingsManager::PresetEntry ProcessorSettingsManager::getPresetEntry (int index) const
{
    const ScopedSettingsLock lock (*this);
    if (index < 0 || index >= getNumPresets())
        return {};
    return presetList[static_cast<std::size_t> (index)];
}

juce::String ProcessorSettingsManager::getPresetName (int index) const
{
    return getPresetEntry (index).name;
}

void ProcessorSettingsManager::renamePreset (int index, const juce::String& name)
{
    const ScopedSettingsLock lock (*this);
    if (index < 0 || index >= getNumPresets())
        return;

    // Only the list entry takes the new name; the next rebuild derives names from the files again.
    presetList[static_cast<std::size_t> (index)].name = name;
    if (index == currentPresetIndex.load())
        currentPresetName = name;
}

void ProcessorSettingsManager::selectPreset (int index)
{
    const ScopedSettingsLock lock (*this);
    if (processor == nullptr || index < 0 || index >= getNumPresets())
        return;

    // Taken before anything changes, kept only when the selection is applied: a file that fails
    // to load leaves nothing to undo and must not empty the redo list either.
    auto before = captureNewState();
    // A copy, because applying the preset can call listeners that rebuild the list on this thread,
    // which would leave a reference dangling.
    const auto entry = getPresetEntry (index);

    if (index == resetEntryIndex)
        resetToDefaults();
    else if (! applyPresetFile (juce::File (entry.filePath)))
        return;

    // From here on the selection has succeeded. Index and name are set before the listeners run,
    // so a listener that asks for either gets the new preset.
    addUndoStep (std::move (before));
    currentPresetIndex = index;
    currentPresetName = entry.name;
    notifyPresetNameChanged();
    // resetToDefaults leaves this call to its caller, whereas applying a preset document already
    // tells the processor's listeners.
    if (index == resetEntryIndex)
        processor->notifyProcessorStateChanged();
}

juce::ValueTree ProcessorSettingsManager::getPresetTree() const
{
    const ScopedSettingsLock lock (*this);
    return presetTree;
}

juce::File ProcessorSettingsManager::getFactoryPresetFolder() const
{
    const ScopedSettingsLock lock (*this);
    return factoryPresetFolder;
}

juce::File ProcessorSettingsManager::getUserPresetFolder() const
{
    const ScopedSettingsLock lock (*this);
    return userPresetFolder;
}

void ProcessorSettingsManager::selectPreviousPreset()
{
    const ScopedSettingsLock lock (*this);
    const int count = getNumPresets();
    // Adding count first keeps the dividend from going negative: with 5 entries, index 0 gives 4 %
    // 5 = 4, while -1 % 5 is -1 in C++ and would be refused. The remainder also brings an index
    // left beyond a shrunken list back into range.
    if (count > 0)
        selectPreset ((currentPresetIndex.load() + count - 1) % count);
}

void ProcessorSettingsManager::selectNextPreset()
{
    const ScopedSettingsLock lock (*this);
    const int count = getNumPresets();
    if (count > 0)
        selectPreset ((currentPresetIndex.load() + 1) % count);
}

void ProcessorSettingsManager::findPresets (const juce::String& text, PresetSearchResults& results) const
{
    const ScopedSettingsLock lock (*this);
    results.clear();
    for (const auto& entry : presetList)
        if (text.isEmpty() || entry.name.containsIgnoreCase (text))
            results.emplace_back (entry.filePath, entry.name);
}

//==============================================================================
bool ProcessorSettingsManager::isValidPresetName (const juce::String& name)
{
    // File names are limited to 255 bytes on the common file systems; ".xml" follows.
    constexpr int maximumNameBytes = 255 - 4;

    // The limit counts UTF-8 bytes, not characters: 251 remain, so 125 two-byte letters (250) pass
    // and 126 (252) do not. A leading point is refused because it marks a hidden file on Unix-like
    // systems, which the scan skips; containsOnly still catches a name such as " .".
    if (name.trim().isEmpty() || name.startsWithChar ('.') || name.containsOnly (". ")
        || static_cast<int> (name.getNumBytesAsUTF8()) > maximumNameBytes)
        return false;

    if (name.containsAnyOf ("/\\<>:\"|?*"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::File ProcessorSettingsManager::getUserPresetFile (const juce::String& presetName) const
{
    const ScopedSettingsLock lock (*this);
    // The folder is an empty File until setUpPresetFolders has run.
    if (! isValidPresetName (presetName) || userPresetFolder == juce::File())
        return {};

    // Checks the resolved path as well as the name, since getChildFile may treat some names as
    // absolute, such as one starting with a tilde on Unix-like systems.
    const auto file = userPresetFolder.getChildFile (presetName + ".xml");
    return file.getParentDirectory() == userPresetFolder ? file : juce::File();
}

} // namespace kelm
