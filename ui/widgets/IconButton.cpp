/*
 * Draws a button whose face is a drawing or icon-font glyphs in place of its text. paintButton
 * works from the outside in: background unless flat, then padding, then the icon's width from
 * getIconWidthForIconHeight and its colour from getIconColour. Glyphs are drawn there with the
 * icon font; a drawing goes through drawIconDrawable, which tints a copy. The setters store their
 * value and repaint, so a change shows without further calls.
 */
#include "ui/widgets/IconButton.h"

#include "ui/theme/IconFont.h"

#include <cmath>

namespace kelm::ui
{

IconButton::IconButton (const juce::String& name, const juce::String& tooltip)
    : juce::TextButton (name, tooltip),
      iconFont (iconFontTypeface())
{
    iconFont.setHeight (14.0f);
}

IconButton::~IconButton() = default;

//==============================================================================
void IconButton::setIconText (const juce::String& glyphs)
{
    iconText = glyphs;
    repaint();
}

void IconButton::setIconDrawable (std::unique_ptr<juce::Drawable> drawable)
{
    iconDrawable = std::move (drawable);
    repaint();
}

void IconButton::setIconPadding (float proportionOfHeight)
{
    iconPadding = proportionOfHeight;
    repaint();
}

void IconButton::setFlat()
{
    iconStyle = flatStyle;
    repaint();
}

bool IconButton::isFlat() const noexcept
{
    return iconStyle == flatStyle;
}

int IconButton::getIconWidth (int height)
{
    return getIconWidthForIconHeight (height);
}

// Measuring glyphs changes the height of the shared iconFont, which is why this and getIconWidth
// are not const.
int IconButton::getIconWidthForIconHeight (int iconHeight)
{
    if (iconHeight <= 0)
        return 0;

    if (iconDrawable != nullptr)
    {
        // A drawing without height has no proportions to keep: treat it as no icon.
        const auto drawableHeight = iconDrawable->getHeight();
        // Multiplies before dividing to keep the integer ratio: an 80 by 40 drawing at height 12
        // gives 12 * 80 / 40 = 24.
        return drawableHeight > 0 ? iconHeight * iconDrawable->getWidth() / drawableHeight : 0;
    }

    if (iconText.isEmpty())
        return 0;

    iconFont.setHeight ((float) iconHeight);
    return (int) std::ceil (iconFont.getStringWidthFloat (iconText));
}

//==============================================================================
void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (iconStyle != flatStyle)
        getLookAndFeel().drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId),
                                               shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Ties to even, as the rest of the drawing code rounds.
    const auto padding = (int) std::lrint ((float) getHeight() * iconPadding);
    // At height 24 and padding 0.25 this is 24 - 2 * 6 = 12; at height 10 the padding 2.5 rounds
    // to 2, leaving 6.
    const auto iconHeight = getHeight() - 2 * padding;
    const auto availableWidth = getWidth() - 2 * padding;
    const auto iconWidth = juce::jmin (availableWidth, getIconWidthForIconHeight (iconHeight));

    // Also reached when the padding uses up the button: a proportion of 0.5 leaves no height and
    // so no width.
    if (iconWidth <= 0)
        return;

    const auto x = (getWidth() - iconWidth) / 2;
    const auto colour = getIconColour (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (iconDrawable != nullptr)
    {
        drawIconDrawable (g, juce::Rectangle<int> (x, padding, iconWidth, iconHeight).toFloat(), colour);
        return;
    }

    iconFont.setHeight ((float) iconHeight);
    g.setFont (iconFont);
    g.setColour (colour);
    g.drawText (iconText, x, padding, iconWidth, iconHeight, juce::Justification::centredTop, true);
}

// The order of the tests decides: disabled comes before the rest, and for a flat button toggled on
// beats pressed, which beats hovered.
juce::Colour IconButton::getIconColour (bool highlighted, bool down) const
{
    const auto on = getToggleState();
    const auto colour = findColour (on ? textColourOnId : textColourOffId);

    // isEnabled() is false when the button or any parent is disabled.
    if (! isEnabled())
        return colour.withMultipliedAlpha (0.5f);

    if (iconStyle != flatStyle)
        return colour;

    if (on)
        return findColour (buttonOnColourId);
    if (down)
        return colour.darker (0.4f);
    if (highlighted)
        return colour.brighter (0.4f);

    return colour;
}

void IconButton::drawIconDrawable (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour) const
{
    const auto opaqueBlack = juce::Colour (0xff000000);

    if (colour == opaqueBlack)
    {
        iconDrawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    // The tint goes into a copy because the colour changes with the button's state; replacing
    // black in the original would leave no black to find at the next paint.
    const auto tinted = iconDrawable->createCopy();
    tinted->replaceColour (opaqueBlack, colour);
    tinted->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

} // namespace kelm::ui
