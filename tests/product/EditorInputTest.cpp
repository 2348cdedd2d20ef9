// The product's editor as a host shows it, worked through its window as the window system delivers
// input (pointer presses, wheel notches and keys reach the window's peer, which routes them as it
// routes real ones): where the keyboard goes after the about box and in the preferences, and what
// undo and redo do around the A/B comparison.

#include "editor/OmbrelBasicUI.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "host/editor/ProcessorEditorWrapper.h"
#include "host/editor/PropertyPageComponent.h"
#include "product/OmbrelBasicWrapper.h"
#include "tests/support/DisplayErrors.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/TempDataFolders.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelm::test
{
namespace
{

using audio::OmbrelBasicProcessor;
using Program = OmbrelBasicProcessor::ReverbProgram;

class EditorInputTest : public ::testing::Test
{
protected:
    EditorInputTest()
    {
        ignoreDisplayErrors();
        audio::OmbrelBasicProcessor::setEditorFactory ([] (audio::OmbrelBasicProcessor& processor) -> audio::ProcessorUI*
                                                       { return new editor::OmbrelBasicUI (&processor); });
        plugin.reset (createPluginFilter());
        shell.reset (plugin->createEditor());
        if (dynamic_cast<ProcessorEditorWrapper*> (shell.get()) == nullptr)
            throw std::runtime_error ("the product editor was not made");

        // As a host shows it: a window of its own, in front, with the keyboard.
        shell->addToDesktop (0);
        shell->setVisible (true);
        shell->toFront (true);
        waitForKeyboard (*shell->getPeer());
    }

    ~EditorInputTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        shell.reset();
        plugin.reset();
        deliverQueuedMessages();
    }

    editor::OmbrelBasicUI& ui() const
    {
        return static_cast<editor::OmbrelBasicUI&> (static_cast<ProcessorEditorWrapper&> (*shell).getUI());
    }

    juce::Component& headerChild (const juce::String& name) const
    {
        for (auto* child : ui().getHeader().getChildren())
            if (child->getName() == name)
                return *child;
        throw std::runtime_error ("no header child " + name.toStdString());
    }

    /** A left click at the point of the component (its centre by default), as the window system
        delivers one: the window comes to the front with the keyboard, then the press and the
        release reach its peer. */
    void click (juce::Component& target, std::optional<juce::Point<int>> at = {})
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr) << target.getName();
        const auto position =
            peer->getComponent().getLocalPoint (&target, at.value_or (target.getLocalBounds().getCentre())).toFloat();
        // The pointer gets there first, as it does on the screen.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 1.0f, 0.0f,
                                nextEventTime());
        peer->toFront (true);
        waitForKeyboard (*peer);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, nextEventTime());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 1.0f, 0.0f,
                                nextEventTime());
        deliverMessages();
    }

    /** Lets the display's focus event reach the window. Until it has, the framework does not
        count the process as the one in front, and an open menu closes itself within 10 ms of
        real time: a click would then race the display on a slow machine. */
    static void waitForKeyboard (juce::ComponentPeer& peer)
    {
        deliverMessagesUntil ([&peer] { return peer.isFocused() && juce::Process::isForegroundProcess(); });
    }

    /** One notch of the wheel towards the user over the component, as X reports it. */
    void wheelDown (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MouseWheelDetails notch {};
        notch.deltaY = -50.0f / 256.0f;
        const auto position = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 1.0f, 0.0f,
                                nextEventTime());
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, nextEventTime(), notch);
        deliverMessages();
    }

    /** A key, to the window that holds the keyboard (the editor's when none does). */
    void press (const juce::KeyPress& key)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* peer = focused != nullptr && focused->getPeer() != nullptr ? focused->getPeer() : shell->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (key);
        deliverMessages();
    }

    /** Opens the display menu with a click and chooses an item with the keyboard: downSteps
        times Down from the top, or the last item for 0. */
    void chooseFromDisplayMenu (int downSteps)
    {
        click (headerChild ("menuButton"));
        ASSERT_TRUE (ui().getHeader().isDisplayMenuOpen());
        if (downSteps == 0)
            press (juce::KeyPress (juce::KeyPress::upKey));
        for (int step = 0; step < downSteps; ++step)
            press (juce::KeyPress (juce::KeyPress::downKey));
        press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_FALSE (ui().getHeader().isDisplayMenuOpen());
    }

    void deliverMessages()
    {
        deliverQueuedMessages();
        ui().deliverPendingChanges();
        deliverQueuedMessages();
    }

    juce::int64 nextEventTime() { return eventTime += 1000; }

    float mix() const { return ui().getProcessor()->getParameterValue (OmbrelBasicProcessor::mixParameterIndex); }

    Program program() const
    {
        return static_cast<Program> (
            static_cast<int> (ui().getProcessor()->getParameterValue (OmbrelBasicProcessor::programParameterIndex)));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempDataFolders folders;
    std::unique_ptr<juce::AudioProcessor> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> shell;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

//==============================================================================
// Closing the about box (Escape or OK) gives the keyboard back to the editor, in its window and
// in the framework, and the menu button, clicked on the way, never holds it (Return would open
// the menu again).
TEST_F (EditorInputTest, ClosingTheAboutBoxGivesTheKeyboardBackToTheEditor)
{
    for (const bool closeWithOk : { false, true })
    {
        SCOPED_TRACE (closeWithOk ? "OK" : "Escape");
        auto& menuButton = headerChild ("menuButton");

        chooseFromDisplayMenu (0);
        EXPECT_FALSE (menuButton.hasKeyboardFocus (false));
        // The item acts on a later turn of the message loop, once the menu is off the screen.
        ASSERT_TRUE (deliverMessagesUntil (
            [this]
            {
                const auto* about = ui().getHeader().getAboutWindow();
                return about != nullptr && about->isVisible();
            }));
        auto* window = ui().getHeader().getAboutWindow();

        if (closeWithOk)
        {
            juce::Component* ok = nullptr;
            for (auto* child : window->getContentComponent()->getChildren())
                if (child->getName() == "okButton")
                    ok = child;
            ASSERT_NE (ok, nullptr);
            click (*ok);
        }
        else
        {
            press (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        ASSERT_FALSE (window->isVisible());

        EXPECT_TRUE (ui().hasKeyboardFocus (true)) << "the keyboard is not back in the editor";
        EXPECT_FALSE (menuButton.hasKeyboardFocus (false));
        // The editor's window holds the display's keyboard again, so keys reach the editor
        // rather than whatever window the display would hand them to.
        EXPECT_TRUE (deliverMessagesUntil ([this] { return shell->getPeer()->isFocused(); }));
        EXPECT_FALSE (menuButton.hasKeyboardFocus (false));
    }
}

//==============================================================================
// Return is OK and Escape is Cancel on the preferences page, right after it opens, after a
// click on its empty part and after a change of a drop-down.
TEST_F (EditorInputTest, ReturnAndEscapeCloseThePreferences)
{
    enum class Before
    {
        nothing,
        clickOnEmptyPart,
        dropDownChanged
    };
    struct Case
    {
        const char* name;
        Before before;
        bool returnKey;
    };
    const Case cases[] = {
        { "Return at once", Before::nothing, true },
        { "Escape at once", Before::nothing, false },
        { "Return after a click", Before::clickOnEmptyPart, true },
        { "Escape after a click", Before::clickOnEmptyPart, false },
        { "Return after a drop-down", Before::dropDownChanged, true },
        { "Escape after a drop-down", Before::dropDownChanged, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui().setValue (audio::ProcessorUI::enableTooltipsPropertyId, true);

        // "Help...", "Show Preferences...", "About ...".
        chooseFromDisplayMenu (2);
        ASSERT_TRUE (deliverMessagesUntil (
            [this]
            {
                const auto* shown = ui().getPreferencesPage();
                return shown != nullptr && shown->isVisible();
            }));
        auto* page = ui().getPreferencesPage();

        if (c.before == Before::clickOnEmptyPart)
        {
            click (*page, juce::Point<int> (page->getWidth() / 2, page->getHeight() / 2));
        }
        else if (c.before == Before::dropDownChanged)
        {
            juce::ComboBox* tooltips = nullptr;
            for (auto* child : page->getChildren())
                if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getNumItems() == 2)
                    tooltips = box;
            ASSERT_NE (tooltips, nullptr);
            // Its list opens at the click; the other choice is taken from it with the keyboard.
            click (*tooltips);
            press (juce::KeyPress (juce::KeyPress::upKey));
            press (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_EQ (tooltips->getText(), "No");
        }

        press (juce::KeyPress (c.returnKey ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));

        EXPECT_FALSE (page->isVisible());
        EXPECT_FALSE (ui().getHeader().isDisplayMenuOpen());
        // OK applies the edited choice, Cancel drops it.
        const bool tooltipsShown = ui().getValue (audio::ProcessorUI::enableTooltipsPropertyId, true);
        EXPECT_EQ (tooltipsShown, ! (c.before == Before::dropDownChanged && c.returnKey));

        juce::PopupMenu::dismissAllActiveMenus();
        deliverMessages();
        page->setVisible (false);
    }
}

//==============================================================================
// The sequence of the report: each step stays with the set it was made in, and the buttons show
// whether there is anything to undo or redo.
TEST_F (EditorInputTest, UndoAfterAnABSwitchStaysWithTheActiveSet)
{
    auto& undo = headerChild ("undoButton");
    auto& redo = headerChild ("redoButton");
    const auto expectState = [&] (Program expectedProgram, float expectedMix, bool canUndo, bool canRedo)
    {
        EXPECT_EQ (program(), expectedProgram);
        EXPECT_NEAR (mix(), expectedMix, 0.05f);
        EXPECT_EQ (undo.isEnabled(), canUndo);
        EXPECT_EQ (redo.isEnabled(), canRedo);
    };

    expectState (Program::hall, 100.0f, false, false);
    wheelDown (ui().getMixKnob());
    expectState (Program::hall, 97.1f, true, false); // A

    click (headerChild ("bSettingsButton"));
    expectState (Program::hall, 100.0f, false, false); // B: nothing done here yet
    click (ui().getProgramButton (static_cast<int> (Program::room)));
    expectState (Program::room, 100.0f, true, false);

    click (headerChild ("aSettingsButton"));
    expectState (Program::hall, 97.1f, true, false);
    click (undo);
    expectState (Program::hall, 100.0f, false, true); // A before its wheel step
    click (redo);
    expectState (Program::hall, 97.1f, true, false);
    click (undo);

    // B kept its own step; A's redo step is not B's.
    click (headerChild ("bSettingsButton"));
    expectState (Program::room, 100.0f, true, false);
    click (redo);
    expectState (Program::room, 100.0f, true, false);
    click (undo);
    expectState (Program::hall, 100.0f, false, true);
    click (redo);
    expectState (Program::room, 100.0f, true, false);
}

} // namespace
} // namespace kelm::test
