#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::ui
{

/** Gives the keyboard back, once a window that took it is hidden or deleted (a dialog, a
    drop-down's list), to the component that had it when noteFocus was called, or else to the
    fallback given there: the window system may hand it to some other window or to none.
    Message thread only. */
class FocusReturn : private juce::ComponentListener
{
public:
    FocusReturn() = default;
    ~FocusReturn() override;

    FocusReturn (const FocusReturn&) = delete;
    FocusReturn& operator= (const FocusReturn&) = delete;

    /** Notes which component inside fallback (not fallback itself) has the keyboard now; the
        keyboard goes back there, or to fallback when none did or it is no longer showing. */
    void noteFocus (juce::Component& fallback);

    /** Watches the window and gives the keyboard back once, when it is hidden or deleted. */
    void watch (juce::Component& window);
    void stopWatching();

private:
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
    void giveBack();

    juce::Component::SafePointer<juce::Component> fallbackComponent;
    juce::Component::SafePointer<juce::Component> focusedBefore;
    juce::Component::SafePointer<juce::Component> watchedWindow;
};

} // namespace kelm::ui
