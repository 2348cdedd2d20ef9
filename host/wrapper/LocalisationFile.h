#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace kelm
{

/** Where a translation file is looked for: the copy installed for the current user
    (<per-user share folder>/Kelm Digital/...) when there is one, so that an installation without
    root works, else the common one that getLocalisationFile names (which may not exist). An
    invalid juce::File for a code that is no interface language. Any thread; allocates. */
juce::File findLocalisationFile (const juce::String& name, const std::string& languageCode);

/** Reads a translation file into the framework's translation tables (keys compared
    case-sensitively). Null when the file is missing, too large to be one, or holds no entry; a
    damaged file gives the entries that can still be read. Never throws. Any thread; allocates. */
std::unique_ptr<juce::LocalisedStrings> readLocalisationFile (const juce::File& file);

} // namespace kelm
