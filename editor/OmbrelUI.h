#pragma once

#include "editor/EqualizerCurveEditor.h"
#include "editor/HeldGestures.h"
#include "editor/OmbrelUIControls.h"
#include "editor/OwnedControls.h"
#include "editor/ReverbTimeEditor.h"
#include "host/editor/ProcessorUI.h"
#include "ui/widgets/CurveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kelm::audio
{
class OmbrelProcessor;
}

namespace kelm::ui
{
class LevelMeter;
class ProcessorHeaderComponent;
class ProcessorParameterSlider;
} // namespace kelm::ui

namespace kelm::editor
{

/** The editor of the full reverb processor: one resizable window (800 x 580 at first) over every
    registered engine parameter. Level faders with mute switches for the dry signal, the reverb
    and the early reflections; knobs for the reverb's shape; the algorithm and early-reflection
    choosers; a freeze switch; the output level meter; and on the right the decay-time equaliser
    (in percent of the reverb time) above the output equaliser, each a curve editor with a strip
    of five band switches.

    Every control is named after the parameter it edits, so the editor base finds it by name.
    Edits push an undo snapshot first and reach the processor only through setParameterValue,
    setParameterValueAsGesture and the parameter sliders; the curve editors' drags and wheel steps
    run inside change gestures of the band's parameters, and only they write a band's parameters:
    bands shown from the parameters write nothing back (OmbrelUIEqualisers.cpp). An edit nested in
    another (a wheel step or a double click during a press) runs inside the outer edit's gestures.

    Two UI settings of its own: "IgnoreLevels" (presets leave "Dry Level", "Dry Mute" and
    "Reverb Level" alone) and "LockLevels" (the dry and reverb faders move together).

    The level meter is one of the engine's audio writers for the editor's whole life.

    Threads: the message thread, except ioConfigurationChanged, which runs on the thread that
    prepares the processor and only prepares the meter (under the analyser's own lock). */
class OmbrelUI : public kelm::audio::ProcessorUI,
                 public ui::CurveEditor::Listener,
                 public EqualizerCurveEditor::Listener,
                 public juce::Slider::Listener,
                 public juce::ComboBox::Listener,
                 public juce::Button::Listener
{
public:
    // UI settings of this editor (beside the base's).
    static constexpr int ignoreLevelsPropertyId = 0;
    static constexpr int lockLevelsPropertyId = 1;

    static constexpr int initialWidth = 800;
    static constexpr int initialHeight = 580;

    /** Builds the editor for the processor (not owned; it must outlive the editor) and registers
        the level meter with it. Message thread. */
    explicit OmbrelUI (kelm::audio::OmbrelProcessor* processor);

    /** Ends a locked fader's drag and removes the level meter from the processor; the children
        then go in the order they were made. */
    ~OmbrelUI() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings every control, both equalisers and the frequency ranges up to the processor. */
    void updateControls() override;

    /** The base's settings, then ("LockLevels", 1) and ("IgnoreLevels", 0). */
    void getPersistentProperties (kelm::PropertyNameList& properties) override;

    /** Re-prepares the level meter for the new output layout; the controls are left alone. */
    void ioConfigurationChanged (const kelm::audio::SpeakerConfiguration& input,
                                 const kelm::audio::SpeakerConfiguration& output) override;

    //==============================================================================
    // Equaliser binding (OmbrelUIEqualisers.cpp).

    /** The five output bands (low cut, low shelf, peak, high shelf, high cut) from parameters
        37 to 55. */
    void pushOutputBands();

    /** The five decay bands from parameters 18 to 36, times and slopes converted from percent to
        dB; in Legacy Hall only the two shelves, with a fixed 18 dB per octave. */
    void pushDecayBands();

    /** Both equalisers and their axes from 20 Hz to half the sample rate; the decay grid. */
    void updateFrequencyRange();

    /** The decay editor's grid: frequency decades and 10 % steps of the reverb time. */
    void updateDecayGrid();

    void curvePointDragStarted (ui::CurveEditor* editor, int id, ui::CurveEditor::ControlPoint& point) override;
    void curvePointDragEnded (ui::CurveEditor* editor, int id, ui::CurveEditor::ControlPoint& point) override;

    void bandChanged (EqualizerCurveEditor* editor, int bandId, EqualizerCurveEditor::Band& band) override;
    void bandResetRequested (EqualizerCurveEditor* editor, int bandId) override;
    void bandGestureChanged (bool starting, EqualizerCurveEditor* editor, int bandId) override;

    //==============================================================================
    /** Under "LockLevels", moves the other level fader along (inside its own drag). */
    void sliderValueChanged (juce::Slider* slider) override;
    /** An undo snapshot; under "LockLevels" a level fader's drag starts a drag of the other,
        so that the other fader's values reach the host inside a gesture that lasts as long. */
    void sliderDragStarted (juce::Slider* slider) override;
    /** Ends the drag of the fader that followed this one under "LockLevels". */
    void sliderDragEnded (juce::Slider* slider) override;

    void comboBoxChanged (juce::ComboBox* box) override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    //==============================================================================
    // For tests and the host's automation highlight.

    /** The direct child with that component name, or null. */
    juce::Component* findChild (const juce::String& name) const;

    ui::ProcessorHeaderComponent& getHeader() const;
    ReverbTimeEditor& getReverbTimeEditor() const { return control<ReverbTimeEditor> (OmbrelControl::reverbTimeEditor); }
    EqualizerCurveEditor& getEqualizerEditor() const { return control<EqualizerCurveEditor> (OmbrelControl::equalizerEditor); }
    ui::LevelMeter& getLevelMeter() const;
    float getMinimumFrequency() const noexcept { return minimumFrequency; }
    float getMaximumFrequency() const noexcept { return maximumFrequency; }

    /** Parameter indices of one band of an equaliser (empty for another editor or band id). */
    std::vector<int> getBandParameters (const EqualizerCurveEditor* editor, int bandId) const;

protected:
    /** The base's rules, then the ignore set (id 0) and the level lock (id 1). */
    void propertyChanged (int propertyId, const kelm::Variant::Value& value) override;

private:
    kelm::audio::OmbrelProcessor& getOmbrelProcessor() const;
    void pushUndoState();
    void endLedDrag();

    void setUpEqualiser (EqualizerCurveEditor& editor, float minimumGain, float maximumGain);
    void setUpDecayEqualiser();
    void applyIgnoredParameters();
    /** The row of a child, or null for a component that is not one. */
    const OmbrelControlRow* rowOf (const juce::Component* component) const noexcept;
    /** True once every child exists (the base lays out and sends defaults before). */
    bool controlsMade() const noexcept { return controls.size() == ombrelControlCount; }

    template <typename Control>
    Control& control (OmbrelControl which) const
    {
        return controls.get<Control> (static_cast<std::size_t> (which));
    }
    int equaliserBandFirstParameter (const EqualizerCurveEditor* editor) const;
    bool isDecayEditor (const EqualizerCurveEditor* editor) const noexcept;
    bool isOutputEditor (const EqualizerCurveEditor* editor) const noexcept;
    /** How a band field relates to its parameter: as it is, or in dB for a percentage. */
    enum class ValueConversion
    {
        none,
        timePercent,
        slopePercent
    };

    /** Clamps the band's value to the parameter's range, gives the clamped value back to the
        band and sets the parameter to it. */
    void writeBandValue (int index, float& value, ValueConversion conversion);

    /** The gestures that the edits of one equaliser hold: a drag of a handle, a wheel step. */
    struct EqualiserEdits
    {
        HeldGestures drag;
        HeldGestures wheel;
    };

    /** The edits of one of the two equalisers; null for another editor. */
    EqualiserEdits* editsOf (const EqualizerCurveEditor* editor) noexcept;

    float minimumFrequency = 20.0f;
    float maximumFrequency = 24000.0f;
    float minimumDecayTime = 50.0f, maximumDecayTime = 200.0f; ///< percent, "Decay Low Shelf Time"
    float levelDifference = 0.0f;                              ///< dry minus reverb level, dB
    EqualiserEdits decayEdits, outputEdits;

    // "LockLevels": the fader being dragged, the fader that follows it, and the follower's drag.
    juce::Slider* leadingSlider = nullptr;
    ui::ProcessorParameterSlider* ledSlider = nullptr;
    std::unique_ptr<juce::Slider::ScopedDragNotification> ledSliderDrag;

    // Every child, made, stacked and released in the order of OmbrelControl; last among the
    // members, so the children go before the gestures and drags above that refer to them.
    OwnedControls controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelUI)
};

} // namespace kelm::editor
