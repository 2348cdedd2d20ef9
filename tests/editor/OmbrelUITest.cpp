/*
 * Drives a real OmbrelUI on a real OmbrelProcessor and checks that edits, curve drags and host
 * changes travel correctly in both directions. The OmbrelUITest fixture owns the processor, the
 * editor and a ProcessorLog, which keeps the processor's notifications in order so that a test can
 * compare their positions. User input is made by hand: mouse events are built and passed straight
 * to the components, and queued messages are delivered explicitly before results that depend on
 * them are read. OmbrelUIHostGestureTest adds a plug-in wrapper with a recording host on top, so
 * that the same edits can be judged from both sides. Tests set the state they need first, call
 * makeEditor, which empties the log, and then act.
 */
#include "editor/OmbrelUI.h"

#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "host/wrapper/ParameterWrapper.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/editor/StereoHostWrapper.h"
#include "tests/support/RecordingHostListener.h"
#include "tests/support/TempDataFolders.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::editor::ombrel_ui_test
{
namespace
{

using audio::OmbrelProcessor;
namespace P = audio::EngineParameter;
using Band = EqualizerCurveEditor::Band;

/** Records the processor's notifications with the number of undo snapshots at that moment. */
class ProcessorLog : public audio::BaseAudioProcessor::Listener
{
public:
    // Only stores the reference. The fixture registers the log with the processor itself and has
    // to remove it again before the log is destroyed.
    explicit ProcessorLog (OmbrelProcessor& processorToWatch) : processor (processorToWatch) {}

    // The new value is dropped: tests read the current value from the processor and use the log
    // only for order and counts.
    void parameterChanged (int index, float, const void*) override { record ("value", index); }
    void parameterGestureBegan (int index) override { record ("begin", index); }
    void parameterGestureEnded (int index) override { record ("end", index); }

    // One notification: "value", "begin" or "end", the engine index it concerns, and the undo
    // count read inside the callback.
    struct Entry
    {
        std::string event;
        int index;
        std::size_t undoStates;
    };

    /** Position of the first entry of that event and index, or -1. */
    int find (const std::string& event, int index) const
    {
        // Scans from the oldest entry, so the position returned can be compared with others to
        // prove an order: a begin at 0 and a value at 1 mean the gesture opened first.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].event == event && entries[i].index == index)
                return static_cast<int> (i);
        return -1;
    }

    /** Position of the last entry of that event and index, or -1. */
    int findLast (const std::string& event, int index) const
    {
        // The index is signed so that the loop can run below zero and stop. With an empty log it
        // starts at -1, the body is skipped and -1 is returned.
        for (auto i = static_cast<int> (entries.size()) - 1; i >= 0; --i)
            if (entries[static_cast<std::size_t> (i)].event == event && entries[static_cast<std::size_t> (i)].index == index)
                return i;
        return -1;
    }

    std::vector<Entry> entries;

private:
    // Reading the undo count here, during the notification, is what lets a test tell a snapshot
    // taken before a gesture from one taken after it. A count read at the end of the edit would be
    // the same in both cases.
    void record (const std::string& event, int index) { entries.push_back ({ event, index, processor.getNumUndoStates() }); }

    // Must outlive the log, which the fixture ensures by declaring the processor first.
    OmbrelProcessor& processor;
};

// Decay times are percentages of the unchanged time, while the curve works in decibels: 100 %
// gives 0 dB, 150 % about 3.52 dB, 60 % about -4.44 dB and 200 % about 6.02 dB. Zero percent would
// give minus infinity.
float percentToDb (float percent)
{
    return 20.0f * std::log10 (percent / 100.0f);
}
// Inverse of percentToDb: 3 dB gives about 141.25 %.
float dbToPercent (float db)
{
    return 100.0f * std::pow (10.0f, db / 20.0f);
}
// Treats the percentage as the part taken away from the level and returns the loss as a positive
// number: 30 % leaves 0.7, about 3.10 dB, and 50 % leaves 0.5, about 6.02 dB. The argument has to
// stay below 100, where the result becomes infinite.
float slopePercentToDb (float percent)
{
    return -20.0f * std::log10 (1.0f - percent / 100.0f);
}

// Holds a prepared processor with a listening log. No editor exists until a test calls makeEditor,
// so a test can first set parameters that the new editor has to pick up.
class OmbrelUITest : public ::testing::Test
{
protected:
    OmbrelUITest()
    {
        // The processor is prepared at 48 kHz before an editor can be made. Tests rely on this:
        // half that rate, 24000 Hz, is the top of the curve editors' frequency range.
        processor->setMaximumBlockSize (512);
        processor->prepare (stereo, stereo);
        processor->addListener (&log);
    }

    ~OmbrelUITest() override
    {
        // The editor goes first, while the processor and the log are still alive and connected.
        // The log must then be removed by hand, because it is declared after the processor and so
        // is destroyed before it; the processor would otherwise keep a pointer to a dead listener.
        editor.reset();
        processor->removeListener (&log);
    }

    // Builds an editor from the processor's current state, delivers the messages queued so far and
    // then empties the log. Parameter writes made before this call therefore cannot be mistaken
    // for effects of the test's own edit. The reference is valid until the editor is reset or
    // makeEditor is called again.
    OmbrelUI& makeEditor()
    {
        editor = std::make_unique<OmbrelUI> (processor.get());
        test::deliverMessages (*editor);
        log.entries.clear();
        return *editor;
    }

    // Finds a control by its name and requires the given type. The dynamic_cast yields null both
    // for a missing child and for one of another type, and either ends the test with an exception
    // instead of a null dereference. An editor must exist.
    template <typename T>
    T& child (const char* name)
    {
        auto* component = dynamic_cast<T*> (editor->findChild (name));
        if (component == nullptr)
            throw std::runtime_error (std::string ("no child ") + name);
        return *component;
    }

    /** Sets a parameter from another thread, as a host would, then delivers the editor's messages. */
    void setFromHostThread (int index, float value)
    {
        // Joining before the messages are delivered ensures that the write has finished, so the
        // delivery below handles whatever it queued and the test does not depend on timing.
        std::thread host ([this, index, value] { processor->setParameterValue (index, value, nullptr, true); });
        host.join();
        test::deliverMessages (*editor);
    }

    // Builds a mouse event whose target is also its originator, with both positions in the
    // target's own coordinates. The click count is passed in, so a double click does not depend on
    // how far apart the events are.
    juce::MouseEvent event (juce::Component& target, juce::Point<int> position, juce::Point<int> down,
                            juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), int clicks = 1)
    {
        // The clock is the fixture's own and moves 100 ms with each event, from 1000100 on, so
        // successive events have rising times however fast the test runs.
        const auto time = juce::Time (eventTime += 100);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &target, &target, time, down.toFloat(), time, clicks, false);
    }

    /** A release of the left button at position. */
    juce::MouseEvent releaseEvent (juce::Component& target, juce::Point<int> position, juce::Point<int> down, int clicks = 1)
    {
        // The empty modifiers mean that no button is held any more.
        return event (target, position, down, {}, clicks);
    }

    /** Presses on a band handle of the curve editor, drags it to a normalised position past the drag
        threshold and releases it there. */
    void dragBand (EqualizerCurveEditor& curve, int bandId, float nx, float ny)
    {
        // The handle's normalised position is converted to whole pixels, as mouse positions are
        // here. That rounding is why tests compare dragged frequencies and gains with a tolerance.
        const auto point = curve.getPoint (bandId);
        const auto start = curve.toPixels ({ point.x, point.y }).roundToInt();
        const auto end = curve.toPixels ({ nx, ny }).roundToInt();
        curve.mouseDown (event (curve, start, start));
        // A first move of 10 pixels passes the drag threshold before the real target is given. It
        // goes up when the handle is lower than 50 pixels from the top and down otherwise, so a
        // handle at y = 30 moves to 40 and does not approach the upper edge.
        curve.mouseDrag (event (curve, start + juce::Point<int> (0, start.y > 50 ? -10 : 10), start));
        // The press point stays the same in both moves, since a drag is measured from where the
        // button went down.
        curve.mouseDrag (event (curve, end, start));
        curve.mouseUp (releaseEvent (curve, end, start));
    }

    // Reads the processor, not the control, so an edit is judged by what arrived there.
    float value (int index) { return processor->getParameterValue (index); }

    /** Buttons deliver clicks as messages. */
    void click (const char* name)
    {
        child<juce::Button> (name).triggerClick();
        test::deliverMessages (*editor);
    }

    // Two channels at 48 kHz, used for both input and output.
    const audio::SpeakerConfiguration stereo { 2, 48000.0 };

    // The order of these members matters, because they are built from top to bottom and destroyed
    // in reverse. JUCE's GUI has to be running before components or messages are used, and the
    // folders are set up before the processor is created. The log needs the processor, and the
    // editor comes after both.
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempDataFolders folders;
    std::shared_ptr<OmbrelProcessor> processor = std::make_shared<OmbrelProcessor>();
    ProcessorLog log { *processor };
    std::unique_ptr<OmbrelUI> editor;
    // In milliseconds; event() raises it before each use.
    juce::int64 eventTime = 1000000;
};

//==============================================================================
// Every registered engine parameter is edited somewhere: by a control that carries its name, or
// as a field of one of the ten equaliser bands.
TEST_F (OmbrelUITest, StopsListeningToTheProcessorBeforeItsPartsGo)
{
    // Its configuration callback prepares the level meter, on the thread that prepares.
    auto& ui = makeEditor();
    // This probe is a local object that outlives the editor, so what it noted when the level meter
    // was deleted can still be read after the reset.
    test::ListeningWhenPartGoes meter { ui, ui.getLevelMeter() };
    // Without this check the test could pass for the wrong reason: an editor that had never
    // registered would not be listening at the end either.
    ASSERT_TRUE (processor->hasListener (&ui));

    editor.reset();
    // One deletion proves that the probe really saw the meter go; stillListening would mean
    // nothing if the probe had not been called.
    EXPECT_EQ (meter.deletions, 1);
    EXPECT_FALSE (meter.stillListening);
}

// Walks through the registered parameters and accepts two ways of editing each: as a field of a
// curve band, or by a child control with the parameter's own name. A newly registered parameter
// without either fails here under its name.
TEST_F (OmbrelUITest, EveryEngineParameterHasANamedControlOrAnEqualiserBand)
{
    auto& ui = makeEditor();
    EXPECT_EQ (ui.getWidth(), OmbrelUI::initialWidth);
    EXPECT_EQ (ui.getHeight(), OmbrelUI::initialHeight);
    EXPECT_TRUE (ui.isResizable());

    std::vector<int> bandParameters;
    // The cast gives both pointers the same type, which the braced list needs. Two editors with
    // five bands each are asked for their parameters.
    for (const EqualizerCurveEditor* curve :
         { static_cast<EqualizerCurveEditor*> (&ui.getReverbTimeEditor()), &ui.getEqualizerEditor() })
        for (int band = 0; band < 5; ++band)
            for (const int index : ui.getBandParameters (curve, band))
                bandParameters.push_back (index);

    for (int index = 0; index < P::registeredCount; ++index)
    {
        const auto name = processor->getParameterInfo (index).name;
        SCOPED_TRACE (name);

        // Band parameters need no control of that exact name, so they are skipped before the
        // lookup by name.
        if (std::find (bandParameters.begin(), bandParameters.end(), index) != bandParameters.end())
            continue;

        auto* control = ui.findChild (name);
        // An assertion that ends the test, because the control is dereferenced in the next check.
        ASSERT_NE (control, nullptr);
        // The name alone could be right while the control is tied to another parameter, so the
        // editor's own mapping is compared with the index as well.
        EXPECT_EQ (ui.getControlParameterIndex (*control), index);
        // A label or panel could carry the name too; only kinds of control that a user can operate
        // are accepted.
        EXPECT_TRUE (dynamic_cast<juce::Slider*> (control) != nullptr || dynamic_cast<juce::Button*> (control) != nullptr
                     || dynamic_cast<juce::ComboBox*> (control) != nullptr);

        // Sliders are bound to their own parameter and take its range.
        if (auto* slider = dynamic_cast<ui::ProcessorParameterSlider*> (control))
        {
            EXPECT_EQ (slider->getParameterIndex(), index);
            EXPECT_EQ (slider->getMinimum(), processor->getParameterInfo (index).minimum);
            EXPECT_EQ (slider->getMaximum(), processor->getParameterInfo (index).maximum);
            EXPECT_NEAR (slider->getValue(), value (index), 1e-5);
        }
    }

    // 28 band fields of the two equalisers; the 28 others are controls.
    EXPECT_EQ (bandParameters.size(), 28u);
}

// Checks the state of an editor on which nothing has been touched, including the controls that
// depend on the algorithm: Swirl and Bloom belong to Vivid Hall, the two modulation sliders to
// Legacy Hall.
TEST_F (OmbrelUITest, FreshEditorShowsVividHallWithTheEnginesDefaults)
{
    makeEditor();

    EXPECT_TRUE (child<juce::Slider> ("Swirl").isVisible());
    EXPECT_TRUE (child<juce::Slider> ("Bloom").isVisible());
    EXPECT_FALSE (child<juce::Slider> ("Modulation Rate").isVisible());
    EXPECT_FALSE (child<juce::Slider> ("Modulation Depth").isVisible());
    for (const char* name : { "Decay Low Cut Enable", "Decay Low Shelf Enable", "Decay Peak Enable", "Decay High Shelf Enable",
                              "Decay High Cut Enable" })
        EXPECT_TRUE (child<juce::Button> (name).isEnabled()) << name;

    // "Dry Mute" starts on, so the dry switch (on means sounding) is off.
    EXPECT_FALSE (child<juce::Button> ("Dry Mute").getToggleState());
    // This switch is inverted like the dry one: lit means the reverb sounds, so the parameter
    // behind it is at 0.
    EXPECT_TRUE (child<juce::Button> ("Reverb Mute").getToggleState());
    // Chooser ids are the parameter value plus one, because JUCE uses id 0 for "nothing selected".
    // Algorithm 0 is therefore id 1.
    EXPECT_EQ (child<juce::ComboBox> ("Algorithm").getSelectedId(), 1);
    EXPECT_EQ (child<juce::ComboBox> ("EarlyReflectionsType").getNumItems(), 15);

    // Only the high cut bands are on, and each is its editor's selected band.
    for (EqualizerCurveEditor* curve :
         { static_cast<EqualizerCurveEditor*> (&editor->getReverbTimeEditor()), &editor->getEqualizerEditor() })
    {
        // The curve editors number their bands from low cut at 0 to high cut at 4. A band whose
        // switch is off has the type none instead of its own type.
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ (curve->getBand (band).type, EqualizerCurveEditor::none) << band;
        EXPECT_EQ (curve->getBand (4).type, EqualizerCurveEditor::highCut);
        EXPECT_EQ (curve->getSelectedBand(), 4);
    }
}

//==============================================================================
// Each edit of a control: one undo snapshot first, then the parameter set inside a gesture.
TEST_F (OmbrelUITest, ControlsSetTheirParameterInAGestureAfterAnUndoSnapshot)
{
    makeEditor();

    // The edit is kept as a function so that it runs inside the loop, after the log has been
    // emptied and the undo count noted.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        int index;
        float expected;
    };
    // The cases run in this order on one editor and are not undone in between; the checks after
    // the loop read the state they leave together. In the chooser case id 6 has to arrive as value
    // 5.
    const Case cases[] = {
        { "dry switch turned on unmutes", [this] { click ("Dry Mute"); }, P::dryMute, 0.0f },
        { "reverb switch turned off mutes", [this] { click ("Reverb Mute"); }, P::reverbMute, 1.0f },
        { "freeze (shows off) switches on", [this] { click ("Freeze"); }, P::freeze, 1.0f },
        { "output peak switch", [this] { click ("EQ Peak Enable"); }, P::eqPeakEnable, 1.0f },
        { "lit output high cut switches off", [this] { click ("EQ High Cut Enable"); }, P::eqHighCutEnable, 0.0f },
        { "early reflections chooser",
          [this] { child<juce::ComboBox> ("EarlyReflectionsType").setSelectedId (6, juce::sendNotificationSync); },
          P::earlyReflectionsType, 5.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each case, so that the first begin found belongs to this edit and not to an
        // earlier one.
        log.entries.clear();
        const auto undoStatesBefore = processor->getNumUndoStates();

        c.edit();

        EXPECT_FLOAT_EQ (value (c.index), c.expected);
        // The positions in the log prove the order. If one of the three notifications is missing
        // its position is -1, and one of the comparisons below fails.
        const int begin = log.find ("begin", c.index);
        const int change = log.find ("value", c.index);
        const int end = log.find ("end", c.index);
        // Ends the test on a missing begin, since the position is used as an index into the
        // entries.
        ASSERT_GE (begin, 0);
        EXPECT_LT (begin, change);
        EXPECT_LT (change, end);
        // The count had already risen by one when the gesture began, so the snapshot came first.
        // The same count after the edit shows that no second snapshot was taken.
        EXPECT_EQ (log.entries[static_cast<std::size_t> (begin)].undoStates, undoStatesBefore + 1);
        EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);

        // The switch follows the parameter once the message arrives.
        test::deliverMessages (*editor);
    }

    // The dry switch is now lit because its parameter is 0, whereas the two switches below are lit
    // because theirs are 1.
    EXPECT_TRUE (child<juce::Button> ("Dry Mute").getToggleState());
    EXPECT_TRUE (child<juce::Button> ("Freeze").getToggleState());
    EXPECT_TRUE (child<juce::Button> ("EQ Peak Enable").getToggleState());
    // Switching a band on or off also has to reach the curve: the peak has appeared and the high
    // cut has gone.
    EXPECT_EQ (editor->getEqualizerEditor().getBand (2).type, EqualizerCurveEditor::peak);
    EXPECT_EQ (editor->getEqualizerEditor().getBand (4).type, EqualizerCurveEditor::none);
}

TEST_F (OmbrelUITest, SliderDragPushesAnUndoSnapshotAndSetsItsParameter)
{
    makeEditor();
    auto& knob = child<ui::ProcessorParameterSlider> ("Room Size");
    const auto undoStatesBefore = processor->getNumUndoStates();

    // The three stages of a drag are called directly, without mouse events. The synchronous
    // notification makes the value arrive before the drag is ended; a queued one could come after
    // it.
    editor->sliderDragStarted (&knob);
    knob.setValue (77.0, juce::sendNotificationSync);
    knob.stoppedDragging();

    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
    EXPECT_FLOAT_EQ (value (P::roomSize), 77.0f);
    // Position 0 means that the begin was the very first notification, so nothing was written
    // before the gesture opened.
    EXPECT_EQ (log.find ("begin", P::roomSize), 0);
    EXPECT_GE (log.find ("end", P::roomSize), 0);
}

TEST_F (OmbrelUITest, ChoosingLegacyHallSwitchesTheAlgorithmControlsAtOnce)
{
    // Set before the editor exists, so these writes are not in the log. The checks at the end,
    // which expect no logged slope change, depend on that.
    processor->setParameterValue (P::decayPeakEnable, 1.0f, nullptr, true);
    processor->setParameterValue (P::decayLowShelfSlope, 50.0f, nullptr, true);
    makeEditor();

    // Id 2 is value 1, Legacy Hall. The synchronous notification runs the editor's handler inside
    // this call.
    child<juce::ComboBox> ("Algorithm").setSelectedId (2, juce::sendNotificationSync);

    // One gesture, and the controls changed before any message was delivered.
    EXPECT_FLOAT_EQ (value (P::algorithm), 1.0f);
    EXPECT_GE (log.find ("begin", P::algorithm), 0);
    EXPECT_FALSE (child<juce::Slider> ("Swirl").isVisible());
    EXPECT_FALSE (child<juce::Slider> ("Bloom").isVisible());
    EXPECT_TRUE (child<juce::Slider> ("Modulation Rate").isVisible());
    EXPECT_TRUE (child<juce::Slider> ("Modulation Depth").isVisible());
    for (const char* name : { "Decay Low Cut Enable", "Decay Peak Enable", "Decay High Cut Enable" })
    {
        // The low cut, peak and high cut switches go dark as well as disabled, even though
        // decayPeakEnable is still 1: they show what is in effect, not what is stored.
        EXPECT_FALSE (child<juce::Button> (name).isEnabled()) << name;
        EXPECT_FALSE (child<juce::Button> (name).getToggleState()) << name;
    }
    // The shelves remain available in Legacy Hall.
    EXPECT_TRUE (child<juce::Button> ("Decay Low Shelf Enable").isEnabled());

    // The enable parameters keep their values; the bands are gone from the curve.
    EXPECT_FLOAT_EQ (value (P::decayPeakEnable), 1.0f);
    auto& decay = editor->getReverbTimeEditor();
    EXPECT_EQ (decay.getBand (2).type, EqualizerCurveEditor::none);
    EXPECT_EQ (decay.getBand (4).type, EqualizerCurveEditor::none);
    // A band without a type has no handle either, so it cannot be dragged.
    EXPECT_FALSE (decay.hasPoint (2));

    // The shelves show Legacy Hall's fixed slope; the stored slopes are the user's and stay, so
    // that Vivid Hall finds them again.
    EXPECT_TRUE (decay.getBand (1).fixedSlope);
    // The 18 dB shown differ from the stored slope on purpose: 50 % is about 6.02 dB, while 18 dB
    // would be about 87.4 %. If the curve's slope were written back, the parameter would visibly
    // move away from 50.
    EXPECT_FLOAT_EQ (decay.getBand (1).slope, 18.0f);
    EXPECT_FLOAT_EQ (value (P::decayLowShelfSlope), 50.0f);
    test::deliverMessages (*editor);
    EXPECT_FLOAT_EQ (value (P::decayLowShelfSlope), 50.0f);
    // Equal values alone would not rule out a write that was later reverted; an empty result in
    // the log does.
    EXPECT_EQ (log.find ("value", P::decayLowShelfSlope), -1);
    EXPECT_EQ (log.find ("value", P::decayHighShelfSlope), -1);
}

// Legacy Hall's shelves have no slope of their own: dragging one writes its frequency and time,
// never its slope.
TEST_F (OmbrelUITest, DraggingALegacyHallShelfLeavesItsStoredSlope)
{
    // Legacy Hall and its low shelf are chosen before the editor is built, so the band starts with
    // the fixed slope and with a handle to drag.
    processor->setParameterValue (P::algorithm, 1.0f, nullptr, true);
    processor->setParameterValue (P::decayLowShelfEnable, 1.0f, nullptr, true);
    processor->setParameterValue (P::decayLowShelfSlope, 50.0f, nullptr, true);
    makeEditor();
    auto& decay = editor->getReverbTimeEditor();
    ASSERT_TRUE (decay.getBand (1).fixedSlope);

    // The target is 400 Hz and 2 dB, turned into the normalised coordinates that dragBand expects.
    // The 10 Hz tolerance below leaves room for the rounding to pixels.
    dragBand (decay, 1, decay.frequencyToX (400.0f), decay.gainToY (2.0f));

    EXPECT_NEAR (value (P::decayLowShelfFrequency), 400.0f, 10.0f);
    EXPECT_FLOAT_EQ (value (P::decayLowShelfSlope), 50.0f);
}

//==============================================================================
TEST_F (OmbrelUITest, ParameterChangesFromAnotherThreadReachTheControls)
{
    makeEditor();

    // Each write is made on another thread and delivered here before the control is read. The
    // cases cover a slider, a chooser, switches, a curve band and the change of algorithm.
    setFromHostThread (P::roomSize, 63.0f);
    EXPECT_NEAR (child<juce::Slider> ("Room Size").getValue(), 63.0, 1e-5);

    setFromHostThread (P::earlyReflectionsType, 3.0f);
    // Value 3 is shown as id 4, one higher.
    EXPECT_EQ (child<juce::ComboBox> ("EarlyReflectionsType").getSelectedId(), 4);

    setFromHostThread (P::freeze, 1.0f);
    EXPECT_TRUE (child<juce::Button> ("Freeze").getToggleState());

    // The band is switched on first; while it is off its type in the curve would be none.
    setFromHostThread (P::eqLowShelfEnable, 1.0f);
    setFromHostThread (P::eqLowShelfGain, -4.5f);
    EXPECT_TRUE (child<juce::Button> ("EQ Low Shelf Enable").getToggleState());
    const auto band = editor->getEqualizerEditor().getBand (1);
    EXPECT_EQ (band.type, EqualizerCurveEditor::lowShelf);
    EXPECT_FLOAT_EQ (band.gain, -4.5f);

    setFromHostThread (P::algorithm, 1.0f);
    EXPECT_EQ (child<juce::ComboBox> ("Algorithm").getSelectedId(), 2);
    EXPECT_TRUE (child<juce::Slider> ("Modulation Rate").isVisible());
}

//==============================================================================
TEST_F (OmbrelUITest, PushDecayBandsShowsTheParametersInDecibels)
{
    makeEditor();
    struct Setting
    {
        int index;
        float value;
    };
    // Chosen away from round decibel values, so that a missing conversion is noticed: 150 % must
    // not appear as 150 or as 1.5, but as about 3.52 dB.
    for (const auto& s : { Setting { P::decayLowCutEnable, 1.0f }, Setting { P::decayLowCutFrequency, 80.0f },
                           Setting { P::decayLowCutSlope, 30.0f }, Setting { P::decayLowShelfEnable, 1.0f },
                           Setting { P::decayLowShelfFrequency, 300.0f }, Setting { P::decayLowShelfTime, 150.0f },
                           Setting { P::decayLowShelfSlope, 40.0f }, Setting { P::decayPeakEnable, 1.0f },
                           Setting { P::decayPeakFrequency, 1500.0f }, Setting { P::decayPeakTime, 60.0f },
                           Setting { P::decayPeakBandWidth, 2.5f }, Setting { P::decayPeakSlope, 55.0f } })
        processor->setParameterValue (s.index, s.value, nullptr, true);

    // Called directly, so the bands are brought up to date without waiting for messages.
    editor->pushDecayBands();
    const auto& decay = editor->getReverbTimeEditor();

    const auto lowCut = decay.getBand (0);
    EXPECT_EQ (lowCut.type, EqualizerCurveEditor::lowCut);
    EXPECT_FLOAT_EQ (lowCut.frequency, 80.0f);
    // A cut has no gain of its own and is shown on the zero line; only its frequency and slope
    // come from parameters.
    EXPECT_FLOAT_EQ (lowCut.gain, 0.0f);
    EXPECT_NEAR (lowCut.slope, slopePercentToDb (30.0f), 1e-4f);

    const auto shelf = decay.getBand (1);
    EXPECT_EQ (shelf.type, EqualizerCurveEditor::lowShelf);
    EXPECT_FLOAT_EQ (shelf.frequency, 300.0f);
    // A time above 100 % lies above the line. Times go through percentToDb and slopes through
    // slopePercentToDb, so 40 % slope becomes about 4.44 dB here.
    EXPECT_NEAR (shelf.gain, percentToDb (150.0f), 1e-4f);
    EXPECT_NEAR (shelf.slope, slopePercentToDb (40.0f), 1e-4f);
    EXPECT_FALSE (shelf.fixedSlope);

    const auto peak = decay.getBand (2);
    EXPECT_EQ (peak.type, EqualizerCurveEditor::peak);
    EXPECT_FLOAT_EQ (peak.frequency, 1500.0f);
    // A time below 100 % lies below the line: 60 % gives about -4.44 dB.
    EXPECT_NEAR (peak.gain, percentToDb (60.0f), 1e-4f);
    EXPECT_FLOAT_EQ (peak.bandwidth, 2.5f);
    EXPECT_NEAR (peak.slope, slopePercentToDb (55.0f), 1e-4f);
    EXPECT_EQ (peak.colour, juce::Colour (0xff00ff66));

    // Pushing reports the bands back; the values written equal the parameters' own.
    EXPECT_FLOAT_EQ (value (P::decayPeakTime), 60.0f);
    // This closes the round trip: 40 % became about 4.44 dB in the band, and converting that back
    // must give 40 % again, or every push would shift the stored values a little.
    EXPECT_FLOAT_EQ (value (P::decayLowShelfSlope), 40.0f);
}

// Follows one drag through the curve, the parameter, the gestures and the undo list, then repeats
// it beyond the range.
TEST_F (OmbrelUITest, DraggingTheDecayPeakWritesItsTimeInsideAGestureAndStopsAtTheRange)
{
    processor->setParameterValue (P::decayPeakEnable, 1.0f, nullptr, true);
    makeEditor();
    auto& decay = editor->getReverbTimeEditor();
    const auto undoStatesBefore = processor->getNumUndoStates();

    // 3 dB above the line.
    dragBand (decay, 2, decay.frequencyToX (2000.0f), decay.gainToY (3.0f));

    const auto band = decay.getBand (2);
    // The gain is only near 3 dB because the handle lands on a whole pixel. The parameter is
    // therefore checked twice: closely against the gain actually reached, and loosely against the
    // intended one.
    EXPECT_NEAR (band.gain, 3.0f, 0.1f);
    EXPECT_NEAR (value (P::decayPeakTime), dbToPercent (band.gain), 0.06f);
    // 3 dB is about 141.25 %, and an error of 0.1 dB there is about 1.6 %, which explains the
    // width of 1.7.
    EXPECT_NEAR (value (P::decayPeakTime), 141.3f, 1.7f);
    // The decay editor shows its values as percentages although the band itself is kept in
    // decibels.
    EXPECT_TRUE (decay.getValueText().endsWith ("%")) << decay.getValueText();

    // One undo step; every value the drag wrote lies inside the band's gestures.
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
    // The gesture covers all four fields of the peak, including those this drag does not aim at,
    // and the snapshot has to precede each of them.
    for (const int index : { P::decayPeakFrequency, P::decayPeakTime, P::decayPeakBandWidth, P::decayPeakSlope })
    {
        SCOPED_TRACE (index);
        const int begin = log.find ("begin", index);
        ASSERT_GE (begin, 0);
        EXPECT_EQ (log.entries[static_cast<std::size_t> (begin)].undoStates, undoStatesBefore + 1);
        EXPECT_GT (log.find ("end", index), begin);
    }
    const int firstTime = log.find ("value", P::decayPeakTime);
    ASSERT_GE (firstTime, 0);
    EXPECT_GT (firstTime, log.find ("begin", P::decayPeakTime));
    // Compares the last value with the first end. A value written after the gesture had closed,
    // even inside a second gesture, would fail here.
    EXPECT_LT (log.findLast ("value", P::decayPeakTime), log.find ("end", P::decayPeakTime));

    // Past the top of the range the record and the parameter stop at 200 %.
    test::deliverMessages (*editor);
    // The 1.5 is a normalised height, not a number of decibels.
    dragBand (decay, 2, decay.frequencyToX (2000.0f), 1.5f);
    EXPECT_NEAR (value (P::decayPeakTime), 200.0f, 0.01f);
    // The curve's own record stops along with the parameter, at about 6.02 dB. Otherwise the
    // handle would show a time that the processor does not hold.
    EXPECT_NEAR (decay.getBand (2).gain, percentToDb (200.0f), 1e-3f);
}

TEST_F (OmbrelUITest, DraggingTheOutputHighCutPastTheParameterRangeSnapsBack)
{
    makeEditor();
    auto& output = editor->getEqualizerEditor();
    // The test needs an axis that reaches beyond the parameter's range. If the axis ended at 20000
    // Hz, the drag to 23000 Hz could not show that anything is limited.
    ASSERT_FLOAT_EQ (output.getMaximumFrequency(), 24000.0f);

    dragBand (output, 4, output.frequencyToX (23000.0f), 0.5f);

    // The limit has to hold in three places: the parameter, the band's record and the position of
    // the handle.
    EXPECT_FLOAT_EQ (value (P::eqHighCutFrequency), 20000.0f);
    EXPECT_FLOAT_EQ (output.getBand (4).frequency, 20000.0f);
    EXPECT_NEAR (output.getPoint (4).x, output.frequencyToX (20000.0f), 1e-5f);
}

TEST_F (OmbrelUITest, BandResetRestoresTheBandsParametersButNotItsSwitch)
{
    processor->setParameterValue (P::eqPeakEnable, 1.0f, nullptr, true);
    // The four fields are moved to their maximum, so that one the reset leaves out is noticed by
    // its value.
    for (const int index : { P::eqPeakFrequency, P::eqPeakGain, P::eqPeakBandWidth, P::eqPeakSlope })
        processor->setParameterValue (index, processor->getParameterInfo (index).maximum, nullptr, true);
    makeEditor();

    editor->bandResetRequested (&editor->getEqualizerEditor(), 2);

    for (const int index : { P::eqPeakFrequency, P::eqPeakGain, P::eqPeakBandWidth, P::eqPeakSlope })
        EXPECT_FLOAT_EQ (value (index), processor->getParameterInfo (index).defaultValue) << index;
    // The reset concerns the band's settings, so the band has to stay on and visible.
    EXPECT_FLOAT_EQ (value (P::eqPeakEnable), 1.0f);
    const auto band = editor->getEqualizerEditor().getBand (2);
    EXPECT_FLOAT_EQ (band.frequency, processor->getParameterInfo (P::eqPeakFrequency).defaultValue);
    EXPECT_FLOAT_EQ (band.gain, 0.0f);
}

TEST_F (OmbrelUITest, WheelGestureCoversTheBandsParameters)
{
    makeEditor();
    // Opens and closes the gesture of the decay low shelf directly, without a value in between, so
    // the log holds nothing but its begins and ends.
    editor->bandGestureChanged (true, &editor->getReverbTimeEditor(), 1);
    editor->bandGestureChanged (false, &editor->getReverbTimeEditor(), 1);

    std::vector<std::string> events;
    for (const auto& entry : log.entries)
        events.push_back (entry.event + " " + std::to_string (entry.index));
    // The three parameters are opened together and closed together, in the same ascending order
    // both times.
    EXPECT_EQ (events, (std::vector<std::string> { "begin 22", "begin 23", "begin 24", "end 22", "end 23", "end 24" }));

    // Another editor is ignored.
    log.entries.clear();
    // It passes the same band number as before, so only the editor's address can tell it apart.
    EqualizerCurveEditor stranger;
    editor->bandGestureChanged (true, &stranger, 1);
    EXPECT_TRUE (log.entries.empty());
}

//==============================================================================
TEST_F (OmbrelUITest, LockedLevelsMoveTogether)
{
    makeEditor();
    // The levels start 6 dB apart, 2 and -4. That distance is what the lock has to keep, so a
    // reverb level of -10 must take the dry level to -4.
    processor->setParameterValue (P::dryLevel, 2.0f, nullptr, true);
    processor->setParameterValue (P::reverbLevel, -4.0f, nullptr, true);
    test::deliverMessages (*editor);
    editor->setValue (OmbrelUI::lockLevelsPropertyId, true);
    EXPECT_TRUE (child<juce::Button> ("lockLevelsButton").getToggleState());

    auto& reverb = child<juce::Slider> ("Reverb Level");
    // The start of the drag is announced first, as it would be with a real mouse, before the value
    // changes.
    editor->sliderDragStarted (&reverb);
    reverb.setValue (-10.0, juce::sendNotificationSync);
    // The dry slider follows its parameter through a message, so it is read only after delivery.
    test::deliverMessages (*editor);

    EXPECT_FLOAT_EQ (value (P::reverbLevel), -10.0f);
    EXPECT_NEAR (value (P::dryLevel), -4.0f, 1e-5f);
    EXPECT_NEAR (child<juce::Slider> ("Dry Level").getValue(), -4.0, 1e-5);
}

// This switch sets a property of the editor and a list in the processor, but no parameter. It
// still counts as an undo step.
TEST_F (OmbrelUITest, IgnoreLevelsButtonProtectsTheLevelsFromPresetsWithoutChangingParameters)
{
    makeEditor();
    const auto undoStatesBefore = processor->getNumUndoStates();

    click ("ignoreLevelsButton");

    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
    // An empty log shows that neither a value nor a gesture was reported.
    EXPECT_TRUE (log.entries.empty());
    EXPECT_TRUE (editor->getValue<bool> (OmbrelUI::ignoreLevelsPropertyId, false));
    EXPECT_EQ (processor->getIgnoredParameters(), (std::set<int> { 0, 1, 2 }));

    click ("ignoreLevelsButton");
    // The second click has to take the three parameters off the list again.
    EXPECT_TRUE (processor->getIgnoredParameters().empty());

    PropertyNameList persistent;
    editor->getPersistentProperties (persistent);
    // Needed before the last two entries are reached from the end; with fewer, std::prev would
    // step outside the list.
    ASSERT_GE (persistent.size(), 2u);
    EXPECT_EQ (*std::prev (persistent.end(), 2), (std::pair<std::string, int> { "LockLevels", 1 }));
    EXPECT_EQ (persistent.back(), (std::pair<std::string, int> { "IgnoreLevels", 0 }));
}

TEST_F (OmbrelUITest, FrequencyRangeEndsAtHalfTheSampleRate)
{
    const audio::SpeakerConfiguration fast { 2, 96000.0 };
    // Prepares the processor again in place of the fixture's 48 kHz. It comes before makeEditor,
    // so the editor starts with the new rate and its top frequency is 96000 / 2 = 48000 Hz.
    processor->prepare (fast, fast);
    makeEditor();

    EXPECT_FLOAT_EQ (editor->getMaximumFrequency(), 48000.0f);
    EXPECT_FLOAT_EQ (editor->getReverbTimeEditor().getMaximumFrequency(), 48000.0f);
    EXPECT_FLOAT_EQ (editor->getEqualizerEditor().getMaximumFrequency(), 48000.0f);
    EXPECT_EQ (child<ui::Axis> ("eqFrequencyAxis").getRange().second, 48000.0);
}

// The layout follows the size: the right-hand panels split the height by proportion (rounded
// half to even), the curve editors and their axes stay inside their panels, each strip of band
// switches is one unbroken row ending at the same distance from the right edge, and the
// ignore-levels button keeps to the left of the header's preset area.
TEST_F (OmbrelUITest, LayoutFollowsTheEditorsSize)
{
    makeEditor();
    // The second and third sizes make the proportions fall between whole pixels, so the rounding
    // is tested as well.
    const std::pair<int, int> sizes[] = { { 800, 580 }, { 1037, 713 }, { 1200, 901 } };
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        editor->setSize (width, height);

        // For a height of 713 this is 320.85, rounded to 321, and the lower panel starts at
        // 384.81, rounded to 385. A layout that cut off the fraction would be one pixel out in
        // both.
        const int panelHeight = static_cast<int> (std::nearbyint (0.45f * static_cast<float> (height)));
        const int lowerTop = static_cast<int> (std::nearbyint (0.5397f * static_cast<float> (height)));
        EXPECT_EQ (child<juce::Component> ("upperPanel").getBounds(), juce::Rectangle<int> (320, 48, width - 320, panelHeight));
        EXPECT_EQ (child<juce::Component> ("lowerPanel").getBounds(),
                   juce::Rectangle<int> (320, lowerTop, width - 320, panelHeight));

        const auto lowerPanel = child<juce::Component> ("lowerPanel").getBounds();
        EXPECT_EQ (child<ui::Axis> ("eqFrequencyAxis").getBottom(), lowerPanel.getBottom());
        // Containment is checked, not exact bounds, so the space left for the axes can change
        // without breaking this test.
        EXPECT_TRUE (lowerPanel.contains (editor->getEqualizerEditor().getBounds()));
        EXPECT_TRUE (child<juce::Component> ("upperPanel").getBounds().contains (editor->getReverbTimeEditor().getBounds()));

        for (const char* strip : { "EQ", "Decay" })
        {
            SCOPED_TRACE (strip);
            // Holds the right edge of the previous button; -1 means that there is none yet, so the
            // first button's position is not prescribed.
            int x = -1;
            for (const char* band : { "Low Cut", "Low Shelf", "Peak", "High Shelf", "High Cut" })
            {
                const auto bounds = child<ui::IconButton> ((std::string (strip) + " " + band + " Enable").c_str()).getBounds();
                if (x >= 0)
                {
                    // A gap or an overlap of even one pixel fails.
                    EXPECT_EQ (bounds.getX(), x);
                }
                x = bounds.getRight();
            }
            // After the last button x is the end of the strip. At a width of 800 it is 782 for the
            // EQ strip and 783 for the Decay strip.
            EXPECT_EQ (x, width - (std::string (strip) == "EQ" ? 18 : 17));
        }

        EXPECT_EQ (child<ui::IconButton> ("ignoreLevelsButton").getRight(), editor->getHeader().getPresetAreaX() - 8);
        // The meter takes up the whole change in height: 176 pixels at 580 and 497 at 901.
        EXPECT_EQ (editor->getLevelMeter().getHeight(), height - 404);
    }
}

//==============================================================================
// Scripted sessions of the editor under a host that records automation: a processor wrapper
// stands for the plug-in and a recording listener for the host. Per parameter, the host must see
// each gesture begin once and end once, never one inside another, and every value between them;
// the processor must not see gestures nested either.
class OmbrelUIHostGestureTest : public OmbrelUITest
{
protected:
    using Texts = std::vector<std::string>;

    // The wrapper and the host already exist when this body runs. The equaliser peak is switched
    // on so that band 2 has a handle, and given 4 dB so that a reset to 0 is a real change.
    // Clearing the host last keeps this preparation out of what the tests examine.
    OmbrelUIHostGestureTest()
    {
        processor->setParameterValue (P::eqPeakEnable, 1.0f, nullptr, true);
        processor->setParameterValue (P::eqPeakGain, 4.0f, nullptr, true);
        makeEditor();
        host.clear();
    }

    /** The host's index of an engine parameter. */
    int hostIndex (int engineIndex) const
    {
        // The host's order need not match the engine's indices, so the position is searched for.
        // Entries that are not a ParameterWrapper are passed over, and an index without a match
        // raises an exception.
        const auto& parameters = wrapper->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* parameter = dynamic_cast<ParameterWrapper*> (parameters[i]);
                parameter != nullptr && parameter->getProcessorIndex() == engineIndex)
                return i;
        throw std::runtime_error ("no host parameter for " + std::to_string (engineIndex));
    }

    /** Gestures that begin inside an open one of the same parameter, or end with none open, as
        the processor reports them. */
    Texts processorGestureFaults() const
    {
        // Replays the log with one open flag per parameter. Begin, begin, end yields one "nested
        // begin", because the flag does not count depth; a further end would add "end without
        // begin".
        Texts faults;
        std::map<int, bool> open;
        for (const auto& entry : log.entries)
        {
            // Looking up an index for the first time creates it as closed.
            auto& isOpen = open[entry.index];
            if (entry.event == "begin" && isOpen)
                faults.push_back ("nested begin " + std::to_string (entry.index));
            if (entry.event == "end" && ! isOpen)
                faults.push_back ("end without begin " + std::to_string (entry.index));
            // A value leaves the flag alone; only begin and end change it.
            if (entry.event != "value")
                isOpen = entry.event == "begin";
        }
        // What is still open when the log ends was left without an end.
        for (const auto& [index, isOpen] : open)
            if (isOpen)
                faults.push_back ("never ended " + std::to_string (index));
        return faults;
    }

    // Requires both views to be free of faults. The processor can see nested gestures that the
    // host does not, so one list cannot stand in for the other.
    void expectGesturesBalanced() const
    {
        EXPECT_EQ (host.findFaults(), Texts {});
        EXPECT_EQ (processorGestureFaults(), Texts {});
    }

    /** Centre of a child control, in its own coordinates. */
    static juce::Point<int> centreOf (juce::Component& component) { return component.getLocalBounds().getCentre(); }

    // Drags upwards from the slider's centre in two moves, half the distance and then all of it.
    // The optional midway function runs between them, while the button is still held.
    void dragSlider (juce::Slider& slider, int pixelsUp, const std::function<void()>& midway = {})
    {
        const auto start = centreOf (slider);
        slider.mouseDown (event (slider, start, start));
        slider.mouseDrag (event (slider, start - juce::Point<int> (0, pixelsUp / 2), start));
        // A default-constructed std::function is empty and counts as false, so plain drags skip
        // this step.
        if (midway)
            midway();
        slider.mouseDrag (event (slider, start - juce::Point<int> (0, pixelsUp), start));
        slider.mouseUp (releaseEvent (slider, start - juce::Point<int> (0, pixelsUp), start));
    }

    void wheel (juce::Component& target, juce::ModifierKeys mods, float deltaY)
    {
        // The braces set the other fields to zero or false, leaving a purely vertical wheel
        // movement.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const auto at = centreOf (target);
        target.mouseWheelMove (event (target, at, at, mods), details);
    }

    // The band must be switched on, since one that is off has no point.
    juce::Point<int> handleOf (EqualizerCurveEditor& curve, int bandId) const
    {
        const auto point = curve.getPoint (bandId);
        return curve.toPixels ({ point.x, point.y }).roundToInt();
    }

    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    // Both are destroyed before the base class closes the editor. A test that wants the host to
    // see the closing therefore has to reset the editor itself.
    std::unique_ptr<ProcessorWrapper> wrapper = test::makeStereoHostWrapper (processor);
    test::RecordingHostListener host { *wrapper };
};

TEST_F (OmbrelUIHostGestureTest, SliderDragIsOneGesture)
{
    dragSlider (child<juce::Slider> ("Room Size"), 40);

    expectGesturesBalanced();
    EXPECT_EQ (host.countBegins (hostIndex (P::roomSize)), 1);
    // At least a begin, one value and an end.
    EXPECT_GE (host.describe (hostIndex (P::roomSize)).size(), 3u);
}

// Each fine wheel step is a gesture and an undo step of its own; none stays open.
TEST_F (OmbrelUIHostGestureTest, FineWheelStepsCloseTheirGestures)
{
    auto& knob = child<juce::Slider> ("Room Size");
    const auto undoStatesBefore = processor->getNumUndoStates();

    // Ctrl here and Alt below both have to select the fine steps.
    wheel (knob, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 1.0f);
    // The fine wheel steps at most every 50 ms of the real clock.
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    wheel (knob, juce::ModifierKeys (juce::ModifierKeys::altModifier), 1.0f);

    expectGesturesBalanced();
    // Two begins with no faults show that the first gesture was closed before the second step
    // opened its own.
    EXPECT_EQ (host.countBegins (hostIndex (P::roomSize)), 2);
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 2);
}

// A preset loaded during a drag (by the host or the header) nests its gestures inside the drag's.
TEST_F (OmbrelUIHostGestureTest, PresetLoadedDuringADragKeepsTheDragsGesture)
{
    // Taken before the drag, so loading it halfway writes to the very parameter whose gesture is
    // open.
    const auto preset = processor->createPresetXml ("Session");
    auto& knob = child<juce::Slider> ("Room Size");

    // The capture by reference is sound because dragSlider calls the function before it returns.
    dragSlider (knob, 40, [&] { processor->applyPresetXml (*preset); });

    // The settings manager's gestures do nest at the processor; the host must not see it.
    EXPECT_EQ (host.findFaults(), Texts {});
    EXPECT_EQ (host.countBegins (hostIndex (P::roomSize)), 1);
    // The drag's own end has to be the last thing the host hears of Room Size, with no value after
    // it.
    EXPECT_EQ (host.describe (hostIndex (P::roomSize)).back(), "end");
}

// A wheel step during a drag of the same band belongs to the drag: the drag's gestures stay open
// to its end and there is one undo step.
TEST_F (OmbrelUIHostGestureTest, CurveWheelDuringADragStaysInTheDragsGestures)
{
    auto& curve = editor->getEqualizerEditor();
    const auto undoStatesBefore = processor->getNumUndoStates();
    const auto start = handleOf (curve, 2);
    const auto farther = start + juce::Point<int> (0, -20);

    curve.mouseDown (event (curve, start, start));
    curve.mouseDrag (event (curve, start + juce::Point<int> (0, -10), start));
    // Shift is combined with the left button because the button is still held at this moment.
    wheel (curve, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier), 1.0f);
    curve.mouseDrag (event (curve, farther, start));
    curve.mouseUp (releaseEvent (curve, farther, start));

    expectGesturesBalanced();
    // A wheel step with a gesture of its own would either nest inside the drag's or split it, and
    // the count would then be 2.
    for (const int index : { P::eqPeakFrequency, P::eqPeakGain, P::eqPeakBandWidth, P::eqPeakSlope })
        EXPECT_EQ (host.countBegins (hostIndex (index)), 1) << index;
    EXPECT_GE (host.describe (hostIndex (P::eqPeakGain)).size(), 3u);
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
}

// Outside a drag, a wheel step is an edit of its own, with its undo step as a drag has.
TEST_F (OmbrelUIHostGestureTest, CurveWheelAloneIsAGestureAndAnUndoStep)
{
    auto& curve = editor->getEqualizerEditor();
    const auto undoStatesBefore = processor->getNumUndoStates();

    wheel (curve, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 1.0f);

    expectGesturesBalanced();
    // The host is given normalised values: the step from 4 to 5 dB reads 0.71, on the scale where
    // the default of 0 dB reads 0.50.
    EXPECT_EQ (host.describe (hostIndex (P::eqPeakGain)), (Texts { "begin", "value 0.71", "end" }));
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
    EXPECT_FLOAT_EQ (value (P::eqPeakGain), 5.0f);
}

// The reset of a double click runs inside the gestures of its press.
TEST_F (OmbrelUIHostGestureTest, DoubleClickResetRunsInsideThePress)
{
    auto& curve = editor->getEqualizerEditor();
    const auto at = handleOf (curve, 2);

    curve.mouseDown (event (curve, at, at));
    curve.mouseUp (releaseEvent (curve, at, at));
    // The second press carries a click count of 2, and the double click is delivered before its
    // release, so the reset falls between that press's begin and end.
    curve.mouseDown (event (curve, at, at, leftButton, 2));
    curve.mouseDoubleClick (event (curve, at, at, leftButton, 2));
    curve.mouseUp (releaseEvent (curve, at, at, 2));

    expectGesturesBalanced();
    EXPECT_FLOAT_EQ (value (P::eqPeakGain), processor->getParameterInfo (P::eqPeakGain).defaultValue);
    // The first click gives an empty gesture, begin and end without a value. Only the second
    // contains the reset.
    EXPECT_EQ (host.describe (hostIndex (P::eqPeakGain)), (Texts { "begin", "end", "begin", "value 0.50", "end" }));
}

// With "LockLevels" on, the other level fader follows inside a gesture of its own that ends with
// the drag.
TEST_F (OmbrelUIHostGestureTest, LockedLevelFaderFollowsInsideAGesture)
{
    editor->setValue (OmbrelUI::lockLevelsPropertyId, true);
    // The distance between the faders is noted before the drag and must be found again after it,
    // whatever level the drag reaches.
    const auto differenceBefore = value (P::dryLevel) - value (P::reverbLevel);
    const auto undoStatesBefore = processor->getNumUndoStates();

    dragSlider (child<juce::Slider> ("Reverb Level"), 30);
    test::deliverMessages (*editor);

    expectGesturesBalanced();
    EXPECT_EQ (host.countBegins (hostIndex (P::reverbLevel)), 1);
    EXPECT_EQ (host.countBegins (hostIndex (P::dryLevel)), 1);
    EXPECT_GE (host.describe (hostIndex (P::dryLevel)).size(), 3u);
    EXPECT_NEAR (value (P::dryLevel) - value (P::reverbLevel), differenceBefore, 0.051f);
    // Two parameters moved, but the user made one edit, so there is one step to undo.
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
}

// A change of algorithm is one gesture of "Algorithm" and rewrites no stored parameter.
TEST_F (OmbrelUIHostGestureTest, ChoosingLegacyHallChangesOnlyTheAlgorithm)
{
    child<juce::ComboBox> ("Algorithm").setSelectedId (2, juce::sendNotificationSync);
    test::deliverMessages (*editor);

    expectGesturesBalanced();
    // A set, because the question is which parameters were changed and not how often.
    std::set<int> heardByTheHost;
    for (const auto& event : host.getEvents())
        if (event.kind == test::RecordingHostListener::Kind::value)
            heardByTheHost.insert (event.parameter);
    // The host's events carry positions in its own list, so the engine index is translated first;
    // the log below uses engine indices directly.
    EXPECT_EQ (heardByTheHost, (std::set<int> { hostIndex (P::algorithm) }));

    // Nothing changed where the host cannot hear it either.
    std::set<int> changed;
    for (const auto& entry : log.entries)
        if (entry.event == "value")
            changed.insert (entry.index);
    EXPECT_EQ (changed, (std::set<int> { P::algorithm }));
}

// A host may close the editor while the mouse is still held: no gesture may outlive it.
TEST_F (OmbrelUIHostGestureTest, ClosingTheEditorDuringADragEndsItsGestures)
{
    // Starts a drag and leaves the button down; no case sends a release.
    struct Case
    {
        const char* name;
        std::function<void()> startDrag;
    };
    const Case cases[] = {
        { "curve handle",
          [this]
          {
              auto& curve = editor->getEqualizerEditor();
              const auto start = handleOf (curve, 2);
              curve.mouseDown (event (curve, start, start));
              curve.mouseDrag (event (curve, start + juce::Point<int> (0, -10), start));
          } },
        { "locked level fader",
          [this]
          {
              // With the lock on, the drag also opens a gesture for the other fader, so closing
              // the editor has to end two.
              editor->setValue (OmbrelUI::lockLevelsPropertyId, true);
              auto& fader = child<juce::Slider> ("Dry Level");
              const auto start = centreOf (fader);
              fader.mouseDown (event (fader, start, start));
              fader.mouseDrag (event (fader, start - juce::Point<int> (0, 20), start));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs a fresh editor, because the previous one was destroyed in the middle of
        // its drag. Clearing the log and the host confines the checks to this case.
        makeEditor();
        host.clear();

        c.startDrag();
        // The gestures have to be closed by the destruction itself, while the processor and the
        // host are still there to hear it.
        editor.reset();

        expectGesturesBalanced();
        // Makes sure that the drag reached the host at all; with no events the balance check would
        // pass without proving anything.
        EXPECT_FALSE (host.getEvents().empty());
    }
}

} // namespace
} // namespace kelm::editor::ombrel_ui_test
