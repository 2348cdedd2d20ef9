#pragma once

#include "editor/OmbrelBasicUIControls.h"
#include "editor/OwnedControls.h"
#include "host/editor/ProcessorUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm::audio
{
class OmbrelBasicProcessor;
}

namespace kelm::ui
{
class Axis;
class LevelMeter;
class ProcessorHeaderComponent;
class ProcessorParameterSlider;
} // namespace kelm::ui

namespace kelm::editor
{

/** The product's editor: a fixed 512 x 456 window content with the editor header (undo and redo,
    A/B, copy and the display menu; no preset navigation), four program buttons that set
    "Program", a knob for "Mix", the output level meter with its dB axis, and an image button that
    opens the upgrade page in the browser.

    The program buttons set "Program" with BaseAudioProcessor::setParameterValue outside a change
    gesture; the knob sets "Mix" inside its own gestures. An undo snapshot is pushed before every
    user edit: each click of a button (also of the lit program button), and each edit of the knob that
    changes "Mix" (a drag, a wheel step, a double-click or Alt-click to the default, a typed value). The buttons and the knob are brought up to the processor's values by updateControls,
    which the editor base calls on the message thread after processor notifications.

    The level meter is one of the engine's audio writers for the editor's whole life: registered
    at the end of construction (after it is prepared), removed first in the destructor (before it
    is deleted).

    Threads: the message thread, except ioConfigurationChanged, which runs on the thread that
    prepares the processor and only prepares the meter (under the analyser's own lock). */
class OmbrelBasicUI : public kelm::audio::ProcessorUI, public juce::Button::Listener, public juce::Slider::Listener
{
public:
    /** The product's page below the maker's web site (the header's makerWebAddress), where the
        image button leads.

        The full address passes the translation function, so a language may give its own. */
    static constexpr const char* upgradePagePath = "ombrel-dizez-2";
    static juce::String getUpgradePageAddress();

    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 456;

    /** Builds the editor for the processor (not owned; it outlives the editor) and registers the
        level meter with the processor's engine. Message thread. */
    explicit OmbrelBasicUI (kelm::audio::OmbrelBasicProcessor* processor);

    /** Removes the level meter from the engine; the children then go in the order they were made. */
    ~OmbrelBasicUI() override;

    /** True when the instant (milliseconds since the epoch) lies after 1 January 2020, 00:00 local
        time: the image button then shows the upgrade image rather than the award badge. */
    static bool offersUpgrade (juce::int64 nowMilliseconds);

    //==============================================================================
    /** Toggles the button of the current "Program" (no button for a value without one) and
        re-attaches the knob to "Mix". Message thread. */
    void updateControls() override;

    /** Re-prepares the level meter for the new output layout; the controls are left alone.
        Any thread that prepares the processor. */
    void ioConfigurationChanged (const kelm::audio::SpeakerConfiguration& input,
                                 const kelm::audio::SpeakerConfiguration& output) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Pushes an undo snapshot, then a program button sets "Program" and the image button opens
        the upgrade page. */
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Nothing: the knob's own edit start pushes the undo snapshot, and the knob opens the
        gesture and sends the values. */
    void sliderDragStarted (juce::Slider*) override {}
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    //==============================================================================
    // The children, for tests and the host's automation highlight.
    juce::TextButton& getProgramButton (int program) const;
    ui::ProcessorParameterSlider& getMixKnob() const;
    ui::LevelMeter& getLevelMeter() const;
    ui::Axis& getLevelAxis() const;
    juce::ImageButton& getImageButton() const { return control<juce::ImageButton> (BasicControl::imageButton); }
    ui::ProcessorHeaderComponent& getHeader() const;

protected:
    /** Opens the address in the default browser; a failure is ignored. Replaceable so that tests
        start no browser. */
    virtual void openWebPage (const juce::String& address);

private:
    kelm::audio::OmbrelBasicProcessor& getBasicProcessor() const;
    void setUpImageButton (const juce::Image& image);

    template <typename Control>
    Control& control (BasicControl which) const
    {
        return controls.get<Control> (static_cast<std::size_t> (which));
    }

    // Every child, made, stacked and released in the order of BasicControl.
    OwnedControls controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelBasicUI)
};

} // namespace kelm::editor
