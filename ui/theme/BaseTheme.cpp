#include "ui/theme/BaseTheme.h"

BaseTheme::~BaseTheme()
{
    // The framework's default may only be changed on the message thread, and without a message
    // manager (module unload after the framework shut down) there is no default to clear. In
    // either case the framework's weak reference to this theme still empties itself below.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread()
        && &juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

juce::Colour BaseTheme::getShadowColour()
{
    return juce::Colour (0x00000000);
}

float BaseTheme::getScaleFactor()
{
    return 1.0f;
}
