#include "ui/theme/BaseTheme.h"

namespace kelm::ui
{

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

BaseTheme::ButtonBody BaseTheme::makeButtonBody (const juce::Button& button, bool highlighted, bool down,
                                                 float cornerSize)
{
    const auto thickness = ! button.isEnabled() ? 0.4f : (down || highlighted ? 1.2f : 0.7f);
    const auto half = thickness / 2.0f;

    const auto left = button.isConnectedOnLeft() ? 0.1f : half;
    const auto right = button.isConnectedOnRight() ? 0.1f : half;
    const auto top = button.isConnectedOnTop() ? 0.1f : half;
    const auto bottom = button.isConnectedOnBottom() ? 0.1f : half;
    const juce::Rectangle<float> area (left, top, (float) button.getWidth() - left - right,
                                       (float) button.getHeight() - top - bottom);

    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                               ! (button.isConnectedOnTop() || button.isConnectedOnLeft()),
                               ! (button.isConnectedOnTop() || button.isConnectedOnRight()),
                               ! (button.isConnectedOnBottom() || button.isConnectedOnLeft()),
                               ! (button.isConnectedOnBottom() || button.isConnectedOnRight()));
    return { thickness, area, shape };
}

} // namespace kelm::ui
