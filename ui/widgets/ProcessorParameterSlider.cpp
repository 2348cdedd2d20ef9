#include "ui/widgets/ProcessorParameterSlider.h"

#include "framework/util/NumberText.h"

#include <cmath>
#include <stdexcept>

namespace kelm::ui
{

ProcessorParameterSlider::ProcessorParameterSlider (const juce::String& name) : juce::Slider (name) {}

ProcessorParameterSlider::~ProcessorParameterSlider()
{
    endOpenGesture();
}

void ProcessorParameterSlider::attachToParameter (kelm::audio::BaseAudioProcessor* newProcessor, int newParameterIndex)
{
    kelm::audio::ParameterInfo info;

    if (newProcessor != nullptr)
    {
        info = newProcessor->getParameterInfo (newParameterIndex);

        // Checked before anything changes, so a failed attach leaves the old binding intact.
        if (! info.isValid)
            throw std::out_of_range ("Parameter index");
    }

    // A gesture's end must reach the parameter whose gesture it began.
    if (newProcessor != processor || newParameterIndex != parameterIndex)
        endOpenGesture();

    processor = newProcessor;
    parameterIndex = newParameterIndex;

    if (processor == nullptr)
        return;

    defaultValue = info.defaultValue;
    step = std::pow (0.1f, static_cast<float> (info.decimals));

    setRange (info.minimum, info.maximum, step);
    setValue (processor->getParameterValue (parameterIndex), juce::dontSendNotification);
    setDoubleClickReturnValue (true, defaultValue);
}

//==============================================================================
void ProcessorParameterSlider::valueChanged()
{
    if (processor == nullptr)
        return;

    const auto value = static_cast<float> (getValue());

    if (dragDepth == 0)
    {
        // Each change on its own is an edit, except the fine steps of one press.
        if (! (pressWithoutDrag && editStarted))
            startEdit();
        editStarted = pressWithoutDrag;

        // No drag end will come to close a gesture: this change is one on its own. A gesture that
        // someone else holds open is left to them.
        const bool opened = processor->beginParameterGesture (parameterIndex);
        processor->setParameterValue (parameterIndex, value, nullptr, true);
        if (opened)
            processor->endParameterGesture (parameterIndex);
        return;
    }

    // The drag's edit and gesture begin at its first change: a press or a click that changes
    // nothing is no edit. Only a gesture this slider opened is closed by it.
    if (! editStarted)
    {
        editStarted = true;
        startEdit();
    }
    if (! gestureOpen)
        gestureOpen = processor->beginParameterGesture (parameterIndex);

    processor->setParameterValue (parameterIndex, value, nullptr, true);
}

void ProcessorParameterSlider::startedDragging()
{
    ++dragDepth;
}

void ProcessorParameterSlider::stoppedDragging()
{
    if (dragDepth > 0)
        --dragDepth;

    if (dragDepth == 0)
    {
        editStarted = false;
        endOpenGesture();
    }
}

void ProcessorParameterSlider::startEdit()
{
    if (onEditStart)
        onEditStart();
}

double ProcessorParameterSlider::getValueFromText (const juce::String& text)
{
    // The framework would read a text without a number as 0, which for "Mix" means fully dry, and
    // "5e1" as 5: the host's text path reads the same.
    return readLeadingNumber (text.toStdString()).value_or (getValue());
}

void ProcessorParameterSlider::endOpenGesture()
{
    if (gestureOpen && processor != nullptr)
    {
        processor->endParameterGesture (parameterIndex);
        gestureOpen = false;
    }
}

//==============================================================================
void ProcessorParameterSlider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);
    lastMousePosition = event.getPosition();
    lastAdjustTime = getCurrentTimeMs();

    // An Alt-click resets the value in a drag of its own and opens none for the press: the fine
    // steps that may follow make one edit, not one each.
    pressWithoutDrag = dragDepth == 0;
    if (pressWithoutDrag)
        editStarted = false;
}

void ProcessorParameterSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);
    if (pressWithoutDrag)
        editStarted = false;
    pressWithoutDrag = false;
}

void ProcessorParameterSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! (event.mods.isCtrlDown() || event.mods.isAltDown()))
    {
        if (isEnabled())
            juce::Slider::mouseDrag (event);

        return;
    }

    // Events inside the interval change nothing; their movement adds up to the next step.
    if (! isEnabled() || ! hasFineAdjustInterval())
        return;

    const auto position = event.getPosition();
    const auto movement = isDraggedHorizontally() ? position.x - lastMousePosition.x : lastMousePosition.y - position.y;

    // The framework snaps to the step grid, so small movements only count once they reach half a step.
    setValue (getValue() + movement * step * fineDragStepsPerPixel, juce::sendNotificationSync);

    lastMousePosition = position;
    lastAdjustTime = getCurrentTimeMs();
}

void ProcessorParameterSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.mods.isCtrlDown() || event.mods.isAltDown())
    {
        fineWheelActive = true;

        if (isEnabled() && hasFineAdjustInterval())
        {
            if (! wheel.isInertial)
            {
                auto direction = wheel.deltaY >= 0.0f ? 1.0 : -1.0;

                if (wheel.isReversed)
                    direction = -direction;

                stepByWheel (direction * step);
            }

            lastAdjustTime = getCurrentTimeMs();
        }

        return;
    }

    // The inertial tail of a fine wheel gesture must not scroll coarsely afterwards.
    if (! wheel.isInertial)
        fineWheelActive = false;
    else if (fineWheelActive)
        return;

    // Runs the framework's handling when enabled, else passes the event to the parent.
    juce::Slider::mouseWheelMove (event, wheel);
}

void ProcessorParameterSlider::stepByWheel (double delta)
{
    // A wheel step has no drag end of its own: it becomes a drag, as the framework's plain wheel
    // step is, so that its gesture closes and listeners hear it begin and end (an undo step in
    // the editors). During a drag it is part of that drag.
    if (dragDepth > 0)
    {
        setValue (getValue() + delta, juce::sendNotificationSync);
        return;
    }

    const juce::Slider::ScopedDragNotification drag (*this);
    setValue (getValue() + delta, juce::sendNotificationSync);
}

//==============================================================================
double ProcessorParameterSlider::getCurrentTimeMs() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool ProcessorParameterSlider::hasFineAdjustInterval() const
{
    return getCurrentTimeMs() - lastAdjustTime > fineAdjustIntervalMs;
}

bool ProcessorParameterSlider::isDraggedHorizontally() const noexcept
{
    switch (getSliderStyle())
    {
        case LinearHorizontal:
        case LinearBar:
        case RotaryHorizontalDrag:
        case TwoValueHorizontal:
        case ThreeValueHorizontal: return true;
        default: return false;
    }
}

} // namespace kelm::ui
