/*
 * Focus goes from the outside in: the native window first, then the component.
 */
#include "host/editor/KeyboardFocus.h"

namespace kelm
{

void giveKeyboardFocus (juce::Component& component)
{
    if (! component.isShowing())
        return;
    if (auto* peer = component.getPeer())
        peer->grabFocus();
    component.grabKeyboardFocus();
}

} // namespace kelm
