#pragma once

#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace kelm::test
{

/** The fake processor's user preset folder below the test's data folders. */
inline juce::File fakeUserPresetFolder (const TempDataFolders& folders)
{
    return juce::File (folders.getUserDataFolder().string()).getChildFile ("Kelm Digital/Fake Processor/Presets");
}

/** Writes a preset of the fake processor with its gain at gainDb, making the folder. */
inline void writeFakePreset (const juce::File& file, float gainDb)
{
    ManagedFakeProcessor source;
    source.setParameterValue (FakeProcessor::gainIndex, gainDb, nullptr, false);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (source.createPresetXml ({})->writeTo (file));
}

} // namespace kelm::test
