#include "ui/widgets/PresetSearch.h"

namespace kelm::ui
{

void PresetSearch::find (const juce::String& text)
{
    if (settingsManager != nullptr)
        settingsManager->findPresets (text, results);
}

const juce::String& PresetSearch::getResultName (int row) const
{
    return results[static_cast<std::size_t> (row)].second;
}

void PresetSearch::load (int row)
{
    if (settingsManager == nullptr || row < 0 || row >= getNumResults())
        return;

    // Through the preset list where the entry is still in it: that takes the undo snapshot that
    // every user edit gets, keeps the list position for next and previous, and also serves the
    // Reset entry, which has no file.
    const auto& path = results[static_cast<std::size_t> (row)].first;
    for (int index = 0; index < settingsManager->getNumPresets(); ++index)
    {
        if (settingsManager->getPresetEntry (index).filePath == path)
        {
            settingsManager->selectPreset (index);
            return;
        }
    }

    if (juce::File::isAbsolutePath (path))
    {
        settingsManager->pushUndoState();
        settingsManager->loadPreset (juce::File (path), {});
    }
}

} // namespace kelm::ui
