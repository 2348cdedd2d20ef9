#include "ui/widgets/ProcessorHeaderComponent.h"

#include "framework/properties/GlobalSettings.h"
#include "framework/properties/UILanguage.h"
#include "platform/system/DesktopOpener.h"
#include "ui/theme/DarkTheme.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/AboutDialog.h"
#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/DisplayErrors.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TempDataFolders.h"
#include "tests/support/FakePresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelm::ui
{
namespace
{

/** A dark theme that records what the header asks it to draw. */
class RecordingTheme : public DarkTheme
{
public:
    // The base class is not called, so nothing is drawn and a test can judge the arguments alone.
    void drawHeader (juce::Graphics&, int width, int height, int right, const juce::String& titleText,
                     const juce::String& subtitleText, const juce::Colour& accentColour) override
    {
        ++calls;
        headerSize = { width, height };
        titleRight = right;
        title = titleText;
        subtitle = subtitleText;
        accent = accentColour;
    }

    // Counts the calls, while the fields below keep just the latest one. A test therefore checks
    // this count before it trusts them to belong to a particular paint.
    int calls = 0;
    std::pair<int, int> headerSize;
    int titleRight = 0;
    juce::String title, subtitle;
    juce::Colour accent;
};

/** Records what the header tells its listeners. */
class HeaderEvents : public ProcessorHeaderComponent::Listener
{
public:
    // The log is held by reference and must outlive this object. Several listeners can share one
    // log, which then shows the order in which they were called and not merely that they were.
    HeaderEvents (std::vector<std::string>& log, std::string listenerName, bool handlesAbout = false)
        : events (log),
          name (std::move (listenerName)),
          showsOwnAbout (handlesAbout)
    {
    }

    void displayMenuItemChosen (int itemId) override { events.push_back (name + " chose " + std::to_string (itemId)); }

    // Sets the flag to true or leaves it alone. A listener that does not care thus cannot take
    // back what another one has already claimed.
    void aboutRequested (bool& handled) override
    {
        events.push_back (name + " about");
        if (showsOwnAbout)
            handled = true;
    }

    std::vector<std::string>& events;
    std::string name;
    bool showsOwnAbout;
};

/** A managed processor under another name. */
class NamedProcessor : public test::ManagedFakeProcessor
{
public:
    // The name is fixed at construction, so a test can choose one with characters that need care
    // in a path, such as "A: B".
    explicit NamedProcessor (std::string processorName) : name (std::move (processorName)) {}
    std::string getName() override { return name; }

private:
    std::string name;
};

// Gives each test a fresh processor, editor and header. GoogleTest builds the fixture anew for
// every test, so presets, undo states and slot contents do not carry over. What lives outside the
// fixture, such as the interface language, has to be put back by the destructor.
class ProcessorHeaderComponentTest : public ::testing::Test
{
protected:
    ProcessorHeaderComponentTest()
    {
        // The about box and the menus go on the desktop.
        test::ignoreDisplayErrors();

        // Reset and four user presets: five entries.
        for (const auto& [presetName, gainDb] :
             { std::pair<const char*, float> { "P1", -1.0f }, { "P2", -2.0f }, { "P3", -3.0f }, { "P4", -4.0f } })
            writePreset (userPresetFolder().getChildFile (juce::String (presetName) + ".xml"), gainDb);

        // Made after the preset files are written, so that they are there whenever it looks for
        // them. Preset index n from 1 to 4 is then "Pn" with a gain of -n dB, and index 0 is Reset
        // with 0 dB.
        processor = std::make_unique<test::ManagedFakeProcessor>();
        ui = std::make_unique<test::TestUI> (processor.get());
        ui->setSize (800, 456);
        ui->addAndMakeVisible (header);
        header.setProcessorUI (ui.get());
        // The pixel positions in the layout tests all start from this size of 800 by 48, unless a
        // test sets another width. The header sits at the editor's origin, so header and editor
        // coordinates agree.
        header.setBounds (0, 0, 800, 48);
    }

    ~ProcessorHeaderComponentTest() override
    {
        header.setLookAndFeel (nullptr);
        // Taken out of the editor while both still exist. The header is a member of the fixture,
        // and the editor does not own it.
        ui->removeChildComponent (&header);
        // The global settings outlast a fixture, and one help test switches to German. Without
        // this the later tests in the same run would look for German pages and texts.
        getGlobalSettings().setValue (uiLanguagePropertyId, editing::UILanguage::english);
    }

    juce::File userPresetFolder() const { return test::fakeUserPresetFolder (folders); }

    static void writePreset (const juce::File& file, float gainDb) { test::writeFakePreset (file, gainDb); }

    // Looks among the direct children. A missing name fails the test but still returns a valid
    // reference, the header itself, so the caller has no null to handle.
    juce::Component& child (const juce::String& name)
    {
        for (auto* component : header.getChildren())
            if (component->getName() == name)
                return *component;
        ADD_FAILURE() << "no child " << name;
        return header;
    }

    // The cast is to a reference, so a child that is not a button throws std::bad_cast and ends
    // the test there instead of going on with a bad pointer.
    juce::Button& button (const juce::String& name) { return dynamic_cast<juce::Button&> (child (name)); }

    // Calls the handler itself, not Button::triggerClick, which would post a message and act
    // later. The effect is therefore complete when this returns. The button's own click handling
    // is bypassed too, so any toggle state seen afterwards was set by the header.
    void click (const juce::String& name) { header.buttonClicked (&button (name)); }

    /** A click on a row of the search results. */
    void clickResult (int row)
    {
        // The list exists while the search is open, so a test has to press the search button
        // first. The assertion below leaves just this helper, not the test that called it.
        auto* list = header.getSearchResultsList();
        ASSERT_NE (list, nullptr);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      list, list, now, {}, now, 1, false);
        // The row goes to the header unchecked, which lets a test pass one that lies beyond the
        // results.
        header.listBoxItemClicked (row, event);
    }

    float gain() const { return processor->getParameterValue (test::FakeProcessor::gainIndex); }

    // Members are destroyed in reverse order, so the order here matters: the header goes first,
    // then the editor it is bound to, then the processor behind that. The JUCE initialiser comes
    // first because components need it from their construction until after their destruction.
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempDataFolders folders;
    std::unique_ptr<test::ManagedFakeProcessor> processor;
    std::unique_ptr<test::TestUI> ui;
    ProcessorHeaderComponent header;
};

//==============================================================================
TEST_F (ProcessorHeaderComponentTest, ChildrenAreBuiltWithTheirNamesTextsAndTooltips)
{
    // One row for each button, in child order. The row at index i describes child i + 1, because
    // child 0 is the logo. Other tests rely on this order when they take child 10 as the current
    // preset button.
    struct Expected
    {
        const char* name;
        const char* text; // null: a symbol only
        const char* tooltip;
        int edges;
    };
    // Connected edges tell the look and feel which sides touch a neighbour. Undo is joined on its
    // right and redo on its left, so they form a pair; copy is joined on both sides because it
    // sits between A and B.
    constexpr int left = juce::Button::ConnectedOnLeft;
    constexpr int right = juce::Button::ConnectedOnRight;
    const Expected buttons[] = {
        { "undoButton", "<-", "Undo last changes", right },
        { "redoButton", "->", "Redo changes", left },
        { "aSettingsButton", "A", "Load A settings", right },
        { "bSettingsButton", "B", "Load B settings", left },
        { "copyButton", nullptr, "Copy settings", left | right },
        { "menuButton", nullptr, "Display menu", 0 },
        { "nextPresetButton", nullptr, "Load next preset", left },
        { "previousPresetButton", nullptr, "Load previous preset", right },
        { "searchPresetButton", nullptr, "Search for presets", left | right },
        { "currentPresetButton", "Reset", "Show available presets", left | right },
    };

    // The logo comes first, then the buttons in this order, then the search field.
    ASSERT_EQ (header.getNumChildComponents(), 12);
    auto* logo = dynamic_cast<juce::DrawableButton*> (header.getChildComponent (0));
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getTooltip(), "Kelm Digital");
    EXPECT_FALSE (logo->getWantsKeyboardFocus());
    EXPECT_NE (logo->getNormalImage(), nullptr);

    for (int index = 0; index < 10; ++index)
    {
        const auto& expected = buttons[index];
        SCOPED_TRACE (expected.name);
        auto* component = dynamic_cast<juce::Button*> (header.getChildComponent (index + 1));
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getName(), expected.name);
        if (expected.text != nullptr) // the others show a symbol only
        {
            EXPECT_EQ (component->getButtonText(), expected.text);
        }
        EXPECT_EQ (component->getTooltip(), expected.tooltip);
        EXPECT_EQ (component->getConnectedEdgeFlags(), expected.edges);
        EXPECT_TRUE (component->isVisible());
    }
    EXPECT_TRUE (button ("aSettingsButton").getToggleState());
    EXPECT_FALSE (button ("bSettingsButton").getToggleState());
    // The glyph shows the direction of the copy. Slot A is active at first, so it points right,
    // towards B.
    EXPECT_EQ (header.getCopyGlyph(), IconGlyph::arrow_right);

    auto* field = dynamic_cast<juce::TextEditor*> (header.getChildComponent (11));
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getName(), "presetSearchField");
    EXPECT_FALSE (field->isVisible());

    // Both start as the opposite of what is expected, so a call that left them untouched would
    // fail. The expected pair lets clicks on the bare bar pass to what lies behind it while the
    // buttons still get theirs.
    bool clicksSelf = true, clicksChildren = false;
    header.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_TRUE (clicksChildren);
}

TEST_F (ProcessorHeaderComponentTest, CurrentPresetButtonFollowsThePresetName)
{
    // No messages are run before the check, so a change made on the message thread has to reach
    // the button at once. The next test covers the delayed path for other threads.
    processor->setCurrentPresetName ("Evening");
    EXPECT_EQ (button ("currentPresetButton").getButtonText(), "Evening");

    // A header bound later starts from the current name.
    ProcessorHeaderComponent other;
    other.setProcessorUI (ui.get());
    EXPECT_EQ (dynamic_cast<juce::Button*> (other.getChildComponent (10))->getButtonText(), "Evening");
}

// A host may change the program, and with it the preset name, from its audio thread: the header
// only notes the change there, allocation-free, and the message thread shows the name.
TEST_F (ProcessorHeaderComponentTest, PresetNameFromAnotherThreadReachesTheButtonOnTheMessageThread)
{
    auto& presetButton = button ("currentPresetButton");
    const auto before = presetButton.getButtonText();

    // The settings manager already holds the new name; the other thread only notifies.
    auto& manager = static_cast<ProcessorSettingsManager&> (*processor);
    // The header is taken off while the name changes, otherwise this thread would update the
    // button straight away and leave the notifier nothing to show. Adding it back does not pass
    // the name on, which the check against the earlier text confirms.
    manager.removeListener (&header);
    manager.setCurrentPresetName ("From the host");
    manager.addListener (&header);
    // Built before the thread starts: making a juce::String from a literal allocates, and inside
    // the guarded loop that would be counted against the header.
    const juce::String name ("From the host");

    std::atomic<bool> done { false };
    // Starts at -1 so that the expected 0 can come only from a loop that ran. The maximum over the
    // 200 calls is kept, so a single allocating call is enough to fail. The variable needs no
    // atomic, because it is read after the join.
    std::int64_t allocations = -1;
    std::thread notifier (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                const test::AllocationGuard guard;
                header.presetNameChanged (name);
                allocations = std::max (allocations, guard.getThreadAllocationCount());
            }
            done = true;
        });
    // The header keeps painting meanwhile.
    while (! done)
        header.createComponentSnapshot (header.getLocalBounds());
    notifier.join();

    EXPECT_EQ (allocations, 0);
    // Painting does not run the message queue, so the button must still show the old name even
    // though all 200 notifications have been made.
    EXPECT_EQ (presetButton.getButtonText(), before);

    // The header's timer polls every presetNamePollIntervalMs.
    EXPECT_TRUE (test::deliverMessagesUntil ([&presetButton] { return presetButton.getButtonText() == "From the host"; }))
        << presetButton.getButtonText();
}

TEST_F (ProcessorHeaderComponentTest, HeaderStopsListeningWhenItGoes)
{
    {
        ProcessorHeaderComponent shortLived;
        shortLived.setProcessorUI (ui.get());
    }
    processor->setCurrentPresetName ("After"); // would reach a deleted listener
    // The fixture's own header is still listening, so its new text proves that the notification
    // went out and that the deleted header was not part of it.
    EXPECT_EQ (button ("currentPresetButton").getButtonText(), "After");
}

//==============================================================================
TEST_F (ProcessorHeaderComponentTest, FixedButtonsSitAtTheRightEnd)
{
    // At a width of 800 the menu button ends at 760 + 32 = 792, which leaves a margin of 8. Gaps
    // of 8 separate the menu, the A/copy/B group and the undo pair, and 16 separates undo from the
    // preset buttons, which end at 584 + 24 = 608. Buttons of one group touch.
    EXPECT_EQ (child ("undoButton").getBounds(), juce::Rectangle<int> (624, 8, 24, 24));
    EXPECT_EQ (child ("redoButton").getBounds(), juce::Rectangle<int> (648, 8, 24, 24));
    EXPECT_EQ (child ("aSettingsButton").getBounds(), juce::Rectangle<int> (680, 8, 24, 24));
    EXPECT_EQ (child ("copyButton").getBounds(), juce::Rectangle<int> (704, 8, 24, 24));
    EXPECT_EQ (child ("bSettingsButton").getBounds(), juce::Rectangle<int> (728, 8, 24, 24));
    EXPECT_EQ (child ("menuButton").getBounds(), juce::Rectangle<int> (760, 8, 32, 24));
    EXPECT_EQ (child ("nextPresetButton").getBounds(), juce::Rectangle<int> (584, 8, 24, 24));
    EXPECT_EQ (child ("searchPresetButton").getBounds(), juce::Rectangle<int> (560, 8, 24, 24));
    EXPECT_EQ (header.getChildComponent (0)->getBounds(), juce::Rectangle<int> (8, 0, 80, 40));
}

TEST_F (ProcessorHeaderComponentTest, PresetAreaWithoutAThemeStartsAfterADefaultTitleWidth)
{
    // The area starts at the larger of two values: the title width plus the gap, or the place that
    // centres 520 pixels. With 800 and a gap of 0 that is max(120, 140) = 140, and a gap of 30
    // lifts it to 150. At 600 the centred value is just 40, so the title's 120 wins.
    struct Case
    {
        int width;
        int titleGap;
        int areaX; // max (120 + gap, (width - 520) / 2)
    };
    const Case cases[] = { { 800, 0, 140 }, { 800, 30, 150 }, { 1200, 0, 340 }, { 1200, 250, 370 }, { 600, 0, 120 } };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << testCase.width << " wide, gap " << testCase.titleGap);
        header.setPresetNavigationVisible (true, testCase.titleGap);
        header.setBounds (0, 0, testCase.width, 48);
        // Two successive cases share a width, and setBounds does not lay out again when the size
        // stays the same. The explicit call makes the new gap count in any case.
        header.resized();

        EXPECT_EQ (header.getPresetAreaX(), testCase.areaX + 152);
        const auto current = child ("currentPresetButton").getBounds();
        // For 800 and a gap of 0 this is x = 140 + 176 = 316 and width = 800 - 140 - 416 = 244, so
        // it ends at 560. The right end is width - 240 whatever the area's start, so a longer
        // title or gap makes this button narrower and moves nothing to its right.
        EXPECT_EQ (current, juce::Rectangle<int> (testCase.areaX + 176, 8, testCase.width - testCase.areaX - 416, 24));
        // The current preset ends where the search button begins.
        EXPECT_EQ (current.getRight(), child ("searchPresetButton").getX());
        // The search field takes exactly the place of the current preset button, since one
        // replaces the other while a search is open.
        EXPECT_EQ (child ("presetSearchField").getBounds(), current);
    }
}

TEST_F (ProcessorHeaderComponentTest, PresetAreaWithAThemeStartsAfterTheTitle)
{
    RecordingTheme theme;
    header.setLookAndFeel (&theme);
    header.setPresetNavigationVisible (true, 20);
    header.resized();

    // The measured width is cut to whole pixels before the gap is added, and the header must round
    // the same way or the positions differ by one. The 140 below is the centred start for a width
    // of 800, (800 - 520) / 2.
    const int titleWidth = static_cast<int> (theme.getTitleTextWidth ("Fake Processor"));
    const int areaX = std::max (titleWidth + 20, 140);
    EXPECT_EQ (header.getPresetAreaX(), areaX + 152);
}

TEST_F (ProcessorHeaderComponentTest, HidingTheNavigationHidesItsFourButtons)
{
    header.setPresetNavigationVisible (false, 0);
    for (const char* name : { "previousPresetButton", "nextPresetButton", "searchPresetButton", "currentPresetButton" })
        EXPECT_FALSE (child (name).isVisible()) << name;
    // Undo stands for the buttons outside the navigation, which must stay.
    EXPECT_TRUE (child ("undoButton").isVisible());

    header.setPresetNavigationVisible (true, 0);
    EXPECT_TRUE (child ("currentPresetButton").isVisible());
}

//==============================================================================
TEST_F (ProcessorHeaderComponentTest, WithoutAThemeTheBarIsWhiteAboveItsShadow)
{
    // The image starts out fully transparent, so the alpha values below come from the header's
    // painting alone. The inner block ends the graphics context before any pixel is read.
    juce::Image image (juce::Image::ARGB, 800, 48, true);
    {
        juce::Graphics g (image);
        header.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (400, 20), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (400, 0), juce::Colours::white);
    // The shadow fades from 0x32 black under the bar to nothing 6 pixels lower.
    EXPECT_NEAR (image.getPixelAt (400, 40).getAlpha(), 0x32, 10);
    EXPECT_EQ (image.getPixelAt (400, 46).getAlpha(), 0);
}

TEST_F (ProcessorHeaderComponentTest, ThemeDrawsTheBarWithTitleTrackNameAndColour)
{
    RecordingTheme theme;
    header.setLookAndFeel (&theme);
    header.resized();
    processor->setValue (audio::BaseAudioProcessor::trackNamePropertyId, std::string ("Drums"));
    // The colour is stored as a plain ARGB number, and the theme must receive it as a juce::Colour
    // of the same value.
    processor->setValue (audio::BaseAudioProcessor::trackColourPropertyId, 0xff336699u, true);

    juce::Image image (juce::Image::ARGB, 800, 48, true);
    {
        juce::Graphics g (image);
        header.paint (g);
    }
    ASSERT_EQ (theme.calls, 1);
    // The theme gets a height of 40 for a component of 48; the lowest 8 pixels are left for the
    // shadow.
    EXPECT_EQ (theme.headerSize, std::make_pair (800, 40));
    // The title has to end 16 pixels before the preset area, so the two do not touch.
    EXPECT_EQ (theme.titleRight, header.getPresetAreaX() - 16);
    EXPECT_EQ (theme.title, "Fake Processor");
    EXPECT_EQ (theme.subtitle, "Drums");
    EXPECT_EQ (theme.accent, juce::Colour (0xff336699));
}

TEST_F (ProcessorHeaderComponentTest, ThemeGetsNoAccentWhenTheHostTellsNone)
{
    RecordingTheme theme;
    header.setLookAndFeel (&theme);
    juce::Image image (juce::Image::ARGB, 800, 48, true);
    juce::Graphics g (image);
    header.paint (g);

    // Without track properties the theme is still called with plain values: an empty subtitle, and
    // a fully transparent accent that stands for no colour.
    EXPECT_EQ (theme.subtitle, "");
    EXPECT_EQ (theme.accent, juce::Colour (0x00000000));
}

//==============================================================================
TEST_F (ProcessorHeaderComponentTest, UndoAndRedoGoThroughTheSettingsManager)
{
    // Saves the state with 0 dB before the change. Undo then has 0 dB to go back to, and redo has
    // to bring back the -20 dB that was current when undo was pressed.
    processor->pushUndoState();
    processor->setParameterValue (test::FakeProcessor::gainIndex, -20.0f, nullptr, false);

    click ("undoButton");
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    click ("redoButton");
    EXPECT_FLOAT_EQ (gain(), -20.0f);
}

TEST_F (ProcessorHeaderComponentTest, ABSwapsOnlyWhenTheOtherSlotIsActive)
{
    // The slots now differ, so the gain tells which one is in use. A second press on B must not
    // swap again: that would bring -10 back while the B button still looked active.
    processor->setParameterValue (test::FakeProcessor::gainIndex, -10.0f, nullptr, false); // A; B holds 0

    click ("bSettingsButton");
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_FALSE (button ("aSettingsButton").getToggleState());
    EXPECT_TRUE (button ("bSettingsButton").getToggleState());
    EXPECT_EQ (header.getCopyGlyph(), IconGlyph::arrow_left);

    click ("bSettingsButton"); // already on B: nothing
    EXPECT_FLOAT_EQ (gain(), 0.0f);

    click ("aSettingsButton");
    EXPECT_FLOAT_EQ (gain(), -10.0f);
    EXPECT_TRUE (button ("aSettingsButton").getToggleState());
    EXPECT_FALSE (button ("bSettingsButton").getToggleState());
    EXPECT_EQ (header.getCopyGlyph(), IconGlyph::arrow_right);

    click ("aSettingsButton"); // already on A: nothing
    EXPECT_FLOAT_EQ (gain(), -10.0f);
}

TEST_F (ProcessorHeaderComponentTest, CopyMakesTheOtherSlotEqualToTheCurrentSettings)
{
    processor->setParameterValue (test::FakeProcessor::gainIndex, -10.0f, nullptr, false);
    // Slot B held 0 dB until here. If the copy did nothing, the switch to B below would show 0
    // instead of -10.
    click ("copyButton");
    click ("bSettingsButton");
    EXPECT_FLOAT_EQ (gain(), -10.0f);
}

TEST_F (ProcessorHeaderComponentTest, NextAndPreviousWrapAroundTheFivePresets)
{
    ASSERT_EQ (processor->getNumPresets(), 5);
    struct Case
    {
        int current;
        const char* button;
        int selected;
    };
    // The first two rows are the ends of the list, where a plain step would leave the range 0 to
    // 4: 4 + 1 wraps to 0, and 0 - 1 wraps to 4. The other two are ordinary steps from the middle.
    const Case cases[] = {
        { 4, "nextPresetButton", 0 },
        { 0, "previousPresetButton", 4 },
        { 2, "nextPresetButton", 3 },
        { 2, "previousPresetButton", 1 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << testCase.button << " from " << testCase.current);
        processor->selectPreset (testCase.current);
        // Read after the starting preset is selected, so that any state this selection adds is not
        // counted. The click must then add exactly one, which lets a single undo take back a
        // single step.
        const auto undoStates = processor->getNumUndoStates();

        click (testCase.button);
        EXPECT_EQ (processor->getCurrentPresetIndex(), testCase.selected);
        EXPECT_EQ (button ("currentPresetButton").getButtonText(), processor->getPresetName (testCase.selected));
        EXPECT_EQ (processor->getNumUndoStates(), undoStates + 1);
    }
    // Ties the index to its content: index 3 is P3 with -3 dB, because Reset takes index 0.
    processor->selectPreset (3);
    EXPECT_FLOAT_EQ (gain(), -3.0f);
}

TEST_F (ProcessorHeaderComponentTest, ButtonsOfAProcessorWithoutSettingsManagerDoNothing)
{
    // This processor has no settings manager, which the handlers for undo, the slots and the
    // presets work through. They must cope with its absence.
    test::FakeProcessor plain;
    test::TestUI plainUI (&plain);
    ProcessorHeaderComponent plainHeader;
    plainHeader.setProcessorUI (&plainUI);

    // Leaves out the menu, search and current preset buttons and any button without a name. Undo,
    // redo, A, B, copy, next and previous are among those pressed.
    for (auto* component : plainHeader.getChildren())
        if (auto* plainButton = dynamic_cast<juce::Button*> (component);
            plainButton != nullptr && plainButton->getName() != "menuButton" && plainButton->getName() != "searchPresetButton"
            && plainButton->getName() != "currentPresetButton" && plainButton->getName().isNotEmpty())
            plainHeader.buttonClicked (plainButton);

    EXPECT_FLOAT_EQ (plain.getParameterValue (test::FakeProcessor::gainIndex), 0.0f);
    EXPECT_EQ (dynamic_cast<juce::Button*> (plainHeader.getChildComponent (10))->getButtonText(), "Reset");
}

//==============================================================================
std::vector<std::string> menuLines (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        const auto& entry = item.getItem();
        if (entry.isSeparator)
            lines.push_back ("---");
        else
            lines.push_back (std::to_string (entry.itemID) + " " + entry.text.toStdString()
                             + (entry.isEnabled ? "" : " (disabled)") + (entry.isTicked ? " (ticked)" : ""));
    }
    return lines;
}

// Help is offered whether or not a help page is installed: choosing it without one says so
// (ProcessorHeaderHelpTest).
TEST_F (ProcessorHeaderComponentTest, DisplayMenuOffersHelpPreferencesAndAbout)
{
    const std::vector<std::string> expected { "8194 Help...", "8196 Show Preferences...", "---", "8193 About Fake Processor..." };
    EXPECT_EQ (menuLines (header.buildDisplayMenu()), expected);

    const auto help = folders.getUserDataFolder() / "Kelm Digital/Fake Processor/Help/FakeProcessor_en.html";
    std::filesystem::create_directories (help.parent_path());
    // The temporary stream closes at the end of the statement, so the page is on disk before the
    // menu is built again. The menu must come out the same as without it.
    std::ofstream (help) << "<html></html>";

    EXPECT_EQ (menuLines (header.buildDisplayMenu()), expected);
}

// The about item and the about window's title are one phrase each, translated whole, with the
// title put where the translation places it.
TEST_F (ProcessorHeaderComponentTest, AboutTextsAreWholePhrasesWithTheTitleInThem)
{
    // The mappings are global to the process, and setCurrentMappings takes ownership of the
    // object. In this made-up translation the title stands first, so a header that put a
    // translated "About" in front of the title would fail.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::String::fromUTF8 ("language: Test\n\"About #PLUGINNAME#...\" = \"#PLUGINNAME# について…\"\n"
                                "\"About #PLUGINNAME#\" = \"#PLUGINNAME# について\"\n"),
        false));

    const auto lines = menuLines (header.buildDisplayMenu());
    juce::DialogWindow::LaunchOptions options;
    header.fillAboutDialogOptions (options);
    // Cleared before the checks, as soon as both texts are in hand, so the test language does not
    // leak into the tests that follow.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (lines.back(), juce::String::fromUTF8 ("8193 Fake Processor について…").toStdString());
    EXPECT_EQ (options.dialogTitle, juce::String::fromUTF8 ("Fake Processor について"));
}

TEST_F (ProcessorHeaderComponentTest, CustomItemsComeFirst)
{
    // The values are the text, whether the item is enabled and whether it is ticked. The first
    // argument is the item id, which comes back to the listeners when the item is chosen.
    header.setCustomMenuItem (1, { "Compact view", true, true });
    header.setCustomMenuItem (2, { "Expert mode", false, false });
    header.setCustomMenuItem (1, { "Compact layout", true, true }); // replaces

    const auto lines = menuLines (header.buildDisplayMenu());
    // Two custom items, a separator and the four standard lines make seven. Setting id 1 again
    // replaced its entry and kept its place in front of id 2; an appended entry would have made
    // eight.
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_EQ (lines[0], "1 Compact layout (ticked)");
    EXPECT_EQ (lines[1], "2 Expert mode (disabled)");
    EXPECT_EQ (lines[2], "---");
    EXPECT_EQ (lines[3], "8194 Help...");
}

TEST_F (ProcessorHeaderComponentTest, OtherChoicesReachTheListenersLastAddedFirst)
{
    std::vector<std::string> events;
    HeaderEvents first (events, "first");
    HeaderEvents second (events, "second");
    header.addListener (&first);
    header.addListener (&second);

    // JUCE reports a menu closed without a choice as 0. The header passes this on like any other
    // id it does not handle itself, so a listener has to expect it.
    header.handleDisplayMenuResult (0); // dismissed
    header.handleDisplayMenuResult (7);
    header.removeListener (&second);
    header.handleDisplayMenuResult (8);

    EXPECT_EQ (events, (std::vector<std::string> { "second chose 0", "first chose 0", "second chose 7", "first chose 7",
                                                   "first chose 8" }));
    // The listeners are locals and the header is a fixture member that outlives them, so each must
    // be removed before the test returns.
    header.removeListener (&first);
}

TEST_F (ProcessorHeaderComponentTest, PreferencesItemOpensTheEditorsPreferences)
{
    // In place before the item acts, so that the page opened by it is recorded. The editor must
    // then report that very page as its own.
    const test::ScopedRecordingToolkit toolkit;
    header.handleDisplayMenuResult (ProcessorHeaderComponent::preferencesItemId);
    ASSERT_EQ (toolkit->pages.size(), 1u);
    EXPECT_EQ (ui->getPreferencesPage(), toolkit->pages[0]);
}

TEST_F (ProcessorHeaderComponentTest, ListenerThatShowsItsOwnAboutBoxStopsTheDefault)
{
    std::vector<std::string> events;
    HeaderEvents plain (events, "plain");
    HeaderEvents own (events, "own", true);
    header.addListener (&plain);
    header.addListener (&own);
    const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();

    header.handleDisplayMenuResult (ProcessorHeaderComponent::aboutItemId);

    // The listener added last is asked first and claims the request, yet the other one is still
    // told. The header decides after asking them all, and no default window may appear.
    EXPECT_EQ (events, (std::vector<std::string> { "own about", "plain about" }));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);
    header.removeListener (&plain);
    header.removeListener (&own);
}

TEST_F (ProcessorHeaderComponentTest, AboutWindowShowsTheAboutDialogWithTheTitle)
{
    // Filling the options opens nothing, so the title, colours and content can be checked without
    // a window.
    juce::DialogWindow::LaunchOptions options;
    header.fillAboutDialogOptions (options);

    EXPECT_EQ (options.dialogTitle, "About Fake Processor");
    EXPECT_EQ (options.dialogBackgroundColour, juce::Colours::white);
    EXPECT_NE (dynamic_cast<AboutDialog*> (options.content.get()), nullptr);
    // The options own the dialog, so it is deleted with them here, where no window is launched to
    // take it over.
    EXPECT_TRUE (options.content.willDeleteObject());
    EXPECT_EQ (options.componentToCentreAround, ui.get());
    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_FALSE (options.resizable);
}

// The about box is shown once, on top, and a second request brings the same box forward; "OK"
// hides it, and the next request shows a fresh one.
TEST_F (ProcessorHeaderComponentTest, AboutBoxIsShownOnceAndHiddenByOk)
{
    ui->addToDesktop (0); // the box is centred on the editor's window
    header.handleDisplayMenuResult (ProcessorHeaderComponent::aboutItemId);
    auto* window = header.getAboutWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isOnDesktop());

    header.showAbout();
    // The same pointer shows that the open box was reused. A count of windows alone would not
    // reveal that one had been closed and replaced.
    EXPECT_EQ (header.getAboutWindow(), window);
    EXPECT_EQ (test::countDesktopWindows ("About Fake Processor"), 1);

    auto* dialog = dynamic_cast<AboutDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    juce::Button* ok = nullptr;
    for (auto* component : dialog->getChildren())
        if (component->getName() == "okButton")
            ok = dynamic_cast<juce::Button*> (component);
    ASSERT_NE (ok, nullptr);
    // The box is hidden during this call, with no messages run in between. The window pointer
    // stays valid for the next check, since the window is hidden and not yet deleted.
    dialog->buttonClicked (ok);
    EXPECT_FALSE (window->isVisible());

    // Just visibility and the count are checked from here on. A new window may be given the old
    // one's address, so comparing pointers would prove nothing.
    header.showAbout();
    ASSERT_NE (header.getAboutWindow(), nullptr);
    EXPECT_TRUE (header.getAboutWindow()->isVisible());
    EXPECT_EQ (test::countDesktopWindows ("About Fake Processor"), 1);
}

// When the host closes the editor, the about box and the display menu go with the header at
// once: the framework would otherwise delete them later, possibly at module shutdown, which is
// no longer safe.
TEST_F (ProcessorHeaderComponentTest, AboutBoxAndDisplayMenuGoWithTheHeader)
{
    ui->addToDesktop (0); // the box is centred on the editor's window
    // A header of its own, since the test has to delete it halfway through and the fixture's
    // header must last until the end.
    auto owned = std::make_unique<ProcessorHeaderComponent>();
    ui->addAndMakeVisible (*owned);
    owned->setProcessorUI (ui.get());
    owned->setBounds (0, 0, 800, 48);
    std::vector<std::string> events;
    HeaderEvents listener (events, "listener");
    owned->addListener (&listener);

    owned->showAbout();
    owned->showDisplayMenu();
    ASSERT_TRUE (owned->isDisplayMenuOpen());
    ASSERT_EQ (test::countDesktopWindows ("About Fake Processor"), 1);
    ASSERT_EQ (test::countDesktopWindows ("menu"), 1);

    // Deletes the header while the box and the menu are both open. The counts that follow are
    // taken before any message runs, so both windows must be gone by the time the destructor
    // returns.
    owned.reset();

    EXPECT_EQ (test::countDesktopWindows ("About Fake Processor"), 0);
    EXPECT_EQ (test::countDesktopWindows ("menu"), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // The dismissed menu's choice reaches nobody.
    test::deliverQueuedMessages();
    // The one entry comes from showAbout, which asks the listeners first. A "listener chose 0"
    // after it would mean that the menu's dismissal was still delivered after the header had been
    // deleted.
    EXPECT_EQ (events, std::vector<std::string> { "listener about" });
}

// Choosing an item takes the menu down before the item acts.
TEST_F (ProcessorHeaderComponentTest, ChoosingAnItemClosesTheDisplayMenu)
{
    std::vector<std::string> events;
    HeaderEvents listener (events, "listener");
    header.addListener (&listener);
    header.setCustomMenuItem (5, { "Custom", true, false });

    header.showDisplayMenu();
    juce::Component* menu = nullptr;
    // JUCE gives its popup window the name "menu", so it can be found among the desktop's
    // components. The custom item is the first row, which is why one press of the down key reaches
    // it.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i)->getName() == "menu")
            menu = desktop.getComponent (i);
    ASSERT_NE (menu, nullptr);

    // The keyboard: the first item (the custom one), then Return.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // JUCE delivers the result of an asynchronous menu through the message queue, so the listener
    // hears of the choice here and not during the key press.
    test::deliverQueuedMessages();

    EXPECT_EQ (events, std::vector<std::string> { "listener chose 5" });
    EXPECT_FALSE (header.isDisplayMenuOpen());
    EXPECT_EQ (test::countDesktopWindows ("menu"), 0);
    header.removeListener (&listener);
}

//==============================================================================
class ProcessorHeaderHelpTest : public ProcessorHeaderComponentTest
{
protected:
    /** A help file in the per-user data folder (user) or the common one. */
    juce::File helpFile (bool user, const juce::String& folderName, const juce::String& fileName) const
    {
        // The path is the data folder, the maker, the processor or product, "Help" and then the
        // file. Folder and file name are passed separately because they differ: "Fake Processor"
        // keeps its blank as a folder but becomes "FakeProcessor" in the file name.
        return juce::File ((user ? folders.getUserDataFolder() : folders.getCommonDataFolder()).string())
            .getChildFile ("Kelm Digital")
            .getChildFile (folderName)
            .getChildFile ("Help")
            .getChildFile (fileName);
    }

    // Makes the folders first, because the write would fail without them. The assertion ends this
    // helper and not the calling test.
    static void create (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<html></html>"));
    }
};

TEST_F (ProcessorHeaderHelpTest, HelpFileInTheInterfaceLanguageOrElseEnglish)
{
    // The fixture's destructor puts the language back to English.
    setUILanguageFromCode ("de");
    const auto german = helpFile (false, "Fake Processor", "FakeProcessor_de.html");
    const auto english = helpFile (false, "Fake Processor", "FakeProcessor_en.html");

    // Neither: no help at all, and nothing is offered.
    EXPECT_EQ (header.findHelpFile(), juce::File());

    create (english);
    EXPECT_EQ (header.findHelpFile(), english);

    // The English page is still there, so the German one has to win by language. The pages come
    // and go between calls on one header, which means each call must look at the disk again.
    create (german);
    EXPECT_EQ (header.findHelpFile(), german);
}

// Per user first (an install without root), then common; in each folder the processor's name,
// its product name, then the shared help.
TEST_F (ProcessorHeaderHelpTest, HelpFilesAreLookedForPerUserThenInCommon)
{
    processor->setValue (audio::BaseAudioProcessor::productNamePropertyId, std::string ("Fake Product"));
    struct Step
    {
        bool user;
        const char* folder;
        const char* file;
    };
    // Each file created takes precedence over the ones before it.
    const Step steps[] = {
        { false, "Tamsor", "Tamsor_en.html" },
        { false, "Fake Product", "FakeProduct_en.html" },
        { false, "Fake Processor", "FakeProcessor_en.html" },
        { true, "Tamsor", "Tamsor_en.html" },
        { true, "Fake Product", "FakeProduct_en.html" },
        { true, "Fake Processor", "FakeProcessor_en.html" },
    };
    for (const auto& step : steps)
    {
        const auto file = helpFile (step.user, step.folder, step.file);
        create (file);
        EXPECT_EQ (ProcessorHeaderComponent::getHelpFile (*processor, "en"), file) << file.getFullPathName();
    }
}

TEST_F (ProcessorHeaderHelpTest, ColonsAndBlanksOfTheNameAndUnknownLanguageCodes)
{
    NamedProcessor named ("A: B");
    // For the folder the colon becomes a blank, so "A: B" turns into "A  B" with two blanks. For
    // the file name the colon and the blanks are dropped, which leaves "AB".
    const auto file = helpFile (false, "A  B", "AB_en.html");
    create (file);

    EXPECT_EQ (ProcessorHeaderComponent::getHelpFile (named, "en"), file);
    // Only interface languages' codes become part of a path.
    EXPECT_EQ (ProcessorHeaderComponent::getHelpFile (named, "../../x"), juce::File());
    // The English page created above exists, yet an unknown code gets an empty File. This function
    // does not fall back to English for it; the choice of English instead of a missing translation
    // was tested through findHelpFile.
    EXPECT_EQ (ProcessorHeaderComponent::getHelpFile (named, "ja"), juce::File());
}

TEST_F (ProcessorHeaderHelpTest, HelpItemHandsTheFileToTheDesktopOpener)
{
    const auto english = helpFile (true, "Fake Processor", "FakeProcessor_en.html");
    create (english);
    // Must be in place before the menu item acts, or the real desktop opener would be started.
    const test::FakeOpener opener;

    header.handleDisplayMenuResult (ProcessorHeaderComponent::helpItemId);

    // The opener runs apart from the test, so its arguments have to be waited for. It must get the
    // path as one argument, although the path contains blanks.
    const auto arguments = opener.waitForArguments();
    ASSERT_TRUE (arguments.has_value()) << "the opener never ran";
    EXPECT_EQ (*arguments, std::vector<std::string> { english.getFullPathName().toStdString() });
}

// Without a help page nothing is opened, and the user learns that none is installed and where it
// belongs.
TEST_F (ProcessorHeaderHelpTest, WithoutAHelpFileANoticeSaysWhereItBelongs)
{
    const test::FakeOpener opener;
    header.handleDisplayMenuResult (ProcessorHeaderComponent::helpItemId);
    // Checked first, as a notice would be of little worth if something had been opened as well.
    EXPECT_TRUE (opener.staysIdle());

    const auto& notice = header.getHelpNotice();
    ASSERT_NE (notice.getWindow(), nullptr);
    EXPECT_TRUE (notice.getWindow()->isVisible());
    EXPECT_EQ (notice.getTitle(), "Help");
    // This file is not created here. Of all the places that are searched, the notice names the one
    // that is looked at first: the per-user folder under the processor's own name.
    const auto expected = helpFile (true, "Fake Processor", "FakeProcessor_en.html");
    EXPECT_EQ (notice.getMessage(), "No help page of Fake Processor is installed. It belongs here: " + expected.getFullPathName());
}

// A help page but no program to show it: the user is told where the page is, to open it by hand.
TEST_F (ProcessorHeaderHelpTest, WithoutADesktopOpenerANoticeNamesThePage)
{
    const auto english = helpFile (true, "Fake Processor", "FakeProcessor_en.html");
    create (english);
    // Points the opener setting at a file that does not exist, so starting it must fail. The
    // variable is restored when this object goes, so it has to live until the item has acted.
    const test::ScopedEnvironmentVariable noOpener (
        platform::desktopOpenerVariable, (english.getParentDirectory().getFullPathName() + "/no-such-opener").toRawUTF8());

    header.handleDisplayMenuResult (ProcessorHeaderComponent::helpItemId);

    const auto& notice = header.getHelpNotice();
    ASSERT_NE (notice.getWindow(), nullptr);
    EXPECT_TRUE (notice.getWindow()->isVisible());
    EXPECT_EQ (notice.getMessage(),
               "No program to show the help page was found (xdg-open). Open it in your browser: " + english.getFullPathName());
}

TEST_F (ProcessorHeaderHelpTest, AnOpenedHelpPageNeedsNoNotice)
{
    create (helpFile (true, "Fake Processor", "FakeProcessor_en.html"));
    const test::FakeOpener opener;

    header.handleDisplayMenuResult (ProcessorHeaderComponent::helpItemId);

    // Waiting for the opener first matters: the absence of a window means something only once the
    // page has been handed over.
    EXPECT_TRUE (opener.waitForArguments().has_value());
    EXPECT_EQ (header.getHelpNotice().getWindow(), nullptr);
}

// The logo leads to the maker's site, which every page the editors open lies below.
TEST_F (ProcessorHeaderComponentTest, LogoOpensTheMakersSite)
{
    juce::Button* logo = nullptr;
    for (auto* component : header.getChildren())
        if (auto* drawableButton = dynamic_cast<juce::DrawableButton*> (component))
            logo = drawableButton;
    ASSERT_NE (logo, nullptr);
    const test::FakeOpener opener;

    header.buttonClicked (logo);

    const auto arguments = opener.waitForArguments();
    ASSERT_TRUE (arguments.has_value()) << "the opener never ran";
    EXPECT_EQ (*arguments, std::vector<std::string> { "https://kelm-digital.example/" });
    // Ties the literal above to the constant, so a change of the address has to be made in both
    // places on purpose.
    EXPECT_EQ ((*arguments)[0], ProcessorHeaderComponent::makerWebAddress);
}

//==============================================================================
TEST_F (ProcessorHeaderComponentTest, SearchOpensAListBelowTheCurrentPresetInTheParent)
{
    click ("searchPresetButton");

    ASSERT_TRUE (header.isSearchOpen());
    auto* list = header.getSearchResultsList();
    EXPECT_EQ (list->getName(), "presetSearchResults");
    // The list belongs to the editor, not to the header. The header is 48 pixels high and would
    // clip a list of 240.
    EXPECT_EQ (list->getParentComponent(), ui.get());
    EXPECT_TRUE (list->isVisible());
    const auto current = child ("currentPresetButton").getBounds();
    // The y of 32 is the lower edge of the current preset button, 8 + 24. The button's x can be
    // used unchanged because the header sits at the editor's origin. The list ends at 272, well
    // within the editor's height of 456.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (current.getX(), 32, current.getWidth(), 240));
    EXPECT_TRUE (button ("searchPresetButton").getToggleState());
    EXPECT_TRUE (child ("presetSearchField").isVisible());
    EXPECT_FALSE (child ("currentPresetButton").isVisible());

    click ("searchPresetButton");
    EXPECT_FALSE (header.isSearchOpen());
    EXPECT_FALSE (button ("searchPresetButton").getToggleState());
    EXPECT_FALSE (child ("presetSearchField").isVisible());
    EXPECT_TRUE (child ("currentPresetButton").isVisible());
    // Closing must take the list out of the editor and not merely hide it, or repeated searches
    // would leave lists behind.
    for (auto* component : ui->getChildren())
        EXPECT_NE (component->getName(), "presetSearchResults");
}

TEST_F (ProcessorHeaderComponentTest, TypingUpdatesTheResultsAndClickingOneLoadsIt)
{
    click ("searchPresetButton");
    auto& field = dynamic_cast<juce::TextEditor&> (child ("presetSearchField"));

    // The second argument asks for a change message, which JUCE posts, so the queue has to run
    // before the rows are counted. A small "p" finds P1 to P4, so case does not matter, and Reset
    // has no such letter.
    field.setText ("p", true);
    test::deliverQueuedMessages();
    EXPECT_EQ (header.getNumRows(), 4);
    EXPECT_EQ (header.getSearchResultsList()->getModel(), &header);

    field.setText ("3", true);
    test::deliverQueuedMessages();
    ASSERT_EQ (header.getNumRows(), 1);

    const auto undoStates = processor->getNumUndoStates();
    // Row 0 counts within the results and not within the presets: the one match is P3, at preset
    // index 3. Taking the row as a preset index would load Reset and give 0 dB.
    clickResult (0);

    EXPECT_FLOAT_EQ (gain(), -3.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "P3");
    EXPECT_EQ (button ("currentPresetButton").getButtonText(), "P3");
    EXPECT_EQ (processor->getNumUndoStates(), undoStates + 1);
    EXPECT_FALSE (header.isSearchOpen());
}

TEST_F (ProcessorHeaderComponentTest, TheResetResultResetsTheSettings)
{
    processor->setParameterValue (test::FakeProcessor::gainIndex, -30.0f, nullptr, false);
    click ("searchPresetButton");
    // Called directly because the field is already empty, and setting the same empty text again
    // would send no change message.
    header.textEditorTextChanged (dynamic_cast<juce::TextEditor&> (child ("presetSearchField")));
    ASSERT_EQ (header.getNumRows(), 5); // an empty text finds every entry, Reset included

    // The full result list keeps the order of the presets, so row 0 is Reset and brings the gain
    // from -30 back to 0.
    clickResult (0);
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
}

TEST_F (ProcessorHeaderComponentTest, ClickOutsideTheResultsOnlyClosesTheSearch)
{
    processor->setParameterValue (test::FakeProcessor::gainIndex, -30.0f, nullptr, false);
    click ("searchPresetButton");
    // No text was typed, so there are no rows and row 3 is out of range. Had it been taken as a
    // preset index, P3 would have changed the gain to -3 dB. The search has to close all the same.
    clickResult (3); // the results are still empty

    EXPECT_FLOAT_EQ (gain(), -30.0f);
    EXPECT_FALSE (header.isSearchOpen());
}

} // namespace
} // namespace kelm::ui
