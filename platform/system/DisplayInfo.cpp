#include "platform/system/DisplayInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::platform
{

double getMainDisplayDpi()
{
    // The desktop needs the message manager; without it there is no display to ask.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return defaultDisplayDpi;

    // Without a screen there is no primary display.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || ! (display->dpi > 0.0))
        return defaultDisplayDpi;

    return display->dpi;
}

} // namespace kelm::platform
