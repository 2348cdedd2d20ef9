#pragma once

#include "framework/processor/BaseAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelm::ui
{

/** A knob or fader bound to one processor parameter.

    It takes range, step and default from the parameter (linear over the parameter's range,
    whatever the parameter's own scale) and sends every value change to the processor inside a
    change gesture, so that the host hears of the gesture and records automation. The framework's
    own changes (press and drag, double-click, Alt-click to default, plain wheel, text entry) run
    between its drag start and drag end: their gesture opens at the first change and closes when
    the drag ends. A change outside a drag (a value set by the owner with notification) is a
    gesture of its own, so no gesture is ever left open for the host.

    Fine adjustment: with Ctrl or Alt held, dragging moves the value by a quarter step per pixel
    and each wheel notch by one step, at most once every 50 ms. Each fine wheel step is a drag of
    its own, like a plain wheel step: its listeners hear the drag start and end, and its gesture
    closes at once; during a drag it joins the drag's gesture.

    One edit is one press with its drag, one wheel step, one double-click or Alt-click to the
    default, or one typed value; onEditStart runs once per edit, before its first change reaches
    the processor, and never for an edit that changes nothing. The fine drag that may follow an
    Alt-click (a press that the framework makes no drag of) is one edit more, until the release.

    Typed values: the text's leading number (after blanks and a "+"; a comma serves as the decimal
    point), so "20", "20%" and "20 %" all give 20; the framework clamps it to the range and snaps it
    to the step. A text without a leading number keeps the value and shows it again.

    The slider does not listen to the processor: its owner re-attaches it when the processor's
    values change (preset, program, host automation).

    Message thread only; the processor's parameter operations are thread-safe. The component is
    named after the parameter it edits, so the editor base can find it. */
class ProcessorParameterSlider : public juce::Slider
{
public:
    explicit ProcessorParameterSlider (const juce::String& name);
    /** Closes a gesture that is still open (a drag cut short), so the host is never left inside
        one. */
    ~ProcessorParameterSlider() override;

    /** Binds the slider to the parameter at index (the processor is not owned) and re-reads its
        range, step, default and current value; the value is taken without sending anything.
        An open gesture on a different parameter is closed first. Throws std::out_of_range
        ("Parameter index") when the processor has no such parameter. */
    void attachToParameter (kelm::audio::BaseAudioProcessor* processor, int parameterIndex);

    kelm::audio::BaseAudioProcessor* getProcessor() const noexcept { return processor; }
    int getParameterIndex() const noexcept { return parameterIndex; }
    /** 10^-decimals of the parameter. */
    float getStep() const noexcept { return step; }
    float getDefaultValue() const noexcept { return defaultValue; }
    bool isGestureOpen() const noexcept { return gestureOpen; }

    /** Runs once per edit, before its first change reaches the processor (an editor pushes its
        undo snapshot here). */
    std::function<void()> onEditStart;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** The framework's drag start: changes from now on share one gesture. */
    void startedDragging() override;
    /** The framework's drag end: closes the drag's gesture. */
    void stoppedDragging() override;
    /** Sends the value to the processor inside a gesture: the drag's, or one of its own. */
    void valueChanged() override;
    /** The typed text's value; the current value for a text without a leading number. */
    double getValueFromText (const juce::String& text) override;

protected:
    /** The clock of the 50 ms limit, in milliseconds; the high-resolution counter. */
    virtual double getCurrentTimeMs() const;

private:
    static constexpr double fineAdjustIntervalMs = 50.0;
    static constexpr double fineDragStepsPerPixel = 0.25;

    bool isDraggedHorizontally() const noexcept;
    bool hasFineAdjustInterval() const;
    void stepByWheel (double delta);
    void endOpenGesture();
    void startEdit();

    kelm::audio::BaseAudioProcessor* processor = nullptr;
    int parameterIndex = -1;
    float step = 1.0f;
    float defaultValue = 0.0f;
    juce::Point<int> lastMousePosition;
    double lastAdjustTime = 0.0;
    bool fineWheelActive = false;
    bool gestureOpen = false;      ///< this slider opened the parameter's gesture and holds it
    bool editStarted = false;      ///< onEditStart ran for the open drag, or for the press held without one
    bool pressWithoutDrag = false; ///< a press the framework made no drag of is held
    int dragDepth = 0;             ///< drag starts not yet ended

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorParameterSlider)
};

} // namespace kelm::ui
