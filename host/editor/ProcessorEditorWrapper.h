#pragma once

#include "host/editor/ProcessorUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelm
{

class ProcessorWrapper;

/** The editor window content that the host gets: a shell around the processor's editor (a
    ProcessorUI, owned here) that takes the UI's size, follows it when it changes, applies the
    host rules for scaling and resizing, answers the host's automation highlight through the UI
    and saves the UI's settings when the host closes the window.

    Host parameter numbers (the framework's) and processor parameter indices differ when the
    processor's table has holes; the shell translates between them.

    Message thread only. Nothing here throws into the host. */
class ProcessorEditorWrapper : public juce::AudioProcessorEditor, public juce::ComponentListener
{
public:
    /** Prepares the UI for showing, adds it, applies the host rules ("edius": not resizable;
        "edius" or "resolve": drawn at the main display's scale, its dots per inch / 96) and takes
        the UI's size. */
    ProcessorEditorWrapper (std::unique_ptr<audio::ProcessorUI> ui, ProcessorWrapper& owner);

    /** Saves the UI settings through the owner, then deletes the UI. */
    ~ProcessorEditorWrapper() override;

    audio::ProcessorUI& getUI() const noexcept { return *ui; }

    /** Draws nothing: the UI covers the shell. */
    void paint (juce::Graphics& g) override;

    /** The UI keeps its position and takes the shell's size. */
    void resized() override;

    /** The host's highlight of a host parameter, passed to the UI for its processor index. */
    void setControlHighlight (ParameterControlHighlightInfo info) override;

    /** The host parameter number of the processor parameter that the component edits, or -1. */
    int getControlParameterIndex (juce::Component& component) override;

    /** The shell takes the UI's size whenever the UI is resized. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    int toProcessorIndex (int hostParameterIndex) const;
    int toHostParameterIndex (int processorIndex) const;

    std::unique_ptr<audio::ProcessorUI> ui;
    std::shared_ptr<audio::BaseAudioProcessor> processor;
    ProcessorWrapper& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorEditorWrapper)
};

} // namespace kelm
