/*
 * Checks a slider bound to one processor parameter from two sides: the value the slider shows and
 * the exact sequence of events the processor reports to its listeners. The fixture registers a log
 * with a fake processor, builds mouse and wheel events by hand and passes them straight to the
 * slider's handlers. A typical test sets a starting value, attaches the slider, which also empties
 * the log, plays some input and then compares value and log. Two separate clocks are involved: a
 * hand-set one that the slider reads to limit fine adjustment, and a counter that stamps the mouse
 * events. Tests that loop over cases share one slider and processor, so each pass has to put the
 * starting value back and, where the limit matters, move the clock on.
 */
#include "ui/widgets/ProcessorParameterSlider.h"

#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/FakeProcessor.h"
#include "tests/ui/theme/ThemeTestHelpers.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::ui::processor_parameter_slider_test
{
namespace
{
using kelm::test::FakeProcessor;

/** Records what the processor reports, in order: "begin i", "value i v", "end i". */
class ProcessorEventLog : public kelm::audio::BaseAudioProcessor::Listener
{
public:
    void parameterChanged (int index, float value, const void*) override
    {
        // Two decimals match the 0.01 step of the amount parameter, so neighbouring values stay
        // distinct while float rounding is hidden, and a test can compare whole strings such as
        // "value 4 50.01".
        events.push_back ("value " + std::to_string (index) + " " + juce::String (value, 2).toStdString());
    }

    void parameterGestureBegan (int index) override { events.push_back ("begin " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { events.push_back ("end " + std::to_string (index)); }

    // Grows until a test clears it. The number in each entry is the parameter index, so 0 is gain
    // and 4 is amount in the expected sequences below.
    std::vector<std::string> events;
};

/** The slider with a clock the test moves by hand. */
class TimedSlider : public ProcessorParameterSlider
{
public:
    using ProcessorParameterSlider::ProcessorParameterSlider;

    // Stands still until a test changes it, so two fine adjustments with no change in between are
    // 0 ms apart and the second is ignored.
    double nowMs = 1000.0;

protected:
    double getCurrentTimeMs() const override { return nowMs; }
};

const juce::ModifierKeys noKeys;
// Needed only where an event is built without press() or drag(), which add the button flag
// themselves.
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys ctrlKey (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys altKey (juce::ModifierKeys::altModifier);

// Holds one processor, one log and one slider, and turns short calls such as press, drag and wheel
// into complete events. GoogleTest builds a new fixture for each test, so parameters start at
// their defaults in every test but not in every pass of a loop inside one.
class ProcessorParameterSliderTest : public theme_test::GuiTest
{
protected:
    ProcessorParameterSliderTest()
    {
        processor.addListener (&log);
        // Gives the slider a real size with (100, 100) at its centre, the point where the tests
        // press.
        slider.setBounds (0, 0, 200, 200);
    }

    // Runs before the members are destroyed, so whatever the slider sends during its own
    // destruction is not logged. A test that wants to see it has to destroy a slider of its own
    // inside its body.
    ~ProcessorParameterSliderTest() override { processor.removeListener (&log); }

    // Builds an event with the slider as both target and origin. downPosition is where the button
    // went down, the point that drag distances are measured from, so a drag must pass the press
    // position and not its own.
    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods, juce::Point<int> downPosition, int clicks = 1)
    {
        // Stamps run 100 ms apart on their own counter, starting at 100. They do not move nowMs,
        // so sending more events brings no fine adjustment past its time limit.
        const auto time = juce::Time (eventTime += 100);
        // The same time serves as event time and press time, so each event reports a press of zero
        // length.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &slider, &slider, time, downPosition.toFloat(), time, clicks, false);
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods = noKeys)
    {
        // Remembered for the drags and the release that follow, which report it as their press
        // position. Without a press first they would report (0, 0).
        pressedAt = at;
        // The button flag is added to whatever keys are passed, so callers name only ctrl or alt.
        slider.mouseDown (event (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at));
    }

    void drag (juce::Point<int> to, juce::ModifierKeys mods = noKeys)
    {
        slider.mouseDrag (event (to, mods.withFlags (juce::ModifierKeys::leftButtonModifier), pressedAt));
    }

    // Carries no modifiers, even after a drag with ctrl or alt held, so what ends a gesture here
    // cannot depend on the keys.
    void release (juce::Point<int> at) { slider.mouseUp (event (at, noKeys, pressedAt)); }

    // Sends one vertical wheel event at the slider's centre. It needs no press first, and modifier
    // keys are passed as they are, without a button flag.
    void wheel (float deltaY, juce::ModifierKeys mods, bool reversed = false, bool inertial = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = inertial;
        slider.mouseWheelMove (event ({ 100, 100 }, mods, { 100, 100 }), details);
    }

    void attach (int index)
    {
        // Binding comes first and clearing second, so the log holds only what happens afterwards.
        // Tests that check what attaching itself sends call attachToParameter directly instead.
        slider.attachToParameter (&processor, index);
        log.events.clear();
    }

    // The order matters: members are destroyed in reverse, so the slider goes first, while the
    // processor it may still have to close a gesture on is alive.
    FakeProcessor processor;
    ProcessorEventLog log;
    TimedSlider slider { "Amount" };
    juce::Point<int> pressedAt;
    juce::int64 eventTime = 0;
};

using Events = std::vector<std::string>;

/** Counts the drag starts and ends that the slider's listeners hear. */
struct DragCounter : juce::Slider::Listener
{
    // Pure virtual in the base class, so it needs a body even though value changes are not
    // counted.
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++started; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }

    int started = 0;
    int ended = 0;
};

//==============================================================================
TEST_F (ProcessorParameterSliderTest, TakesRangeStepDefaultAndValueFromTheParameter)
{
    struct AttachCase
    {
        int index;
        double minimum, maximum, step, defaultValue;
    };

    const AttachCase cases[] = {
        { FakeProcessor::gainIndex, -70.0, 12.0, 0.1, 0.0 },
        { FakeProcessor::modeIndex, 0.0, 2.0, 1.0, 1.0 },
        { FakeProcessor::frequencyIndex, 20.0, 20000.0, 1.0, 1000.0 },
        { FakeProcessor::amountIndex, 0.0, 100.0, 0.01, 50.0 },
    };

    // Moves two parameters off their defaults, to points on their step grids, so the value check
    // below cannot pass for them by showing the default.
    processor.setParameterValue (FakeProcessor::gainIndex, -6.5f, nullptr, false);
    processor.setParameterValue (FakeProcessor::amountIndex, 12.34f, nullptr, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        slider.attachToParameter (&processor, c.index);

        EXPECT_EQ (slider.getParameterIndex(), c.index);
        EXPECT_EQ (slider.getProcessor(), &processor);
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum);
        // The tolerance allows for a step that has passed through float: 0.1f read as a double is
        // off by about 1.5e-9, which an exact comparison would reject.
        EXPECT_NEAR (slider.getInterval(), c.step, 1e-7);
        EXPECT_NEAR (slider.getStep(), c.step, 1e-7);
        EXPECT_FLOAT_EQ (slider.getDefaultValue(), static_cast<float> (c.defaultValue));
        EXPECT_NEAR (slider.getValue(), processor.getParameterValue (c.index), 1e-4);

        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), c.defaultValue);
    }

    // Taking the value sends nothing and opens no gesture.
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (slider.isGestureOpen());
    EXPECT_EQ (slider.getName(), "Amount");
}

TEST_F (ProcessorParameterSliderTest, IsLinearOverALogarithmicParameter)
{
    attach (FakeProcessor::frequencyIndex);
    // 10010 is the middle of 20 and 20000: (10010 - 20) / (20000 - 20) = 0.5. On a logarithmic
    // scale the middle would lie near 632 instead.
    EXPECT_NEAR (slider.valueToProportionOfLength (10010.0), 0.5, 1e-9);
}

TEST_F (ProcessorParameterSliderTest, AnIndexThatTheProcessorLacksThrowsAndKeepsTheBinding)
{
    attach (FakeProcessor::gainIndex);

    // Covers the index just below the range, the first one past the end, and one far outside it.
    for (const int index : { -1, static_cast<int> (FakeProcessor::parameterCount), 100 })
    {
        EXPECT_THROW (slider.attachToParameter (&processor, index), std::out_of_range) << index;
        EXPECT_EQ (slider.getParameterIndex(), FakeProcessor::gainIndex);
    }

    // The index alone does not prove that the binding survived, so a real change has to arrive at
    // gain as well.
    slider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getParameterValue (FakeProcessor::gainIndex), 3.0f, 1e-5);
}

TEST_F (ProcessorParameterSliderTest, WithoutAProcessorNothingIsSent)
{
    // With no parameter to supply a range, the test sets one that contains the 4.0 below.
    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_FALSE (slider.isGestureOpen());
    EXPECT_TRUE (log.events.empty());
}

//==============================================================================
// Every change reaches the processor inside a gesture.
TEST_F (ProcessorParameterSliderTest, FrameworkDragSendsValuesInsideOneGesture)
{
    attach (FakeProcessor::gainIndex);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);

    press ({ 100, 100 });
    drag ({ 100, 80 });
    drag ({ 100, 60 });
    EXPECT_TRUE (slider.isGestureOpen());
    release ({ 100, 60 });

    // The least a drag can produce is begin, one value and end. How many values come in between,
    // and how large they are, depends on the framework's drag sensitivity, so the test leaves that
    // open.
    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin 0");
    EXPECT_EQ (log.events.back(), "end 0");
    // Looks at everything between the first and last entry. rfind with position 0 can match only
    // at the start of the string, so it works as a prefix test.
    for (size_t i = 1; i + 1 < log.events.size(); ++i)
        EXPECT_EQ (log.events[i].rfind ("value 0 ", 0), 0u) << log.events[i];

    // Screen y grows downwards, so going from 100 to 60 is an upward drag and must raise gain
    // above its default of 0.
    EXPECT_GT (slider.getValue(), 0.0);
    EXPECT_FLOAT_EQ (processor.getParameterValue (FakeProcessor::gainIndex), static_cast<float> (slider.getValue()));
    EXPECT_FALSE (slider.isGestureOpen());
}

TEST_F (ProcessorParameterSliderTest, DoubleClickAndAltClickReturnToTheDefaultInsideAGesture)
{
    struct ResetCase
    {
        const char* name;
        bool altClick;
    };

    for (const auto& c : { ResetCase { "doubleClick", false }, ResetCase { "altClick", true } })
    {
        SCOPED_TRACE (c.name);
        // 80 differs from the default of 50, so the reset is a real change; at 50 there would be
        // no value to send.
        processor.setParameterValue (FakeProcessor::amountIndex, 80.0f, nullptr, false);
        attach (FakeProcessor::amountIndex);

        // The alt case sends no release, yet the full begin, value and end are expected, so the
        // reset must open and close its gesture within the press.
        if (c.altClick)
            press ({ 100, 100 }, altKey);
        else
            slider.mouseDoubleClick (event ({ 100, 100 }, leftButton, { 100, 100 }, 2));

        EXPECT_EQ (log.events, (Events { "begin 4", "value 4 50.00", "end 4" }));
        EXPECT_FLOAT_EQ (processor.getParameterValue (FakeProcessor::amountIndex), 50.0f);
        EXPECT_FALSE (slider.isGestureOpen());
    }
}

//==============================================================================
// Typed values: the text's whole leading number, exponent included, clamped to the range; a text
// without one keeps the value and shows it again.
TEST_F (ProcessorParameterSliderTest, TypedTextSetsItsLeadingNumberOrKeepsTheValue)
{
    struct TypedCase
    {
        const char* text;
        double expected;
    };
    // Starting from 40: "150" and "1e9" clamp to 100, "-5" clamps to 0, and "12,5" takes the comma
    // as a decimal point. "1e2" must give 100, not 1, and "1e-9" is read whole and snaps to 0.
    // "e5" and "nan" hold no leading number, so 40 stays.
    const TypedCase cases[] = {
        { "abc", 40.0 },     { "", 40.0 },      { "%", 40.0 },    { "-", 40.0 },       { "150", 100.0 },
        { "-5", 0.0 },       { "20%", 20.0 },   { "20 %", 20.0 }, { " +35.5 ", 35.5 }, { "12,5", 12.5 },
        { "7.25 dB", 7.25 }, { "40", 40.0 },    { "1e9", 100.0 }, { "1e2", 100.0 },    { "5e1", 50.0 },
        { "1e-9", 0.0 },     { "5e1 %", 50.0 }, { "nan", 40.0 },  { "e5", 40.0 },
    };

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    // The text box is found among the slider's children. The search has to come after the style
    // calls, because those can rebuild the box and leave an earlier pointer dangling.
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        processor.setParameterValue (FakeProcessor::amountIndex, 40.0f, nullptr, false);
        attach (FakeProcessor::amountIndex);

        // As the user types: the box's editor opens, takes the text, and Return closes it.
        box->showEditor();
        // The editor exists only while the label is being edited, and the next line dereferences
        // it, so the test must stop here if none was opened.
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        box->getCurrentTextEditor()->setText (c.text, false);
        // false keeps the typed text; true would discard it and no case would test anything.
        box->hideEditor (false);

        // The step grid is the parameter's float step.
        EXPECT_NEAR (slider.getValue(), c.expected, 1e-5);
        EXPECT_NEAR (processor.getParameterValue (FakeProcessor::amountIndex), c.expected, 1e-5);
        // Whatever was typed, the box ends up with the slider's own formatting of the resulting
        // value, so "abc" turns back into the text for 40.
        EXPECT_EQ (box->getText(), slider.getTextFromValue (c.expected));
        // Includes the text "40", a valid number equal to the current value: no change means not
        // even an empty gesture.
        if (c.expected == 40.0)
        {
            EXPECT_TRUE (log.events.empty());
        }
    }
}

//==============================================================================
// One edit, one call of onEditStart, made before its first change reaches the processor: the
// editors push their undo snapshot there. Presses and clicks that change nothing are no edit.
TEST_F (ProcessorParameterSliderTest, EachEditThatChangesTheValueStartsOnce)
{
    struct EditCase
    {
        const char* name;
        float startValue;
        std::function<void()> edit;
        int expectedEdits;
    };

    // Plays the full sequence of two clicks followed by the double-click call. The clicks must
    // count as no edit, so from 80 only the reset to 50 counts, and from 50 nothing does.
    const auto doubleClick = [this]
    {
        press ({ 100, 100 });
        release ({ 100, 100 });
        press ({ 100, 100 });
        release ({ 100, 100 });
        slider.mouseDoubleClick (event ({ 100, 100 }, leftButton, { 100, 100 }, 2));
    };

    const EditCase cases[] = {
        { "pressAndRelease", 80.0f,
          [this]
          {
              press ({ 100, 100 });
              release ({ 100, 100 });
          },
          0 },
        { "drag", 80.0f,
          [this]
          {
              press ({ 100, 100 });
              drag ({ 100, 80 });
              drag ({ 100, 60 });
              release ({ 100, 60 });
          },
          1 },
        { "doubleClickToTheDefault", 80.0f, doubleClick, 1 },
        { "doubleClickAtTheDefault", 50.0f, doubleClick, 0 },
        { "altClick", 80.0f,
          [this]
          {
              press ({ 100, 100 }, altKey);
              release ({ 100, 100 });
          },
          1 },
        { "altClickThenFineDrag", 80.0f,
          [this]
          {
              // The alt press alone takes 80 to the default of 50 and is a finished edit. The drag
              // after it is a second one, though it moves twice; 100 ms before each move keeps
              // both clear of the 50 ms limit.
              press ({ 100, 100 }, altKey);
              slider.nowMs += 100.0;
              drag ({ 100, 90 }, altKey);
              slider.nowMs += 100.0;
              drag ({ 100, 80 }, altKey);
              release ({ 100, 80 });
          },
          2 },
        { "wheelStep", 80.0f, [this] { wheel (1.0f, noKeys); }, 1 },
        { "fineWheelStep", 80.0f,
          [this]
          {
              // The clock is not set back between cases, and an earlier case made a fine
              // adjustment at the current time, so without this advance the step could be ignored.
              slider.nowMs += 100.0;
              wheel (1.0f, ctrlKey);
          },
          1 },
        { "valueSetByTheOwner", 80.0f, [this] { slider.setValue (60.0, juce::sendNotificationSync); }, 1 },
    };

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    std::vector<std::string> calls;
    slider.onEditStart = [this, &calls]
    {
        // Before the change: the processor still holds the value the edit started from.
        calls.push_back (juce::String (processor.getParameterValue (FakeProcessor::amountIndex), 2).toStdString());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setParameterValue (FakeProcessor::amountIndex, c.startValue, nullptr, false);
        attach (FakeProcessor::amountIndex);
        calls.clear();

        c.edit();

        EXPECT_EQ (static_cast<int> (calls.size()), c.expectedEdits);
        if (! calls.empty())
        {
            // Only the first call is compared, with 80.00 for a start value of 80. In the case
            // with two edits, the second begins from a value that has already changed.
            EXPECT_EQ (calls.front(), juce::String (c.startValue, 2).toStdString());
        }
        EXPECT_FALSE (slider.isGestureOpen());
    }
}

//==============================================================================
// Fine adjustment by dragging: a quarter step per pixel, snapped to the step grid by the
// framework, along the style's drag direction.
TEST_F (ProcessorParameterSliderTest, FineDragMovesAQuarterStepPerPixel)
{
    struct FineDragCase
    {
        const char* name;
        juce::Slider::SliderStyle style;
        juce::ModifierKeys keys;
        juce::Point<int> movement;
        double expectedChange;
    };

    // Gain has a step of 0.1, so one pixel is worth 0.025. Three pixels give 0.075, which snaps up
    // to 0.1; one pixel gives 0.025, which snaps back to no change; twelve give exactly 0.3. Up
    // and right are positive, and movement across the style's direction counts for nothing.
    const FineDragCase cases[] = {
        { "threeUp", juce::Slider::RotaryVerticalDrag, ctrlKey, { 0, -3 }, 0.1 },
        { "oneUpSnapsBack", juce::Slider::RotaryVerticalDrag, ctrlKey, { 0, -1 }, 0.0 },
        { "twelveUp", juce::Slider::LinearVertical, ctrlKey, { 0, -12 }, 0.3 },
        { "fourDown", juce::Slider::RotaryVerticalDrag, ctrlKey, { 0, 4 }, -0.1 },
        { "sidewaysOnVerticalIgnored", juce::Slider::RotaryVerticalDrag, ctrlKey, { 8, 0 }, 0.0 },
        { "altWorksLikeCtrl", juce::Slider::RotaryVerticalDrag, altKey, { 0, -4 }, 0.1 },
        { "horizontalRight", juce::Slider::RotaryHorizontalDrag, ctrlKey, { 8, 0 }, 0.2 },
        { "linearBarLeft", juce::Slider::LinearBar, altKey, { -4, 0 }, -0.1 },
        { "upOnHorizontalIgnored", juce::Slider::LinearHorizontal, ctrlKey, { 0, -8 }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, false);
        attach (FakeProcessor::gainIndex);
        slider.setSliderStyle (c.style);
        slider.setVelocityBasedMode (true); // a plain press then changes nothing by itself

        slider.nowMs = 1000.0;
        // Pressed without keys on purpose: with alt held, the press itself would reset gain to its
        // default. The time of the press also starts the 50 ms limit, which the drag at 1100 has
        // passed.
        press ({ 100, 100 });
        slider.nowMs = 1100.0;
        drag (juce::Point<int> (100, 100) + c.movement, c.keys);
        release (juce::Point<int> (100, 100) + c.movement);

        EXPECT_NEAR (slider.getValue(), -6.0 + c.expectedChange, 1e-5);
        EXPECT_NEAR (processor.getParameterValue (FakeProcessor::gainIndex), -6.0 + c.expectedChange, 1e-5);
        // A movement that snaps back or is ignored must not leave an empty begin and end pair
        // behind.
        if (c.expectedChange != 0.0)
            EXPECT_EQ (log.events.size(), 3u) << "begin, value, end";
        else
            EXPECT_TRUE (log.events.empty());
    }
}

TEST_F (ProcessorParameterSliderTest, FineDragStepsAtMostEvery50Milliseconds)
{
    attach (FakeProcessor::gainIndex);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);

    slider.nowMs = 1000.0;
    press ({ 100, 100 });

    // Within 50 ms of the press nothing happens.
    slider.nowMs = 1040.0;
    // The 4 px are postponed rather than lost: the next accepted drag still measures from the
    // press, 100 - 92 = 8 px, and 8 * 0.025 = 0.2.
    drag ({ 100, 96 }, ctrlKey);
    EXPECT_NEAR (slider.getValue(), 0.0, 1e-5);

    slider.nowMs = 1100.0;
    drag ({ 100, 92 }, ctrlKey); // 8 px since the press: +0.2
    EXPECT_NEAR (slider.getValue(), 0.2, 1e-5);

    slider.nowMs = 1130.0;
    drag ({ 100, 88 }, ctrlKey); // 30 ms later: ignored
    EXPECT_NEAR (slider.getValue(), 0.2, 1e-5);

    slider.nowMs = 1160.0;
    drag ({ 100, 84 }, ctrlKey); // 60 ms after the last step: the 8 px since then count
    EXPECT_NEAR (slider.getValue(), 0.4, 1e-5);

    slider.nowMs = 1200.0;
    drag ({ 100, 83 }, ctrlKey); // exactly 40 ms: still too soon
    slider.nowMs = 1210.0;
    drag ({ 100, 80 }, ctrlKey); // exactly 50 ms is not more than 50 ms
    EXPECT_NEAR (slider.getValue(), 0.4, 1e-5);

    release ({ 100, 80 });
    // Of six drags only those at 1100 and 1160 took effect. The last 4 px, from 84 to 80, stay
    // unapplied, as the release does not make up for them.
    EXPECT_EQ (log.events, (Events { "begin 0", "value 0 0.20", "value 0 0.40", "end 0" }));
}

TEST_F (ProcessorParameterSliderTest, DisabledSliderIgnoresFineAdjustment)
{
    attach (FakeProcessor::gainIndex);
    slider.setEnabled (false);
    slider.nowMs = 1000.0;
    // No press comes first, so the event reports (0, 0) as its press position; a disabled slider
    // has to ignore the drag whatever distance that makes.
    drag ({ 100, 60 }, ctrlKey);
    wheel (1.0f, ctrlKey);
    EXPECT_NEAR (slider.getValue(), 0.0, 1e-5);
    EXPECT_TRUE (log.events.empty());
}

//==============================================================================
// Fine wheel: one step per notch, at most every 50 ms.
TEST_F (ProcessorParameterSliderTest, FineWheelMovesOneStepPerNotch)
{
    struct WheelCase
    {
        const char* name;
        float deltaY;
        bool reversed;
        juce::ModifierKeys keys;
        double expectedChange;
    };

    // Only the sign of the delta matters, not its size: 0.5 and 5.0 both move one step of 0.01.
    // The reversed flag turns the direction round, so a reversed -0.5 goes up.
    const WheelCase cases[] = {
        { "ctrlUp", 0.5f, false, ctrlKey, 0.01 },
        { "ctrlDown", -0.1f, false, ctrlKey, -0.01 },
        { "reversedUp", 0.5f, true, ctrlKey, -0.01 },
        { "reversedDown", -0.5f, true, altKey, 0.01 },
        { "bigNotchStillOneStep", 5.0f, false, altKey, 0.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setParameterValue (FakeProcessor::amountIndex, 50.0f, nullptr, false);
        attach (FakeProcessor::amountIndex);
        // Puts each case well past the 50 ms limit left by the fine step of the previous one.
        slider.nowMs += 1000.0;

        wheel (c.deltaY, c.keys, c.reversed);

        EXPECT_NEAR (slider.getValue(), 50.0 + c.expectedChange, 1e-5);
        EXPECT_NEAR (processor.getParameterValue (FakeProcessor::amountIndex), 50.0 + c.expectedChange, 1e-5);
    }
}

TEST_F (ProcessorParameterSliderTest, FineWheelIsLimitedTo20StepsPerSecond)
{
    attach (FakeProcessor::amountIndex);
    slider.nowMs = 1000.0;

    wheel (1.0f, ctrlKey);
    slider.nowMs = 1030.0;
    wheel (1.0f, ctrlKey);
    EXPECT_NEAR (slider.getValue(), 50.01, 1e-5);

    // 51 ms after the accepted step at 1000, but only 21 ms after the ignored one at 1030. The
    // step counts, so an event ignored for coming too soon does not restart the limit.
    slider.nowMs = 1051.0;
    wheel (1.0f, ctrlKey);
    EXPECT_NEAR (slider.getValue(), 50.02, 1e-5);

    // An inertial event moves nothing but still counts as the last adjustment.
    slider.nowMs = 1110.0;
    wheel (1.0f, ctrlKey, false, true);
    // 89 ms after the last real step at 1051, so only the inertial event 30 ms earlier can be what
    // holds this one back.
    slider.nowMs = 1140.0;
    wheel (1.0f, ctrlKey);
    EXPECT_NEAR (slider.getValue(), 50.02, 1e-5);
}

// Each fine wheel step is a drag of its own, as a plain wheel step is: its gesture closes at once
// and the slider's listeners hear the drag start and end (the editors' undo step).
TEST_F (ProcessorParameterSliderTest, EachFineWheelStepIsAGestureOfItsOwn)
{
    DragCounter drags;
    slider.addListener (&drags);
    attach (FakeProcessor::amountIndex);
    slider.nowMs = 1000.0;

    wheel (1.0f, ctrlKey);
    slider.nowMs = 1100.0;
    wheel (1.0f, altKey);

    EXPECT_FALSE (slider.isGestureOpen());
    EXPECT_EQ (log.events, (Events { "begin 4", "value 4 50.01", "end 4", "begin 4", "value 4 50.02", "end 4" }));
    EXPECT_EQ (drags.started, 2);
    EXPECT_EQ (drags.ended, 2);
    // The counter is local to the test while the slider lives on in the fixture, so it has to be
    // unregistered before it goes out of scope.
    slider.removeListener (&drags);
}

TEST_F (ProcessorParameterSliderTest, FineWheelDuringADragJoinsTheDragsGesture)
{
    attach (FakeProcessor::amountIndex);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.nowMs = 1000.0;

    press ({ 100, 100 });
    slider.nowMs = 1100.0;
    wheel (1.0f, ctrlKey);
    // Outside a drag the gesture would be closed by now. Here it stays open until the release,
    // which leaves one begin and end pair for press and wheel together.
    EXPECT_TRUE (slider.isGestureOpen());
    release ({ 100, 100 });

    EXPECT_FALSE (slider.isGestureOpen());
    EXPECT_EQ (log.events, (Events { "begin 4", "value 4 50.01", "end 4" }));
}

// A value that the owner sets with notification has no drag around it.
TEST_F (ProcessorParameterSliderTest, ValueSetByTheOwnerIsAGestureOfItsOwn)
{
    for (const auto notification : { juce::sendNotificationSync, juce::sendNotificationAsync })
    {
        SCOPED_TRACE (notification == juce::sendNotificationSync ? "sync" : "async");
        // Back to 50 on each pass, because the first one leaves 60 behind and setting 60 again
        // would change nothing.
        processor.setParameterValue (FakeProcessor::amountIndex, 50.0f, nullptr, false);
        attach (FakeProcessor::amountIndex);

        slider.setValue (60.0, notification);
        // An asynchronous notification waits in the message queue, so the log can be compared only
        // once the queue has been delivered. The synchronous pass goes through the same call.
        kelm::test::deliverQueuedMessages();

        EXPECT_EQ (log.events, (Events { "begin 4", "value 4 60.00", "end 4" }));
        EXPECT_FALSE (slider.isGestureOpen());
    }
}

// A gesture that another control holds open is theirs to close.
TEST_F (ProcessorParameterSliderTest, GestureHeldByAnotherControlIsLeftOpen)
{
    attach (FakeProcessor::amountIndex);
    // Returns true when it opens the gesture and false when one is already open, which the check
    // at the end relies on. The begin it logs is cleared, so the log then shows the slider's doing
    // alone.
    ASSERT_TRUE (processor.beginParameterGesture (FakeProcessor::amountIndex));
    log.events.clear();

    slider.setValue (60.0, juce::sendNotificationSync);
    // Calls the drag hooks directly, so a value is set inside a drag as well as outside one;
    // neither may add a begin or an end.
    slider.startedDragging();
    slider.setValue (70.0, juce::sendNotificationSync);
    slider.stoppedDragging();

    EXPECT_EQ (log.events, (Events { "value 4 60.00", "value 4 70.00" }));
    // A refused begin shows that the gesture is still held after the slider's drag has ended.
    EXPECT_FALSE (processor.beginParameterGesture (FakeProcessor::amountIndex));
    processor.endParameterGesture (FakeProcessor::amountIndex);
}

TEST_F (ProcessorParameterSliderTest, PlainWheelOpensAndClosesItsOwnGesture)
{
    attach (FakeProcessor::amountIndex);
    wheel (0.2f, noKeys);

    // How far a plain wheel event moves is up to the framework, so only the direction and the
    // shape of the log are checked.
    EXPECT_GT (slider.getValue(), 50.0);
    ASSERT_EQ (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin 4");
    EXPECT_EQ (log.events.back(), "end 4");
    EXPECT_FALSE (slider.isGestureOpen());
}

TEST_F (ProcessorParameterSliderTest, InertialTailOfAFineWheelGestureDoesNotScroll)
{
    attach (FakeProcessor::amountIndex);
    slider.nowMs = 1000.0;
    wheel (1.0f, ctrlKey);
    const auto afterFine = slider.getValue();

    // The keys are let go while the wheel coasts: the tail is ignored...
    wheel (1.0f, noKeys, false, true);
    wheel (1.0f, noKeys, false, true);
    EXPECT_DOUBLE_EQ (slider.getValue(), afterFine);

    // ...until a real (non-inertial) plain wheel event scrolls normally again.
    wheel (0.2f, noKeys);
    // nowMs has not moved since the fine step, so a plain wheel event is not subject to the 50 ms
    // limit.
    EXPECT_GT (slider.getValue(), afterFine);
}

//==============================================================================
// The owner re-attaches the slider when the processor changes; nothing goes back.
TEST_F (ProcessorParameterSliderTest, FollowsProcessorChangesWhenReattached)
{
    attach (FakeProcessor::gainIndex);

    processor.setParameterValue (FakeProcessor::gainIndex, -12.5f, nullptr, true);
    // Drops anything the processor reported about its own change, so an entry found later can only
    // come from attaching again.
    log.events.clear();
    slider.attachToParameter (&processor, FakeProcessor::gainIndex);

    EXPECT_NEAR (slider.getValue(), -12.5, 1e-5);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (ProcessorParameterSliderTest, OpenGestureIsClosedOnItsOwnParameter)
{
    struct CloseCase
    {
        const char* name;
        bool destroy;
    };

    for (const auto& c : { CloseCase { "reattachElsewhere", false }, CloseCase { "destroyed", true } })
    {
        SCOPED_TRACE (c.name);
        // The previous pass leaves gain at 0.1, and setting 0.1 again would be no change and would
        // open no gesture.
        processor.setParameterValue (FakeProcessor::gainIndex, 0.0f, nullptr, false);
        // Created inside the test so that it can be destroyed while the log is still listening.
        auto own = std::make_unique<TimedSlider> ("Gain");
        own->attachToParameter (&processor, FakeProcessor::gainIndex);
        log.events.clear();

        // A drag cut short: the editor refreshes or closes before the drag ends.
        own->startedDragging();
        own->setValue (0.1, juce::sendNotificationSync);
        ASSERT_TRUE (own->isGestureOpen());

        if (c.destroy)
            own.reset();
        else
            own->attachToParameter (&processor, FakeProcessor::amountIndex);

        // The end must name parameter 0 even when the slider has moved on to amount, so the old
        // gesture is closed against the old index.
        EXPECT_EQ (log.events, (Events { "begin 0", "value 0 0.10", "end 0" }));

        // The parameter's gesture is free again for the next editor.
        EXPECT_TRUE (processor.beginParameterGesture (FakeProcessor::gainIndex));
        // Hands the gesture back; otherwise the slider of the next pass would find it held by
        // someone else and log neither begin nor end.
        processor.endParameterGesture (FakeProcessor::gainIndex);
    }
}

TEST_F (ProcessorParameterSliderTest, ReattachingTheSameParameterKeepsTheDragsGestureOpen)
{
    attach (FakeProcessor::amountIndex);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    press ({ 100, 100 });
    drag ({ 100, 80 });
    // Attaches in the middle of the drag, as an owner refreshing its controls would. Closing the
    // gesture here would split one drag into two.
    slider.attachToParameter (&processor, FakeProcessor::amountIndex);

    EXPECT_TRUE (slider.isGestureOpen());
    EXPECT_EQ (log.events.front(), "begin 4");
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "end 4"), 0);

    // The release must still find the gesture it has to close, so attaching again may not lose
    // track of it either.
    release ({ 100, 80 });
    EXPECT_EQ (log.events.back(), "end 4");
}

} // namespace
} // namespace kelm::ui::processor_parameter_slider_test
