/*
 * Checks how a processor's user interface follows its processor, its settings and its theme.
 * Processor changes arrive by two steps: a notification leaves a mark on whatever thread it comes
 * from, and a later delivery on the message thread turns the marks into parameter changes and
 * control refreshes. The tests let the message loop run, or call the delivery directly, and then
 * read what TestUI recorded. Settings take the other path: setValue acts at once on size,
 * tooltips, language or the processor. The rest covers the settings page, finding and colouring
 * controls by parameter name, and background painting.
 */
#include "host/editor/ProcessorUI.h"

#include "framework/properties/GlobalSettings.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/properties/UILanguage.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <thread>

namespace kelm::test
{
namespace
{

using editing::UILanguage;

using ProcessorWithHoles = WithExtraParameter<FakeProcessor>;

// Gives each test a fresh processor and English as the global language. Tests build their own
// TestUI, because several of them need to change something before the UI is constructed.
class ProcessorUITest : public WrapperTest
{
protected:
    // The language lives in global settings that outlast a single test, so it is set on the way in
    // and again on the way out. Without this, a test that picks German would change the starting
    // point of the next one.
    ProcessorUITest() { getGlobalSettings().setValue (uiLanguagePropertyId, UILanguage::english); }
    ~ProcessorUITest() override { getGlobalSettings().setValue (uiLanguagePropertyId, UILanguage::english); }

    // Collects the rows of the settings page into a list of shared pointers, so the rows stay
    // alive for the caller after the call returns.
    static std::list<std::shared_ptr<BasePropertyRepresentation>> representationsOf (audio::ProcessorUI& ui)
    {
        std::list<std::shared_ptr<BasePropertyRepresentation>> page;
        ui.getPropertyRepresentations (page);
        return page;
    }

    // Being a fixture member, the processor outlives every TestUI that a test body makes on its
    // stack. The UI is registered with it as a listener and must be able to leave it on
    // destruction.
    ManagedFakeProcessor processor;
};

//==============================================================================
TEST_F (ProcessorUITest, ConstructionNamesTheUIAndSetsItsDefaultSettings)
{
    // German has to be chosen before the UI exists, since construction is what takes the language
    // over. The fallbacks passed to getValue below differ from the expected values, so a property
    // that was not stored cannot pass by accident.
    getGlobalSettings().setValue (uiLanguagePropertyId, UILanguage::german);
    TestUI ui (&processor);

    EXPECT_EQ (ui.getName(), "Fake Processor");
    EXPECT_EQ (ui.getProcessor(), &processor);
    EXPECT_EQ (ui.getSettingsManager(), static_cast<ProcessorSettingsManager*> (&processor));
    // The first layout stored the designed size.
    EXPECT_EQ (ui.getValue (audio::ProcessorUI::widthPropertyId, -1), 400);
    EXPECT_EQ (ui.getValue (audio::ProcessorUI::heightPropertyId, -1), 300);
    EXPECT_TRUE (ui.getValue (audio::ProcessorUI::enableTooltipsPropertyId, false));
    EXPECT_EQ (ui.getValue (audio::ProcessorUI::languagePropertyId, UILanguage::english), UILanguage::german);
    // Taking over the current language is no change: no restart notice.
    EXPECT_TRUE (ui.notices.empty());
}

TEST_F (ProcessorUITest, SampleRateIsTheProcessorsOnceItIsPrepared)
{
    TestUI ui (&processor);
    // Before prepare there is no speaker configuration to take a rate from, and 48000 is reported.
    EXPECT_EQ (ui.getSampleRate(), 48000.0);

    // A rate other than 48000 is needed here, otherwise the fallback could not be told from the
    // processor's own rate.
    processor.prepare (audio::SpeakerConfiguration (2, 44100.0), audio::SpeakerConfiguration (2, 44100.0));
    EXPECT_EQ (ui.getSampleRate(), 44100.0);
}

//==============================================================================
// Processor notifications are marked on the notifying thread and handed on by a timer on the
// message thread.

TEST_F (ProcessorUITest, ParameterChangesFromAnotherThreadAreHandledOnTheMessageThread)
{
    TestUI ui (&processor);

    // The null third argument names no originator, so the UI is not skipped as the source of the
    // change.
    std::thread automation ([this] { processor.setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, true); });
    // Joining first makes the change complete before the check, while the message loop has not run
    // since. An entry in parameterChanges at this point could only have been made by the changing
    // thread.
    automation.join();

    // Nothing happens on the changing thread itself.
    EXPECT_TRUE (ui.parameterChanges.empty());

    // Delivery depends on a timer, so the test runs messages until the change shows up instead of
    // emptying the queue once.
    ASSERT_TRUE (deliverMessagesUntil ([&ui] { return ! ui.parameterChanges.empty(); }));
    ASSERT_EQ (ui.parameterChanges.size(), 1u);
    EXPECT_EQ (ui.parameterChanges[0], std::make_pair (static_cast<int> (FakeProcessor::gainIndex), -6.0f));
    EXPECT_TRUE (ui.onMessageThread[0]);
    // The base's handling refreshes the controls.
    EXPECT_EQ (ui.updateCount, 1);
}

TEST_F (ProcessorUITest, AutomationOnTheAudioThreadAllocatesNothingAndTheLatestValuesArrive)
{
    TestUI ui (&processor);

    // Every change the host's automation makes, as the audio thread sees it.
    std::int64_t allocations = -1;
    // The guard lives inside the thread's function and its count is read before the thread ends,
    // so starting and joining the thread are not measured. The initial -1 shows up as a failure if
    // the count is not written.
    std::thread audio (
        [this, &allocations]
        {
            AllocationGuard guard;
            for (int step = 1; step <= 200; ++step)
            {
                processor.setParameterValue (FakeProcessor::amountIndex, static_cast<float> (step % 50), nullptr, true);
                // The minus applies before the remainder, and C++ remainders keep the sign of the
                // dividend, so the values run from -23 to 0. The last step gives -200 % 24 = -8,
                // and the line above gives 200 % 50 = 0; these are the values expected after
                // delivery.
                processor.setParameterValue (FakeProcessor::gainIndex, static_cast<float> (-step % 24), nullptr, true);
            }
            // The state notification is part of the measured section as well, so it too has to
            // manage without allocating.
            processor.notifyProcessorStateChanged();
            allocations = guard.getAllocationCount();
        });
    audio.join();
    EXPECT_EQ (allocations, 0);

    // Called directly, which keeps the result independent of when the timer fires.
    ui.deliverPendingChanges();
    // Walks the whole record and keeps the last match, which is the value the UI ended up with. An
    // index that did not arrive gives an empty optional, which compares unequal to any expected
    // number.
    const auto latest = [&ui] (int index)
    {
        std::optional<float> value;
        for (const auto& [changed, to] : ui.parameterChanges)
            if (changed == index)
                value = to;
        return value;
    };
    EXPECT_EQ (latest (FakeProcessor::amountIndex), std::optional<float> (0.0f));
    EXPECT_EQ (latest (FakeProcessor::gainIndex), std::optional<float> (-8.0f));
    // Changes between two deliveries arrive once, with the latest value.
    EXPECT_EQ (ui.parameterChanges.size(), 2u);

    // The first delivery cleared the marks, so a second one with no change in between adds
    // nothing.
    ui.deliverPendingChanges();
    EXPECT_EQ (ui.parameterChanges.size(), 2u);
}

TEST_F (ProcessorUITest, ChangesMadeByTheUIItselfPostNothing)
{
    TestUI ui (&processor);

    // Passing the UI as the originator keeps the change from coming back to it. The amount change
    // that follows has no originator and proves that delivery itself works, so the single entry
    // must be that one.
    processor.setParameterValue (FakeProcessor::gainIndex, -3.0f, &ui, true);
    processor.setParameterValue (FakeProcessor::amountIndex, 20.0f, nullptr, true);
    ui.deliverPendingChanges();

    ASSERT_EQ (ui.parameterChanges.size(), 1u);
    EXPECT_EQ (ui.parameterChanges[0].first, FakeProcessor::amountIndex);
}

TEST_F (ProcessorUITest, StateAndConfigurationChangesRefreshTheControls)
{
    TestUI ui (&processor);

    // A state change leaves a mark just as a parameter change does, so the count stays at 0 until
    // the delivery.
    processor.notifyProcessorStateChanged();
    EXPECT_EQ (ui.updateCount, 0);
    ui.deliverPendingChanges();
    EXPECT_EQ (ui.updateCount, 1);

    // The new configuration and the unknown parameter below are both pending at the same delivery,
    // and together they cause one refresh: the count goes from 1 to 2, not to 3.
    processor.prepare (audio::SpeakerConfiguration (2, 96000.0), audio::SpeakerConfiguration (2, 96000.0));
    // A parameter the UI did not know when it was made can only be shown by a full refresh.
    ui.parameterChanged (FakeProcessor::amountIndex + 100, 1.0f, nullptr);
    ui.deliverPendingChanges();
    EXPECT_EQ (ui.updateCount, 2);
    // The unknown index is covered by the full refresh and is not passed on as a single parameter
    // change.
    EXPECT_TRUE (ui.parameterChanges.empty());
}

TEST_F (ProcessorUITest, AParameterChangeMessageReachesHandleParameterChange)
{
    TestUI ui (&processor);
    // The message queue takes ownership of posted messages, so the bare new is not matched by a
    // delete here.
    ui.postMessage (new audio::ProcessorUI::ParameterChangeMessage (FakeProcessor::gainIndex, 2.0f));
    // A message of another type carries no parameter, but it still refreshes the controls. That
    // accounts for the count of 2 below: one refresh from the parameter change and one from this
    // message.
    ui.postMessage (new juce::Message());
    deliverQueuedMessages();

    ASSERT_EQ (ui.parameterChanges.size(), 1u);
    EXPECT_EQ (ui.parameterChanges[0], std::make_pair (static_cast<int> (FakeProcessor::gainIndex), 2.0f));
    EXPECT_EQ (ui.updateCount, 2);
}

TEST_F (ProcessorUITest, ChangesPendingForADeletedUIAreDropped)
{
    // Both counters are declared outside the inner scope because they are read after the UI is
    // gone.
    int deliveries = 0;
    int deletions = 0;
    {
        // The inner scope destroys the UI while its marks are still pending. No messages are run
        // inside it, so nothing can be delivered early.
        TestUI ui (&processor);
        ui.deliveries = &deliveries;
        ui.deletions = &deletions;

        std::thread automation (
            [this]
            {
                for (int step = 0; step < 20; ++step)
                    processor.setParameterValue (FakeProcessor::amountIndex, static_cast<float> (step), nullptr, true);
            });
        automation.join();
        // Leaves a state mark from the message thread next to the parameter marks made by the
        // other thread.
        processor.notifyProcessorStateChanged();
    }
    // Makes sure the destructor has run, otherwise the absence of deliveries below would prove
    // nothing.
    ASSERT_EQ (deletions, 1);

    // Anything still queued for the deleted UI would be handled here and would either raise the
    // count or touch freed memory.
    deliverQueuedMessages();
    EXPECT_EQ (deliveries, 0);

    // The UI is no listener any more: later changes post nothing.
    processor.setParameterValue (FakeProcessor::gainIndex, 3.0f, nullptr, true);
    deliverQueuedMessages();
    EXPECT_EQ (deliveries, 0);
}

TEST_F (ProcessorUITest, AfterStopListeningNoChangeReachesTheUIAndTheDestructorDoesNotLeaveAgain)
{
    int deliveries = 0;
    TestUI ui (&processor);
    ui.deliveries = &deliveries;
    // Checks that the UI was registered at all, so that the later EXPECT_FALSE shows an effect of
    // stopListening.
    ASSERT_TRUE (processor.hasListener (&ui));

    ui.stopListening();
    // The second call must be harmless. The destructor runs at the end of the test as well, on a
    // UI that has already left.
    ui.stopListening();
    EXPECT_FALSE (processor.hasListener (&ui));

    processor.setParameterValue (FakeProcessor::gainIndex, 3.0f, nullptr, true);
    processor.notifyProcessorStateChanged();
    // Even a direct delivery finds nothing, because changes made after leaving are not marked in
    // the first place.
    ui.deliverPendingChanges();
    EXPECT_EQ (deliveries, 0);
}

//==============================================================================
// UI settings.

TEST_F (ProcessorUITest, TheFirstLayoutFixesTheMinimumSize)
{
    // The designed size of 400 by 300 becomes the lower limit as soon as the UI is laid out for
    // the first time.
    TestUI ui (&processor);
    EXPECT_EQ (ui.getConstrainer().getMinimumWidth(), 400);
    EXPECT_EQ (ui.getConstrainer().getMinimumHeight(), 300);

    // Values below the minimum are raised to it: 10 becomes 400 and 20 becomes 300.
    ui.setValue (audio::ProcessorUI::widthPropertyId, 10, true);
    ui.setValue (audio::ProcessorUI::heightPropertyId, 20, true);
    EXPECT_EQ (ui.getWidth(), 400);
    EXPECT_EQ (ui.getHeight(), 300);

    // Width and height are separate properties, so the final size is reached in two resizes, first
    // 640 by 300 and then 640 by 480.
    ui.setValue (audio::ProcessorUI::widthPropertyId, 640, true);
    ui.setValue (audio::ProcessorUI::heightPropertyId, 480, true);
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    // The new size is what the settings hold.
    EXPECT_EQ (ui.getValue (audio::ProcessorUI::widthPropertyId, -1), 640);
    EXPECT_GE (ui.getConstrainer().getMaximumWidth(), 640);
}

TEST_F (ProcessorUITest, UserResizesAreStoredAsWidthAndHeight)
{
    TestUI ui (&processor);
    // The opposite direction to the previous test: here the component is resized directly and the
    // properties have to follow.
    ui.setSize (700, 520);

    EXPECT_EQ (ui.getValue (audio::ProcessorUI::widthPropertyId, -1), 700);
    EXPECT_EQ (ui.getValue (audio::ProcessorUI::heightPropertyId, -1), 520);
}

TEST_F (ProcessorUITest, PersistentPropertiesDependOnResizing)
{
    // The ids are written as numbers, so renumbering a property fails here. The language, id 4099,
    // is not in the list, since it is kept in the global settings.
    TestUI resizable (&processor);
    PropertyNameList names;
    resizable.getPersistentProperties (names);
    EXPECT_EQ (names, (PropertyNameList { { "Width", 4096 }, { "Height", 4097 }, { "EnableTooltips", 4098 } }));

    // The second argument turns resizing off. Width and height then drop out of the list, as there
    // is no chosen size to keep.
    TestUI fixedSize (&processor, false);
    PropertyNameList fixedNames;
    fixedSize.getPersistentProperties (fixedNames);
    EXPECT_EQ (fixedNames, (PropertyNameList { { "EnableTooltips", 4098 } }));
}

TEST_F (ProcessorUITest, NonResizableUIIgnoresStoredSizesAndHidesItsCorner)
{
    TestUI ui (&processor, false);
    EXPECT_FALSE (ui.isResizable());

    // 900 lies above the minimum, so clamping cannot explain the unchanged 400 by 300; the stored
    // size is really ignored.
    ui.setValue (audio::ProcessorUI::widthPropertyId, 900, true);
    ui.setValue (audio::ProcessorUI::heightPropertyId, 900, true);
    EXPECT_EQ (ui.getWidth(), 400);
    EXPECT_EQ (ui.getHeight(), 300);

    // Counts visible corners only, so the test holds whether the UI hides its corner or has none.
    int visibleCorners = 0;
    for (auto* child : ui.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr && child->isVisible())
            ++visibleCorners;
    EXPECT_EQ (visibleCorners, 0);
}

TEST_F (ProcessorUITest, ResizeCornerSitsAtTheBottomRight)
{
    TestUI ui (&processor);
    ui.setSize (500, 350);

    // The corner is found by its type among the children. At 16 by 16 pixels its origin is 500 -
    // 16 = 484 and 350 - 16 = 334.
    juce::Component* corner = nullptr;
    for (auto* child : ui.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            corner = child;
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (484, 334, 16, 16));
}

TEST_F (ProcessorUITest, TooltipsAppearOnlyAfterPreparationAndFollowTheSetting)
{
    TestUI ui (&processor);
    // Switching the setting on is not enough before the UI is prepared for an editor; the window
    // waits for prepareForEditor.
    ui.setValue (audio::ProcessorUI::enableTooltipsPropertyId, true);
    EXPECT_FALSE (ui.hasTooltipWindow());

    ui.prepareForEditor();
    EXPECT_TRUE (ui.isPreparedForEditor());
    EXPECT_TRUE (ui.hasTooltipWindow());
    // Preparation also brings the controls up to date, once.
    EXPECT_EQ (ui.updateCount, 1);

    // After preparation the setting takes effect immediately in both directions, without preparing
    // again.
    ui.setValue (audio::ProcessorUI::enableTooltipsPropertyId, false);
    EXPECT_FALSE (ui.hasTooltipWindow());
    ui.setValue (audio::ProcessorUI::enableTooltipsPropertyId, true);
    EXPECT_TRUE (ui.hasTooltipWindow());
}

TEST_F (ProcessorUITest, PreparationWithTooltipsOffMakesNoTooltipWindow)
{
    TestUI ui (&processor);
    // The setting is already off when preparation reads it, which covers the other order from the
    // test above.
    ui.setValue (audio::ProcessorUI::enableTooltipsPropertyId, false);
    ui.prepareForEditor();
    EXPECT_FALSE (ui.hasTooltipWindow());
}

TEST_F (ProcessorUITest, ChoosingAnotherLanguageShowsTheRestartNoticeOnceAndStoresIt)
{
    TestUI ui (&processor);

    // English is already current through the fixture, so choosing it is no change and shows no
    // notice.
    ui.setValue (audio::ProcessorUI::languagePropertyId, UILanguage::english);
    EXPECT_TRUE (ui.notices.empty());

    ui.setValue (audio::ProcessorUI::languagePropertyId, UILanguage::german);
    ASSERT_EQ (ui.notices.size(), 1u);
    EXPECT_EQ (ui.notices[0].first, "Language changed");
    EXPECT_EQ (ui.notices[0].second, "The language will be changed when you restart Fake Processor.");
    // The choice is stored globally right away, although the notice says that the visible texts
    // change after a restart.
    EXPECT_EQ (getUILanguageCode(), "de");

    // Repeating the current choice counts as no change, so the number of notices stays at 1.
    ui.setValue (audio::ProcessorUI::languagePropertyId, UILanguage::german);
    EXPECT_EQ (ui.notices.size(), 1u);
}

TEST_F (ProcessorUITest, PersistentProcessorSettingsAreForwardedToTheProcessor)
{
    TestUI ui (&processor);
    // Taken as a baseline, because setting up the processor or the UI may already have caused
    // notifications.
    const int before = processor.getPropertyNotificationCount (ManagedFakeProcessor::latencySettingId);

    // The id belongs to the processor but is set on the UI. The value must arrive there with
    // exactly one notification, which before + 1 checks.
    ui.setValue (ManagedFakeProcessor::latencySettingId, 1024, true);

    EXPECT_EQ (processor.getValue (ManagedFakeProcessor::latencySettingId, -1), 1024);
    EXPECT_EQ (processor.getPropertyNotificationCount (ManagedFakeProcessor::latencySettingId), before + 1);

    // Small ids of an editor's own stay with the editor.
    ui.setValue (17, 5, true);
    EXPECT_FALSE (processor.hasProperty (17));
}

TEST_F (ProcessorUITest, RepresentationsOfferEveryLanguageAndTheTooltipChoice)
{
    TestUI ui (&processor);
    const auto page = representationsOf (ui);
    ASSERT_EQ (page.size(), 3u);

    // The rows are checked in page order by advancing this iterator: header, language, tooltips.
    // The size check above keeps it from running past the end.
    auto row = page.begin();
    EXPECT_EQ ((*row)->getType(), BasePropertyRepresentation::headerKind);
    EXPECT_EQ ((*row)->getName(), "User Interface Settings");

    // The cast gives null for a row with another value type, so it is asserted before the pointer
    // is used.
    const auto* languages = dynamic_cast<const MultipleChoiceRepresentation<UILanguage>*> ((++row)->get());
    ASSERT_NE (languages, nullptr);
    EXPECT_EQ (languages->getName(), "UI language");
    // The numbers in the choices are values, not positions: Japanese stands sixth with value 7,
    // ahead of the two Chinese entries with 5 and 6.
    EXPECT_EQ (languages->getPropertyId(), 4099);
    // Every language the product ships a translation for, in a fixed order.
    EXPECT_EQ (languages->getChoices(), (MultipleChoiceBase::Choices { { "English (US)", 0 },
                                                                       { "German (DE)", 1 },
                                                                       { "French (FR)", 2 },
                                                                       { "Spanish (ES)", 3 },
                                                                       { "Italian (IT)", 4 },
                                                                       { "Japanese (JP)", 7 },
                                                                       { "Simplified Chinese (ZH-HANS)", 5 },
                                                                       { "Traditional Chinese (ZH-HANT)", 6 } }));

    const auto* tooltips = dynamic_cast<const MultipleChoiceRepresentation<bool>*> ((++row)->get());
    ASSERT_NE (tooltips, nullptr);
    EXPECT_EQ (tooltips->getName(), "Show tooltips");
    EXPECT_EQ (tooltips->getPropertyId(), 4098);
    EXPECT_EQ (tooltips->getChoices(), (MultipleChoiceBase::Choices { { "No", 0 }, { "Yes", 1 } }));
}

TEST_F (ProcessorUITest, HiddenTooltipOptionLeavesOnlyTheLanguage)
{
    // The third argument hides the tooltip option, which leaves the header and the language row.
    TestUI ui (&processor, true, false);
    const auto page = representationsOf (ui);
    ASSERT_EQ (page.size(), 2u);
    EXPECT_EQ (page.back()->getPropertyId(), 4099);
}

//==============================================================================
// Controls by parameter name.

TEST_F (ProcessorUITest, ControlsAreFoundByTheParameterNameTheirNameBeginsWith)
{
    TestUI ui (&processor);

    // The match is on the beginning of the control's name, so several controls can belong to one
    // parameter, as the two mode buttons do.
    EXPECT_EQ (ui.getControlParameterIndex (ui.gainSlider), FakeProcessor::gainIndex);
    EXPECT_EQ (ui.getControlParameterIndex (ui.enabledToggle), FakeProcessor::enabledIndex);
    EXPECT_EQ (ui.getControlParameterIndex (ui.modeAButton), FakeProcessor::modeIndex);
    EXPECT_EQ (ui.getControlParameterIndex (ui.modeBButton), FakeProcessor::modeIndex);

    juce::Component other ("Volume");
    EXPECT_EQ (ui.getControlParameterIndex (other), -1);
    // Matching respects case: the lower-case name finds nothing, although the gain slider is found
    // above.
    juce::Component lowerCase ("gain");
    EXPECT_EQ (ui.getControlParameterIndex (lowerCase), -1);
}

TEST_F (ProcessorUITest, HolesInTheParameterTableMatchNoControl)
{
    // Declared before the UI so that it is destroyed after it.
    ProcessorWithHoles holed;
    TestUI ui (&holed);

    // An index without a parameter must be skipped in the search, not taken as a match for an
    // unrelated name.
    juce::Component unrelated ("Volume");
    EXPECT_EQ (ui.getControlParameterIndex (unrelated), -1);
    juce::Component extra ("Extra knob");
    // A gap in the table must not keep the extra parameter from being found.
    EXPECT_EQ (ui.getControlParameterIndex (extra), ProcessorWithHoles::extraIndex);

    // A highlight of a hole recolours nothing.
    ui.setControlHighlight (5, true, juce::Colours::red);
    EXPECT_FALSE (ui.gainSlider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
}

TEST_F (ProcessorUITest, HighlightRecoloursTheNamedControlsAndRemovingItRestoresTheTheme)
{
    TestUI ui (&processor);
    const auto red = juce::Colours::red;
    const auto& lookAndFeel = ui.getLookAndFeel();

    // The highlight is set as the control's own colour. findColour prefers that over the
    // look-and-feel, so removing it is enough to bring the theme colour back.
    ui.setControlHighlight (FakeProcessor::gainIndex, true, red);
    EXPECT_EQ (ui.gainSlider.findColour (juce::Slider::rotarySliderFillColourId), red);
    EXPECT_FALSE (ui.gainLabel.isColourSpecified (juce::Label::textColourId)); // no control
    EXPECT_EQ (ui.getControlHighlights().at (FakeProcessor::gainIndex), red);

    ui.setControlHighlight (FakeProcessor::gainIndex, false, red);
    EXPECT_EQ (ui.gainSlider.findColour (juce::Slider::rotarySliderFillColourId),
               lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId));
    // The entry is erased, not kept with a neutral colour, so the map lists active highlights.
    EXPECT_EQ (ui.getControlHighlights().count (FakeProcessor::gainIndex), 0u);

    // Each kind of control shows its highlight through a different colour id: fill for sliders,
    // text for toggles and text buttons.
    ui.setControlHighlight (FakeProcessor::enabledIndex, true, red);
    EXPECT_EQ (ui.enabledToggle.findColour (juce::ToggleButton::textColourId), red);

    // Every button named after the parameter, in both of its states.
    ui.setControlHighlight (FakeProcessor::modeIndex, true, red);
    for (auto* button : { &ui.modeAButton, &ui.modeBButton })
    {
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), red);
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), red);
    }
    // Highlighting the other parameters must not reach the slider, whose own highlight was removed
    // earlier.
    EXPECT_EQ (ui.gainSlider.findColour (juce::Slider::rotarySliderFillColourId),
               lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId));
}

//==============================================================================
TEST_F (ProcessorUITest, BackgroundIsDrawnThroughTheToolkitWithTheUIsLookAndFeel)
{
    TestUI ui (&processor);
    // The image is merely something to draw on; the size that must reach the toolkit is the 400 by
    // 300 passed in the call.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);

    // No toolkit: nothing to draw with, and no failure.
    ui.paintBackground (g, 400, 300);

    const ScopedRecordingToolkit toolkit;
    juce::LookAndFeel_V3 own;
    ui.setLookAndFeel (&own);
    ui.paintBackground (g, 400, 300);
    // The look-and-feel is declared after the UI and so destroyed before it. It has to be detached
    // here, or the UI would keep pointing at a dead object.
    ui.setLookAndFeel (nullptr);

    // One entry for two calls: the first was made before the toolkit was there to record it.
    ASSERT_EQ (toolkit->backgrounds.size(), 1u);
    EXPECT_EQ (toolkit->backgrounds[0].first, &own);
    EXPECT_EQ (toolkit->backgrounds[0].second, std::make_pair (400, 300));
}

} // namespace
} // namespace kelm::test
