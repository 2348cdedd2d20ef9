#include "host/editor/EditorPopupMenu.h"

namespace kelm
{

void deleteDismissedModalWindows()
{
    auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;

    // The manager finishes dismissed items in its asynchronous update, and offers no public way
    // to run it now. The update is that of its (private) AsyncUpdater base, whose own
    // handleUpdateNowIfNeeded runs a pending update at once; the explicit cast reaches the base
    // despite its access.
    auto* updater = (juce::AsyncUpdater*) manager;
    updater->handleUpdateNowIfNeeded();
}

EditorPopupMenu::~EditorPopupMenu()
{
    close();
}

void EditorPopupMenu::show (juce::PopupMenu menu, const juce::PopupMenu::Options& options, ChoiceCallback onChosen)
{
    close();

    auto* const topmostBefore = juce::Component::getCurrentlyModalComponent();
    pendingChoice = std::make_shared<ChoiceCallback> (std::move (onChosen));
    const std::weak_ptr<ChoiceCallback> choice (pendingChoice);

    menu.showMenuAsync (options,
                        [this, choice] (int itemId)
                        {
                            // Called by the modal manager once it has deleted the menu's window;
                            // after close() this object may be gone and nothing is called.
                            if (choice.expired())
                                return;
                            window = nullptr;

                            // The item acts on the next turn of the message loop, when the host
                            // has taken the menu off the screen: what it opens (a dialog, the
                            // browser) then never shows with the menu still drawn above the editor.
                            juce::MessageManager::callAsync (
                                [choice, itemId]
                                {
                                    if (const auto callback = choice.lock())
                                        (*callback) (itemId);
                                });
                        });

    // The window just shown is the topmost modal component; an empty menu shows none.
    if (auto* topmost = juce::Component::getCurrentlyModalComponent(); topmost != topmostBefore)
        window = topmost;
}

void EditorPopupMenu::close()
{
    pendingChoice.reset();

    if (auto* menuWindow = window.getComponent())
    {
        window = nullptr;
        menuWindow->exitModalState (0);
        deleteDismissedModalWindows();
    }
}

} // namespace kelm
