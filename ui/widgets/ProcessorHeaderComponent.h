#pragma once

#include "framework/settings/ProcessorSettingsManager.h"
#include "host/editor/EditorPopupMenu.h"
#include "host/editor/NoticeBox.h"
#include "ui/widgets/FocusReturn.h"
#include "ui/widgets/HelpFileLocator.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/PresetSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelm::audio
{
class BaseAudioProcessor;
class ProcessorUI;
} // namespace kelm::audio

namespace kelm::ui
{

/** The 40-pixel bar at the top of every editor: the maker's logo, the processor's title (drawn by
    the theme), the preset navigation (previous, current preset with the preset menu, search,
    next), undo and redo, the A/B comparison with its copy button, and the display menu with
    help, preferences and the about box.

    Bound to an editor with setProcessorUI, it works through the editor (preset menu,
    preferences), the edited processor and the processor's settings manager, whose current
    preset name it follows. A processor without a settings manager leaves the preset, undo and
    A/B buttons without effect.

    Message thread only, except presetNameChanged. Menus and the about box are asynchronous and
    belong to the header: a host may close the editor while they are open, and the header then
    takes them down with itself (a menu's choice reaches nobody), so that nothing of the editor's
    is left for the framework to delete at module shutdown. */
class ProcessorHeaderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::ListBoxModel,
                                 public kelm::ProcessorSettingsManager::Listener,
                                 private juce::Timer
{
public:
    /** An extra item of the display menu. */
    struct MenuItem
    {
        juce::String text;
        bool enabled = true;
        bool ticked = false;
    };

    /** Observes the header's display menu; both operations are empty by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A display-menu item that the header does not handle itself was chosen (0: the menu
            was dismissed). */
        virtual void displayMenuItemChosen (int itemId);

        /** The about box is requested; a listener that shows its own sets handled. */
        virtual void aboutRequested (bool& handled);
    };

    // Item ids of the display menu.
    static constexpr int aboutItemId = 8193;
    static constexpr int helpItemId = 8194;
    static constexpr int preferencesItemId = 8196;

    static constexpr int barHeight = 40;

    /** The maker's web site, opened by the logo; every page of ours that an editor opens lies
        below it. The logo's address passes the translation function first, so a translation
        file may give another address per language (only http and https addresses are opened). */
    static constexpr const char* makerWebAddress = "https://kelm-digital.example/";

    /** How often the message thread looks for a preset name changed on another thread. */
    static constexpr int presetNamePollIntervalMs = 50;

    /** Builds every child; the header is bound to an editor afterwards. */
    ProcessorHeaderComponent();

    /** Closes the display menu and the about box first: they go with the header. */
    ~ProcessorHeaderComponent() override;

    //==============================================================================
    /** Binds the header to an editor, its processor and the processor's settings manager, and
        shows the current preset name. */
    void setProcessorUI (kelm::audio::ProcessorUI* ui);

    /** Shows or hides the previous, next, search and current-preset buttons; titleGap (pixels
        between the title and the preset area) takes effect at the next layout. */
    void setPresetNavigationVisible (bool visible, int titleGap);

    /** The left end of the preset area (the previous-preset button's x). */
    int getPresetAreaX() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Adds or replaces an extra display-menu item. */
    void setCustomMenuItem (int itemId, const MenuItem& item);

    //==============================================================================
    /** Empty: the header follows the settings manager by itself. */
    virtual void updateControls();

    /** Tells every header listener, the last added first. */
    virtual void displayMenuItemChosen (int itemId);

    //==============================================================================
    /** The display menu as it is shown: custom items, "Help..." once bound to a processor,
        "Show Preferences..." when there are preferences, and "About <title>..." (one translated
        phrase with the title in it). */
    juce::PopupMenu buildDisplayMenu();

    /** Shows the display menu at the menu button; the choice is handled once the menu is gone. */
    void showDisplayMenu();

    /** True while the display menu is open. */
    bool isDisplayMenuOpen() const noexcept { return openDisplayMenu.isOpen(); }

    /** Acts on a display-menu choice: about, help, preferences, or displayMenuItemChosen. */
    void handleDisplayMenuResult (int itemId);

    /** The about box: a listener's own, or the toolkit's about dialog in a window that the
        header owns (shown again, not duplicated, while it is open). */
    void showAbout();

    /** The about window while the header holds one (it stays, hidden, after it was closed). */
    juce::DialogWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }

    /** Sets up what the about window is launched with: a new about dialog (owned by the window)
        showing the processor's title, centred on the header's parent. */
    void fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options);

    /** Opens the processor's help page in the current interface language (English when there is
        none) in the browser. When no help page is installed, or the desktop has no program to open
        it, a notice tells the user so and names the page's place. */
    void showHelp();

    /** The notice showHelp gives when it cannot open the help page. */
    const kelm::NoticeBox& getHelpNotice() const noexcept { return helpNotice; }

    /** The help file showHelp opens (HelpFileLocator::findHelpFile); an invalid file before the
        header is bound to a processor. */
    juce::File findHelpFile() const;

    /** HelpFileLocator::getHelpFile. */
    static juce::File getHelpFile (kelm::audio::BaseAudioProcessor& processor, const std::string& languageCode);

    /** HelpFileLocator::getHelpDataFolders. */
    static std::vector<juce::File> getHelpDataFolders();

    /** The help page of the processor (HelpFileLocator::getHelpTopic); empty when unbound. */
    juce::String getHelpTopic() const;

    bool isSearchOpen() const noexcept { return searchResultsList != nullptr; }
    juce::ListBox* getSearchResultsList() const noexcept { return searchResultsList.get(); }

    /** The icon-font glyph the copy button shows: an arrow from the active slot to the other. */
    juce::juce_wchar getCopyGlyph() const noexcept { return copyGlyph; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    /** Any thread, never waits. On the message thread the current-preset button shows the name
        at once; elsewhere (a host changing the program from its audio thread) only the fact is
        noted, allocation-free, and the message thread shows the settings manager's current
        name within presetNamePollIntervalMs. */
    void presetNameChanged (const juce::String& name) override;

    /** Any thread, never waits: the undo and redo buttons are enabled while the active set has a
        step to undo or redo (at once on the message thread, else within
        presetNamePollIntervalMs). */
    void undoHistoryChanged() override;

private:
    void timerCallback() override;
    void updateUndoButtons();
    void layoutPresetArea();
    void setCopyGlyph (juce::juce_wchar glyph);
    void selectSlot (bool slotB);
    void handleButton (juce::Button* button);
    void selectNeighbourPreset (int step);
    void openSearch();
    void closeSearch();
    juce::Colour themeColour (int colourId, juce::Colour fallback) const;
    /** The text with the placeholder "#PLUGINNAME#" replaced by the processor's title: translations
        place the name where their language wants it. */
    juce::String withProductName (const juce::String& text) const;

    template <typename Callback>
    void callListeners (Callback&& callback);

    // Called from the last added to the first.
    std::vector<Listener*> listeners;
    kelm::audio::ProcessorUI* processorUI = nullptr;
    kelm::audio::BaseAudioProcessor* processor = nullptr;
    kelm::ProcessorSettingsManager* settingsManager = nullptr;
    juce::String title;

    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<IconButton> undoButton;
    std::unique_ptr<IconButton> redoButton;
    std::unique_ptr<juce::TextButton> aButton;
    std::unique_ptr<juce::TextButton> bButton;
    std::unique_ptr<IconButton> copyButton;
    std::unique_ptr<IconButton> menuButton;
    std::unique_ptr<IconButton> nextPresetButton;
    std::unique_ptr<IconButton> previousPresetButton;
    std::unique_ptr<IconButton> searchPresetButton;
    std::unique_ptr<juce::TextButton> currentPresetButton;
    std::unique_ptr<juce::TextEditor> searchField;
    std::unique_ptr<juce::ListBox> searchResultsList;

    PresetSearch presetSearch;
    bool presetNavigationVisible = true;
    bool helpItemVisible = true;
    int titleGap = 0;
    juce::juce_wchar copyGlyph = 0;
    juce::PopupMenu displayMenu;
    juce::HashMap<int, MenuItem> customMenuItems;

    // Windows the header opens; closed and deleted with it at the latest.
    kelm::EditorPopupMenu openDisplayMenu;
    std::unique_ptr<juce::DialogWindow> aboutWindow;
    kelm::NoticeBox helpNotice;

    // The about box's window takes the keyboard; it goes back into the editor once the box is gone.
    FocusReturn aboutFocusReturn;

    // Set by presetNameChanged and undoHistoryChanged off the message thread, cleared by the
    // timer that shows the change.
    std::atomic<bool> presetNamePending { false };
    std::atomic<bool> undoHistoryPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorHeaderComponent)
};

} // namespace kelm::ui
