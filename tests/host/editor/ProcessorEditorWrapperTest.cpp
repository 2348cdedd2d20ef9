/*
 * Opens editors through a processor wrapper and checks the shell component that comes back
 * together with the UI inside it. The fake processors supply a TestUI, fail on request, or add a
 * control for a parameter whose index leaves a gap. Tests open the shell with openEditor and reach
 * the inner UI with uiOf, then look at size, look and feel, stored settings, host-dependent
 * scaling and parameter numbering. A shell is destroyed before its wrapper: locals are declared
 * wrapper first, and the one explicit teardown keeps the same order.
 */
#include "host/editor/ProcessorEditorWrapper.h"

#include "host/editor/SharedLookAndFeel.h"
#include "platform/system/DisplayInfo.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kelm::test
{
namespace
{

/** ManagedFakeProcessor whose editor is a TestUI (or whose editor fails, on request). */
class EditableProcessor : public ManagedFakeProcessor
{
public:
    bool hasEditor() override { return true; }

    audio::ProcessorUI* createEditor() override
    {
        // Thrown before anything is allocated, so a failing editor leaves nothing behind.
        if (failEditor)
            throw std::runtime_error ("no editor today");
        return new TestUI (this);
    }

    bool failEditor = false;
};

/** EditableProcessor with a parameter "Extra" at index 7: host parameter 5 edits it. */
class EditableProcessorWithHoles : public WithExtraParameter<EditableProcessor>
{
public:
    audio::ProcessorUI* createEditor() override
    {
        // This override ignores failEditor. The knob becomes a child of the UI but stays a member
        // of the processor, since a JUCE parent does not delete its children.
        auto* ui = new TestUI (this);
        extraKnob.setName ("Extra knob");
        ui->addAndMakeVisible (extraKnob);
        return ui;
    }

    juce::Slider extraKnob; // outlives the editors of the tests below
};

class ProcessorEditorWrapperTest : public WrapperTest
{
protected:
    // Runs after the test body's locals are gone, so one test's shared look and feel is not
    // carried into the next.
    ~ProcessorEditorWrapperTest() override { deleteSharedLookAndFeel(); }

    /** The wrapper's editor as the shell it must be. */
    static std::unique_ptr<ProcessorEditorWrapper> openEditor (ProcessorWrapper& wrapper)
    {
        // The result is an owning raw pointer. A null editor gives a null shell; an editor of
        // another type is deleted here and also gives null, so the callers' ASSERT_NE reports both
        // cases without a leak.
        auto* editor = wrapper.createEditor();
        auto* shell = dynamic_cast<ProcessorEditorWrapper*> (editor);
        if (editor != nullptr && shell == nullptr)
            delete editor;
        return std::unique_ptr<ProcessorEditorWrapper> (shell);
    }

    // A cast to a reference throws std::bad_cast if the UI is not a TestUI, so no null check is
    // needed.
    static TestUI& uiOf (ProcessorEditorWrapper& shell) { return dynamic_cast<TestUI&> (shell.getUI()); }
};

//==============================================================================
TEST_F (ProcessorEditorWrapperTest, TheShellHoldsThePreparedUIAtItsSize)
{
    // Kept as a shared pointer so that the owners can be counted at the end: this one, the wrapper
    // and the shell.
    auto processor = std::make_shared<EditableProcessor>();
    auto wrapper = makeWrapper (processor);
    EXPECT_TRUE (wrapper->hasEditor());

    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    auto& ui = uiOf (*shell);

    EXPECT_EQ (ui.getParentComponent(), shell.get());
    EXPECT_TRUE (ui.isVisible());
    EXPECT_TRUE (ui.isPreparedForEditor());
    EXPECT_TRUE (ui.hasTooltipWindow());
    // Opening has to refresh the controls exactly once.
    EXPECT_EQ (ui.updateCount, 1);
    EXPECT_EQ (shell->getWidth(), 400);
    EXPECT_EQ (shell->getHeight(), 300);
    EXPECT_TRUE (shell->getTransform().isIdentity());
    EXPECT_TRUE (ui.isResizable());
    // The shell shares the processor.
    EXPECT_GE (processor.use_count(), 3);
}

TEST_F (ProcessorEditorWrapperTest, ProcessorsWithoutAWorkingEditorGiveNone)
{
    auto plain = makeWrapper (std::make_shared<FakeProcessor>());
    EXPECT_FALSE (plain->hasEditor());
    EXPECT_EQ (plain->createEditor(), nullptr);

    // Here the processor does claim an editor, but creating it throws; the wrapper has to turn the
    // exception into a null result.
    auto failing = std::make_shared<EditableProcessor>();
    failing->failEditor = true;
    auto wrapper = makeWrapper (failing);
    EXPECT_EQ (wrapper->createEditor(), nullptr);
}

TEST_F (ProcessorEditorWrapperTest, SharedLookAndFeelBecomesTheDefault)
{
    const ScopedRecordingToolkit toolkit;
    auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
    // Expected as soon as the wrapper exists, before an editor is opened.
    ASSERT_NE (sharedLookAndFeel(), nullptr);

    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), sharedLookAndFeel());
    EXPECT_EQ (&shell->getUI().getLookAndFeel(), sharedLookAndFeel());

    // The shell goes first, then the only wrapper, and with it the shared look and feel.
    shell.reset();
    wrapper.reset();
    EXPECT_EQ (sharedLookAndFeel(), nullptr);
}

TEST_F (ProcessorEditorWrapperTest, ShellAndUIFollowEachOthersSize)
{
    auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    auto& ui = uiOf (*shell);

    // The user drags the UI's corner.
    ui.setSize (520, 410);
    EXPECT_EQ (shell->getWidth(), 520);
    EXPECT_EQ (shell->getHeight(), 410);

    // The host resizes the window.
    shell->setSize (600, 450);
    // The bounds cover the position too: the UI has to stay at the shell's origin.
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 600, 450));
}

TEST_F (ProcessorEditorWrapperTest, UISettingsSurviveClosingAndReopeningThroughTheSettingsFile)
{
    {
        // The inner scope destroys the shell and then the wrapper before the settings file is
        // examined. The second wrapper gets a new processor, so what it shows can only have come
        // through the file.
        auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
        auto shell = openEditor (*wrapper);
        ASSERT_NE (shell, nullptr);
        auto& ui = uiOf (*shell);
        ui.setSize (640, 480);
        ui.setValue (audio::ProcessorUI::enableTooltipsPropertyId, false);
    }
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("UI-SETTINGS"));

    auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    auto& ui = uiOf (*shell);

    EXPECT_EQ (ui.getWidth(), 640);
    EXPECT_EQ (ui.getHeight(), 480);
    EXPECT_EQ (shell->getWidth(), 640);
    // The fallback passed here is true, so false proves that a stored value was found.
    EXPECT_FALSE (ui.getValue (audio::ProcessorUI::enableTooltipsPropertyId, true));
    EXPECT_FALSE (ui.hasTooltipWindow());
}

TEST_F (ProcessorEditorWrapperTest, StoredSizeBelowTheDesignedSizeIsNotApplied)
{
    {
        auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
        auto shell = openEditor (*wrapper);
        ASSERT_NE (shell, nullptr);
        // A size below the minimum, as another version of the editor might have left it.
        shell->getUI().setSize (100, 80);
    }

    auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    // The stored 100 x 80 is dropped as a whole, and the UI opens at its designed 400 x 300.
    EXPECT_EQ (shell->getUI().getWidth(), 400);
    EXPECT_EQ (shell->getUI().getHeight(), 300);
}

TEST_F (ProcessorEditorWrapperTest, HostRulesForScalingAndResizing)
{
    struct Case
    {
        const char* hostPath;
        bool scaled;
        bool resizable;
    };
    // The paths vary in letter case, in suffix and in separator. The rows also show that scaling
    // and resizing are separate rules: EDIUS is scaled but fixed in size, while Resolve is scaled
    // and resizable.
    const Case cases[] = {
        { "/opt/resolve/bin/resolve", true, true },
        { "C:\\Program Files\\Grass Valley\\EDIUS X\\EDIUS.exe", true, false },
        { "/usr/bin/Resolve-Studio", true, true },
        { "/usr/bin/reaper", false, true },
    };

    // 96 dpi counts as a scale of 1, so a display of 144 dpi would give 1.5.
    const auto expectedScale = static_cast<float> (platform::getMainDisplayDpi() / 96.0);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.hostPath);
        auto wrapper = makeWrapper (std::make_shared<EditableProcessor>());
        // Has to be set before the editor is opened, because the transform and the resizable flag
        // are checked right after opening.
        wrapper->setHostPathOverride (testCase.hostPath);
        auto shell = openEditor (*wrapper);
        ASSERT_NE (shell, nullptr);

        const auto transform = shell->getTransform();
        if (testCase.scaled)
            EXPECT_EQ (transform, juce::AffineTransform::scale (expectedScale));
        else
            EXPECT_TRUE (transform.isIdentity());
        EXPECT_EQ (shell->getUI().isResizable(), testCase.resizable);
    }
}

TEST_F (ProcessorEditorWrapperTest, HostHighlightAndControlLookupUseHostParameterNumbers)
{
    auto processor = std::make_shared<EditableProcessorWithHoles>();
    auto wrapper = makeWrapper (processor);
    ASSERT_EQ (wrapper->getParameters().size(), 6); // indices 0 to 4 and 7
    auto shell = openEditor (*wrapper);
    ASSERT_NE (shell, nullptr);
    auto& ui = uiOf (*shell);

    EXPECT_EQ (shell->getControlParameterIndex (ui.gainSlider), 0);
    // Host numbers count the existing parameters without gaps: indices 0 to 4 keep their numbers,
    // and index 7 becomes number 5.
    EXPECT_EQ (shell->getControlParameterIndex (processor->extraKnob), 5);
    EXPECT_EQ (shell->getControlParameterIndex (ui.gainLabel), 0); // named like a parameter
    juce::Component unnamed;
    EXPECT_EQ (shell->getControlParameterIndex (unnamed), -1);

    shell->setControlHighlight ({ 5, true, juce::Colours::orange });
    EXPECT_EQ (processor->extraKnob.findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::orange);
    // The host's number 5 is translated on the way in, so the UI keeps the highlight under the
    // processor's own index.
    EXPECT_EQ (ui.getControlHighlights().count (EditableProcessorWithHoles::extraIndex), 1u);

    // Numbers the host does not have change nothing.
    shell->setControlHighlight ({ 42, true, juce::Colours::red });
    // Still the single entry from number 5; with six parameters the highest host number is 5, so
    // 42 is ignored.
    EXPECT_EQ (ui.getControlHighlights().size(), 1u);
}

} // namespace
} // namespace kelm::test
