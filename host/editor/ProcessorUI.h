#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/properties/PropertyContainer.h"
#include "framework/properties/PropertyNameList.h"
#include "host/editor/EditorPopupMenu.h"
#include "host/editor/NoticeBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace kelm
{
class BasePropertyRepresentation;
class ProcessorSettingsManager;
class PropertyPageComponent;

namespace editing
{
enum class UILanguage : int;
}
} // namespace kelm

namespace kelm::audio
{

/** The base of every editor: a component over one processor that

    - keeps its own UI settings in its property container (4096 "Width", 4097 "Height",
      4098 "EnableTooltips", 4099 the interface language; ids from 8192 up mirror the
      processor's persistent settings while the preferences page shows them);
    - listens to the processor and turns its notifications into messages handled on the message
      thread (handleParameterChange, updateControls);
    - finds controls by the parameter name they carry (their component name begins with it) for
      the host's automation highlight;
    - offers the preset menu, clipboard copy and paste, preset export and import, and the
      preferences page (ProcessorUIPresetMenu.cpp) to the editor header.

    The editor shell (ProcessorEditorWrapper) owns it and applies its stored settings.

    Threads: parameterChanged, processorStateChanged and ioConfigurationChanged run on whatever
    thread notifies the processor's listeners, which for host automation is the audio thread.
    So they neither allocate nor lock: they mark the change in flags made at construction (the
    latest value per parameter, one flag for a full refresh), and a timer on the message thread
    hands the marked changes on. Many changes of one parameter between two ticks arrive as its
    latest value. Everything else runs on the message thread. Changes still marked when the UI
    is deleted are dropped with it. Menus and file choosers are asynchronous: a host may close
    the editor while one is open; they then go with the UI, and their results are ignored. */
class ProcessorUI : public juce::Component, public PropertyContainer, public BaseAudioProcessor::Listener, public juce::MessageListener
{
public:
    /** A parameter change as a message: delivered to handleMessage, it reaches
        handleParameterChange like a change marked by parameterChanged. */
    class ParameterChangeMessage : public juce::Message
    {
    public:
        ParameterChangeMessage (int parameterIndex, float newValue) : index (parameterIndex), value (newValue) {}

        const int index;
        const float value;
    };

    // Ids of the UI settings.
    static constexpr int widthPropertyId = 4096;
    static constexpr int heightPropertyId = 4097;
    static constexpr int enableTooltipsPropertyId = 4098;
    static constexpr int languagePropertyId = 4099;

    // Item ids of the preset menu.
    static constexpr int saveUserPresetFileItemId = 8208;
    static constexpr int loadUserPresetFileItemId = 8209;
    static constexpr int copyToClipboardItemId = 8210;
    static constexpr int pasteFromClipboardItemId = 8211;
    /** The preset with list index n has the id firstPresetItemId + n. */
    static constexpr int firstPresetItemId = 8448;

    /** Height of the editor header above the preferences page. */
    static constexpr int headerHeight = 40;
    static constexpr int resizeCornerSize = 16;

    /** A UI over the processor (not owned; it outlives the UI). Names the component after the
        processor, sets the default UI settings with notification, registers as the processor's
        listener and offers English and German in the preferences. */
    explicit ProcessorUI (BaseAudioProcessor* processor);

    /** stopListening, before anything else of the UI goes. */
    ~ProcessorUI() override;

    /** Leaves the processor's listener list, waiting for a notification that another thread is
        delivering to the UI at that moment, and stops handing marked changes on: afterwards no
        callback reaches the UI. A derived editor whose callbacks use its own parts calls this
        first in its destructor, before those parts go. Message thread; calling it again does
        nothing. */
    void stopListening();

    //==============================================================================
    /** Called by the editor shell once the UI is about to be shown: from now on tooltips are
        shown while "EnableTooltips" is on; then updateControls. */
    void prepareForEditor();

    BaseAudioProcessor* getProcessor() const noexcept { return processor; }

    /** The processor as a settings manager, or null when it is none. */
    ProcessorSettingsManager* getSettingsManager() const;

    /** The sample rate of the processor's input configuration, or 48000 before it is prepared. */
    double getSampleRate() const;

    /** Fixes the UI's size: stored sizes are ignored and not saved, the resize corner is hidden. */
    void disableResizing();
    bool isResizable() const noexcept { return resizable; }

    /** The size limits the resize corner keeps to (the minimum is the size of the first layout). */
    const juce::ComponentBoundsConstrainer& getConstrainer() const noexcept { return constrainer; }

    bool isPreparedForEditor() const noexcept { return preparedForEditor; }
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

    /** The colours of the parameters the host highlights, by parameter index. */
    const std::map<int, juce::Colour>& getControlHighlights() const noexcept { return highlights; }

    /** The first layout fixes the minimum size; then the size is stored as "Width" and "Height",
        the preferences page keeps below the header and the resize corner at the bottom right.
        Derived editors call this first in their own resized. */
    void resized() override;

    /** While the preferences page shows, the keyboard that comes to the editor itself goes on to
        the page. */
    void focusGained (FocusChangeType cause) override;

    //==============================================================================
    /** Brings every control up to the processor's values. Message thread. */
    virtual void updateControls() = 0;

    /** One parameter changed elsewhere; updateControls by default. Message thread. */
    virtual void handleParameterChange (int index, float value);

    /** Appends the rows of the UI's own settings: a header, the interface language (every
        language the product ships a translation for, in a fixed order) and, unless hidden,
        whether tooltips are shown. */
    virtual void getPropertyRepresentations (std::list<std::shared_ptr<BasePropertyRepresentation>>& page);

    /** Appends the UI settings that the settings file keeps: "Width" and "Height" while
        resizable, always "EnableTooltips". */
    virtual void getPersistentProperties (PropertyNameList& properties);

    /** The first processor parameter whose name begins the component's name (case-sensitive;
        holes in the parameter table match nothing), or -1. */
    virtual int getControlParameterIndex (juce::Component& component);

    /** Recolours the direct children that carry the parameter's name: the colour while
        highlighted, the look-and-feel's own colour again afterwards. */
    virtual void setControlHighlight (int parameterIndex, bool highlighted, juce::Colour colour);

    /** Fills the editor background as the UI's look-and-feel draws it (through the installed
        editor toolkit); nothing without a toolkit. */
    virtual void paintBackground (juce::Graphics& g, int width, int height);

    //==============================================================================
    // Preset menu, clipboard and preferences (ProcessorUIPresetMenu.cpp). Message thread. All
    // of them do nothing for a processor without a settings manager.

    /** Reads the preset folders again and rebuilds the preset menu: one section per preset tree
        folder, then "Import & export" with save, load, copy and paste ("Paste from clipboard"
        enabled only while the clipboard holds text). */
    void rebuildPresetMenu();

    /** The menu as the last rebuild left it. */
    const juce::PopupMenu& getPresetMenu() const noexcept { return presetMenu; }

    /** Rebuilds the menu and shows it at the component; the choice is handled when the menu
        closes (handlePresetMenuResult). The menu goes with the UI. */
    void showPresetMenu (juce::Component* target);

    /** Acts on a choice of the preset menu: export, import, copy, paste or a preset (selected
        with an undo snapshot); 0 (dismissed) and unknown ids do nothing. */
    void handlePresetMenuResult (int itemId);

    /** Saves the current settings as a preset file: the path when it is not empty, otherwise the
        file the user picks. On success the file's name becomes the current preset name and the
        menu is rebuilt; a refused name or a failed save changes nothing. */
    void exportPresetFile (const juce::String& path);

    /** Loads a preset file (the path, or the one the user picks) after an undo snapshot; a file
        that cannot be read or applied changes nothing but leaves the snapshot. */
    void importPresetFile (const juce::String& path);

    /** Puts the preset document of the current settings, named after the current preset, on the
        clipboard. */
    void copyPresetToClipboard();

    /** Applies a preset document from the clipboard after an undo snapshot. Text that is not a
        preset document of this processor changes nothing. */
    void pastePresetFromClipboard();

    /** Shows the preferences page below the header: the UI's own rows, then the processor's
        settings page, over the UI's container (which mirrors the processor's persistent settings
        for the page). Opening it again reuses the page. Nothing without a settings manager or an
        installed editor toolkit. */
    void showPreferences();

    /** The preferences page, or null before it was first shown. */
    PropertyPageComponent* getPreferencesPage() const noexcept { return preferencesPage.get(); }

    /** The notice of a new interface language, as showLanguageChangedNotice shows it. */
    const NoticeBox& getLanguageNotice() const noexcept { return languageNotice; }

    //==============================================================================
    // BaseAudioProcessor::Listener: any thread, the audio thread included; they mark the change
    // for the message thread and return without allocating or waiting.
    void parameterChanged (int index, float value, const void* source) override;
    void parameterGestureBegan (int index) override;
    void parameterGestureEnded (int index) override;
    void processorStateChanged() override;
    void ioConfigurationChanged (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    // juce::MessageListener: the message thread.
    void handleMessage (const juce::Message& message) override;

    /** Hands the changes marked since the last call on: updateControls for a state or
        configuration change, handleParameterChange with the latest value of each changed
        parameter. The timer calls it every notificationPeriodMs. Message thread. */
    void deliverPendingChanges();

    /** How often marked changes are handed on. */
    static constexpr int notificationPeriodMs = 15;

protected:
    /** The UI's own settings (ids above); ids from 8192 up go on to the processor. */
    void propertyChanged (int propertyId, const Variant::Value& value) override;

    /** Whether the preferences offer "Show tooltips" (they do unless a derived editor hides it). */
    void setTooltipOptionShown (bool shouldShow) noexcept { tooltipOptionShown = shouldShow; }

    /** The notice that a new interface language takes effect after a restart: a message box
        over the UI, which the UI owns ("OK" hides it). Replaceable so that tests need no window. */
    virtual void showLanguageChangedNotice (const juce::String& title, const juce::String& message);

    /** The bytes of the system clipboard's text, undecoded (the preset reader judges them), and
        putting text there. Replaceable so that tests need not share the desktop's clipboard.
        The framework's clipboard reading hands over the text up to its first 0 byte. */
    virtual std::string readClipboardBytes();
    virtual void writeClipboardText (const juce::String& text);

    /** Appends the contents of a preset tree folder: sub-folders as sub-menus, presets as items
        firstPresetItemId + their list index. */
    static void addPresetMenuItems (juce::PopupMenu& menu, const juce::ValueTree& folder);

private:
    /** Calls deliverPendingChanges on the message thread. A member rather than a base, so that
        derived editors keep juce::Timer for themselves. */
    class ChangeDeliveryTimer : public juce::Timer
    {
    public:
        explicit ChangeDeliveryTimer (ProcessorUI& owner) : ui (owner) {}
        void timerCallback() override { ui.deliverPendingChanges(); }

    private:
        ProcessorUI& ui;
    };

    /** The latest value of one parameter and whether the UI has yet to see it. */
    struct PendingParameter
    {
        std::atomic<bool> changed { false };
        std::atomic<float> value { 0.0f };
    };

    /** index below 0: updateControls; otherwise handleParameterChange. An exception stops at
        the message loop, which belongs to the host. */
    void handleChange (int index, float value);

    void applySize (int width, int height);
    void updateTooltipWindow (bool enabled);
    void handleLanguageChange (const Variant::Value& value);
    void placePreferencesPage();
    void launchExportChooser();
    void launchImportChooser();
    void exportPresetTo (const juce::File& file);

    bool minimumSizeFixed = false;
    bool preparedForEditor = false;
    bool resizable = true;
    bool tooltipOptionShown = true;
    BaseAudioProcessor* processor = nullptr;
    bool listening = false; // registered with the processor
    std::map<int, juce::Colour> highlights;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    juce::PopupMenu presetMenu;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<PropertyPageComponent> preferencesPage;
    // What the UI opens (the preset menu, a file chooser, the language notice) goes with the UI
    // at the latest: the framework would otherwise delete it later, possibly at module shutdown,
    // when that is no longer safe.
    EditorPopupMenu openPresetMenu;
    std::unique_ptr<juce::FileChooser> fileChooser;
    NoticeBox languageNotice;

    // One entry per parameter of the processor at construction; a change of a parameter beyond
    // them asks for a full refresh instead.
    std::unique_ptr<PendingParameter[]> pendingParameters;
    int numPendingParameters = 0;
    std::atomic<bool> refreshPending { false };
    std::atomic<bool> anyChangePending { false };
    ChangeDeliveryTimer changeDeliveryTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorUI)
};

} // namespace kelm::audio
