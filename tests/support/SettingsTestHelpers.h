/*
 * Gives settings tests ready-made processors with an attached settings manager, a set of parameter
 * values to save and restore, and a log of listener calls. ProcessorEvents registers itself on
 * construction and turns each callback into a text, so a test can compare whole sequences or count
 * one text.
 */
#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/SettingsObservers.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kelm::test
{

/** A processor with its settings manager mixed in and attached, as the products build theirs. */
template <typename Processor>
class Managed : public Processor, public ProcessorSettingsManager
{
public:
    // Both bases are complete when this body runs. They are destroyed in reverse order, so the
    // manager part goes before the processor part it points to.
    Managed() { setProcessor (this); }
};

using ManagedFakeProcessor = Managed<FakeProcessor>;
using ManagedCustomDataProcessor = Managed<FakeProcessorWithCustomData>;

/** Sets FakeProcessor's parameters away from their defaults. */
inline void setNonDefaultValues (audio::BaseAudioProcessor& processor)
{
    processor.setParameterValue (FakeProcessor::gainIndex, -12.5f, nullptr, false);
    processor.setParameterValue (FakeProcessor::enabledIndex, 0.0f, nullptr, false);
    processor.setParameterValue (FakeProcessor::modeIndex, 2.0f, nullptr, false);
    processor.setParameterValue (FakeProcessor::frequencyIndex, 440.0f, nullptr, false);
    processor.setParameterValue (FakeProcessor::amountIndex, 12.34f, nullptr, false);
}

/** Records what a processor tells its listeners, one text per call. */
class ProcessorEvents : public audio::BaseAudioProcessor::Listener
{
public:
    explicit ProcessorEvents (audio::BaseAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProcessorEvents() override { processor.removeListener (this); }

    void parameterChanged (int index, float value, const void*) override
    {
        // The stream drops trailing zeros: index 2 with value 0.50 gives "changed 2 0.5".
        std::ostringstream text;
        text << "changed " << index << " " << value;
        events.push_back (text.str());
    }
    void parameterGestureBegan (int index) override { events.push_back ("began " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { events.push_back ("ended " + std::to_string (index)); }
    void processorStateChanged() override
    {
        // isSmoothUpdate is read during the callback, so the text holds its state at that moment.
        events.push_back (std::string ("state") + (processor.isSmoothUpdate() ? "" : " (not smooth)"));
    }

    // Compares whole texts: counting "state" leaves out "state (not smooth)".
    int count (const std::string& event) const { return static_cast<int> (std::count (events.begin(), events.end(), event)); }

    std::vector<std::string> events;

private:
    // Must outlive this object, whose destructor still calls it.
    audio::BaseAudioProcessor& processor;
};

} // namespace kelm::test
