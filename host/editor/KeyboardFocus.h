#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm
{

/** Gives the keyboard to the component: to its window on the display first, then to the
    component in that window. An editor embedded in a host's window cannot count on the display to
    give its window the keyboard back: without a window manager, the keyboard stays wherever the
    last window that had it (a popup menu, a drop-down's list) left it, often on no window at all,
    and the framework moves its own focus only inside a window that has it. Nothing when the
    component is not showing. Message thread only. */
void giveKeyboardFocus (juce::Component& component);

} // namespace kelm
