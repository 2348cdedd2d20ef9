#include "editor/OmbrelBasicUI.h"

#include "engine/product/OmbrelBasicProcessor.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "platform/system/DesktopOpener.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TempDataFolders.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::editor
{
namespace
{

using audio::OmbrelBasicProcessor;
using Program = OmbrelBasicProcessor::ReverbProgram;

constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;
constexpr int mixIndex = OmbrelBasicProcessor::mixParameterIndex;

/** Records the processor's notifications with the number of undo snapshots at that moment. */
class ProcessorLog : public audio::BaseAudioProcessor::Listener
{
public:
    explicit ProcessorLog (OmbrelBasicProcessor& processorToWatch) : processor (processorToWatch) {}

    void parameterChanged (int index, float value, const void*) override
    {
        record ("value " + std::to_string (index) + " " + juce::String (value, 1).toStdString());
    }
    void parameterGestureBegan (int index) override { record ("begin " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { record ("end " + std::to_string (index)); }

    struct Entry
    {
        std::string event;
        std::size_t undoStates;
    };
    std::vector<Entry> entries;

private:
    void record (std::string event) { entries.push_back ({ std::move (event), processor.getNumUndoStates() }); }

    OmbrelBasicProcessor& processor;
};

/** The editor with the browser replaced by a list of the addresses it was asked to open. */
class TestableBasicUI : public OmbrelBasicUI
{
public:
    using OmbrelBasicUI::OmbrelBasicUI;
    std::vector<juce::String> openedPages;

protected:
    void openWebPage (const juce::String& address) override { openedPages.push_back (address); }
};

class OmbrelBasicUITest : public ::testing::Test
{
protected:
    OmbrelBasicUITest()
    {
        processor->setMaximumBlockSize (blockSize);
        processor->prepare (stereo, stereo);
        processor->addListener (&log);
    }

    ~OmbrelBasicUITest() override
    {
        processor->removeListener (&log);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    std::unique_ptr<TestableBasicUI> makeEditor()
    {
        auto editor = std::make_unique<TestableBasicUI> (processor.get());
        editor->updateControls();
        return editor;
    }

    /** Which program buttons are on, in program order. */
    static std::vector<bool> toggledPrograms (const OmbrelBasicUI& editor)
    {
        std::vector<bool> states;
        for (int program = 0; program < 4; ++program)
            states.push_back (editor.getProgramButton (program).getToggleState());
        return states;
    }

    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position, juce::Point<int> downPosition)
    {
        const auto time = juce::Time (eventTime += 100);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, time, downPosition.toFloat(), time, 1, false);
    }

    static constexpr int blockSize = 512;
    const audio::SpeakerConfiguration stereo { 2, 48000.0 };

    juce::ScopedJuceInitialiser_GUI gui;
    test::TempDataFolders folders;
    std::unique_ptr<OmbrelBasicProcessor> processor = std::make_unique<OmbrelBasicProcessor>();
    ProcessorLog log { *processor };
    juce::int64 eventTime = 1000;
};

//==============================================================================
TEST_F (OmbrelBasicUITest, StopsListeningToTheProcessorBeforeItsPartsGo)
{
    // Its configuration callback prepares the level meter, on the thread that prepares.
    auto editor = makeEditor();
    test::ListeningWhenPartGoes meter { *editor, editor->getLevelMeter() };
    ASSERT_TRUE (processor->hasListener (editor.get()));

    editor.reset();
    EXPECT_EQ (meter.deletions, 1);
    EXPECT_FALSE (meter.stillListening);
}

TEST_F (OmbrelBasicUITest, HasAFixedSizeWithTheMeterAndAxisFollowingTheHeight)
{
    auto editor = makeEditor();

    EXPECT_EQ (editor->getWidth(), 512);
    EXPECT_EQ (editor->getHeight(), 456);
    EXPECT_FALSE (editor->isResizable());

    PropertyNameList persistent;
    editor->getPersistentProperties (persistent);
    for (const auto& property : persistent)
        EXPECT_NE (property.second, audio::ProcessorUI::widthPropertyId) << property.first;

    // A host may still force a size: the layout keeps its distances to the bottom edge.
    for (const int height : { 456, 600 })
    {
        SCOPED_TRACE (height);
        editor->setSize (512, height);
        EXPECT_EQ (editor->getHeader().getBounds(), juce::Rectangle<int> (0, 0, 512, 48));
        EXPECT_EQ (editor->getLevelMeter().getBounds(), juce::Rectangle<int> (57, 111, 24, height - 151));
        EXPECT_EQ (editor->getLevelAxis().getBounds(), juce::Rectangle<int> (14, 95, 44, height - 119));
    }

    const auto range = editor->getLevelAxis().getRange();
    EXPECT_EQ (range.first, -60.0);
    EXPECT_EQ (range.second, 0.0);
}

// Each program button: an undo snapshot first, then "Program" set outside any gesture; once the
// processor's message arrives only that button is on.
TEST_F (OmbrelBasicUITest, ProgramButtonsSetProgramOutsideAGestureAfterAnUndoSnapshot)
{
    auto editor = makeEditor();
    test::deliverMessages (*editor);
    EXPECT_EQ (toggledPrograms (*editor), (std::vector<bool> { false, false, true, false })); // Hall

    struct Case
    {
        const char* name;
        Program program;
        std::vector<bool> toggled;
    };
    const Case cases[] = {
        { "Plate", Program::plate, { true, false, false, false } },
        { "Room", Program::room, { false, true, false, false } },
        { "Lush hall", Program::lushHall, { false, false, false, true } },
        { "Hall", Program::hall, { false, false, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& button = editor->getProgramButton (static_cast<int> (c.program));
        EXPECT_EQ (button.getButtonText(), c.name);
        EXPECT_EQ (button.getName(), "Program");

        log.entries.clear();
        const auto undoStatesBefore = processor->getNumUndoStates();
        button.triggerClick();
        test::deliverMessages (*editor);

        EXPECT_EQ (processor->getParameterValue (programIndex), static_cast<float> (c.program));
        ASSERT_EQ (log.entries.size(), 1u);
        EXPECT_EQ (log.entries[0].event, "value 0 " + juce::String (static_cast<float> (c.program), 1).toStdString());
        EXPECT_EQ (log.entries[0].undoStates, undoStatesBefore + 1);
        EXPECT_EQ (toggledPrograms (*editor), c.toggled);
    }
}

TEST_F (OmbrelBasicUITest, ImageButtonOpensTheUpgradePageAndIsNoUndoStep)
{
    auto editor = makeEditor();
    const auto undoStatesBefore = processor->getNumUndoStates();

    editor->getImageButton().triggerClick();
    test::deliverMessages (*editor);

    EXPECT_EQ (editor->openedPages, std::vector<juce::String> { OmbrelBasicUI::getUpgradePageAddress() });
    // One maker's address, which the header's logo opens too.
    EXPECT_EQ (OmbrelBasicUI::getUpgradePageAddress(),
               juce::String (ui::ProcessorHeaderComponent::makerWebAddress) + "ombrel-dizez-2");
    EXPECT_EQ (OmbrelBasicUI::getUpgradePageAddress(), "https://kelm-digital.example/ombrel-dizez-2");
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore);
    EXPECT_TRUE (log.entries.empty());
}

// A click that changes no setting is no undo step: Undo stays as it was and the step that Redo
// would bring back is kept. The picture with no browser opener on the system shows nothing at
// all; the program button of the program in force sets what is already set.
TEST_F (OmbrelBasicUITest, ClicksThatChangeNothingAreNoUndoStep)
{
    const test::ScopedEnvironmentVariable noOpener (platform::desktopOpenerVariable,
                                                    (folders.getUserDataFolder() / "no-such-opener").c_str());
    // The real editor, whose page goes to the system's opener.
    OmbrelBasicUI editor (processor.get());
    editor.updateControls();

    struct Case
    {
        const char* name;
        std::function<juce::Button&()> button;
    };
    const Case cases[] = {
        { "picture without an opener", [&]() -> juce::Button& { return editor.getImageButton(); } },
        { "program in force", [&]() -> juce::Button& { return editor.getProgramButton (static_cast<int> (Program::hall)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A step to redo: "Room" chosen, then undone back to "Hall".
        editor.getProgramButton (static_cast<int> (Program::room)).triggerClick();
        test::deliverMessages (editor);
        processor->undo();
        test::deliverMessages (editor);
        ASSERT_EQ (processor->getParameterValue (programIndex), static_cast<float> (Program::hall));
        const auto undoStates = processor->getNumUndoStates();
        const auto redoStates = processor->getNumRedoStates();
        ASSERT_GT (redoStates, 0u);
        log.entries.clear();

        c.button().triggerClick();
        test::deliverMessages (editor);

        EXPECT_EQ (processor->getNumUndoStates(), undoStates);
        EXPECT_EQ (processor->getNumRedoStates(), redoStates);
        EXPECT_EQ (processor->getParameterValue (programIndex), static_cast<float> (Program::hall));
        EXPECT_TRUE (log.entries.empty());
    }
}

// The knob is bound to "Mix": a drag sends its values inside one gesture, and the undo snapshot
// is already there when the gesture begins.
TEST_F (OmbrelBasicUITest, MixKnobEditsMixInsideAGestureAfterAnUndoSnapshot)
{
    processor->setParameterValue (mixIndex, 50.0f, nullptr, true);
    auto editor = makeEditor();
    auto& knob = editor->getMixKnob();
    EXPECT_EQ (knob.getName(), "Mix");
    EXPECT_EQ (knob.getParameterIndex(), mixIndex);
    EXPECT_NEAR (knob.getValue(), 50.0, 1e-4); // snapped to the float step

    log.entries.clear();
    const auto undoStatesBefore = processor->getNumUndoStates();
    const juce::Point<int> pressedAt { 160, 150 };
    knob.mouseDown (mouseEvent (knob, pressedAt, pressedAt));
    knob.mouseDrag (mouseEvent (knob, { 160, 120 }, pressedAt));
    knob.mouseUp (mouseEvent (knob, { 160, 120 }, pressedAt));

    ASSERT_GE (log.entries.size(), 3u);
    EXPECT_EQ (log.entries.front().event, "begin 1");
    EXPECT_EQ (log.entries.front().undoStates, undoStatesBefore + 1);
    EXPECT_EQ (log.entries.back().event, "end 1");
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);
    EXPECT_GT (processor->getParameterValue (mixIndex), 50.0f);
    EXPECT_FLOAT_EQ (processor->getParameterValue (mixIndex), static_cast<float> (knob.getValue()));
}

// Resetting the knob by double-click is one undo step, and undoing it brings the old "Mix" back:
// the two clicks before the double-click change nothing and make no step.
TEST_F (OmbrelBasicUITest, DoubleClickResetOfTheMixKnobIsOneUndoStep)
{
    processor->setParameterValue (mixIndex, 30.0f, nullptr, true);
    auto editor = makeEditor();
    auto& knob = editor->getMixKnob();
    const auto undoStatesBefore = processor->getNumUndoStates();

    const juce::Point<int> at { 160, 150 };
    for (int click = 0; click < 2; ++click)
    {
        knob.mouseDown (mouseEvent (knob, at, at));
        knob.mouseUp (mouseEvent (knob, at, at));
    }
    knob.mouseDoubleClick (mouseEvent (knob, at, at));

    EXPECT_FLOAT_EQ (processor->getParameterValue (mixIndex), 100.0f);
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore + 1);

    processor->undo();
    EXPECT_FLOAT_EQ (processor->getParameterValue (mixIndex), 30.0f);
}

// A typed text without a number leaves "Mix" as it was (the framework would read it as 0, fully
// dry) and makes no undo step.
TEST_F (OmbrelBasicUITest, TypingTextWithoutANumberKeepsTheMix)
{
    processor->setParameterValue (mixIndex, 30.0f, nullptr, true);
    auto editor = makeEditor();
    auto& knob = editor->getMixKnob();
    juce::Label* box = nullptr;
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    const auto undoStatesBefore = processor->getNumUndoStates();

    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText ("abc", false);
    box->hideEditor (false);

    EXPECT_FLOAT_EQ (processor->getParameterValue (mixIndex), 30.0f);
    EXPECT_EQ (box->getText(), knob.getTextFromValue (30.0));
    EXPECT_EQ (processor->getNumUndoStates(), undoStatesBefore);
}

// Host automation arrives on another thread; the controls follow only on the message thread.
TEST_F (OmbrelBasicUITest, ProcessorChangesReachTheControlsOnTheMessageThread)
{
    auto editor = makeEditor();
    test::deliverMessages (*editor);

    std::thread host (
        [this]
        {
            processor->setParameterValue (programIndex, static_cast<float> (Program::room), nullptr, true);
            processor->setParameterValue (mixIndex, 25.0f, nullptr, true);
        });
    host.join();

    EXPECT_EQ (toggledPrograms (*editor), (std::vector<bool> { false, false, true, false }));
    EXPECT_NE (editor->getMixKnob().getValue(), 25.0);

    test::deliverMessages (*editor);

    EXPECT_EQ (toggledPrograms (*editor), (std::vector<bool> { false, true, false, false }));
    EXPECT_NEAR (editor->getMixKnob().getValue(), 25.0, 1e-4);
}

// While the editor lives the engine's output reaches the meter; after it is gone the engine goes
// on rendering without it (a sanitizer run sees any write into the deleted meter).
TEST_F (OmbrelBasicUITest, LevelMeterIsAnAudioWriterForTheEditorsLife)
{
    processor->setParameterValue (mixIndex, 0.0f, nullptr, true); // dry: the first block is loud
    const audio::Signal32 input (2, blockSize, 0.5f);

    auto editor = makeEditor();
    auto& meter = editor->getLevelMeter();
    EXPECT_EQ (meter.getName(), "levelMeter");
    EXPECT_EQ (meter.getNumQueuedSamples(), 0);

    processor->process (input, false);
    EXPECT_EQ (meter.getNumQueuedSamples(), blockSize);

    editor.reset();
    const auto output = processor->process (input, false);
    EXPECT_EQ (output.getNumChannels(), 2);
}

// A new output layout or sample rate re-prepares the meter and leaves the controls alone.
TEST_F (OmbrelBasicUITest, NewOutputConfigurationPreparesTheMeterOnly)
{
    auto editor = makeEditor();
    test::deliverMessages (*editor);
    EXPECT_EQ (editor->getLevelMeter().getWindowSize(), 960); // 1/50 s at 48 kHz

    // A mark that only updateControls would clear.
    auto& plateButton = editor->getProgramButton (static_cast<int> (Program::plate));
    plateButton.setToggleState (true, juce::dontSendNotification);

    std::thread host ([this] { processor->prepare ({ 2, 96000.0 }, { 2, 96000.0 }); });
    host.join();
    test::deliverMessages (*editor);

    EXPECT_EQ (editor->getLevelMeter().getWindowSize(), 1920);
    EXPECT_TRUE (plateButton.getToggleState());
}

TEST_F (OmbrelBasicUITest, TextsAndThePageAddressPassTheTranslation)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: German\n"
        "\"Hall\" = \"Saal\"\n"
        "\"Reverb mix (%)\" = \"Hallanteil (%)\"\n"
        "\"Output level (dB)\" = \"Ausgangspegel (dB)\"\n"
        "\"Click to use a room reverb simulation\" = \"Klicken Sie fuer einen Raumhall\"\n"
        "\"https://kelm-digital.example/ombrel-dizez-2\" = \"https://kelm-digital.example/de/ombrel-dizez-2\"\n",
        false));

    auto editor = makeEditor();

    EXPECT_EQ (editor->getProgramButton (static_cast<int> (Program::hall)).getButtonText(), "Saal");
    EXPECT_EQ (editor->getProgramButton (static_cast<int> (Program::room)).getTooltip(), "Klicken Sie fuer einen Raumhall");
    EXPECT_EQ (editor->getLevelAxis().getTitle(), "Ausgangspegel (dB)");

    juce::Label* mixLabel = nullptr;
    for (auto* child : editor->getChildren())
        if (child->getName() == "new label")
            mixLabel = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (mixLabel, nullptr);
    EXPECT_EQ (mixLabel->getText(), "Hallanteil (%)");

    editor->getImageButton().triggerClick();
    test::deliverMessages (*editor);
    EXPECT_EQ (editor->openedPages, std::vector<juce::String> { "https://kelm-digital.example/de/ombrel-dizez-2" });
}

// The upgrade image replaces the award badge from 1 January 2020, local time, on.
TEST_F (OmbrelBasicUITest, UpgradeImageIsShownAfterTheReferenceDate)
{
    const auto reference = juce::Time (2020, 0, 1, 0, 0, 0, 0, true).toMilliseconds();
    EXPECT_FALSE (OmbrelBasicUI::offersUpgrade (reference - 86400000));
    EXPECT_FALSE (OmbrelBasicUI::offersUpgrade (reference));
    EXPECT_TRUE (OmbrelBasicUI::offersUpgrade (reference + 1));

    // Today lies after it: the built editor shows the blue upgrade disc and its tooltip.
    auto editor = makeEditor();
    auto& button = editor->getImageButton();
    EXPECT_EQ (button.getTooltip(), "Click here to learn more about the full version of Ombrel 2 and how to upgrade");
    const auto image = button.getNormalImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 192);
    const auto discColour = image.getPixelAt (96, 170); // below the bars, inside the disc
    EXPECT_GT (discColour.getAlpha(), 200);
    EXPECT_GT (discColour.getBlue(), discColour.getRed());
}

} // namespace
} // namespace kelm::editor
