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

    /** Shows the message in front, inside the editor that holds the component (the ProcessorUI
        that is or holds it, else its top-level component) and centred on it, drawn by the component's look-and-feel; the component must
        outlive this object or call close first. A "#PATH#" in the message stands for the path.

        The message is broken into lines that the box, which may be no wider than the editor
        allows, shows whole: between words, after a character of the scripts written without
        blanks, in the path only after a separator, so that no folder or file name is split, and
        never inside the name (the product's) that the message holds. */
    void show (const juce::String& title, const juce::String& message, juce::Component& associatedComponent,
               const juce::String& path = {}, const juce::String& name = {});

    /** The message as show lays it out: lines no wider than maximumWidth in the font, broken as
        show describes (a word, path part or the name wider than that keeps a line of its own);
        the blanks inside the path and inside the name, wherever it stands in the message, become
        no-break spaces. */
    static juce::String breakIntoLines (const juce::String& message, const juce::String& path, const juce::Font& font,
                                        float maximumWidth, const juce::String& name = {});

    /** The widest line that a box inside an editor of that width shows whole (the framework's box
        keeps 30 % of its parent free, 80 pixels for its icon and 40 for its margins). */
    static float maximumLineWidth (int editorWidth);

    /** Deletes the box, if there is one. */
    void close();

    /** The box while one is held (it stays, hidden, after OK); null before the first message. */
    juce::AlertWindow* getWindow() const noexcept { return window.get(); }

    /** The title and message (with the path in place) of the last box shown; empty before the
        first. */
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }

    /** The message as the box shows it, broken into lines (breakIntoLines). */
    const juce::String& getShownMessage() const noexcept { return shownMessage; }

private:
    std::unique_ptr<juce::AlertWindow> window;
    juce::Component::SafePointer<juce::AlertWindow> windowWatch; ///< tells whether another deleted it
    juce::String title;
    juce::String message;
    juce::String shownMessage;
};

} // namespace kelm
