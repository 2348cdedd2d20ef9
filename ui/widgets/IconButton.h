#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm::ui
{

/** A text button that shows a symbol instead of its text: glyphs of the icon font or a vector
    drawing, centred in a padded square area, over the theme's button background or flat (the
    symbol alone, coloured by state). A drawing takes precedence over glyphs; a button with
    neither draws only its background. Clicks, toggling and listeners are the framework
    button's own. Message thread only. */
class IconButton : public juce::TextButton
{
public:
    IconButton (const juce::String& name, const juce::String& tooltip);
    ~IconButton() override;

    //==============================================================================
    /** Sets the icon-font glyphs to show; repaints. */
    void setIconText (const juce::String& glyphs);

    /** Takes ownership of a drawing to show (null removes it); repaints. Wherever the drawing
        uses opaque black, the button's text colour is drawn instead. */
    void setIconDrawable (std::unique_ptr<juce::Drawable> drawable);

    /** Padding around the icon as a proportion of the button height (0.25 by default); repaints. */
    void setIconPadding (float proportionOfHeight);

    /** No background: the symbol alone, brightened when hovered, darkened when pressed and in
        the button's own TextButton::buttonOnColourId when toggled on. Repaints. */
    void setFlat();

    bool isFlat() const noexcept;

    /** Width of the icon drawn at that height: proportional for a drawing, the glyphs' width
        (rounded up) for glyphs, 0 without an icon. */
    int getIconWidth (int height);

    //==============================================================================
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    enum IconStyle
    {
        normalStyle = 1, ///< the look-and-feel's button background under the icon
        flatStyle = 4    ///< no background
    };

    int getIconWidthForIconHeight (int iconHeight);
    juce::Colour getIconColour (bool highlighted, bool down) const;
    void drawIconDrawable (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour) const;

    juce::Font iconFont;
    float iconPadding = 0.25f;
    std::unique_ptr<juce::Drawable> iconDrawable;
    juce::String iconText;
    int iconStyle = normalStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace kelm::ui
