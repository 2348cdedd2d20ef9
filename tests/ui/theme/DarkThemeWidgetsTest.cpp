/*
 * Checks how a dark theme paints the standard widgets, from buttons and sliders to window title
 * bars, and a few of its metrics. The tests put a component into a certain state, call the theme's
 * drawing method straight into an off-screen image, and then probe small rectangles chosen from
 * the expected geometry. Probes keep away from edges, where anti-aliasing mixes colours, or accept
 * a tolerance or a mere count of pixels. Where a theme is attached to a component, it is detached
 * again before either of them is destroyed.
 */
#include "ui/theme/DarkTheme.h"

#include "ui/widgets/IconButton.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <cmath>
#include <memory>

namespace kelm::ui
{
namespace
{
using theme_test::allPixels;
using theme_test::allPixelsNear;
using theme_test::anyPixel;
using theme_test::anyPixelNear;
using theme_test::around;
using theme_test::coloursNear;
using theme_test::countPixels;
using theme_test::meanBrightness;
using theme_test::render;

// Base of the widget fixtures below. Its theme is built before the components those fixtures add
// and destroyed after them, which lets them refer to it for their whole life.
class DarkThemeWidgetsTest : public theme_test::GuiTest
{
protected:
    DarkTheme theme;

    static juce::Colour highlight() { return juce::Colour (0xffeeac18); }
    // Accepts shades of the highlight as well as the exact value, which has red 238 and blue 24. A
    // transparent pixel has red 0 and is turned down, so no separate alpha test is needed.
    static bool isAmber (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100; }
};

//==============================================================================
// Buttons

TEST_F (DarkThemeWidgetsTest, ButtonBackgroundIsAShadedRoundedFill)
{
    juce::TextButton button ("b");
    button.setLookAndFeel (&theme);
    button.setSize (60, 24);
    const auto grey = juce::Colour (0xff808080);

    // The two flags are hovered and pressed, both off here. The base colour is passed in and not
    // looked up, and a neutral grey makes brightness alone enough to judge the shading.
    const auto image = render (60, 24, [&] (juce::Graphics& g) { theme.drawButtonBackground (g, button, grey, false, false); });

    // Lighter at the top, darker at the bottom, the base colour in between.
    const auto lighter = [grey] (juce::Colour c) { return c.getBrightness() > grey.getBrightness(); };
    const auto darker = [grey] (juce::Colour c) { return c.getBrightness() < grey.getBrightness(); };
    EXPECT_TRUE (allPixels (image, { 20, 1, 20, 2 }, lighter, "lighter than the base"));
    EXPECT_TRUE (allPixels (image, { 20, 21, 20, 2 }, darker, "darker than the base"));
    // Asks for a single match around the middle, since the shading passes through the base colour
    // at some row there without staying on it.
    EXPECT_TRUE (anyPixelNear (image, { 20, 9, 20, 6 }, grey, 8));

    // Rounded corners leave the corners nearly empty.
    const auto nearlyEmpty = [] (juce::Colour c) { return c.getAlpha() < 64; };
    EXPECT_TRUE (allPixels (image, { 0, 0, 1, 1 }, nearlyEmpty, "nearly empty"));
    EXPECT_TRUE (allPixels (image, { 59, 23, 1, 1 }, nearlyEmpty, "nearly empty"));
    button.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, ConnectedEdgesHaveSquareCornersAndReachTheBorder)
{
    juce::TextButton button ("b");
    button.setSize (60, 24);
    // Tells the button that a neighbour touches its left side; the theme reads this from the
    // button, not from an argument.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);

    const auto image = render (
        60, 24, [&] (juce::Graphics& g) { theme.drawButtonBackground (g, button, juce::Colour (0xff808080), false, false); });

    // The connected edge is filled to the border, its corner square but for the top inset; the
    // other side stays rounded.
    EXPECT_TRUE (anyPixel (
        image, { 0, 0, 2, 2 }, [] (juce::Colour c) { return c.getAlpha() > 120; }, "half inked"));
    // Starts at row 4 to leave the top inset out. Column 0 must be almost opaque over these 16
    // rows, so that two joined buttons show no gap.
    EXPECT_TRUE (allPixels (
        image, { 0, 4, 1, 16 }, [] (juce::Colour c) { return c.getAlpha() > 220; }, "inked"));
    EXPECT_TRUE (allPixels (
        image, { 59, 0, 1, 1 }, [] (juce::Colour c) { return c.getAlpha() < 64; }, "nearly empty"));
}

// The base is dark, so more contrast shows up as more brightness, and the three states can be
// ranked by one number. Pressed is painted without the hover flag and must still beat hovered by
// itself.
TEST_F (DarkThemeWidgetsTest, PressedAndHoveredButtonsContrastMore)
{
    juce::TextButton button ("b");
    button.setSize (60, 24);
    const auto dark = juce::Colour (0xff303030);

    const auto centreOf = [&] (bool highlighted, bool down)
    {
        return meanBrightness (
            render (60, 24, [&] (juce::Graphics& g) { theme.drawButtonBackground (g, button, dark, highlighted, down); }),
            { 10, 8, 40, 8 });
    };

    const auto normal = centreOf (false, false);
    const auto hovered = centreOf (true, false);
    const auto pressed = centreOf (false, true);
    EXPECT_GT (hovered, normal);
    EXPECT_GT (pressed, hovered);
}

TEST_F (DarkThemeWidgetsTest, TextButtonFontIsCapped)
{
    juce::TextButton button ("b");
    // Six tenths of the button's height, up to 15: a height of 20 gives 12, while 40 would give 24
    // and is held at 15.
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 40).getHeight(), 15.0f);
}

class DarkThemeToggleTest : public DarkThemeWidgetsTest
{
protected:
    DarkThemeToggleTest()
    {
        // The toggle keeps the theme for the whole test. The destructor lets go of it before the
        // members are destroyed.
        toggle.setLookAndFeel (&theme);
        toggle.setSize (100, 24);
    }

    ~DarkThemeToggleTest() override { toggle.setLookAndFeel (nullptr); }

    juce::Image paintToggle()
    {
        // Hover and press stay off. Text, state, radio group and enablement are read from the
        // toggle itself, so a test sets those first and then calls this.
        return render (100, 24, [&] (juce::Graphics& g) { theme.drawToggleButton (g, toggle, false, false); });
    }

    // The middle of the tick box of a 24-pixel toggle (font 14, box 16.8 at (4, 3.6)).
    static juce::Rectangle<int> tickBoxMiddle() { return around ({ 11, 11 }, 2); }

    juce::ToggleButton toggle;
};

TEST_F (DarkThemeToggleTest, ToggleWithTextDrawsATickBoxAndTheText)
{
    toggle.setButtonText ("Freeze");

    const auto off = paintToggle();
    EXPECT_TRUE (allPixelsNear (off, tickBoxMiddle(), juce::Colour (0x33000000), 3));
    // The tick box ends at 4 + 16.8 = 20.8, so ink from x 23 onwards can only be the text.
    EXPECT_GT (countPixels (off, { 23, 0, 77, 24 }, theme_test::isInked), 20);

    toggle.setToggleState (true, juce::dontSendNotification);
    // The glyph is drawn a little less saturated than the highlight itself, so the expected colour
    // has to go through the same step.
    const auto tick = highlight().withMultipliedSaturation (0.9f);
    EXPECT_TRUE (anyPixelNear (paintToggle(), tickBoxMiddle(), tick));
}

TEST_F (DarkThemeToggleTest, RadioToggleHasARoundBox)
{
    // The box's top left corner is inked on a square box and empty on a round one.
    const juce::Rectangle<int> boxCorner { 4, 4, 2, 2 };
    toggle.setButtonText ("A");
    EXPECT_TRUE (anyPixel (paintToggle(), boxCorner, theme_test::isInked, "inked"));

    // Any group id other than 0 makes the toggle a radio button. Nothing else changes between the
    // two images, so the lost corner is due to the group alone.
    toggle.setRadioGroupId (1);
    EXPECT_EQ (countPixels (paintToggle(), boxCorner, theme_test::isInked), 0);
}

TEST_F (DarkThemeToggleTest, ToggleWithoutTextDrawsOnlyThePowerGlyph)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = paintToggle();

    const auto on = highlight().withMultipliedSaturation (0.9f);
    const auto isOnColour = [on] (juce::Colour c) { return coloursNear (on, c, 4); };
    // Columns 4 to 20 are the place the tick box would take. Only pixels very near the expected
    // colour count, which leaves out the blended rim of the glyph.
    EXPECT_GT (countPixels (image, { 4, 0, 17, 24 }, isOnColour), 5);

    // No tick box behind the glyph and nothing right of it.
    EXPECT_EQ (countPixels (image, { 4, 3, 2, 2 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 24, 0, 76, 24 }, theme_test::isInked), 0);

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto dimmed = juce::Colour (0xff626366).withMultipliedSaturation (0.9f);
    const auto isDimmed = [dimmed] (juce::Colour c) { return coloursNear (dimmed, c, 4); };
    EXPECT_GT (countPixels (paintToggle(), { 4, 0, 17, 24 }, isDimmed), 5);
}

TEST_F (DarkThemeToggleTest, DisabledToggleHalvesItsAlpha)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setEnabled (false);
    const auto image = paintToggle();

    // Half of full alpha is about 128, so a limit of 130 lets the halved drawing pass and catches
    // any pixel at full strength. The second count makes sure that the image is not simply blank.
    const auto opaque = [] (juce::Colour c) { return c.getAlpha() > 130; };
    EXPECT_EQ (countPixels (image, { 0, 0, 100, 24 }, opaque), 0);
    EXPECT_GT (countPixels (image, { 0, 0, 100, 24 }, theme_test::isInked), 5);
}

//==============================================================================
// Sliders

TEST_F (DarkThemeWidgetsTest, SliderThumbRadius)
{
    struct Case
    {
        int width, height, radius;
    };
    // The values fit half of the shorter side, at most 12, plus 2: a side of 100 is held at 12 and
    // gives 14, 10 gives 5 + 2, 6 gives 3 + 2, and 25 gives 12 + 2 by integer division. The order
    // of width and height does not matter.
    const Case cases[] = { { 100, 100, 14 }, { 10, 100, 7 }, { 100, 6, 5 }, { 25, 25, 14 } };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setSize (c.width, c.height);
        EXPECT_EQ (theme.getSliderThumbRadius (slider), c.radius) << c.width << " x " << c.height;
    }
}

// Paints a 60-pixel knob at a chosen position and names the places worth probing. The sweep is
// symmetrical about the top, so position 0.5 points straight up, with the left half of the ring
// covered by the value and the right half not. The two ring probes lie at a quarter and three
// quarters of the sweep, far from its ends and from the half-way point.
class DarkThemeRotaryTest : public DarkThemeWidgetsTest
{
protected:
    DarkThemeRotaryTest()
    {
        slider.setLookAndFeel (&theme);
        slider.setSize (size, size);
    }

    ~DarkThemeRotaryTest() override { slider.setLookAndFeel (nullptr); }

    juce::Image paintKnob (float position)
    {
        return render (size, size,
                       [&] (juce::Graphics& g)
                       { theme.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider); });
    }

    /** The ring (radius 28, inner radius 22.4) at an angle: the box around the radius from 20 to
        29, so that the ring is found there however it is placed within a few pixels. */
    static juce::Rectangle<int> ringRegion (float angle)
    {
        // Angles run clockwise from the top, and y grows downwards in an image, hence sine for x
        // and a subtracted cosine for y. At 1.25 the radii 20 and 29 give the points (49, 24) and
        // (58, 21).
        const auto at = [angle] (float radius)
        {
            return juce::Point<int> ((int) std::lround (30.0f + radius * std::sin (angle)),
                                     (int) std::lround (30.0f - radius * std::cos (angle)));
        };
        // The box spans the two points and gains a row above and below, as it would be very flat,
        // or empty, where both points share nearly the same y. It is larger than the ring, so
        // tests look for some matching pixel in it and not for all.
        return juce::Rectangle<int> (at (20.0f), at (29.0f)).expanded (0, 1);
    }

    static constexpr int size = 60;
    static constexpr float startAngle = -2.5f;
    static constexpr float endAngle = 2.5f;
    const juce::Rectangle<int> valueSide = ringRegion (-1.25f);
    const juce::Rectangle<int> restSide = ringRegion (1.25f);
    const juce::Rectangle<int> pointerTip = around ({ 30, 14 });
    // Below the centre, where the pointer of a knob at its half-way position does not pass, so
    // only the body shows.
    const juce::Rectangle<int> bodyBelowCentre = around ({ 30, 40 }, 2);
    static bool isBright (juce::Colour c) { return c.getBrightness() > 0.5f; }

    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
};

TEST_F (DarkThemeRotaryTest, HalfWayValueArcAndRest)
{
    const auto image = paintKnob (0.5f);
    const auto valueColour = highlight().withAlpha (0.7f);

    // The value arc ends at the top for position 0.5. The left probe must therefore show the
    // highlight at alpha 0.7 and the right one the faint dark rest of the ring.
    EXPECT_TRUE (anyPixelNear (image, valueSide, valueColour));
    EXPECT_TRUE (anyPixelNear (image, restSide, juce::Colour (0x20000000), 3));

    // The knob body and its black pointer, turned to the top at the half-way value.
    EXPECT_TRUE (allPixels (image, bodyBelowCentre, isBright, "bright"));
    EXPECT_TRUE (anyPixelNear (image, pointerTip, juce::Colours::black, 0));
}

TEST_F (DarkThemeRotaryTest, EndsOfTheRange)
{
    const auto valueColour = highlight().withAlpha (0.7f);
    const auto atStart = paintKnob (0.0f);
    const auto atEnd = paintKnob (1.0f);

    // At the ends the whole ring has one colour. Both probes must show it, and must hold no pixel
    // of the other colour, which would reveal an arc that starts too early or stops too late.
    for (const auto& region : { valueSide, restSide })
    {
        EXPECT_TRUE (anyPixelNear (atStart, region, juce::Colour (0x20000000), 3));
        EXPECT_EQ (countPixels (atStart, region, theme_test::near (valueColour)), 0);
        EXPECT_TRUE (anyPixelNear (atEnd, region, valueColour));
        EXPECT_EQ (countPixels (atEnd, region, theme_test::near (juce::Colour (0x20000000), 3)), 0);
    }
}

TEST_F (DarkThemeRotaryTest, DisabledKnobIsGreyAndHasNoPointer)
{
    slider.setEnabled (false);
    const auto image = paintKnob (0.5f);

    EXPECT_TRUE (anyPixelNear (image, valueSide, juce::Colour (0x80808080)));
    EXPECT_TRUE (anyPixelNear (image, restSide, juce::Colour (0x20000000), 3));
    EXPECT_TRUE (allPixels (image, bodyBelowCentre, isBright, "bright"));
    // The spot where an enabled knob shows black must now be as bright as the body, which is how
    // the missing pointer is recognised.
    EXPECT_TRUE (allPixels (image, pointerTip, isBright, "bright"));
}

TEST_F (DarkThemeWidgetsTest, VerticalSliderFillsFromTheThumbDown)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setSize (30, 200);

    // The slider area runs from y 10 to 190 with the thumb at 100. The two zeros are the minimum
    // and maximum positions, which matter to styles with several thumbs and not to this one.
    const auto image = render (
        30, 200,
        [&] (juce::Graphics& g)
        { theme.drawLinearSliderBackground (g, 0, 10, 30, 180, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider); });

    // Track 14 wide from x 8; value bar from x 11, 8 wide, from the bottom up to the thumb at 100.
    const juce::Rectangle<int> valueBar { 13, 103, 4, 80 };
    const juce::Rectangle<int> trackAboveThumb { 13, 20, 4, 77 };
    EXPECT_TRUE (allPixels (image, valueBar, isAmber, "amber"));
    EXPECT_EQ (countPixels (image, trackAboveThumb, isAmber), 0);
    // The bare track is black at some alpha, so it needs ink without any red. Alpha alone would
    // not tell it from the value bar.
    EXPECT_TRUE (allPixels (
        image, trackAboveThumb, [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() == 0; }, "dark"));
    EXPECT_EQ (countPixels (image, { 0, 0, 6, 200 }, theme_test::isInked), 0);
    slider.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, HorizontalSliderFillsFromTheLeftToTheThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setSize (200, 30);

    const auto image = render (
        200, 30,
        [&] (juce::Graphics& g)
        { theme.drawLinearSliderBackground (g, 10, 0, 180, 30, 60.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider); });

    // The value bar from the left end up to the thumb at 60; the track goes on beyond it.
    EXPECT_TRUE (allPixels (image, { 12, 14, 45, 2 }, isAmber, "amber"));
    // From x 63 on, three pixels past the thumb position, no amber may remain, while the next
    // check wants ink there: the track has to continue without the value bar.
    EXPECT_EQ (countPixels (image, { 63, 0, 137, 30 }, isAmber), 0);
    EXPECT_TRUE (allPixels (image, { 70, 14, 110, 2 }, theme_test::isInked, "inked"));
    slider.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, LinearThumbsAreDrawnAtTheirPosition)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setSize (30, 200);

    const auto image = render (
        30, 200,
        [&] (juce::Graphics& g)
        { theme.drawLinearSliderThumb (g, 0, 10, 30, 180, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider); });

    // A thumb 16 wide and about 22 high around (15, 100), with a dark centre line, and nothing
    // else.
    EXPECT_TRUE (allPixels (
        image, { 9, 93, 12, 4 }, [] (juce::Colour c) { return c.getAlpha() > 200; }, "opaque"));
    // The three empty strips, above, below and to the left, show that this method paints the thumb
    // alone; the track is the job of the background method.
    EXPECT_EQ (countPixels (image, { 0, 0, 30, 82 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 0, 118, 30, 82 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 0, 82, 4, 36 }, theme_test::isInked), 0);
    EXPECT_LT (meanBrightness (image, { 12, 99, 6, 3 }), meanBrightness (image, { 12, 93, 6, 3 }));

    // With several thumbs the three positions differ: 100 for the value, 50 for the minimum and
    // 150 for the maximum. The count only demands that something is drawn for these styles, not
    // where.
    for (const auto style : { juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical })
    {
        juce::Slider multi (style, juce::Slider::NoTextBox);
        multi.setSize (200, 200);
        const auto drawn = render (200, 200,
                                   [&] (juce::Graphics& g)
                                   { theme.drawLinearSliderThumb (g, 0, 0, 200, 200, 100.0f, 50.0f, 150.0f, style, multi); });
        EXPECT_GT (countPixels (drawn, { 0, 0, 200, 200 }, theme_test::isInked), 50);
    }
}

//==============================================================================
// Combo boxes, menus

TEST_F (DarkThemeWidgetsTest, ComboBoxHasAnOutlineAndArrows)
{
    juce::ComboBox box;
    box.setLookAndFeel (&theme);
    box.setSize (120, 24);
    // Colours set on the box win over the theme's. Red and blue occur nowhere else in this
    // drawing, so a match identifies the outline or an arrow beyond doubt.
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::blue);

    const auto image = render (120, 24, [&] (juce::Graphics& g) { theme.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box); });

    // The outline along the left and bottom edges, the theme's fill inside, and the two arrows
    // (up and down) in the button area.
    EXPECT_TRUE (anyPixelNear (image, { 0, 6, 2, 12 }, juce::Colours::red, 0));
    EXPECT_TRUE (anyPixelNear (image, { 40, 21, 40, 3 }, juce::Colours::red, 0));
    // The tolerance of 20 leaves room for shading over the fill, while the pure outline and arrow
    // colours are matched exactly.
    EXPECT_TRUE (allPixelsNear (image, { 30, 8, 30, 8 }, juce::Colour (0xffc3c6cc), 20));
    EXPECT_TRUE (anyPixelNear (image, { 100, 4, 16, 8 }, juce::Colours::blue, 0));
    EXPECT_TRUE (anyPixelNear (image, { 100, 12, 16, 8 }, juce::Colours::blue, 0));

    box.setEnabled (false);
    const auto disabled = render (120, 24, [&] (juce::Graphics& g) { theme.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box); });
    // The wide tolerance also rules out a slightly changed blue: on a disabled box the arrows must
    // fade clearly.
    EXPECT_EQ (countPixels (disabled, { 96, 0, 24, 24 }, theme_test::near (juce::Colours::blue, 40)), 0);
    box.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, MenusUseTheThemesMenuBackground)
{
    const auto image = render (50, 50, [&] (juce::Graphics& g) { theme.drawPopupMenuBackground (g, 50, 50); });
    EXPECT_TRUE (allPixelsNear (image, { 5, 5, 40, 40 }, juce::Colour (0xff31343c), 0));

    juce::MenuBarComponent bar;
    // Red is set on the bar as a decoy. The strip must still come out in the theme's menu colour,
    // so the bar's own setting has no say here.
    bar.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
    const auto barImage = render (50, 24, [&] (juce::Graphics& g) { theme.drawMenuBarBackground (g, 50, 24, false, bar); });
    EXPECT_TRUE (allPixelsNear (barImage, { 5, 4, 40, 16 }, juce::Colour (0xff31343c), 0));

    EXPECT_FLOAT_EQ (theme.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (theme.getMenuBarFont (bar, 0, "File").getHeight(), 15.0f);
    EXPECT_EQ (theme.getDefaultMenuBarHeight(), 24);
}

TEST_F (DarkThemeWidgetsTest, OpenMenuBarItemIsHighlighted)
{
    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&theme);

    // Of the three flags before the bar, the middle one says that the item's menu is open; the
    // mouse flags stay off, so the highlight cannot come from hovering.
    const auto open = render (60, 24,
                              [&] (juce::Graphics& g) { theme.drawMenuBarItem (g, 60, 24, 0, "File", false, true, false, bar); });
    // The item's corner, left of its text, shows the highlight only while its menu is open.
    const juce::Rectangle<int> corner { 0, 0, 6, 4 };
    EXPECT_TRUE (allPixelsNear (open, corner, highlight(), 0));

    const auto closed = render (
        60, 24, [&] (juce::Graphics& g) { theme.drawMenuBarItem (g, 60, 24, 0, "File", false, false, false, bar); });
    EXPECT_EQ (countPixels (closed, corner, theme_test::isInked), 0);
    // Proves that the closed item was painted at all, since an empty corner would also result from
    // drawing nothing.
    EXPECT_GT (countPixels (closed, { 0, 0, 60, 24 }, theme_test::isInked), 10);
    bar.setLookAndFeel (nullptr);
}

//==============================================================================
// Scrollbars

TEST_F (DarkThemeWidgetsTest, ScrollbarMetrics)
{
    EXPECT_TRUE (theme.areScrollbarButtonsVisible());
    EXPECT_EQ (theme.getDefaultScrollbarWidth(), 20);
}

TEST_F (DarkThemeWidgetsTest, ShortScrollbarThumbIsTwoPixelsLong)
{
    juce::ScrollBar scrollbar (true);
    scrollbar.setLookAndFeel (&theme);

    // The thumb starts at 30 and has size 5, yet shows as two rows. The counts in the middle
    // column, 2 for the thumb and 98 for the track, add up to the full height of 100, so no row
    // may hold a third colour.
    const auto image = render (
        20, 100, [&] (juce::Graphics& g) { theme.drawScrollbar (g, scrollbar, 0, 0, 20, 100, true, 30, 5, false, false); });

    // Down the thumb's middle, exactly two rows show the thumb colour, the rest the track's.
    const juce::Rectangle<int> middleColumn { 8, 0, 1, 100 };
    const auto thumb = juce::Colour (0xffc3c6cc);
    EXPECT_EQ (countPixels (image, middleColumn, theme_test::near (thumb, 0)), 2);
    EXPECT_EQ (countPixels (image, middleColumn, theme_test::near (juce::Colour (0x26ffffff), 3)), 98);
    EXPECT_EQ (countPixels (image, { 0, 0, 4, 100 }, theme_test::near (thumb, 20)), 0);
    scrollbar.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, ScrollbarThumbDoublesItsAlphaUnderTheMouse)
{
    juce::Component parent;
    juce::ScrollBar scrollbar (false);
    parent.addAndMakeVisible (scrollbar);
    // The colours are set on the parent and the scrollbar has none of its own, so the pixels match
    // only if the theme lets the lookup climb to the parent. With a transparent background, the
    // alpha in the image is that of the thumb alone.
    parent.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x60ff0000));
    parent.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));

    const auto thumbPixel = [&] (bool over)
    {
        return render (100, 20,
                       [&] (juce::Graphics& g) { theme.drawScrollbar (g, scrollbar, 0, 0, 100, 20, false, 20, 40, over, false); });
    };

    // The middle of the thumb, which spans 20 to 60.
    const auto thumbMiddle = around ({ 40, 10 }, 3);
    EXPECT_TRUE (allPixelsNear (thumbPixel (false), thumbMiddle, juce::Colour (0x60ff0000)));
    // Twice 0x60 is 0xc0, still below full alpha, so the doubling can be read off exactly instead
    // of being cut at 255.
    EXPECT_TRUE (allPixelsNear (thumbPixel (true), thumbMiddle, juce::Colour (0xc0ff0000)));
}

TEST_F (DarkThemeWidgetsTest, ScrollbarButtonsShowTheirCaret)
{
    juce::ScrollBar scrollbar (true);

    const auto paintButton = [&] (int direction)
    {
        return render (
            20, 20, [&] (juce::Graphics& g) { theme.drawScrollbarButton (g, scrollbar, 20, 20, direction, true, false, false); });
    };

    // The caret glyph is drawn in the outline colour (black) over the light shaded fill.
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    const auto up = paintButton (0);
    // Directions follow JUCE's numbering: 0 is up and 2 is down.
    const auto down = paintButton (2);
    EXPECT_GT (countPixels (up, { 0, 0, 20, 20 }, isDark), 10);
    // A caret is widest at its base. Pointing up, it has more dark pixels in rows 10 to 14 than in
    // rows 5 to 9; pointing down, the relation turns round.
    EXPECT_GT (countPixels (up, { 0, 10, 20, 5 }, isDark), countPixels (up, { 0, 5, 20, 5 }, isDark));
    EXPECT_GT (countPixels (down, { 0, 5, 20, 5 }, isDark), countPixels (down, { 0, 10, 20, 5 }, isDark));
    EXPECT_TRUE (allPixels (
        up, { 1, 1, 3, 3 }, [] (juce::Colour c) { return c.getBrightness() > 0.6f; }, "light"));
}

//==============================================================================
// Labels, group boxes, tables, toolbars, progress bars

TEST_F (DarkThemeWidgetsTest, LabelFontKeepsTheLabelsFont)
{
    juce::Label label;
    label.setFont (juce::Font (19.0f, juce::Font::italic));
    const auto font = theme.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 19.0f);
    EXPECT_TRUE (font.isItalic());
}

TEST_F (DarkThemeWidgetsTest, GroupBoxIsAFaintPanelWithATitleTab)
{
    juce::GroupComponent group ("group", "Title");
    group.setLookAndFeel (&theme);

    const auto image = render (200, 100,
                               [&] (juce::Graphics& g)
                               { theme.drawGroupComponentOutline (g, 200, 100, "Title", juce::Justification::left, group); });

    // The faint panel below the title tab, nothing right of the tab above the panel.
    EXPECT_TRUE (allPixelsNear (image, { 60, 40, 80, 40 }, juce::Colour (0x10ffffff), 20));
    EXPECT_EQ (countPixels (image, { 150, 0, 50, 4 }, theme_test::isInked), 0);
    EXPECT_TRUE (allPixels (image, { 2, 12, 3, 3 }, theme_test::isInked, "inked"));
    // The panel has alpha 0x10, or 16, so a limit of 200 counts the letters and leaves the panel
    // out.
    const auto isText = [] (juce::Colour c) { return c.getAlpha() > 200; };
    EXPECT_GT (countPixels (image, { 0, 0, 80, 26 }, isText), 10);
    group.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, NarrowTableColumnDrawsNoText)
{
    juce::TableHeaderComponent header;

    const auto paintColumn = [&] (int width)
    {
        // Neither hovered nor pressed and with no column flags, so no highlight or sort arrow is
        // asked for and any ink is the name's.
        return render (width, 20,
                       [&] (juce::Graphics& g) { theme.drawTableHeaderColumn (g, header, "Name", 1, width, 20, false, false, 0); });
    };

    // A column 6 pixels wide has no room for text and must stay blank; the one of 80 shows that
    // the same call does draw the name when there is room.
    EXPECT_EQ (countPixels (paintColumn (6), { 0, 0, 6, 20 }, theme_test::isInked), 0);
    EXPECT_GT (countPixels (paintColumn (80), { 0, 0, 80, 20 }, theme_test::isInked), 10);
}

TEST_F (DarkThemeWidgetsTest, PressedTableColumnIsHighlighted)
{
    juce::TableHeaderComponent header;
    // The second flag means pressed, and the column flag asks for the sort arrow as well.
    const auto image = render (
        80, 20,
        [&] (juce::Graphics& g)
        { theme.drawTableHeaderColumn (g, header, "Name", 1, 80, 20, false, true, juce::TableHeaderComponent::sortedForwards); });

    EXPECT_TRUE (allPixelsNear (image, { 0, 0, 4, 4 }, highlight(), 0));
    // The sort arrow darkens the right end.
    EXPECT_TRUE (anyPixel (
        image, { 64, 4, 14, 14 }, [] (juce::Colour c) { return c.getBrightness() < 0.7f; }, "dark"));
}

TEST_F (DarkThemeWidgetsTest, TableHeaderBackgroundHasColumnLines)
{
    juce::TableHeaderComponent header;
    // The two columns end at x 50 and 100 and the header goes on to 150, so the last 50 pixels
    // show the background without any column.
    header.addColumn ("A", 1, 50);
    header.addColumn ("B", 2, 50);
    header.setSize (150, 20);

    const auto image = render (150, 20, [&] (juce::Graphics& g) { theme.drawTableHeaderBackground (g, header); });

    // The header colour, a darker line at the right end of each column, a shadow along the bottom.
    const auto background = juce::Colour (0xff454954);
    const auto columnLine = juce::Colour (0xff393c46);
    EXPECT_TRUE (allPixelsNear (image, { 5, 2, 38, 12 }, background, 0));
    EXPECT_TRUE (allPixelsNear (image, { 105, 2, 40, 12 }, background, 0));
    // Looks a few pixels to either side of the column's end, so the line may sit just inside or
    // just outside it. The count of zero between x 52 and 95 shows that there is no further line
    // within the second column.
    EXPECT_TRUE (anyPixelNear (image, { 46, 5, 6, 1 }, columnLine, 0));
    EXPECT_TRUE (anyPixelNear (image, { 96, 5, 6, 1 }, columnLine, 0));
    EXPECT_EQ (countPixels (image, { 52, 5, 44, 1 }, theme_test::near (columnLine, 0)), 0);
    // The expected pixel has alpha 0x80. Drawn over the opaque header colour it would be opaque
    // too, so the shadow has some part of the bottom rows to itself.
    EXPECT_TRUE (anyPixelNear (image, { 105, 17, 40, 3 }, juce::Colour (0x80000000), 2));
}

TEST_F (DarkThemeWidgetsTest, ToolbarShadesAlongItsLength)
{
    juce::Toolbar toolbar;
    toolbar.setLookAndFeel (&theme);
    toolbar.setVertical (false);

    const auto image = render (100, 40, [&] (juce::Graphics& g) { theme.paintToolbarBackground (g, 100, 40, toolbar); });
    // For a horizontal toolbar the brightness grows from top to bottom. The loop below then shows
    // that a row keeps one exact colour over its whole width.
    EXPECT_LT (meanBrightness (image, { 0, 0, 100, 3 }), meanBrightness (image, { 0, 37, 100, 3 }));
    for (const int row : { 2, 20, 37 })
        EXPECT_TRUE (allPixelsNear (image, { 0, row, 100, 1 }, image.getPixelAt (0, row), 0)) << row;
    toolbar.setLookAndFeel (nullptr);
}

class DarkThemeProgressTest : public DarkThemeWidgetsTest
{
protected:
    juce::Image paintProgress (double progress)
    {
        // Attaches the theme just for the drawing, so the fixture needs no destructor to detach
        // it. The progress goes in as an argument and the bar's own value is left at 0.
        bar.setLookAndFeel (&theme);
        auto image = render (100, 20, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, 100, 20, progress, {}); });
        bar.setLookAndFeel (nullptr);
        return image;
    }

    int highlightedPixelsInRow (const juce::Image& image, int row)
    {
        // An exact match: blended edge pixels do not count, so the result may fall a little short
        // of the width of what is drawn.
        return countPixels (image, { 0, row, 100, 1 }, [] (juce::Colour c) { return c == juce::Colour (0xffeeac18); });
    }

    // The progress bar keeps a reference to this number, so it has to be declared before the bar,
    // to be built first and destroyed last.
    double value = 0.0;
    juce::ProgressBar bar { value };
};

TEST_F (DarkThemeProgressTest, KnownProgressFillsABar)
{
    // The bar, inset in the track, fills the first half.
    const auto image = paintProgress (0.5);
    const auto track = juce::Colour (0xff454954);
    // Half of 100 is 50. The filled probe ends at x 43 and the empty one starts at 56, which
    // leaves the bar's rounded end unchecked.
    EXPECT_TRUE (allPixelsNear (image, { 8, 7, 36, 6 }, highlight(), 0));
    EXPECT_TRUE (allPixelsNear (image, { 56, 2, 40, 16 }, track, 0));
    EXPECT_TRUE (allPixelsNear (image, { 8, 0, 36, 1 }, track, 0));
}

TEST_F (DarkThemeProgressTest, UnknownProgressShowsStripesNotAFullBar)
{
    // Values outside 0 to 1 count as unknown, and so does exactly 1.0, which has to show stripes
    // and not a complete bar.
    for (const auto progress : { 1.0, 1.5, -0.5 })
    {
        const auto image = paintProgress (progress);
        const auto lit = highlightedPixelsInRow (image, 10);
        // A full bar would light almost the whole row of 100 and an empty track none of it.
        // Stripes light about half, so the count must fall between 30 and 70.
        EXPECT_GT (lit, 30) << progress;
        EXPECT_LT (lit, 70) << progress;
    }
}

//==============================================================================
// Windows

TEST_F (DarkThemeWidgetsTest, WindowButtonsAreFlatIconButtons)
{
    struct Case
    {
        int type;
        const char* name;
        juce::juce_wchar glyph;
    };
    const Case cases[] = {
        { juce::DocumentWindow::closeButton, "close", 0xf00d },
        { juce::DocumentWindow::minimiseButton, "minimize", 0xf068 },
        { juce::DocumentWindow::maximiseButton, "maximize", 0xf096 },
    };

    for (const auto& c : cases)
    {
        // The theme hands over a new button as a raw pointer that the caller owns, so it goes
        // straight into a unique_ptr and is freed when the loop moves on.
        std::unique_ptr<juce::Button> button (theme.createDocumentWindowButton (c.type));
        auto* iconButton = dynamic_cast<IconButton*> (button.get());
        // The cast gives null for any other kind of button, and the checks below need the icon
        // button's own methods, so the test stops here in that case.
        ASSERT_NE (iconButton, nullptr) << c.name;
        EXPECT_EQ (iconButton->getName(), c.name);
        EXPECT_TRUE (iconButton->getTooltip().isEmpty());
        EXPECT_TRUE (iconButton->isFlat());
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffc3c6ccu);
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffeeac18u);
        EXPECT_GT (iconButton->getIconWidth (14), 0);
    }

    // JUCE's button types are single bits, with 1 for minimise and 2 for maximise. The value 3
    // combines these two and names no single button, so no button is made.
    EXPECT_EQ (theme.createDocumentWindowButton (3), nullptr);
}

TEST_F (DarkThemeWidgetsTest, WindowTitleBarShowsTheNameOnTheWindowBackground)
{
    // No title bar buttons are requested, and the last argument keeps the window off the desktop,
    // so it never becomes active.
    juce::DocumentWindow window ("Preferences", juce::Colours::red, 0, false);
    window.setLookAndFeel (&theme);
    window.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::darkblue);

    // The title may use 250 pixels from x 4 and is set to the left, without an icon. Everything
    // from x 260 on must therefore be plain background.
    const auto image = render (
        300, 26, [&] (juce::Graphics& g) { theme.drawDocumentWindowTitleBar (window, g, 300, 26, 4, 250, nullptr, true); });

    EXPECT_TRUE (allPixelsNear (image, { 260, 0, 40, 26 }, juce::Colours::darkblue, 0));
    // An inactive window's name is white at alpha 0x99 over the dark blue.
    const auto isText = [] (juce::Colour c) { return c.getRed() > 100 && c.getGreen() > 100; };
    // White at alpha 0x99 over a colour with no red gives a red of about 153. That lies above the
    // 100 that counts as text and below the 170 that only a brighter title, such as full white,
    // would reach.
    const auto isBrightText = [] (juce::Colour c) { return c.getRed() > 170; };
    EXPECT_GT (countPixels (image, { 4, 0, 100, 26 }, isText), 10);
    EXPECT_EQ (countPixels (image, { 4, 0, 100, 26 }, isBrightText), 0);
    EXPECT_EQ (countPixels (image, { 150, 0, 150, 26 }, isText), 0);
    window.setLookAndFeel (nullptr);
}
} // namespace
} // namespace kelm::ui
