#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelm
{

/** A popup menu that an editor shows and takes down with itself.

    The framework's asynchronous menu window belongs to its modal manager, which deletes it only
    when the message loop next runs, or at module shutdown when nothing is left to delete it
    safely (the framework's timer thread is gone by then). An editor that closes while its menu
    is open must therefore close the menu and have its window deleted at once: close() does,
    and so does the destructor.

    Message thread only. */
class EditorPopupMenu
{
public:
    using ChoiceCallback = std::function<void (int itemId)>;

    EditorPopupMenu() = default;

    /** Closes the menu if it is still open; its choice then reaches nobody. */
    ~EditorPopupMenu();

    EditorPopupMenu (const EditorPopupMenu&) = delete;
    EditorPopupMenu& operator= (const EditorPopupMenu&) = delete;

    /** Shows the menu, closing one this object still shows. onChosen gets the chosen item id
        (0 when the menu was dismissed) on the message loop's next turn after the menu's window
        is gone, never after close() or another show(). Allocates. */
    void show (juce::PopupMenu menu, const juce::PopupMenu::Options& options, ChoiceCallback onChosen);

    /** Takes the menu down and deletes its window now; its choice reaches nobody. Nothing when
        no menu is open. */
    void close();

    /** True while the menu's window exists. */
    bool isOpen() const noexcept { return window != nullptr; }

private:
    juce::Component::SafePointer<juce::Component> window;
    // Shared with the menu's callback, which only calls it while this object still holds it.
    std::shared_ptr<ChoiceCallback> pendingChoice;
};

/** Deletes, now, the windows whose modal state has ended and that the framework's modal manager
    would otherwise delete when the message loop next runs (popup menus, dialogs launched to
    delete themselves). Runs the callbacks they carry. Message thread only. */
void deleteDismissedModalWindows();

} // namespace kelm
