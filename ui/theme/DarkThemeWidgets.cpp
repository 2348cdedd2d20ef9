// DarkTheme's drawing of the framework widgets: flat shaded fills in the dark palette and glyphs
// of the icon font, in place of the framework's glass look.

#include "ui/theme/DarkTheme.h"

#include "ui/theme/IconFont.h"
#include "ui/widgets/IconButton.h"

#include <cmath>
#include <memory>

namespace kelm::ui
{
namespace
{
/** The shaded fill shared by most of the theme's fills: a vertical gradient from c brightened
    by k at row y1 to c darkened by 1/k at row y2. k grows with y2 (not with y2 - y1), so taller
    shapes get more contrast, up to 1.2. */
juce::ColourGradient shadedFill (juce::Colour c, float y1, float y2)
{
    // Worked through: y2 = 16 gives k = 1.1, and from y2 = 32 on the cap holds at 1.2, so the
    // bottom is darkened to about 0.83 of c's brightness.
    const auto k = juce::jmin (1.0f + y2 / 160.0f, 1.2f);
    return juce::ColourGradient (c.withMultipliedBrightness (k), 0.0f, y1, c.withMultipliedBrightness (1.0f / k), 0.0f, y2, false);
}

/** Focused widgets look more saturated, the others slightly washed out. */
juce::Colour saturationTinted (juce::Colour c, bool focused)
{
    // A factor above 1 strengthens a tinted colour but leaves a pure grey as it is, so focus does
    // not show on grey widgets through this tint alone.
    return c.withMultipliedSaturation (focused ? 1.3f : 0.9f);
}

/** Pressed widgets contrast more than hovered ones. */
juce::Colour contrastedForState (juce::Colour c, bool highlighted, bool down)
{
    // Pressed is tested first because a pressed widget is usually hovered too, and it must get the
    // stronger step. contrasting() lays black over light colours and white over dark ones, so the
    // change shows on either.
    if (down)
        return c.contrasting (0.2f);
    if (highlighted)
        return c.contrasting (0.1f);
    return c;
}

juce::Font iconFontOfHeight (float height)
{
    juce::Font font (iconFontTypeface());
    font.setHeight (height);
    return font;
}

bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    // A style not listed here, LinearBarVertical included, is treated as vertical by
    // drawLinearSliderBackground.
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

constexpr float cornerSize = 3.0f;
} // namespace

//==============================================================================
// Buttons

void DarkTheme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();

    // The focus ring below divides by width and height, so an empty button has to leave before
    // that.
    if (width <= 0.0f || height <= 0.0f)
        return;

    // Focus on a child component counts for the tint here, while the ring further down needs the
    // focus to be on the button itself.
    const auto colour = contrastedForState (saturationTinted (backgroundColour, button.hasKeyboardFocus (true)),
                                            shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // shape refers to the path inside the local body, so body has to outlive it. The ring's
    // transform changes that same path in place, which is why the fill comes first.
    auto body = makeButtonBody (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, cornerSize);
    auto& shape = body.shape;

    g.setGradientFill (shadedFill (colour, (float) (int) body.area.getY(), (float) (int) body.area.getHeight()));
    g.fillPath (shape);

    // Scaling about the centre moves each edge inward by one pixel: at width 100 the factor is
    // 0.98, so x = 0 lands on 50 - 49 = 1 and x = 100 on 99.
    if (button.hasKeyboardFocus (false))
    {
        // The focus ring sits one pixel inside the edges.
        shape.applyTransform (
            juce::AffineTransform::scale ((width - 2.0f) / width, (height - 2.0f) / height, width / 2.0f, height / 2.0f));
        g.setColour (juce::Colour (0xa0eeac18));
        g.strokePath (shape, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::Font DarkTheme::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The cap takes over from a button height of 25, where 0.6 * 25 = 15. Both limits carry
    // scaleFactor, so the switch point does not move with it.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.6f * scaleFactor, 15.0f * scaleFactor));
}

void DarkTheme::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    const auto height = (float) button.getHeight();
    // The text is limited to 0.75 of the height and the box is 1.2 times the text, so the box
    // takes at most 0.9 of the height and stays inside the button. A 20 pixel button that hits
    // this limit gets 15 pixel text and an 18 pixel box starting at y = 1.
    const auto fontSize = juce::jmin (height * 0.75f, baseFontSize * scaleFactor);
    const auto boxSize = fontSize * 1.2f;
    const auto boxArea = juce::Rectangle<float> (4.0f, (height - boxSize) / 2.0f, boxSize, boxSize);
    const auto enabled = button.isEnabled();

    if (button.getButtonText().isNotEmpty())
    {
        drawTickBox (g, button, boxArea.getX(), boxArea.getY(), boxSize, boxSize, button.getToggleState(), enabled,
                     shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }
    else
    {
        // Without text the toggle is a power switch.
        auto colour = button.getToggleState() ? findColour (highlightColourId)
                                              : findColour (foregroundColourId).withMultipliedBrightness (0.5f);
        // The same focus, hover and press steps as in drawButtonBackground, applied here to the
        // glyph's colour because the power switch has no body of its own.
        colour = contrastedForState (saturationTinted (colour, button.hasKeyboardFocus (true)), shouldDrawButtonAsHighlighted,
                                     shouldDrawButtonAsDown);

        g.setColour (enabled ? colour : colour.withMultipliedAlpha (0.5f));
        g.setFont (iconFontOfHeight (15.0f));
        g.drawText (iconGlyphText (IconGlyph::off), boxArea, juce::Justification::centred, false);
    }

    const auto textColour = button.findColour (juce::ToggleButton::textColourId);
    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.5f));
    g.setFont (juce::Font (fontSize));

    // The box starts at x = 4, so adding 7 leaves a gap of 3 before the text, and subtracting 9
    // from the width leaves 2 free at the right. With an 18 pixel box the text starts at 25 and is
    // button width - 27 wide.
    const auto textX = (int) boxSize + 7;
    const auto textWidth = button.getWidth() - (int) boxSize - 9;

    // A button narrower than the box and its margins gives a zero or negative width, and then the
    // text is left out.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), textX, 0, textWidth, button.getHeight(), juce::Justification::centredLeft, 10);
}

void DarkTheme::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                             bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The box is sized from w alone, kept at the left edge and centred in h. For w = h = 18 it is
    // 16.2 wide and sits 0.9 below y.
    const auto size = w * 0.9f;
    const auto boxArea = juce::Rectangle<float> (x, y + (h - size) / 2.0f, size, size);
    // The component need not be a ToggleButton. The cast then gives null and the box is square, as
    // it is for a toggle outside a radio group, whose group id is 0.
    const auto* toggle = dynamic_cast<juce::ToggleButton*> (&component);
    const auto isRound = toggle != nullptr && toggle->getRadioGroupId() > 0;
    const auto focused = component.hasKeyboardFocus (true);

    // Disabled is checked before the other states, so a disabled box keeps the thinnest outline
    // even while hovered or focused.
    const auto thickness = ! isEnabled ? 0.4f : (focused || shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted ? 1.2f : 0.7f);

    // The colour comes from the theme and not from the component, so a fill colour set on a single
    // component has no effect on its tick.
    auto tickColour = contrastedForState (saturationTinted (findColour (juce::Slider::rotarySliderFillColourId), focused),
                                          shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (! isEnabled)
        tickColour = tickColour.withMultipliedAlpha (0.5f);

    // The outline and the tick mark both go through this helper, which keeps their shapes matched:
    // a round box gets a round mark.
    const auto addShape = [isRound] (juce::Path& path, juce::Rectangle<float> area)
    {
        if (isRound)
            path.addEllipse (area);
        else
            path.addRectangle (area);
    };

    juce::Path box;
    addShape (box, boxArea);

    g.setColour (juce::Colour (0x33000000));
    g.fillPath (box);

    g.setColour (focused ? tickColour : juce::Colour (0x33ffffff));
    g.strokePath (box, juce::PathStrokeType (thickness));

    if (ticked)
    {
        juce::Path tick;
        // The inset applies on every side, leaving a mark 0.6 times the box: a 16.2 pixel box
        // loses 3.24 per side and gets a 9.72 pixel mark.
        addShape (tick, boxArea.reduced (0.2f * size));
        g.setColour (tickColour);
        g.fillPath (tick);
    }
}

//==============================================================================
// Sliders

int DarkTheme::getSliderThumbRadius (juce::Slider& slider)
{
    // The result lies between 2 and 14: a 200 x 24 slider gives min (100, 12, 12) + 2 = 14, a 200
    // x 16 one gives 10. drawLinearSliderBackground uses it as the full thickness of the track and
    // drawLinearSliderThumb takes 6 off it for half the thumb's width, so a change here alters
    // both.
    return juce::jmin (slider.getWidth() / 2, juce::jmin (slider.getHeight() / 2, 12)) + 2;
}

void DarkTheme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                                  float rotaryEndAngle, juce::Slider& slider)
{
    // The halves are whole-number divisions, so an area with a side under 6 pixels ends at a
    // radius of 0 or less and draws nothing. A 40 x 40 area gives 20 - 2 = 18.
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 2);

    if (radius <= 0.0f)
        return;

    const auto centreX = (float) (x + width / 2);
    const auto centreY = (float) (y + height / 2);
    const auto ring = juce::Rectangle<float> (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);
    // sliderPos is a proportion from 0 to 1 here, unlike in the linear sliders, where it is a
    // pixel position. The angle ends the value arc, starts the rest of the ring and turns the
    // pointer, so the three agree.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto enabled = slider.isEnabled();
    const auto over = enabled && slider.isMouseOverOrDragging();
    constexpr float ringInnerProportion = 0.8f;

    // The value arc, then the rest of the range.
    juce::Path valueArc;
    // Angles are in radians, clockwise from the top. The inner proportion of 0.8 cuts the pie down
    // to a ring a fifth of the radius thick, 3.6 pixels at radius 18.
    valueArc.addPieSegment (ring, rotaryStartAngle, angle, ringInnerProportion);
    g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (over ? 1.0f : 0.7f)
                         : juce::Colour (0x80808080));
    g.fillPath (valueArc);

    juce::Path restArc;
    // This arc starts exactly where the value arc stops. Its colour is translucent, so an overlap
    // would darken part of the value arc.
    restArc.addPieSegment (ring, angle, rotaryEndAngle, ringInnerProportion);
    g.setColour (juce::Colour (0x20000000));
    g.fillPath (restArc);

    auto knobColour = saturationTinted (slider.findColour (juce::Slider::thumbColourId), slider.hasKeyboardFocus (true));
    if (over)
        knobColour = knobColour.contrasting (0.1f);

    // The knob reaches 0.72 of the radius and the ring begins at 0.8, which leaves a narrow gap
    // between them: at radius 18 they end and start at 12.96 and 14.4.
    const auto knobDiameter = 2.0f * radius * 0.72f;
    g.setGradientFill (shadedFill (knobColour, 0.0f, (float) height));
    g.fillEllipse (centreX - knobDiameter / 2.0f, centreY - knobDiameter / 2.0f, knobDiameter, knobDiameter);

    // A disabled slider keeps its ring and knob but shows no pointer.
    if (! enabled)
        return;

    // A small triangle with its tip pointing outward, turned to the value's angle.
    juce::Path pointer;
    const auto size = 0.17f * radius;

    // The corners lie 120 degrees apart around a point half a radius above the origin. Corner 0 is
    // the tip at -0.67 * radius and the other two share y = -0.415 * radius. At radius 18 the tip
    // is 12.06 from the centre, still inside the knob's 12.96.
    for (int corner = 0; corner < 3; ++corner)
    {
        const auto a = (float) corner * juce::MathConstants<float>::twoPi / 3.0f;
        const auto px = size * std::sin (a);
        const auto py = -0.5f * radius - size * std::cos (a);

        if (corner == 0)
            pointer.startNewSubPath (px, py);
        else
            pointer.lineTo (px, py);
    }

    pointer.closeSubPath();
    g.setColour (juce::Colours::black);
    // The pointer is built around the origin so that the rotation turns it about the knob's
    // centre. The move has to come second, or the pointer would swing around the component's
    // corner.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
}

void DarkTheme::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The thumb radius serves as the whole thickness of the track, at most 14 pixels.
    const auto trackSize = getSliderThumbRadius (slider);
    const auto enabled = slider.isEnabled();
    const auto over = enabled && slider.isMouseOverOrDragging();
    const auto valueColour = enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (over ? 1.0f : 0.7f)
                                     : juce::Colour (0x4cffffff);
    const auto shadowTop = juce::Colour (0x40000000);
    const auto shadowBottom = juce::Colour (0x26000000);

    if (isHorizontalStyle (style))
    {
        // Centres the track across the slider: at height 24 and trackSize 14 it covers y + 5 to y
        // + 19. The shadow fades over the upper half only, and below that the gradient holds its
        // end colour.
        const auto top = y + height / 2 - trackSize / 2;
        g.setGradientFill (
            juce::ColourGradient (shadowTop, 0.0f, (float) top, shadowBottom, 0.0f, (float) (top + trackSize / 2), false));
        // The groove extends 3 pixels past both ends of the value range. The value bar is inset by
        // 3 pixels above and below, so a 14 pixel groove holds an 8 pixel bar.
        g.fillRect (x - 3, top, width + 6, trackSize);

        // The value runs from the left end up to the thumb.
        g.setColour (valueColour);
        g.fillRect (juce::Rectangle<float> ((float) x, (float) (top + 3), sliderPos - (float) x, (float) (trackSize - 6)));
    }
    else
    {
        // The horizontal case turned on its side: the shadow fades from left to right, and the
        // groove's extra 3 pixels are at the top and bottom.
        const auto left = x + width / 2 - trackSize / 2;
        g.setGradientFill (
            juce::ColourGradient (shadowTop, (float) left, 0.0f, shadowBottom, (float) (left + trackSize / 2), 0.0f, false));
        g.fillRect (left, y - 3, trackSize, height + 6);

        // The value runs from the thumb down to the bottom end.
        g.setColour (valueColour);
        // sliderPos is a y coordinate, so a thumb higher up makes a longer bar, measured from y +
        // height upwards.
        g.fillRect (
            juce::Rectangle<float> ((float) (left + 3), sliderPos, (float) (trackSize - 6), (float) (y + height) - sliderPos));
    }
}

void DarkTheme::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                       float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The largest value is 14 - 6 = 8. A slider with a side under 10 pixels comes to 0 or less,
    // which the single-value branch below answers by drawing no thumb.
    const auto thumbRadius = (float) (getSliderThumbRadius (slider) - 6);
    const auto enabled = slider.isEnabled();

    // Each state is combined with enabled, so a disabled slider keeps the plain, washed-out knob
    // colour even if it has the focus or the mouse is over it.
    auto knobColour = saturationTinted (slider.findColour (juce::Slider::thumbColourId),
                                        enabled && slider.hasKeyboardFocus (false));
    knobColour = contrastedForState (knobColour, enabled && slider.isMouseOverOrDragging(), enabled && slider.isMouseButtonDown());

    if (style == juce::Slider::LinearVertical || style == juce::Slider::LinearHorizontal)
    {
        if (thumbRadius <= 0.0f)
            return;

        juce::Path thumb;
        // Built around the origin with its long side upright: a radius of 8 gives 16 x 22.4
        // pixels. The vertical slider just moves it into place, the horizontal one turns it first,
        // so the long side follows the track in both.
        thumb.addRoundedRectangle (-thumbRadius, -1.4f * thumbRadius, 2.0f * thumbRadius, 2.8f * thumbRadius, cornerSize);

        const auto centreLineColour = juce::Colour (0x66000000);

        if (style == juce::Slider::LinearVertical)
        {
            // The fill's lower end moves with the thumb, and shadedFill takes its contrast from
            // that value. With a radius of 8, a thumb at 8 gets k = 1.1, and from 24 downwards it
            // gets the full 1.2.
            g.setGradientFill (
                shadedFill (knobColour, (float) (int) (sliderPos - thumbRadius), (float) (int) (sliderPos + thumbRadius)));
            g.fillPath (thumb, juce::AffineTransform::translation ((float) (x + width / 2), sliderPos));

            g.setColour (centreLineColour);
            // The mark is one pixel thick, as long as half the thumb's width, and centred across
            // the slider: at width 24 and radius 8 it runs from x + 8 to x + 16. Cutting sliderPos
            // to a whole number keeps the line on one pixel row.
            g.fillRect (juce::Rectangle<float> ((float) x + ((float) width - thumbRadius) / 2.0f, (float) (int) sliderPos,
                                                thumbRadius, 1.0f));
        }
        else
        {
            g.setGradientFill (shadedFill (knobColour, (float) y, (float) (y + height)));
            // The quarter turn comes before the move for the same reason as with the rotary
            // pointer: it has to act about the thumb's own centre.
            g.fillPath (thumb, juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                                   .translated (sliderPos, (float) (y + height / 2)));

            g.setColour (centreLineColour);
            g.fillRect (juce::Rectangle<float> ((float) (int) sliderPos, (float) y + ((float) height - thumbRadius) / 2.0f, 1.0f,
                                                thumbRadius));
        }
        // Single-value sliders are finished here and must not reach the glass drawing below.
        return;
    }

    // Two- and three-value sliders keep the framework's glass sphere and pointers.
    const auto outlineThickness = enabled ? 0.8f : 0.3f;
    // Bar styles also get this far but match none of the conditions below, so no thumb is drawn
    // for them.
    const auto diameter = thumbRadius * 2.0f;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (style == juce::Slider::ThreeValueVertical)
        drawGlassSphere (g, fx + fw * 0.5f - thumbRadius, sliderPos - thumbRadius, diameter, knobColour, outlineThickness);
    else if (style == juce::Slider::ThreeValueHorizontal)
        drawGlassSphere (g, sliderPos - thumbRadius, fy + fh * 0.5f - thumbRadius, diameter, knobColour, outlineThickness);

    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        // The minimum pointer sits left of the centre line and the maximum pointer right of it, so
        // they do not cover each other when the values meet. With x = 0, width 40 and radius 8
        // they cover 4 to 20 and 20 to 36. The jmax and jmin keep them inside a narrow slider.
        const auto sr = juce::jmin (thumbRadius, fw * 0.4f);
        drawGlassPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - diameter), minSliderPos - thumbRadius, diameter, knobColour,
                          outlineThickness, 1);
        drawGlassPointer (g, juce::jmin (fx + fw - diameter, fx + fw * 0.5f), maxSliderPos - sr, diameter, knobColour,
                          outlineThickness, 3);
    }
    else if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        // The same arrangement for the horizontal styles, with the minimum pointer above the
        // centre line and the maximum pointer below it.
        const auto sr = juce::jmin (thumbRadius, fh * 0.4f);
        drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + fh * 0.5f - diameter), diameter, knobColour,
                          outlineThickness, 2);
        drawGlassPointer (g, maxSliderPos - thumbRadius, juce::jmin (fy + fh - diameter, fy + fh * 0.5f), diameter, knobColour,
                          outlineThickness, 4);
    }
}

//==============================================================================
// Combo boxes

void DarkTheme::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW, int buttonH,
                              juce::ComboBox& box)
{
    g.setGradientFill (shadedFill (box.findColour (juce::ComboBox::backgroundColourId), 0.0f, (float) height));
    g.fillRect (0, 0, width, height);

    const auto enabled = box.isEnabled();

    // The thicker focus frame needs an enabled box. A disabled one gets the plain outline even
    // while it holds the focus.
    if (enabled && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // Two triangles pointing away from each other, placed as fractions of the button area. In a 20
    // x 20 button the tips are at y = 5 and 15, the bases at 9 and 11, and both span x = 6 to 14.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (enabled ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

//==============================================================================
// Popup menus and menu bars

void DarkTheme::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // The theme's own colour: menus have no parent to inherit from and carry none of their own.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void DarkTheme::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // The same theme colour as drawPopupMenuBackground, so the bar and the menus that open from it
    // match.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font DarkTheme::getPopupMenuFont()
{
    return juce::Font (15.0f * scaleFactor);
}

juce::Font DarkTheme::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    // Menu bar and menus share one font, so a size change in getPopupMenuFont reaches
    // drawMenuBarItem as well.
    return getPopupMenuFont();
}

int DarkTheme::getDefaultMenuBarHeight()
{
    return 24;
}

void DarkTheme::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                 bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Tested first, so a disabled menu bar shows no highlight under the mouse or for an open menu.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawText (itemText, 0, 0, width, height, juce::Justification::centred, true);
}

//==============================================================================
// Scrollbars

bool DarkTheme::areScrollbarButtonsVisible()
{
    return true;
}

int DarkTheme::getDefaultScrollbarWidth()
{
    return 20;
}

void DarkTheme::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height, int buttonDirection, bool,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The thickness only sets how far the fill is inset: half of it on each side. Hovering or
    // pressing therefore shrinks the fill slightly, at height 20 from 19.3 to 18.8 pixels.
    const auto thickness = shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted ? 1.2f : 0.7f;
    const auto colour = contrastedForState (findColour (foregroundColourId).withMultipliedSaturation (0.9f),
                                            shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setGradientFill (shadedFill (colour, (float) (int) (thickness / 2.0f), (float) (int) ((float) height - thickness)));
    g.fillRect (juce::Rectangle<float> (thickness / 2.0f, thickness / 2.0f, (float) width - thickness, (float) height - thickness));

    // Directions: 0 up, 1 right, 2 down, 3 left.
    constexpr juce::juce_wchar arrows[] = { IconGlyph::caret_up, IconGlyph::caret_right, IconGlyph::caret_down,
                                            IconGlyph::caret_left };
    // The direction is used as an index into the four arrows, so any other value has to stop here.
    // The button's body is already painted by then.
    if (buttonDirection < 0 || buttonDirection > 3)
        return;

    g.setColour (findColour (outlineColourId));
    g.setFont (iconFontOfHeight (0.76f * (float) height));
    g.drawText (iconGlyphText (arrows[buttonDirection]), 0, 0, width, height, juce::Justification::centred, false);
}

void DarkTheme::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                               bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // Passing true lets the colour be inherited from parent components when the scrollbar has none
    // of its own.
    g.setColour (scrollbar.findColour (juce::ScrollBar::backgroundColourId, true));
    g.fillRect (x, y, width, height);

    auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId, true);
    // Doubling the alpha stops at opaque: 0.4 becomes 0.8, and anything from 0.5 up becomes solid.
    // A thumb colour that is already opaque looks the same with or without the mouse.
    if (isMouseOver || isMouseDown)
        thumbColour = thumbColour.withMultipliedAlpha (2.0f);

    // Takes 4 pixels off each end of the thumb, so a size of 30 draws 22. For sizes of 10 or less
    // the minimum of 2 keeps a mark visible.
    const auto thumbLength = juce::jmax (thumbSize - 8, 2);
    g.setColour (thumbColour);

    // Across the bar the margins are 4 pixels on the near side and 5 on the far side, which leaves
    // an 11 pixel thumb in the default width of 20.
    if (isScrollbarVertical)
        g.fillRect (x + 4, thumbStartPosition + 4, width - 9, thumbLength);
    else
        g.fillRect (thumbStartPosition + 4, y + 4, thumbLength, height - 9);
}

//==============================================================================
// Labels and group boxes

juce::Font DarkTheme::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // withHeight returns a changed copy and the label keeps its own font, so repeated calls do not
    // multiply the scale again.
    return font.withHeight (font.getHeight() * scaleFactor);
}

void DarkTheme::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                           const juce::Justification&, juce::GroupComponent& group)
{
    const auto font = juce::Font (baseFontSize * scaleFactor, juce::Font::bold);
    const auto textHeight = font.getHeight();
    const auto textWidth = font.getStringWidthFloat (text);

    // A tab with rounded top corners holding the title, over a faint panel.
    const auto tabHeight = textHeight + 12.0f;
    // The extra size becomes the title's margin, 12 pixels left and right and 6 above and below,
    // because the text is centred in the tab. An empty title still gives a tab 24 pixels wide.
    const auto tabWidth = textWidth + 24.0f;
    // The margins alone make each half at least 6, so both corner radii come out as 5.
    const auto cy = juce::jmin (tabHeight / 2.0f, 5.0f);
    const auto cx = juce::jmin (tabWidth / 2.0f, 5.0f);

    juce::Path panel;
    panel.startNewSubPath (0.0f, cy);
    // Control points at 0.45 of the radius from the corner bring the curve close to a quarter
    // circle.
    panel.cubicTo (0.0f, 0.45f * cy, 0.45f * cx, 0.0f, cx, 0.0f);
    panel.lineTo (tabWidth - cx, 0.0f);
    panel.cubicTo (tabWidth - 0.45f * cx, 0.0f, tabWidth, 0.45f * cy, tabWidth, cy);
    panel.lineTo (tabWidth, tabHeight);
    panel.lineTo (0.0f, tabHeight);
    panel.closeSubPath();
    // The panel starts 6 pixels above the tab's lower edge, so the two overlap. As parts of one
    // path wound the same way they are filled once, and a translucent outline colour does not
    // double up there. With a text height of 16 and a height of 100 the panel covers y = 22 to 94.
    panel.addRectangle (0.0f, textHeight + 6.0f, (float) width, (float) height - tabHeight);

    g.setColour (group.findColour (juce::GroupComponent::outlineColourId));
    g.fillPath (panel);

    g.setColour (group.findColour (juce::GroupComponent::textColourId));
    g.setFont (font);
    g.drawText (text, 0, 0, (int) tabWidth, (int) tabHeight, juce::Justification::centred, false);
}

//==============================================================================
// Tables, toolbars, progress bars

void DarkTheme::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto background = findColour (backgroundColourId);
    auto area = header.getLocalBounds();

    g.setColour (juce::Colour (0x80000000));
    // removeFromBottom also shortens area, so the background fill that follows leaves this dark
    // line uncovered.
    g.fillRect (area.removeFromBottom (1));

    g.setColour (background);
    g.fillRect (area);

    g.setColour (background.darker (0.2f));

    // Passing true counts the visible columns, which is also how getColumnPosition numbers them.
    // The separators must follow the background fill, or it would paint over them.
    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void DarkTheme::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int,
                                       int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (isMouseDown)
        g.fillAll (findColour (highlightColourId));
    else if (isMouseOver)
        g.fillAll (findColour (backgroundColourId));

    // Leaves 4 pixels free on each side of the title. For columns narrower than 8 pixels the width
    // is held at 0.
    auto area = juce::Rectangle<int> (4, 0, juce::jmax (width - 8, 0), height);
    const auto sortFlags = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;

    if ((columnFlags & sortFlags) != 0)
    {
        juce::Path sortArrow;
        const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // y grows downwards, so the tip at -0.8 points up for a forward sort and the one at 0.8
        // points down.
        sortArrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        g.setColour (juce::Colour (0x99000000));
        // removeFromRight gives the arrow its space and at the same time narrows area for the
        // title, so this has to happen before the text is drawn. At height 24 the arrow gets a 12
        // pixel strip, 8 x 20 after the margin, and keeps its proportions within it.
        g.fillPath (sortArrow, sortArrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(), true));
    }

    // Black matches the highlight fill of a pressed column, white the darker backgrounds of the
    // other states.
    g.setColour (isMouseDown ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font (0.5f * (float) height * scaleFactor));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void DarkTheme::paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    const auto base = toolbar.findColour (juce::Toolbar::backgroundColourId);
    const auto vertical = toolbar.isVertical();

    // The gradient runs across the toolbar's short side: left to right when vertical, top to
    // bottom when horizontal.
    g.setGradientFill (juce::ColourGradient (base.withMultipliedBrightness (0.9f), 0.0f, 0.0f, base.withMultipliedBrightness (1.1f),
                                             vertical ? (float) (width - 1) : 0.0f, vertical ? 0.0f : (float) (height - 1), false));
    g.fillAll();
}

void DarkTheme::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                 const juce::String& textToShow)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);
    g.setColour (foreground);

    // Values outside this range, exactly 1.0 included, take the striped branch. Inside it the bar
    // keeps a one pixel border: at width 102 a progress of 0.5 fills 50 pixels from x = 1.
    if (progress >= 0.0 && progress < 1.0)
    {
        const auto barWidth = juce::jlimit (0.0f, (float) (width - 2), (float) (width - 2) * (float) progress);
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, barWidth, (float) (height - 2)));
    }
    else if (height > 0)
    {
        // Unknown progress: stripes leaning left, moving with time.
        const auto period = 2 * height;
        // The offset grows by one every 15 ms and starts over after one period, which moves the
        // stripes left without a visible jump. At height 20 the period is 40 pixels, or 600 ms.
        // The height test above keeps the modulo from dividing by zero.
        const auto offset = (int) ((juce::Time::getMillisecondCounter() / 15) % (juce::uint32) period);
        const auto h = (float) height;
        juce::Path stripes;

        // The stripes lean left by their height, so one that starts beyond the right edge can
        // still show at the bottom. At width 100, height 20 and offset 10, the stripe starting at
        // 110 covers 90 to 110 there.
        for (auto start = -offset; start < width + period; start += period)
        {
            const auto s = (float) start;
            stripes.startNewSubPath (s, 0.0f);
            stripes.lineTo (s + h, 0.0f);
            stripes.lineTo (s, h);
            stripes.lineTo (s - h, h);
            stripes.closeSubPath();
        }

        g.fillPath (stripes);
    }

    if (textToShow.isNotEmpty())
    {
        // The text can lie over both the filled and the empty part, so its colour is chosen to
        // stand out from the two together.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont (juce::Font (0.6f * (float) height * scaleFactor));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
// Windows

void DarkTheme::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                            int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft)
{
    g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId));

    const auto font = juce::Font (0.6f * (float) h * scaleFactor);
    g.setFont (font);

    const auto& name = window.getName();
    auto textW = (int) std::ceil (font.getStringWidthFloat (name));
    const auto hasIcon = icon != nullptr && icon->getHeight() > 0;
    const auto iconH = hasIcon ? (int) font.getHeight() : 0;
    // Keeps the icon's proportions at the font's height and adds 4 pixels: a square icon at height
    // 14 gives 18. hasIcon has already ruled out a zero image height, which this division needs.
    const auto iconW = hasIcon ? iconH * icon->getWidth() / icon->getHeight() + 4 : 0;

    textW = juce::jmin (textW + iconW, titleSpaceW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    // Centring uses the whole window width, so the title can run past the space it was given and
    // is then pushed back. With w = 300, a space of 200 from x = 6 and a 120 pixel title, the
    // centred 90 would end at 210, past 206, so textX becomes 86.
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    const auto active = window.isActiveWindow();

    if (hasIcon)
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW + 4;
        textW -= iconW;
    }

    const auto textColour = window.findColour (juce::DocumentWindow::textColourId);
    // 0x99 is 0.6 of 255, the same fading as the icon's in an inactive window. The cast picks the
    // overload that takes alpha as a byte.
    g.setColour (active ? textColour : textColour.withAlpha ((juce::uint8) 0x99));
    g.drawText (name, textX, 0, textW, h, juce::Justification::centredLeft, true);
}

// Returns a new button that the caller has to own and delete, or null for a type other than the
// three handled here.
juce::Button* DarkTheme::createDocumentWindowButton (int buttonType)
{
    juce::String name;
    juce::juce_wchar glyph = 0;

    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            name = "close";
            glyph = IconGlyph::remove;
            break;
        case juce::DocumentWindow::minimiseButton:
            name = "minimize";
            glyph = IconGlyph::minus;
            break;
        case juce::DocumentWindow::maximiseButton:
            name = "maximize";
            glyph = IconGlyph::check_empty;
            break;
        default: return nullptr;
    }

    auto button = std::make_unique<IconButton> (name, juce::String());
    button->setIconText (iconGlyphText (glyph));
    // The colours are read from the theme once, at creation, so a later change to the theme's
    // colours does not reach buttons that already exist.
    button->setColour (juce::TextButton::textColourOffId, findColour (foregroundColourId));
    button->setColour (juce::TextButton::textColourOnId, findColour (highlightColourId));
    button->setFlat();
    return button.release();
}

} // namespace kelm::ui
