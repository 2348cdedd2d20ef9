#include "ui/widgets/FocusReturn.h"

#include "host/editor/KeyboardFocus.h"

namespace kelm::ui
{

FocusReturn::~FocusReturn()
{
    stopWatching();
}

void FocusReturn::noteFocus (juce::Component& fallback)
{
    fallbackComponent = &fallback;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    focusedBefore = focused != nullptr && fallback.isParentOf (focused) ? focused : nullptr;
}

void FocusReturn::watch (juce::Component& window)
{
    stopWatching();
    watchedWindow = &window;
    window.addComponentListener (this);
}

void FocusReturn::stopWatching()
{
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    watchedWindow = nullptr;
}

void FocusReturn::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        return;
    stopWatching();
    giveBack();
}

void FocusReturn::componentBeingDeleted (juce::Component&)
{
    // A popup menu's window is deleted without being hidden once an item is chosen. It is still
    // on the display here, holding the keyboard, so the keyboard moves before the window goes.
    stopWatching();
    giveBack();
}

void FocusReturn::giveBack()
{
    auto* target = focusedBefore != nullptr && focusedBefore->isShowing() ? focusedBefore.getComponent()
                                                                          : fallbackComponent.getComponent();
    if (target != nullptr)
        giveKeyboardFocus (*target);
}

} // namespace kelm::ui
