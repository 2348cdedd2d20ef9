#include "ui/theme/DarkTheme.h"

#include "ui/widgets/IconButton.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <cmath>
#include <memory>

namespace
{
using theme_test::coloursNear;
using theme_test::countPixels;
using theme_test::render;

class DarkThemeWidgetsTest : public theme_test::GuiTest
{
protected:
    DarkTheme theme;

    static juce::Colour highlight() { return juce::Colour (0xffeeac18); }
};

//==============================================================================
// Buttons

TEST_F (DarkThemeWidgetsTest, ButtonBackgroundIsAShadedRoundedFill)
{
    juce::TextButton button ("b");
    button.setLookAndFeel (&theme);
    button.setSize (60, 24);
    const auto grey = juce::Colour (0xff808080);

    const auto image = render (60, 24, [&] (juce::Graphics& g)
    {
        theme.drawButtonBackground (g, button, grey, false, false);
    });

    // Lighter at the top, darker at the bottom, the base colour in between.
    EXPECT_GT (image.getPixelAt (30, 1).getBrightness(), grey.getBrightness());
    EXPECT_LT (image.getPixelAt (30, 22).getBrightness(), grey.getBrightness());
    EXPECT_TRUE (coloursNear (grey, image.getPixelAt (30, 11), 8));

    // Rounded corners leave the corner pixel nearly empty.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 64);
    button.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, ConnectedEdgesHaveSquareCornersAndReachTheBorder)
{
    juce::TextButton button ("b");
    button.setSize (60, 24);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);

    const auto image = render (60, 24, [&] (juce::Graphics& g)
    {
        theme.drawButtonBackground (g, button, juce::Colour (0xff808080), false, false);
    });

    // Only the top inset remains at the square corner.
    EXPECT_GT (image.getPixelAt (0, 0).getAlpha(), 120);
    EXPECT_GT (image.getPixelAt (0, 12).getAlpha(), 220);
    EXPECT_LT (image.getPixelAt (59, 0).getAlpha(), 64);
}

TEST_F (DarkThemeWidgetsTest, PressedAndHoveredButtonsContrastMore)
{
    juce::TextButton button ("b");
    button.setSize (60, 24);
    const auto dark = juce::Colour (0xff303030);

    const auto centreOf = [&] (bool highlighted, bool down)
    {
        return render (60, 24, [&] (juce::Graphics& g)
        {
            theme.drawButtonBackground (g, button, dark, highlighted, down);
        }).getPixelAt (30, 11).getBrightness();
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
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (theme.getTextButtonFont (button, 40).getHeight(), 15.0f);
}

class DarkThemeToggleTest : public DarkThemeWidgetsTest
{
protected:
    DarkThemeToggleTest()
    {
        toggle.setLookAndFeel (&theme);
        toggle.setSize (100, 24);
    }

    ~DarkThemeToggleTest() override
    {
        toggle.setLookAndFeel (nullptr);
    }

    juce::Image paintToggle()
    {
        return render (100, 24, [&] (juce::Graphics& g) { theme.drawToggleButton (g, toggle, false, false); });
    }

    // The tick box of a 24-pixel toggle: font 14, box 16.8 at (4, 3.6); the inner box centre.
    static constexpr int tickX = 11;
    static constexpr int tickY = 11;

    juce::ToggleButton toggle;
};

TEST_F (DarkThemeToggleTest, ToggleWithTextDrawsATickBoxAndTheText)
{
    toggle.setButtonText ("Freeze");

    const auto off = paintToggle();
    EXPECT_TRUE (coloursNear (juce::Colour (0x33000000), off.getPixelAt (tickX, tickY), 3));
    EXPECT_GT (countPixels (off, { 23, 0, 77, 24 }, theme_test::isInked), 20);

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto tick = highlight().withMultipliedSaturation (0.9f);
    EXPECT_TRUE (coloursNear (tick, paintToggle().getPixelAt (tickX, tickY)));
}

TEST_F (DarkThemeToggleTest, RadioToggleHasARoundBox)
{
    toggle.setButtonText ("A");
    EXPECT_GT (paintToggle().getPixelAt (4, 4).getAlpha(), 0);

    toggle.setRadioGroupId (1);
    EXPECT_EQ (paintToggle().getPixelAt (4, 4).getAlpha(), 0);
}

TEST_F (DarkThemeToggleTest, ToggleWithoutTextDrawsOnlyThePowerGlyph)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = paintToggle();

    const auto on = highlight().withMultipliedSaturation (0.9f);
    const auto isOnColour = [on] (juce::Colour c) { return coloursNear (on, c, 4); };
    EXPECT_GT (countPixels (image, { 4, 0, 17, 24 }, isOnColour), 5);

    // No tick box behind the glyph and nothing right of it.
    EXPECT_EQ (image.getPixelAt (5, 4).getAlpha(), 0);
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

    const auto opaque = [] (juce::Colour c) { return c.getAlpha() > 130; };
    EXPECT_EQ (countPixels (image, { 0, 0, 100, 24 }, opaque), 0);
    EXPECT_GT (countPixels (image, { 0, 0, 100, 24 }, theme_test::isInked), 5);
}

//==============================================================================
// Sliders

TEST_F (DarkThemeWidgetsTest, SliderThumbRadius)
{
    struct Case { int width, height, radius; };
    const Case cases[] = { { 100, 100, 14 }, { 10, 100, 7 }, { 100, 6, 5 }, { 25, 25, 14 } };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setSize (c.width, c.height);
        EXPECT_EQ (theme.getSliderThumbRadius (slider), c.radius) << c.width << " x " << c.height;
    }
}

class DarkThemeRotaryTest : public DarkThemeWidgetsTest
{
protected:
    DarkThemeRotaryTest()
    {
        slider.setLookAndFeel (&theme);
        slider.setSize (size, size);
    }

    ~DarkThemeRotaryTest() override
    {
        slider.setLookAndFeel (nullptr);
    }

    juce::Image paintKnob (float position)
    {
        return render (size, size, [&] (juce::Graphics& g)
        {
            theme.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider);
        });
    }

    /** A point in the middle of the ring (radius 28, inner radius 22.4) at an angle. */
    static juce::Point<int> ringPoint (float angle)
    {
        return { (int) std::lround (30.0f + 25.2f * std::sin (angle)), (int) std::lround (30.0f - 25.2f * std::cos (angle)) };
    }

    static constexpr int size = 60;
    static constexpr float startAngle = -2.5f;
    static constexpr float endAngle = 2.5f;
    const juce::Point<int> valueSide = ringPoint (-1.25f);
    const juce::Point<int> restSide = ringPoint (1.25f);
    const juce::Point<int> pointerPoint { 30, 14 };

    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
};

TEST_F (DarkThemeRotaryTest, HalfWayValueArcAndRest)
{
    const auto image = paintKnob (0.5f);
    const auto valueColour = highlight().withAlpha (0.7f);

    EXPECT_TRUE (coloursNear (valueColour, image.getPixelAt (valueSide.x, valueSide.y)));
    EXPECT_TRUE (coloursNear (juce::Colour (0x20000000), image.getPixelAt (restSide.x, restSide.y), 3));

    // The knob body and its black pointer, turned to the top at the half-way value.
    EXPECT_GT (image.getPixelAt (30, 40).getBrightness(), 0.5f);
    EXPECT_EQ (image.getPixelAt (pointerPoint.x, pointerPoint.y).getARGB(), 0xff000000u);
}

TEST_F (DarkThemeRotaryTest, EndsOfTheRange)
{
    const auto valueColour = highlight().withAlpha (0.7f);
    const auto atStart = paintKnob (0.0f);
    const auto atEnd = paintKnob (1.0f);

    for (const auto& point : { valueSide, restSide })
    {
        EXPECT_TRUE (coloursNear (juce::Colour (0x20000000), atStart.getPixelAt (point.x, point.y), 3));
        EXPECT_TRUE (coloursNear (valueColour, atEnd.getPixelAt (point.x, point.y)));
    }
}

TEST_F (DarkThemeRotaryTest, DisabledKnobIsGreyAndHasNoPointer)
{
    slider.setEnabled (false);
    const auto image = paintKnob (0.5f);

    EXPECT_TRUE (coloursNear (juce::Colour (0x80808080), image.getPixelAt (valueSide.x, valueSide.y)));
    EXPECT_TRUE (coloursNear (juce::Colour (0x20000000), image.getPixelAt (restSide.x, restSide.y), 3));
    EXPECT_GT (image.getPixelAt (30, 40).getBrightness(), 0.5f);
    EXPECT_GT (image.getPixelAt (pointerPoint.x, pointerPoint.y).getBrightness(), 0.5f);
}

TEST_F (DarkThemeWidgetsTest, VerticalSliderFillsFromTheThumbDown)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setSize (30, 200);

    const auto image = render (30, 200, [&] (juce::Graphics& g)
    {
        theme.drawLinearSliderBackground (g, 0, 10, 30, 180, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    });

    // Track 14 wide from x 8; value bar from x 11, 8 wide.
    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100; };
    EXPECT_TRUE (isAmber (image.getPixelAt (15, 150)));
    EXPECT_TRUE (isAmber (image.getPixelAt (15, 101)));
    EXPECT_FALSE (isAmber (image.getPixelAt (15, 98)));
    EXPECT_GT (image.getPixelAt (15, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (15, 50).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (3, 100).getAlpha(), 0);
    slider.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, HorizontalSliderFillsFromTheLeftToTheThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setSize (200, 30);

    const auto image = render (200, 30, [&] (juce::Graphics& g)
    {
        theme.drawLinearSliderBackground (g, 10, 0, 180, 30, 60.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });

    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 100; };
    EXPECT_TRUE (isAmber (image.getPixelAt (12, 15)));
    EXPECT_TRUE (isAmber (image.getPixelAt (58, 15)));
    EXPECT_FALSE (isAmber (image.getPixelAt (62, 15)));
    EXPECT_GT (image.getPixelAt (150, 15).getAlpha(), 0);
    slider.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, LinearThumbsAreDrawnAtTheirPosition)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setSize (30, 200);

    const auto image = render (30, 200, [&] (juce::Graphics& g)
    {
        theme.drawLinearSliderThumb (g, 0, 10, 30, 180, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    });

    // A thumb 16 wide and about 22 high around (15, 100), with a dark centre line.
    EXPECT_GT (image.getPixelAt (10, 95).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (10, 80).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 100).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (15, 100).getBrightness(), image.getPixelAt (15, 95).getBrightness());

    for (const auto style : { juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical })
    {
        juce::Slider multi (style, juce::Slider::NoTextBox);
        multi.setSize (200, 200);
        const auto drawn = render (200, 200, [&] (juce::Graphics& g)
        {
            theme.drawLinearSliderThumb (g, 0, 0, 200, 200, 100.0f, 50.0f, 150.0f, style, multi);
        });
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
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::blue);

    const auto image = render (120, 24, [&] (juce::Graphics& g)
    {
        theme.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box);
    });

    EXPECT_EQ (image.getPixelAt (0, 12).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (image.getPixelAt (60, 23).getARGB(), juce::Colours::red.getARGB());
    EXPECT_TRUE (coloursNear (juce::Colour (0xffc3c6cc), image.getPixelAt (40, 12), 20));
    EXPECT_EQ (image.getPixelAt (108, 9).getARGB(), juce::Colours::blue.getARGB());
    EXPECT_EQ (image.getPixelAt (108, 15).getARGB(), juce::Colours::blue.getARGB());

    box.setEnabled (false);
    const auto disabled = render (120, 24, [&] (juce::Graphics& g)
    {
        theme.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box);
    });
    EXPECT_FALSE (coloursNear (juce::Colours::blue, disabled.getPixelAt (108, 9), 40));
    box.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, MenusUseTheThemesMenuBackground)
{
    const auto image = render (50, 50, [&] (juce::Graphics& g) { theme.drawPopupMenuBackground (g, 50, 50); });
    EXPECT_EQ (image.getPixelAt (25, 25).getARGB(), 0xff31343cu);

    juce::MenuBarComponent bar;
    bar.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
    const auto barImage = render (50, 24, [&] (juce::Graphics& g) { theme.drawMenuBarBackground (g, 50, 24, false, bar); });
    EXPECT_EQ (barImage.getPixelAt (25, 12).getARGB(), 0xff31343cu);

    EXPECT_FLOAT_EQ (theme.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (theme.getMenuBarFont (bar, 0, "File").getHeight(), 15.0f);
    EXPECT_EQ (theme.getDefaultMenuBarHeight(), 24);
}

TEST_F (DarkThemeWidgetsTest, OpenMenuBarItemIsHighlighted)
{
    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&theme);

    const auto open = render (60, 24, [&] (juce::Graphics& g)
    {
        theme.drawMenuBarItem (g, 60, 24, 0, "File", false, true, false, bar);
    });
    EXPECT_EQ (open.getPixelAt (1, 1).getARGB(), 0xffeeac18u);

    const auto closed = render (60, 24, [&] (juce::Graphics& g)
    {
        theme.drawMenuBarItem (g, 60, 24, 0, "File", false, false, false, bar);
    });
    EXPECT_EQ (closed.getPixelAt (1, 1).getAlpha(), 0);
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

    const auto image = render (20, 100, [&] (juce::Graphics& g)
    {
        theme.drawScrollbar (g, scrollbar, 0, 0, 20, 100, true, 30, 5, false, false);
    });

    EXPECT_EQ (image.getPixelAt (8, 34).getARGB(), 0xffc3c6ccu);
    EXPECT_EQ (image.getPixelAt (8, 35).getARGB(), 0xffc3c6ccu);
    EXPECT_TRUE (coloursNear (juce::Colour (0x26ffffff), image.getPixelAt (8, 36), 3));
    EXPECT_TRUE (coloursNear (juce::Colour (0x26ffffff), image.getPixelAt (3, 34), 3));
    scrollbar.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, ScrollbarThumbDoublesItsAlphaUnderTheMouse)
{
    juce::Component parent;
    juce::ScrollBar scrollbar (false);
    parent.addAndMakeVisible (scrollbar);
    parent.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x60ff0000));
    parent.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));

    const auto thumbPixel = [&] (bool over)
    {
        return render (100, 20, [&] (juce::Graphics& g)
        {
            theme.drawScrollbar (g, scrollbar, 0, 0, 100, 20, false, 20, 40, over, false);
        }).getPixelAt (40, 10);
    };

    EXPECT_TRUE (coloursNear (juce::Colour (0x60ff0000), thumbPixel (false)));
    EXPECT_TRUE (coloursNear (juce::Colour (0xc0ff0000), thumbPixel (true)));
}

TEST_F (DarkThemeWidgetsTest, ScrollbarButtonsShowTheirCaret)
{
    juce::ScrollBar scrollbar (true);

    const auto paintButton = [&] (int direction)
    {
        return render (20, 20, [&] (juce::Graphics& g)
        {
            theme.drawScrollbarButton (g, scrollbar, 20, 20, direction, true, false, false);
        });
    };

    // The caret glyph is drawn in the outline colour (black) over the light shaded fill.
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    const auto up = paintButton (0);
    const auto down = paintButton (2);
    EXPECT_GT (countPixels (up, { 0, 0, 20, 20 }, isDark), 10);
    EXPECT_GT (countPixels (up, { 0, 10, 20, 5 }, isDark), countPixels (up, { 0, 5, 20, 5 }, isDark));
    EXPECT_GT (countPixels (down, { 0, 5, 20, 5 }, isDark), countPixels (down, { 0, 10, 20, 5 }, isDark));
    EXPECT_GT (up.getPixelAt (2, 2).getBrightness(), 0.6f);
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

    const auto image = render (200, 100, [&] (juce::Graphics& g)
    {
        theme.drawGroupComponentOutline (g, 200, 100, "Title", juce::Justification::left, group);
    });

    EXPECT_TRUE (coloursNear (juce::Colour (0x10ffffff), image.getPixelAt (100, 60), 20));
    EXPECT_EQ (image.getPixelAt (190, 3).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (3, 12).getAlpha(), 0);
    const auto isText = [] (juce::Colour c) { return c.getAlpha() > 200; };
    EXPECT_GT (countPixels (image, { 0, 0, 80, 26 }, isText), 10);
    group.setLookAndFeel (nullptr);
}

TEST_F (DarkThemeWidgetsTest, NarrowTableColumnDrawsNoText)
{
    juce::TableHeaderComponent header;

    const auto paintColumn = [&] (int width)
    {
        return render (width, 20, [&] (juce::Graphics& g)
        {
            theme.drawTableHeaderColumn (g, header, "Name", 1, width, 20, false, false, 0);
        });
    };

    EXPECT_EQ (countPixels (paintColumn (6), { 0, 0, 6, 20 }, theme_test::isInked), 0);
    EXPECT_GT (countPixels (paintColumn (80), { 0, 0, 80, 20 }, theme_test::isInked), 10);
}

TEST_F (DarkThemeWidgetsTest, PressedTableColumnIsHighlighted)
{
    juce::TableHeaderComponent header;
    const auto image = render (80, 20, [&] (juce::Graphics& g)
    {
        theme.drawTableHeaderColumn (g, header, "Name", 1, 80, 20, false, true,
                                     juce::TableHeaderComponent::sortedForwards);
    });

    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xffeeac18u);
    // The sort arrow darkens the right end.
    EXPECT_LT (image.getPixelAt (71, 11).getBrightness(), 0.7f);
}

TEST_F (DarkThemeWidgetsTest, TableHeaderBackgroundHasColumnLines)
{
    juce::TableHeaderComponent header;
    header.addColumn ("A", 1, 50);
    header.addColumn ("B", 2, 50);
    header.setSize (150, 20);

    const auto image = render (150, 20, [&] (juce::Graphics& g) { theme.drawTableHeaderBackground (g, header); });

    EXPECT_EQ (image.getPixelAt (20, 5).getARGB(), 0xff454954u);
    EXPECT_EQ (image.getPixelAt (49, 5).getARGB(), 0xff393c46u);
    EXPECT_EQ (image.getPixelAt (99, 5).getARGB(), 0xff393c46u);
    EXPECT_EQ (image.getPixelAt (120, 5).getARGB(), 0xff454954u);
    EXPECT_TRUE (coloursNear (juce::Colour (0x80000000), image.getPixelAt (120, 19), 2));
}

TEST_F (DarkThemeWidgetsTest, ToolbarShadesAlongItsLength)
{
    juce::Toolbar toolbar;
    toolbar.setLookAndFeel (&theme);
    toolbar.setVertical (false);

    const auto image = render (100, 40, [&] (juce::Graphics& g) { theme.paintToolbarBackground (g, 100, 40, toolbar); });
    EXPECT_LT (image.getPixelAt (50, 0).getBrightness(), image.getPixelAt (50, 39).getBrightness());
    EXPECT_EQ (image.getPixelAt (0, 20), image.getPixelAt (99, 20));
    toolbar.setLookAndFeel (nullptr);
}

class DarkThemeProgressTest : public DarkThemeWidgetsTest
{
protected:
    juce::Image paintProgress (double progress)
    {
        bar.setLookAndFeel (&theme);
        auto image = render (100, 20, [&] (juce::Graphics& g) { theme.drawProgressBar (g, bar, 100, 20, progress, {}); });
        bar.setLookAndFeel (nullptr);
        return image;
    }

    int highlightedPixelsInRow (const juce::Image& image, int row)
    {
        return countPixels (image, { 0, row, 100, 1 }, [] (juce::Colour c) { return c == juce::Colour (0xffeeac18); });
    }

    double value = 0.0;
    juce::ProgressBar bar { value };
};

TEST_F (DarkThemeProgressTest, KnownProgressFillsABar)
{
    const auto image = paintProgress (0.5);
    EXPECT_EQ (image.getPixelAt (25, 10).getARGB(), 0xffeeac18u);
    EXPECT_EQ (image.getPixelAt (75, 10).getARGB(), 0xff454954u);
    EXPECT_EQ (image.getPixelAt (25, 0).getARGB(), 0xff454954u);
}

TEST_F (DarkThemeProgressTest, UnknownProgressShowsStripesNotAFullBar)
{
    for (const auto progress : { 1.0, 1.5, -0.5 })
    {
        const auto image = paintProgress (progress);
        const auto lit = highlightedPixelsInRow (image, 10);
        EXPECT_GT (lit, 30) << progress;
        EXPECT_LT (lit, 70) << progress;
    }
}

//==============================================================================
// Windows

TEST_F (DarkThemeWidgetsTest, WindowButtonsAreFlatIconButtons)
{
    struct Case { int type; const char* name; juce::juce_wchar glyph; };
    const Case cases[] = {
        { juce::DocumentWindow::closeButton, "close", 0xf00d },
        { juce::DocumentWindow::minimiseButton, "minimize", 0xf068 },
        { juce::DocumentWindow::maximiseButton, "maximize", 0xf096 },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Button> button (theme.createDocumentWindowButton (c.type));
        auto* iconButton = dynamic_cast<IconButton*> (button.get());
        ASSERT_NE (iconButton, nullptr) << c.name;
        EXPECT_EQ (iconButton->getName(), c.name);
        EXPECT_TRUE (iconButton->getTooltip().isEmpty());
        EXPECT_TRUE (iconButton->isFlat());
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffc3c6ccu);
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffeeac18u);
        EXPECT_GT (iconButton->getIconWidth (14), 0);
    }

    EXPECT_EQ (theme.createDocumentWindowButton (3), nullptr);
}

TEST_F (DarkThemeWidgetsTest, WindowTitleBarShowsTheNameOnTheWindowBackground)
{
    juce::DocumentWindow window ("Preferences", juce::Colours::red, 0, false);
    window.setLookAndFeel (&theme);
    window.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::darkblue);

    const auto image = render (300, 26, [&] (juce::Graphics& g)
    {
        theme.drawDocumentWindowTitleBar (window, g, 300, 26, 4, 250, nullptr, true);
    });

    EXPECT_EQ (image.getPixelAt (299, 1).getARGB(), juce::Colours::darkblue.getARGB());
    // An inactive window's name is white at alpha 0x99 over the dark blue.
    const auto isText = [] (juce::Colour c) { return c.getRed() > 100 && c.getGreen() > 100; };
    const auto isBrightText = [] (juce::Colour c) { return c.getRed() > 170; };
    EXPECT_GT (countPixels (image, { 4, 0, 100, 26 }, isText), 10);
    EXPECT_EQ (countPixels (image, { 4, 0, 100, 26 }, isBrightText), 0);
    EXPECT_EQ (countPixels (image, { 150, 0, 150, 26 }, isText), 0);
    window.setLookAndFeel (nullptr);
}
} // namespace
