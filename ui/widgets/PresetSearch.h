#pragma once

#include "framework/settings/ProcessorSettingsManager.h"

#include <juce_core/juce_core.h>

namespace kelm::ui
{

/** The preset search of the header: the presets whose names match a text, and loading one of
    them as the user's choice.

    Holds the latest results; works on a settings manager that its owner sets and keeps alive
    (none: no results, nothing loaded). Message thread only; every call may allocate. */
class PresetSearch
{
public:
    /** The manager searched and loaded into; null leaves the results as they are. */
    void setSettingsManager (kelm::ProcessorSettingsManager* manager) noexcept { settingsManager = manager; }

    /** Replaces the results with the presets matching text (an empty text matches every entry,
        Reset included); without a settings manager the results stay. */
    void find (const juce::String& text);

    int getNumResults() const noexcept { return static_cast<int> (results.size()); }

    /** The shown name of a result; row must be in range. */
    const juce::String& getResultName (int row) const;

    /** Loads a result as a user edit (after an undo snapshot): through the preset list where it
        is still listed, else from its file when its path is absolute. Nothing for a row out of
        range or without a settings manager. Throws what loading a preset throws. */
    void load (int row);

private:
    kelm::ProcessorSettingsManager* settingsManager = nullptr;
    kelm::ProcessorSettingsManager::PresetSearchResults results;
};

} // namespace kelm::ui
