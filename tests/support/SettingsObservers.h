#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/settings/ProcessorSettingsManager.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace kelm::test
{

// What the settings tests read back from a processor and its settings manager. Message thread.

/** Every value of the processor, holes as 0. */
inline std::vector<float> parameterValues (audio::BaseAudioProcessor& processor)
{
    std::vector<float> values;
    for (int index = 0; index < processor.getNumParameters(); ++index)
        values.push_back (processor.getParameterValue (index));
    return values;
}

/** Records the preset names a settings manager announces. */
class NameEvents : public ProcessorSettingsManager::Listener
{
public:
    explicit NameEvents (ProcessorSettingsManager& m) : manager (m) { manager.addListener (this); }
    ~NameEvents() override { manager.removeListener (this); }

    void presetNameChanged (const juce::String& name) override { names.push_back (name); }

    std::vector<juce::String> names;

private:
    ProcessorSettingsManager& manager;
};

} // namespace kelm::test
