/*
 * Builds and runs the editor's top bar: undo and redo, the A and B settings slots, preset stepping
 * and search, the display menu, the About box and help. setProcessorUI binds the bar to a
 * processor and, when that processor is also a settings manager, listens to it; clicks then go
 * through handleButton to the manager or to the processor's interface. Changes come back through
 * presetNameChanged and undoHistoryChanged, handled at once on the message thread or left as
 * atomic flags for timerCallback. What the bar opens is closed again in its destructor.
 */
#include "ui/widgets/ProcessorHeaderComponent.h"

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/properties/BasePropertyRepresentation.h"
#include "host/editor/ProcessorUI.h"
#include "host/wrapper/FailureReport.h"
#include "platform/system/DesktopOpener.h"
#include "ui/theme/BaseTheme.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/AboutDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>

namespace kelm::ui
{
namespace
{
// The header's drawings: black is drawn in the button's text colour (IconButton).
const char* const undoArrowSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)svg"
    R"svg(<path d="M3 10 L9 4 L9 8 L14 8 C18.4 8 22 11.1 22 15.5 C22 19.1 19.4 21 16.5 21 L14 21 L14 18.5 )svg"
    R"svg(L16.5 18.5 C18 18.5 19.5 17.4 19.5 15.5 C19.5 12.6 17 10.5 14 10.5 L9 10.5 L9 16 Z"/></svg>)svg";

// The undo arrow's path mirrored: the transform maps x to 24 - x, so the tip at 3 lands at 21. A
// change to one path belongs in both.
const char* const redoArrowSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g transform="translate(24 0) scale(-1 1)">)svg"
    R"svg(<path d="M3 10 L9 4 L9 8 L14 8 C18.4 8 22 11.1 22 15.5 C22 19.1 19.4 21 16.5 21 L14 21 L14 18.5 )svg"
    R"svg(L16.5 18.5 C18 18.5 19.5 17.4 19.5 15.5 C19.5 12.6 17 10.5 14 10.5 L9 10.5 L9 16 Z"/></g></svg>)svg";

const char* const menuSymbolSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)svg"
    R"svg(<rect x="3" y="5" width="18" height="2.5" rx="1.25"/><rect x="3" y="10.75" width="18" height="2.5" rx="1.25"/>)svg"
    R"svg(<rect x="3" y="16.5" width="18" height="2.5" rx="1.25"/></svg>)svg";

// Has colours of its own and is shown by a plain DrawableButton, so no text colour replaces them.
const char* const makerLogoSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80 40">)svg"
    R"svg(<circle cx="20" cy="20" r="14" fill="none" stroke="#f0a020" stroke-width="3"/>)svg"
    R"svg(<path d="M15 11 L19 11 L19 18 L25 11 L30 11 L22.5 19.5 L30 29 L25 29 L19 21.5 L19 29 L15 29 Z" fill="#404040"/>)svg"
    R"svg(<rect x="40" y="14" width="32" height="3" rx="1.5" fill="#404040"/>)svg"
    R"svg(<rect x="40" y="23" width="22" height="3" rx="1.5" fill="#f0a020"/></svg>)svg";

// Layout of the preset area (pixels).
constexpr int defaultTitleWidth = 120;
constexpr int presetAreaCentringWidth = 520;
// The previous button is 24 wide, so it ends at 152 + 24 = 176, where currentPresetOffset starts
// the preset name.
constexpr int previousButtonOffset = 152;
constexpr int currentPresetOffset = 176;
// The search button's distance from the right edge in resized (240) plus currentPresetOffset
// (176). Moving either means changing this sum too, or the preset name no longer ends at the
// search button.
constexpr int presetAreaRightMargin = 416;
// The lower edge of the search field, which sits at y 8 and is 24 high.
constexpr int searchListTop = 32;
constexpr int searchListHeight = 240;
constexpr int shadowHeight = 6;

// Gives null when the text is not well-formed XML; an IconButton given null simply has no drawing.
std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svgText)
{
    if (const auto svg = juce::parseXML (juce::String (svgText)))
        return juce::Drawable::createFromSVG (*svg);
    return nullptr;
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

} // namespace

//==============================================================================
void ProcessorHeaderComponent::Listener::displayMenuItemChosen (int) {}

// Leaving the flag alone lets showAbout go on to the header's own box.
void ProcessorHeaderComponent::Listener::aboutRequested (bool&) {}

//==============================================================================
ProcessorHeaderComponent::ProcessorHeaderComponent()
{
    // The returned pointer is the owner; addAndMakeVisible only enters the button as a child. The
    // header listens to the button, so its clicks arrive in buttonClicked.
    const auto makeIconButton = [this] (const char* name, const char* tooltip, int connectedEdges)
    {
        auto button = std::make_unique<IconButton> (name, juce::translate (tooltip));
        button->setConnectedEdges (connectedEdges);
        // A click on the bar leaves the keyboard where it was: Return must not press the last
        // button clicked while the user types into the editor or its preferences.
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };
    const auto makeTextButton = [this] (const char* name, const juce::String& text, const char* tooltip, int connectedEdges)
    {
        auto button = std::make_unique<juce::TextButton> (name, juce::translate (tooltip));
        button->setButtonText (text);
        button->setConnectedEdges (connectedEdges);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };
    constexpr int left = juce::Button::ConnectedOnLeft;
    constexpr int right = juce::Button::ConnectedOnRight;

    logoButton = std::make_unique<juce::DrawableButton> ("", juce::DrawableButton::ImageOnButtonBackground);
    // DrawableButton keeps copies of the images it is given, so the local drawing may go at the
    // end of this statement.
    if (const auto logo = drawableFromSvg (makerLogoSvg))
        logoButton->setImages (logo.get());
    logoButton->setTooltip (juce::translate ("Kelm Digital"));
    logoButton->setWantsKeyboardFocus (false);
    logoButton->addListener (this);
    addAndMakeVisible (*logoButton);

    undoButton = makeIconButton ("undoButton", "Undo last changes", right);
    undoButton->setIconDrawable (drawableFromSvg (undoArrowSvg));
    // IconButton does not paint this text; the drawing set above is what shows.
    undoButton->setButtonText ("<-");

    redoButton = makeIconButton ("redoButton", "Redo changes", left);
    redoButton->setIconDrawable (drawableFromSvg (redoArrowSvg));
    redoButton->setButtonText ("->");

    aButton = makeTextButton ("aSettingsButton", "A", "Load A settings", right);
    // Slot A starts as the active one. selectSlot reads these toggle states to know the active
    // slot, and the copy arrow set below must agree with them. No notification is sent, since that
    // would count as a click and come back through buttonClicked.
    aButton->setToggleState (true, juce::dontSendNotification);
    bButton = makeTextButton ("bSettingsButton", "B", "Load B settings", left);

    copyButton = makeIconButton ("copyButton", "Copy settings", left | right);
    setCopyGlyph (IconGlyph::arrow_right);

    menuButton = makeIconButton ("menuButton", "Display menu", 0);
    menuButton->setIconDrawable (drawableFromSvg (menuSymbolSvg));

    nextPresetButton = makeIconButton ("nextPresetButton", "Load next preset", left);
    nextPresetButton->setIconText (iconGlyphText (IconGlyph::chevron_right));

    previousPresetButton = makeIconButton ("previousPresetButton", "Load previous preset", right);
    previousPresetButton->setIconText (iconGlyphText (IconGlyph::chevron_left));

    searchPresetButton = makeIconButton ("searchPresetButton", "Search for presets", left | right);
    searchPresetButton->setIconText (iconGlyphText (IconGlyph::search));

    currentPresetButton = makeTextButton ("currentPresetButton", juce::translate ("Reset"), "Show available presets", left | right);

    searchField = std::make_unique<juce::TextEditor> ("presetSearchField");
    searchField->setPasswordCharacter (0);
    // Added without being made visible: the field shares its place with the preset name and
    // appears in openSearch.
    addChildComponent (*searchField);

    // Nothing to undo or redo before the header is bound.
    updateUndoButtons();

    // Calls resized at once, which uses the buttons and the search field through their pointers,
    // so they must all exist by now.
    setSize (800, 200);
    // The bar itself is no target: clicks go to its buttons or through to the editor.
    setInterceptsMouseClicks (false, true);

    // The timer picks up changes that the settings manager reported from other threads.
    startTimer (presetNamePollIntervalMs);
}

ProcessorHeaderComponent::~ProcessorHeaderComponent()
{
    // No tick may come while the members it uses are being taken down.
    stopTimer();
    if (settingsManager != nullptr)
        settingsManager->removeListener (this);

    // Nothing the header opened may outlive it: once the editor is gone, the module may be
    // unloaded before the message loop runs again.
    openDisplayMenu.close();
    // Must come before the window is deleted: a watched window's deletion makes FocusReturn give
    // the keyboard back, here into an editor that may itself be going.
    aboutFocusReturn.stopWatching();
    aboutWindow.reset();
    helpNotice.close();

    // The list lives in the parent; deleting it takes it out of there.
    searchResultsList.reset();
}

//==============================================================================
void ProcessorHeaderComponent::setProcessorUI (kelm::audio::ProcessorUI* ui)
{
    // The old manager is called here, and in the destructor, so it must still be alive: bind
    // another interface or null before the processor goes.
    if (settingsManager != nullptr)
        settingsManager->removeListener (this);

    processorUI = ui;
    processor = ui != nullptr ? ui->getProcessor() : nullptr;
    // Null when there is no processor or it is not a settings manager too. The title, the help
    // item and the menu work without one; undo, the slots and preset stepping then do nothing.
    settingsManager = dynamic_cast<kelm::ProcessorSettingsManager*> (processor);
    presetSearch.setSettingsManager (settingsManager);
    title = processor != nullptr ? juce::translate (fromUtf8 (processor->getName())) : juce::String();

    if (settingsManager != nullptr)
    {
        // The listener reports later changes only, so the present name is fetched here.
        currentPresetButton->setButtonText (settingsManager->getCurrentPresetName());
        settingsManager->addListener (this);
    }
    updateUndoButtons();

    // The title may have a new width, and the preset area starts after it.
    layoutPresetArea();
}

void ProcessorHeaderComponent::setPresetNavigationVisible (bool visible, int gap)
{
    // Kept for closeSearch, which must not bring the preset name back while navigation is hidden.
    // The gap moves the preset area when layoutPresetArea next runs: on a resize, a new binding or
    // an opened search.
    presetNavigationVisible = visible;
    titleGap = gap;
    for (auto* button :
         { static_cast<juce::Component*> (previousPresetButton.get()), static_cast<juce::Component*> (nextPresetButton.get()),
           static_cast<juce::Component*> (searchPresetButton.get()), static_cast<juce::Component*> (currentPresetButton.get()) })
        button->setVisible (visible);
}

int ProcessorHeaderComponent::getPresetAreaX() const
{
    return previousPresetButton->getX();
}

void ProcessorHeaderComponent::addListener (Listener* listener)
{
    // Null and a listener already in the list are ignored, so nobody is called twice for one
    // event.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void ProcessorHeaderComponent::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

// Calls the listeners from the last added to the first. The check against the live list comes
// right before the call, so a listener that an earlier one removed, and perhaps deleted, is not
// touched.
template <typename Callback>
void ProcessorHeaderComponent::callListeners (Callback&& callback)
{
    // A listener may remove itself or others while it is called: walk a copy and skip the ones
    // that are gone.
    const auto registered = listeners;
    for (auto listener = registered.rbegin(); listener != registered.rend(); ++listener)
        if (std::find (listeners.begin(), listeners.end(), *listener) != listeners.end())
            callback (**listener);
}

// A second item with the same id replaces the first. The ids share one range with the header's own
// About, help and preferences items: handleDisplayMenuResult tests those first, so a custom item
// using one of them would never reach the listeners. Id 0 is no choice either, as a popup menu
// returns it when dismissed.
void ProcessorHeaderComponent::setCustomMenuItem (int itemId, const MenuItem& item)
{
    customMenuItems.set (itemId, item);
}

void ProcessorHeaderComponent::updateControls() {}

void ProcessorHeaderComponent::displayMenuItemChosen (int itemId)
{
    callListeners ([itemId] (Listener& listener) { listener.displayMenuItemChosen (itemId); });
}

//==============================================================================
void ProcessorHeaderComponent::resized()
{
    // Right-hand controls keep fixed distances from the right edge. A, copy and B touch each
    // other, at 120, 96 and 72 from the edge with a width of 24, which puts the copy arrow between
    // the slots it points to.
    const int width = getWidth();
    undoButton->setBounds (width - 176, 8, 24, 24);
    redoButton->setBounds (width - 152, 8, 24, 24);
    aButton->setBounds (width - 120, 8, 24, 24);
    copyButton->setBounds (width - 96, 8, 24, 24);
    bButton->setBounds (width - 72, 8, 24, 24);
    menuButton->setBounds (width - 40, 8, 32, 24);
    nextPresetButton->setBounds (width - 216, 8, 24, 24);
    searchPresetButton->setBounds (width - 240, 8, 24, 24);
    logoButton->setBounds (8, 0, 80, 40);
    layoutPresetArea();
}

void ProcessorHeaderComponent::layoutPresetArea()
{
    const int width = getWidth();

    // The preset area starts after the title, or centred when the bar is wide enough.
    int titleWidth = defaultTitleWidth;
    // Only the product's own theme can measure the title; with another look-and-feel, or before a
    // processor is bound, the default width stands in.
    if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()); theme != nullptr && processor != nullptr)
        titleWidth = static_cast<int> (theme->getTitleTextWidth (title));
    // With width 800, a title of 120 and no gap, the centred start (800 - 520) / 2 = 140 wins over
    // 120. On a bar 700 wide it would be 90, and the title's 120 wins.
    const int x0 = std::max (titleWidth + titleGap, static_cast<int> ((width - presetAreaCentringWidth) * 0.5));

    previousPresetButton->setBounds (x0 + previousButtonOffset, 8, 24, 24);
    // Ends where the search button begins.
    currentPresetButton->setBounds (x0 + currentPresetOffset, 8, std::max (0, width - x0 - presetAreaRightMargin), 24);
    searchField->setBounds (currentPresetButton->getBounds());

    // The list hangs below the bar, in the parent's coordinates.
    if (searchResultsList != nullptr)
        searchResultsList->setBounds (getX() + currentPresetButton->getX(), getY() + searchListTop,
                                      currentPresetButton->getWidth(), searchListHeight);
}

void ProcessorHeaderComponent::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const auto centre = static_cast<float> (width) * 0.5f;

    // The shadow below the bar fades from black at alpha 0x32 (50 of 255) to nothing over
    // shadowHeight pixels. It lies outside the bar's own height, so the component has to be taller
    // than barHeight for it to show.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x32000000), centre, static_cast<float> (barHeight),
                                             juce::Colour (0x00000000), centre, static_cast<float> (barHeight + shadowHeight),
                                             false));
    g.fillRect (0, barHeight, width, shadowHeight);

    auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel());
    if (theme == nullptr)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, width, barHeight);
        return;
    }

    // The host's track name and colour, when it tells them.
    juce::String subtitle;
    // Fully transparent stands for no track colour, and is also what the property read below falls
    // back to.
    juce::Colour accent (0x00000000);
    if (processor != nullptr)
    {
        if (processor->holdsType<std::string> (kelm::audio::BaseAudioProcessor::trackNamePropertyId))
            subtitle = fromUtf8 (processor->get (kelm::audio::BaseAudioProcessor::trackNamePropertyId));
        accent = juce::Colour (processor->getValue (kelm::audio::BaseAudioProcessor::trackColourPropertyId, 0u));
    }

    // The header text gets the room up to 16 pixels before the previous button, so this depends on
    // layoutPresetArea having placed that button.
    theme->drawHeader (g, width, barHeight, previousPresetButton->getX() - 16, title, subtitle, accent);
}

juce::Colour ProcessorHeaderComponent::themeColour (int colourId, juce::Colour fallback) const
{
    // Tests before looking up because findColour, asked for a colour that nobody has set, asserts
    // and gives black rather than the fallback.
    return isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId) ? findColour (colourId) : fallback;
}

//==============================================================================
void ProcessorHeaderComponent::buttonClicked (juce::Button* button)
{
    // Runs inside the framework's message loop, which belongs to the host.
    try
    {
        // Commands call into the processor and its settings, which may throw; a std::exception is
        // reported below and goes no further up into the host.
        handleButton (button);
    }
    catch (const std::exception& exception)
    {
        kelm::reportFailure ("ProcessorHeaderComponent", "a button command", exception.what());
    }
}

// The buttons handled first work without a settings manager; those after the null check all call
// it, directly or through selectSlot and selectNeighbourPreset, which do not check again.
void ProcessorHeaderComponent::handleButton (juce::Button* button)
{
    if (button == logoButton.get())
    {
        kelm::platform::openWebPage (juce::translate (makerWebAddress).toStdString());
        return;
    }
    if (button == searchPresetButton.get())
    {
        // The toggle state is the record of whether the search is open: openSearch sets it and
        // closeSearch clears it.
        if (searchPresetButton->getToggleState())
            closeSearch();
        else
            openSearch();
        return;
    }
    if (button == menuButton.get())
    {
        showDisplayMenu();
        return;
    }
    if (button == currentPresetButton.get())
    {
        if (processorUI != nullptr)
            processorUI->showPresetMenu (currentPresetButton.get());
        return;
    }

    if (settingsManager == nullptr)
        return;

    if (button == undoButton.get())
        settingsManager->undo();
    else if (button == redoButton.get())
        settingsManager->redo();
    else if (button == aButton.get())
        selectSlot (false);
    else if (button == bButton.get())
        selectSlot (true);
    else if (button == copyButton.get())
        settingsManager->copyToAlternate();
    else if (button == nextPresetButton.get())
        selectNeighbourPreset (1);
    else if (button == previousPresetButton.get())
        selectNeighbourPreset (-1);
}

void ProcessorHeaderComponent::selectSlot (bool slotB)
{
    // Only a change from the other, active slot swaps the settings.
    if (! (slotB ? aButton : bButton)->getToggleState())
        return;
    // swapAB is not told which slot is wanted, so the toggle states must change along with it:
    // they decide whether the next click swaps again.
    settingsManager->swapAB();
    aButton->setToggleState (! slotB, juce::dontSendNotification);
    bButton->setToggleState (slotB, juce::dontSendNotification);
    // The copy goes from the active slot to the other.
    setCopyGlyph (slotB ? IconGlyph::arrow_left : IconGlyph::arrow_right);
}

void ProcessorHeaderComponent::setCopyGlyph (juce::juce_wchar glyph)
{
    copyGlyph = glyph;
    copyButton->setIconText (iconGlyphText (glyph));
}

void ProcessorHeaderComponent::selectNeighbourPreset (int step)
{
    const int count = settingsManager->getNumPresets();
    if (count <= 0)
        return;
    const int current = settingsManager->getCurrentPresetIndex();
    // Wraps at both ends: with 5 presets, next from 4 gives 5 % 5 = 0 and previous from 0 gives (0
    // + 5 - 1) % 5 = 4. Adding count first keeps the left side from going negative, where % would
    // give a negative index.
    settingsManager->selectPreset (step > 0 ? (current + 1) % count : (current + count - 1) % count);
}

// Off the message thread the name itself is dropped and just a flag is left; timerCallback then
// asks the manager for the current name. Several changes between two ticks end in one update with
// the latest name.
void ProcessorHeaderComponent::presetNameChanged (const juce::String& name)
{
    // Components belong to the message thread; elsewhere only an atomic store, which neither
    // allocates nor waits.
    if (juce::MessageManager::existsAndIsCurrentThread())
        currentPresetButton->setButtonText (name);
    else
        presetNamePending.store (true, std::memory_order_release);
}

// Same hand-over as for the preset name: the flag says that something changed, and the counts are
// read later on the message thread.
void ProcessorHeaderComponent::undoHistoryChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateUndoButtons();
    else
        undoHistoryPending.store (true, std::memory_order_release);
}

void ProcessorHeaderComponent::updateUndoButtons()
{
    undoButton->setEnabled (settingsManager != nullptr && settingsManager->getNumUndoStates() > 0);
    redoButton->setEnabled (settingsManager != nullptr && settingsManager->getNumRedoStates() > 0);
}

void ProcessorHeaderComponent::timerCallback()
{
    // The exchange clears the flag before the name is read, so a change arriving meanwhile sets it
    // again and is picked up at the next tick. It stands first in the condition so that the flag
    // is cleared even when no manager is bound.
    if (presetNamePending.exchange (false, std::memory_order_acq_rel) && settingsManager != nullptr)
        currentPresetButton->setButtonText (settingsManager->getCurrentPresetName());
    if (undoHistoryPending.exchange (false, std::memory_order_acq_rel))
        updateUndoButtons();
}

//==============================================================================
juce::PopupMenu ProcessorHeaderComponent::buildDisplayMenu()
{
    juce::PopupMenu menu;

    if (customMenuItems.size() > 0)
    {
        // A hash map is walked in the order of its slots, so custom items do not necessarily
        // appear in the order they were added.
        for (juce::HashMap<int, MenuItem>::Iterator item (customMenuItems); item.next();)
            menu.addItem (item.getKey(), item.getValue().text, item.getValue().enabled, item.getValue().ticked);
        menu.addSeparator();
    }

    // Offered also when no help is installed: choosing it then says so.
    if (helpItemVisible && processor != nullptr)
        menu.addItem (helpItemId, juce::translate ("Help..."));

    // Collected just to learn whether there is anything to show; the list itself is dropped when
    // the menu is built. The interface's own properties are asked for first, and the manager's
    // settings page is the substitute when they are empty.
    std::list<std::shared_ptr<kelm::BasePropertyRepresentation>> preferences;
    if (processorUI != nullptr)
        processorUI->getPropertyRepresentations (preferences);
    if (preferences.empty() && settingsManager != nullptr)
        settingsManager->buildSettingsPage (preferences);
    if (! preferences.empty())
        menu.addItem (preferencesItemId, juce::translate ("Show Preferences..."));

    menu.addSeparator();
    menu.addItem (aboutItemId, withProductName (juce::translate ("About #PLUGINNAME#...")));
    return menu;
}

void ProcessorHeaderComponent::showDisplayMenu()
{
    // Built anew for each click, so ticks, enabled states and the help and preferences items
    // follow the current state.
    displayMenu = buildDisplayMenu();
    // The menu goes with the header, and its choice is never handled after that.
    openDisplayMenu.show (displayMenu, juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                          [this] (int itemId) { handleDisplayMenuResult (itemId); });
}

void ProcessorHeaderComponent::handleDisplayMenuResult (int itemId)
{
    try
    {
        switch (itemId)
        {
            case aboutItemId: showAbout(); break;
            case helpItemId: showHelp(); break;
            case preferencesItemId:
                if (processorUI != nullptr)
                    processorUI->showPreferences();
                break;
            // An id that is not one of the header's own belongs to a custom item and goes on to
            // the listeners.
            default: displayMenuItemChosen (itemId); break;
        }
    }
    catch (const std::exception& exception)
    {
        kelm::reportFailure ("ProcessorHeaderComponent", "a display menu command", exception.what());
    }
}

//==============================================================================
void ProcessorHeaderComponent::showAbout()
{
    // One flag is shared by all the calls: a listener that shows its own box sets it, the others
    // are still called, and the header's box then stays away.
    bool handled = false;
    callListeners ([&handled] (Listener& listener) { listener.aboutRequested (handled); });
    if (handled)
        return;

    // At most one box: if it is still open it comes to the front with the keyboard. A closed one
    // is merely hidden, fails this test and is replaced below.
    if (aboutWindow != nullptr && aboutWindow->isVisible())
    {
        aboutWindow->toFront (true);
        return;
    }

    // Noted before the new window exists, because toFront below gives the window the keyboard and
    // the component that had it could no longer be found.
    if (auto* editor = getParentComponent())
        aboutFocusReturn.noteFocus (*editor);

    // The header, not the framework's modal manager, owns the window: the manager deletes what
    // it owns only when the message loop next runs, or at module shutdown when that is no
    // longer safe. Nor is the box modal: a VST2 plug-in's framework puts off deleting an editor
    // while anything is modal, and the box would stay on screen after the host closed the
    // editor. Closing the box hides it; the header deletes it when it shows another one or goes
    // itself.
    juce::DialogWindow::LaunchOptions options;
    fillAboutDialogOptions (options);
    aboutFocusReturn.stopWatching();
    aboutWindow.reset();
    // create returns a window that the caller must delete, and aboutWindow takes it over at once.
    aboutWindow.reset (options.create());
    aboutWindow->setAlwaysOnTop (true);
    aboutWindow->setVisible (true);
    aboutWindow->toFront (true);
    // Watching starts with the finished window; hiding it later gives the keyboard back once and
    // ends the watch, so each new window needs this call again.
    aboutFocusReturn.watch (*aboutWindow);
}

void ProcessorHeaderComponent::fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options)
{
    auto dialog = std::make_unique<AboutDialog>();
    dialog->setProductName (title);

    options.dialogTitle = withProductName (juce::translate ("About #PLUGINNAME#"));
    options.dialogBackgroundColour = juce::Colours::white;
    // The options take over the dialog here and pass it on to the window made from them, so the
    // dialog is deleted with the window and not by the header.
    options.content.setOwned (dialog.release());
    options.componentToCentreAround = getParentComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
}

juce::File ProcessorHeaderComponent::getHelpFile (kelm::audio::BaseAudioProcessor& helpProcessor, const std::string& languageCode)
{
    return HelpFileLocator::getHelpFile (helpProcessor, languageCode);
}

std::vector<juce::File> ProcessorHeaderComponent::getHelpDataFolders()
{
    return HelpFileLocator::getHelpDataFolders();
}

juce::File ProcessorHeaderComponent::findHelpFile() const
{
    return processor != nullptr ? HelpFileLocator::findHelpFile (*processor) : juce::File();
}

juce::String ProcessorHeaderComponent::getHelpTopic() const
{
    return processor != nullptr ? HelpFileLocator::getHelpTopic (*processor) : juce::String();
}

void ProcessorHeaderComponent::showHelp()
{
    if (processor == nullptr)
        return;

    const auto file = findHelpFile();
    // An invalid file means that neither the interface language nor English has a page. The notice
    // then names the path where an installation for this user would put the English one.
    if (file == juce::File())
    {
        const auto expected = HelpFileLocator::getInstalledHelpFile (*processor);
        helpNotice.show (juce::translate ("Help"),
                         withProductName (juce::translate ("No help page of #PLUGINNAME# is installed. It belongs here: #PATH#")),
                         *this, expected.getFullPathName(), title);
        return;
    }

    // The desktop's opener shows an HTML page in the browser; without one the user can still open
    // the page, once told where it is.
    if (! kelm::platform::openHelpFile (file.getFullPathName().toStdString(), getHelpTopic().toStdString()))
        helpNotice.show (juce::translate ("Help"),
                         juce::translate ("No program to show the help page was found (xdg-open). Open it in your browser: #PATH#"),
                         *this, file.getFullPathName(), title);
}

juce::String ProcessorHeaderComponent::withProductName (const juce::String& text) const
{
    // The marker is replaced after translation, so a translated text may put the product name
    // wherever its grammar needs it but must keep the marker unchanged.
    return text.replace ("#PLUGINNAME#", title);
}

//==============================================================================
void ProcessorHeaderComponent::openSearch()
{
    // The list belongs to the header but is a child of the parent, because it hangs below the bar
    // and would be cut off inside it. It reads its rows from presetSearch, which keeps the results
    // of the previous search.
    searchResultsList = std::make_unique<juce::ListBox> ("presetSearchResults", this);
    if (auto* parent = getParentComponent())
        parent->addAndMakeVisible (*searchResultsList);
    // Run again now that the list exists, since its bounds are set there only when there is one.
    layoutPresetArea();
    searchResultsList->setColour (juce::ListBox::backgroundColourId,
                                  themeColour (BaseTheme::backgroundColourId, juce::Colours::darkgrey));
    searchResultsList->setMouseMoveSelectsRows (true);

    searchPresetButton->setToggleState (true, juce::dontSendNotification);
    // The last search text is kept; selecting it lets the first key typed replace it.
    searchField->selectAll();
    searchField->setVisible (true);
    searchField->addListener (this);
    currentPresetButton->setVisible (false);
    // Comes after setVisible because a hidden component cannot take the keyboard.
    searchField->grabKeyboardFocus();
}

void ProcessorHeaderComponent::closeSearch()
{
    searchResultsList.reset();
    searchPresetButton->setToggleState (false, juce::dontSendNotification);
    searchField->setVisible (false);
    searchField->removeListener (this);
    // The name returns only if navigation is shown, so closing a search does not undo
    // setPresetNavigationVisible (false).
    currentPresetButton->setVisible (presetNavigationVisible);
}

void ProcessorHeaderComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    presetSearch.find (editor.getText());
    if (searchResultsList != nullptr)
    {
        // updateContent makes the list ask for the number of rows again. The repaint is needed as
        // well: a new search may give as many rows as before but with other names.
        searchResultsList->updateContent();
        searchResultsList->repaint();
    }
}

int ProcessorHeaderComponent::getNumRows()
{
    return presetSearch.getNumResults();
}

void ProcessorHeaderComponent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    g.fillAll (rowIsSelected ? themeColour (BaseTheme::highlightColourId, juce::Colours::orange)
                             : themeColour (BaseTheme::backgroundColourId, juce::Colours::darkgrey));

    // A list may ask for rows past the last result to fill its height. They get the background
    // above and stop here, because getResultName does not check its index.
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return;

    g.setColour (rowIsSelected ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font());
    // Leaves 4 pixels on either side of the name, hence width - 8, held at 0 for a very narrow
    // list.
    g.drawText (presetSearch.getResultName (rowNumber), 4, 0, std::max (0, width - 8), std::max (0, height),
                juce::Justification::centredLeft, true);
}

void ProcessorHeaderComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    try
    {
        presetSearch.load (row);
    }
    catch (const std::exception& exception)
    {
        kelm::reportFailure ("ProcessorHeaderComponent", "loading a preset", exception.what());
    }
    closeSearch();
}

} // namespace kelm::ui
