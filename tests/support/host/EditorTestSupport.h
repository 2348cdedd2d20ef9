#pragma once

// Header-only helpers for tests of the editor base, its shell and the editor header: a small
// editor over FakeProcessor, a settings page that records what it is given and an editor toolkit
// that makes such pages. Nothing here depends on a particular processor class, so both the host
// and the toolkit tests can use it.

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/PropertyContainer.h"
#include "host/editor/EditorToolkit.h"
#include "host/editor/ProcessorUI.h"
#include "host/editor/PropertyPageComponent.h"
#include "tests/support/MessageDelivery.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelm::test
{

/** Watches one part of an editor and records, as that part is deleted, whether the editor is
    still on its processor's listener list: a notification from another thread could then reach
    the editor's callbacks while its parts go. */
class ListeningWhenPartGoes : public juce::ComponentListener
{
public:
    ListeningWhenPartGoes (audio::ProcessorUI& editorToWatch, juce::Component& part)
        : editor (editorToWatch),
          processor (*editorToWatch.getProcessor())
    {
        part.addComponentListener (this);
    }

    void componentBeingDeleted (juce::Component&) override
    {
        ++deletions;
        stillListening = processor.hasListener (&editor);
    }

    int deletions = 0;
    bool stillListening = false;

private:
    const audio::ProcessorUI& editor;
    audio::BaseAudioProcessor& processor;
};

/** A settings page that only records the calls the editor base makes. */
class RecordingPropertyPage : public PropertyPageComponent
{
public:
    RecordingPropertyPage (const juce::String& name, PropertyContainer* pageContainer, int pageMode)
        : PropertyPageComponent (name),
          container (pageContainer),
          mode (pageMode)
    {
    }

    void addProperty (std::shared_ptr<BasePropertyRepresentation> representation) override
    {
        rows.push_back (std::move (representation));
    }

    void clearProperties() override
    {
        rows.clear();
        ++clearCount;
    }

    void disableAutoSize() override { autoSizeDisabled = true; }
    void updateLayout() override { ++layoutCount; }

    PropertyContainer* container = nullptr;
    int mode = -1;
    std::vector<std::shared_ptr<BasePropertyRepresentation>> rows;
    int clearCount = 0;
    int layoutCount = 0;
    bool autoSizeDisabled = false;
};

/** An editor toolkit with the framework's plain look-and-feel that records the backgrounds it is
    asked to draw and the pages it makes. */
class RecordingToolkit : public EditorToolkit
{
public:
    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override
    {
        ++lookAndFeelsMade;
        return std::make_unique<juce::LookAndFeel_V4>();
    }

    void drawBackground (juce::LookAndFeel& lookAndFeel, juce::Graphics&, int width, int height) override
    {
        backgrounds.push_back ({ &lookAndFeel, { width, height } });
    }

    std::unique_ptr<PropertyPageComponent> createPropertyPage (const juce::String& name, PropertyContainer* container,
                                                               int mode) override
    {
        auto page = std::make_unique<RecordingPropertyPage> (name, container, mode);
        pages.push_back (page.get());
        return page;
    }

    int lookAndFeelsMade = 0;
    std::vector<std::pair<juce::LookAndFeel*, std::pair<int, int>>> backgrounds;
    std::vector<RecordingPropertyPage*> pages; // not owned: the editors own them
};

/** Installs a RecordingToolkit for the life of the object. */
class ScopedRecordingToolkit
{
public:
    ScopedRecordingToolkit()
    {
        auto made = std::make_unique<RecordingToolkit>();
        toolkit = made.get();
        EditorToolkit::install (std::move (made));
    }

    ~ScopedRecordingToolkit() { EditorToolkit::install (nullptr); }

    ScopedRecordingToolkit (const ScopedRecordingToolkit&) = delete;
    ScopedRecordingToolkit& operator= (const ScopedRecordingToolkit&) = delete;

    RecordingToolkit* operator->() const noexcept { return toolkit; }
    RecordingToolkit& get() const noexcept { return *toolkit; }

private:
    RecordingToolkit* toolkit = nullptr;
};

/** An editor of 400 x 300 over FakeProcessor's parameters, with controls named as an editor
    names them: a slider "Gain", a toggle "Enabled", two text buttons "Mode A" and "Mode B", and
    a label "Gain label" that is no control. It records what the base hands it and keeps its
    clipboard in memory. */
class TestUI : public audio::ProcessorUI
{
public:
    explicit TestUI (audio::BaseAudioProcessor* processorToEdit, bool resizableEditor = true, bool showTooltipOption = true)
        : audio::ProcessorUI (processorToEdit)
    {
        gainSlider.setName ("Gain");
        enabledToggle.setName ("Enabled");
        modeAButton.setName ("Mode A");
        modeBButton.setName ("Mode B");
        gainLabel.setName ("Gain label");
        for (auto* child :
             std::initializer_list<juce::Component*> { &gainSlider, &enabledToggle, &modeAButton, &modeBButton, &gainLabel })
            addAndMakeVisible (child);

        setTooltipOptionShown (showTooltipOption);
        if (! resizableEditor)
            disableResizing();
        setSize (400, 300);
    }

    ~TestUI() override
    {
        if (deletions != nullptr)
            ++*deletions;
    }

    void updateControls() override { ++updateCount; }

    void handleParameterChange (int index, float value) override
    {
        parameterChanges.emplace_back (index, value);
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        if (deliveries != nullptr)
            ++*deliveries;
        audio::ProcessorUI::handleParameterChange (index, value);
    }

    std::string clipboard; // the clipboard's bytes
    std::vector<std::pair<juce::String, juce::String>> notices;
    int updateCount = 0;
    std::vector<std::pair<int, float>> parameterChanges;
    std::vector<bool> onMessageThread;
    int* deliveries = nullptr; // counts deliveries outside the UI, so they can be seen after it is gone
    int* deletions = nullptr;

    juce::Slider gainSlider;
    juce::ToggleButton enabledToggle;
    juce::TextButton modeAButton;
    juce::TextButton modeBButton;
    juce::Label gainLabel;

protected:
    void showLanguageChangedNotice (const juce::String& title, const juce::String& message) override
    {
        notices.emplace_back (title, message);
    }

    std::string readClipboardBytes() override { return clipboard; }
    void writeClipboardText (const juce::String& text) override { clipboard = text.toStdString(); }
};

/** The desktop's windows (top-level components) for which matches (juce::Component&) holds. */
template <typename Predicate>
int countDesktopWindowsWhere (Predicate&& matches)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && matches (*window))
            ++count;
    return count;
}

/** The desktop's windows of that name (a popup menu's window is called "menu"). */
inline int countDesktopWindows (const juce::String& name)
{
    return countDesktopWindowsWhere ([&name] (juce::Component& window) { return window.getName() == name; });
}

/** Delivers the waiting messages, then has the editor hand on the processor changes it has
    collected, as its timer does every ProcessorUI::notificationPeriodMs, and delivers what that
    posted: the test drives the timer instead of waiting for it. */
inline void deliverMessages (audio::ProcessorUI& editor)
{
    deliverQueuedMessages();
    editor.deliverPendingChanges();
    deliverQueuedMessages();
}

} // namespace kelm::test
