/*
 * Paints a header, a tiled background and shaded buttons from artwork and colours set up in the
 * constructor. The drawing methods read that state without changing it, so they need no particular
 * order among themselves. Artwork that fails to load is tolerated: the background falls back to a
 * plain colour and the header leaves out its motif. For a button, buttonColour folds the
 * interaction state into one colour, which drawButtonBackground then lays on in two gradient fills
 * before it strokes the outline.
 */
#include "ui/theme/SteelTheme.h"

#include "UiResources.h"

namespace kelm::ui
{
namespace
{
// Header: the wave motif and the title share the area right of the editor's logo.
constexpr int titleLeft = 120;
constexpr float headerDrawingOpacity = 0.8f;

constexpr float cornerSize = 3.0f;

// Outline shades of the steel buttons: the outline darkens towards the edges where the fill is full.
constexpr juce::uint32 lightOutlineArgb = 0x40000000;
// Both shades are black and differ only in alpha, about 25% and 50%, so the outline darkens
// whatever colour lies under it.
constexpr juce::uint32 darkOutlineArgb = 0x80000000;

/** Focused buttons look more saturated, the others slightly washed out; pressed buttons contrast
    more than hovered ones; disabled buttons are half transparent. */
juce::Colour buttonColour (juce::Colour base, bool focused, bool highlighted, bool down, bool enabled)
{
    // This scales the saturation, so a grey or white base, whose saturation is 0, looks the same
    // with and without focus.
    auto c = base.withMultipliedSaturation (focused ? 1.3f : 0.9f);

    // Pressed is tested first because a button under the mouse can be highlighted and down at
    // once, and the stronger contrast has to win.
    if (down)
        c = c.contrasting (0.2f);
    else if (highlighted)
        c = c.contrasting (0.1f);

    // The alpha is scaled rather than set, so a base colour that is already translucent keeps its
    // proportion: 0.8 becomes 0.4.
    return enabled ? c : c.withMultipliedAlpha (0.5f);
}
} // namespace

SteelTheme::SteelTheme()
    : titleFont (juce::Font::getDefaultSansSerifFontName(), "Bold", 24.0f),
      // The image cache keys the decoded tile by the data's address, so every about box shares it.
      backgroundTile (juce::ImageCache::getFromMemory (UiResources::steel_texture_jpg, UiResources::steel_texture_jpgSize)),
      headerDrawing (juce::Drawable::createFromImageData (UiResources::header_waves_svg, (size_t) UiResources::header_waves_svgSize))
{
    setPalette();
}

SteelTheme::~SteelTheme() = default;

// Fills this theme's own colour table. A component that draws with the theme gets these colours
// unless it sets its own for the same id.
void SteelTheme::setPalette()
{
    const juce::Colour black (0xff000000);
    const juce::Colour white (0xffffffff);
    const juce::Colour chocolate (0xffd2691e);
    const juce::Colour sandyBrown (0xfff4a460);
    const juce::Colour paleGold (0xffffda73);

    setColour (foregroundColourId, juce::Colour (0xffc3c6cc));
    setColour (outlineColourId, black);
    setColour (highlightColourId, juce::Colour (0xffeeac18));
    setColour (backgroundColourId, white);
    setColour (meterBackgroundColourId, juce::Colour (0xff16161c));
    setColour (meterPeakColourId, juce::Colour (0xffffde6f));
    setColour (meterOverloadColourId, juce::Colour (0xffcd5c5c));
    setColour (meterLevelColourId, juce::Colour (0xff40d040));

    setColour (juce::Label::textColourId, black);
    setColour (juce::Slider::thumbColourId, chocolate);
    setColour (juce::Slider::rotarySliderFillColourId, chocolate);
    // The brightness is capped at 1: sandy brown has about 0.957, and 0.957 * 1.3 = 1.24 is cut to
    // 1. The result is a slightly brighter tone of the same hue and saturation.
    setColour (juce::Slider::textBoxHighlightColourId, sandyBrown.withMultipliedBrightness (1.3f));
    // An alpha of 0x60 is about 38%, so what lies behind the text box shows through.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x60ffffff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x20000000));
    setColour (juce::TextEditor::highlightColourId, sandyBrown);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffab64));
    setColour (juce::TextButton::buttonColourId, white);
    setColour (juce::TextButton::buttonOnColourId, paleGold);
    setColour (juce::ComboBox::buttonColourId, white);
    setColour (juce::ToggleButton::textColourId, black);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, chocolate);

    setColour (axisTextColourId, black);
    setColour (axisLineColourId, black);
    setColour (curveEditorBackgroundColourId, white);
    setColour (curveEditorGridColourId, black.withMultipliedAlpha (0.15f));
    setColour (curveEditorOutlineColourId, juce::Colour (0xff828282));
    setColour (curveEditorPointColourId, white);
    setColour (equalizerCurveColourId, black);
    // Fully transparent, in line with getCurveColours, which also returns a transparent fill:
    // curves here are bare lines.
    setColour (equalizerFillColourId, juce::Colour (0x00000000));
}

//==============================================================================
// Theme operations

void SteelTheme::drawBackground (juce::Graphics& g, int width, int height)
{
    // The tile is anchored at (0, 0), so the texture keeps its place and is not rescaled when the
    // width or height changes.
    if (backgroundTile.isValid())
        g.setTiledImageFill (backgroundTile, 0, 0, 1.0f);
    else
        g.setColour (findColour (backgroundColourId));

    g.fillRect (0, 0, width, height);
}

void SteelTheme::drawHeader (juce::Graphics& g, int width, int height, int /*titleRight*/, const juce::String& title,
                             const juce::String& /*subtitle*/, const juce::Colour& /*accent*/)
{
    g.setColour (juce::Colours::white);
    g.fillRect (0, 0, width, height);

    // The drawing is null when its data could not be parsed; the header then shows just the title
    // on white. stretchToFit gives up the proportions, so the motif widens with the header while
    // its height stays 32.
    if (headerDrawing != nullptr)
        headerDrawing->drawWithin (g, juce::Rectangle<int> (titleLeft, 8, width - 118, 32).toFloat(),
                                   juce::RectanglePlacement::stretchToFit, headerDrawingOpacity);

    g.setColour (juce::Colours::black);
    g.setFont (titleFont);
    // The title starts at 120 and ends 80 pixels before the right edge: a width of 400 leaves it
    // 200 pixels, from 120 to 320. Longer titles end in an ellipsis. It is drawn after the motif
    // so that it lies on top.
    g.drawText (title, juce::Rectangle<int> (titleLeft, 4, width - 200, 30), juce::Justification::left, true);
}

float SteelTheme::getTitleTextWidth (const juce::String& text)
{
    // Measures with the font that drawHeader uses; the two must stay the same for the width to
    // match the drawn title.
    return titleFont.getStringWidthFloat (text);
}

float SteelTheme::getCurveThickness()
{
    return 1.0f;
}

void SteelTheme::getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill)
{
    stroke = base;
    fill = juce::Colour (0x00000000);
}

//==============================================================================
// Buttons

void SteelTheme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto body = makeButtonBody (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, cornerSize);
    const auto x = body.area.getX();
    const auto y = body.area.getY();
    const auto w = body.area.getWidth();
    const auto h = body.area.getHeight();
    // Both gradients run over the shorter side, cut to whole pixels, so the shaded bands are
    // equally deep in both directions. A body of 93.5 x 23.5 gives 23.
    const auto s = (float) (int) juce::jmin (w, h);

    // Below one pixel the gradients have no length to run over.
    if (s < 1.0f)
        return;

    const auto c = buttonColour (backgroundColour, button.hasKeyboardFocus (true), shouldDrawButtonAsHighlighted,
                                 shouldDrawButtonAsDown,
                                 button.isEnabled()); // false also when a parent is disabled
    // The shape is filled twice, so where both gradients are at their weak end an opaque colour
    // reaches 1 - 0.7 * 0.7 = 0.51 coverage, not 0.3.
    const auto c30 = c.withMultipliedAlpha (0.3f);
    const juce::Colour lightOutline (lightOutlineArgb);
    const juce::Colour darkOutline (darkOutlineArgb);

    const auto& shape = body.shape;

    // Two crossing gradients: the full colour gathers at one corner, bottom right at rest and
    // top left while pressed, as if the light moved across brushed metal.
    if (shouldDrawButtonAsDown)
    {
        // Past its end points a gradient continues with its end colour, so the rest of the shape
        // gets the weak shade.
        g.setGradientFill (juce::ColourGradient (c, x, y, c30, x, y + s, false));
        g.fillPath (shape);
        g.setGradientFill (juce::ColourGradient (c, x, y, c30, x + s, y, false));
        g.fillPath (shape);
        g.setGradientFill (juce::ColourGradient (darkOutline, x, y, lightOutline, x, y + s, false));
    }
    else
    {
        // The run is measured back from the far edge. With a body 94 wide and 24 high, the
        // horizontal gradient below starts at x + 70 and is full at x + 94.
        g.setGradientFill (juce::ColourGradient (c30, x, y + h - s, c, x, y + h, false));
        g.fillPath (shape);
        g.setGradientFill (juce::ColourGradient (c30, x + w - s, y, c, x + w, y, false));
        g.fillPath (shape);
        // Must be the last fill set in this branch, since strokePath below paints with the current
        // fill.
        g.setGradientFill (juce::ColourGradient (lightOutline, x, y, darkOutline, x, y + s, false));
    }

    g.strokePath (shape, juce::PathStrokeType (body.outlineThickness));
}

} // namespace kelm::ui
