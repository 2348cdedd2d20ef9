/*
 * Gives derived themes their shared behaviour: neutral defaults for the shadow colour and font
 * scale, the drawing of message boxes, and the geometry of button bodies. A message box takes its
 * background, text and outline colours from the alert window and places its icon through
 * getAlertIconArea, while makeButtonBody only computes a shape and draws nothing. No state is kept
 * between calls; the destructor alone touches something shared, the framework's default
 * look-and-feel.
 */
#include "ui/theme/BaseTheme.h"

#include <algorithm>

namespace kelm::ui
{

BaseTheme::~BaseTheme()
{
    // The framework's default may only be changed on the message thread, and without a message
    // manager (module unload after the framework shut down) there is no default to clear. In
    // either case the framework's weak reference to this theme still empties itself below.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread() && &juce::LookAndFeel::getDefaultLookAndFeel() == this)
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

juce::Rectangle<int> BaseTheme::getAlertIconArea (const juce::Rectangle<int>& textArea)
{
    constexpr int largestIcon = 48;
    constexpr int topInset = 4;
    // The smallest limit wins: a text area 100 high gives min (48, 64, 92) = 48, and one 30 high
    // gives 22. Under a height of 8 the last term is negative, and the outer max turns that into
    // an empty square.
    const int size = std::max (0, std::min ({ largestIcon, alertIconColumnWidth - 16, textArea.getHeight() - 2 * topInset }));
    // Centred in the column, so that it keeps its distance from the box's edge and from the text.
    return { textArea.getX() + (alertIconColumnWidth - size) / 2, textArea.getY() + topInset, size, size };
}

void BaseTheme::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                              juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    int iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto area = getAlertIconArea (textArea).toFloat();
        juce::Path icon;
        juce::Colour colour;
        char symbol = 'i';
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            colour = juce::Colour (0xffcd5c5c);
            symbol = '!';
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            // Rounded before the symbol is added, so that the glyph's own corners stay sharp.
            icon = icon.createPathWithRoundedCorners (3.0f);
        }
        else
        {
            colour = type == juce::MessageBoxIconType::InfoIcon ? juce::Colour (0xff5b8fd9) : juce::Colour (0xffc9a81c);
            symbol = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (area);
        }

        // The symbol is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (area.getHeight() * 0.7f, juce::Font::bold),
                              juce::String::charToString (static_cast<juce::juce_wchar> (symbol)), area.getX(),
                              area.getY() + (type == juce::MessageBoxIconType::WarningIcon ? area.getHeight() * 0.15f : 0.0f),
                              area.getWidth(), area.getHeight(), juce::Justification::centred, 1);
        glyphs.createPath (icon);
        // With even-odd filling, a point inside both the shape and the symbol counts twice and
        // stays unpainted, so the background shows through. Non-zero winding could fill the symbol
        // in, depending on the direction of the outlines.
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
        iconSpace = alertIconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds());
}

BaseTheme::ButtonBody BaseTheme::makeButtonBody (const juce::Button& button, bool highlighted, bool down, float cornerSize)
{
    // Disabled is tested first, so a disabled button keeps the thin outline even under the mouse.
    const auto thickness = ! button.isEnabled() ? 0.4f : (down || highlighted ? 1.2f : 0.7f);
    const auto half = thickness / 2.0f;

    const auto left = button.isConnectedOnLeft() ? 0.1f : half;
    const auto right = button.isConnectedOnRight() ? 0.1f : half;
    const auto top = button.isConnectedOnTop() ? 0.1f : half;
    const auto bottom = button.isConnectedOnBottom() ? 0.1f : half;
    // An idle, enabled button of 100 by 24 connected on its left has insets of 0.1 on the left and
    // 0.35 elsewhere, which gives an area 99.55 wide and 23.3 high.
    const juce::Rectangle<float> area (left, top, (float) button.getWidth() - left - right,
                                       (float) button.getHeight() - top - bottom);

    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right. A corner is rounded only if
    // neither of the two edges that meet there is connected, so a connection on the left squares
    // both left corners.
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                               ! (button.isConnectedOnTop() || button.isConnectedOnLeft()),
                               ! (button.isConnectedOnTop() || button.isConnectedOnRight()),
                               ! (button.isConnectedOnBottom() || button.isConnectedOnLeft()),
                               ! (button.isConnectedOnBottom() || button.isConnectedOnRight()));
    return { thickness, area, shape };
}

} // namespace kelm::ui
