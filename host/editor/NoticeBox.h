#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm
{

/** A short message to the user over an editor: an information box with a title, the message and
    one "OK" button (translated) that hides it, drawn by the editor's theme.

    Owned by what shows it rather than by the framework's modal manager, which would delete the box
    only when the message loop next runs, or at module shutdown, when that is no longer safe. Nor is
    it modal: a VST2 plug-in's framework puts off deleting an editor while anything is modal. Showing
    another message replaces the box; the box goes with this object at the latest. Message thread
    only. */
class NoticeBox
{
public:
    NoticeBox() = default;
    ~NoticeBox();

    NoticeBox (const NoticeBox&) = delete;
    NoticeBox& operator= (const NoticeBox&) = delete;

    /** Shows the message in front, centred on the component, whose look-and-feel draws it; the
        component must outlive this object or call close first. */
    void show (const juce::String& title, const juce::String& message, juce::Component& associatedComponent);

    /** Deletes the box, if there is one. */
    void close();

    /** The box while one is held (it stays, hidden, after OK); null before the first message. */
    juce::AlertWindow* getWindow() const noexcept { return window.get(); }

    /** The title and message of the last box shown; empty before the first. */
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }

private:
    std::unique_ptr<juce::AlertWindow> window;
    juce::String title;
    juce::String message;
};

} // namespace kelm
