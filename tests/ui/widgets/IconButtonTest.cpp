/*
 * Paints one button off-screen and judges it by the pixels that come out, so no window or real
 * mouse is needed. The fixture hands the hover and press states straight to the paint method, into
 * an image as large as the button, so each painting test sets a size first. Later tests cover who
 * wins when several colours or icons are set, send synthetic mouse events to the handlers, and
 * check that the button owns its drawing.
 */
#include "ui/widgets/IconButton.h"

#include "ui/theme/DarkTheme.h"
#include "ui/theme/IconFont.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <cmath>
#include <memory>

namespace kelm::ui
{
namespace
{
using theme_test::coloursNear;
using theme_test::countPixels;

/** A filled black rectangle of the given size, as a vector drawing. */
std::unique_ptr<juce::Drawable> blackRectangle (float width, float height)
{
    // The size matters only for its proportions when the button paints it: a 10 by 10 square ends
    // up 20 by 20 in a 40-pixel button.
    auto drawable = std::make_unique<juce::DrawablePath>();
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, width, height);
    drawable->setPath (path);
    drawable->setFill (juce::Colours::black);
    return drawable;
}

class IconButtonTest : public theme_test::GuiTest
{
protected:
    // JUCE components start out invisible, and a JUCE button enters its pressed state only while
    // visible, so the click test depends on this.
    IconButtonTest() { button.setVisible (true); }

    juce::Image paint (bool highlighted = false, bool down = false)
    {
        return theme_test::render (button.getWidth(), button.getHeight(),
                                   [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
    }

    /** The colour of the fully covered pixels of a solid glyph (the minus bar). */
    juce::Colour solidGlyphColour (bool highlighted = false, bool down = false)
    {
        // Needs a button large enough for the minus bar to cover the centre pixel completely; a
        // partly covered pixel would be a blend and fail the exact colour comparisons.
        const auto image = paint (highlighted, down);
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    }

    juce::MouseEvent mouseEventAt (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        // Position is in the button's own coordinates. The press position and time equal those of
        // the event itself, with one click and no drag, so it reads as a stationary single click.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &button, &button, now, position, now, 1, false);
    }

    // The mouse handlers are public on the component: a host window calls them through it.
    juce::Component& asComponent() { return button; }

    IconButton button { "iconButton", "A tooltip" };
};

TEST_F (IconButtonTest, IsATextButtonWithNameAndTooltip)
{
    EXPECT_EQ (button.getName(), "iconButton");
    EXPECT_EQ (button.getTooltip(), "A tooltip");
    EXPECT_FALSE (button.isFlat());
    button.setFlat();
    EXPECT_TRUE (button.isFlat());
}

TEST_F (IconButtonTest, IconWidth)
{
    // No icon has been set yet, so no width is reserved.
    EXPECT_EQ (button.getIconWidth (20), 0);

    button.setIconText (iconGlyphText (IconGlyph::minus));
    const auto glyphWidth = button.getIconWidth (20);
    EXPECT_GT (glyphWidth, 0);
    EXPECT_GT (button.getIconWidth (40), glyphWidth);

    // Works out the expected width independently from the icon typeface at the same height. It is
    // rounded up, so a fractional advance still fits.
    juce::Font font (iconFontTypeface());
    font.setHeight (20.0f);
    EXPECT_EQ (glyphWidth, (int) std::ceil (font.getStringWidthFloat (iconGlyphText (IconGlyph::minus))));

    // A drawing wins over glyphs and keeps its proportions, in whole pixels.
    button.setIconDrawable (blackRectangle (40.0f, 30.0f));
    // 20 * 40 / 30 is 26.67, which is cut to 26: drawings round down, whereas glyph widths round
    // up.
    EXPECT_EQ (button.getIconWidth (20), 26);
    EXPECT_EQ (button.getIconWidth (0), 0);
}

TEST_F (IconButtonTest, DefaultPaddingPutsA14PixelGlyphAtRow7OfA28PixelButton)
{
    button.setSize (28, 28);
    button.setFlat();
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setIconText (iconGlyphText (IconGlyph::check_empty));

    const auto image = paint();
    // Counts the inked pixels of a single row across the full width.
    const auto inked = [&] (int y) { return countPixels (image, { 0, y, 28, 1 }, theme_test::isInked); };

    // The default padding is a quarter of the height: 28 / 4 = 7. The glyph may therefore use rows
    // 7 to 20, and rows 0 to 6 and 21 to 27 must stay empty.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ (inked (y), 0) << "row " << y;
    for (int y = 21; y < 28; ++y)
        EXPECT_EQ (inked (y), 0) << "row " << y;

    // The glyph is a hollow outline, so only a small part of the 28 by 14 band is inked and the
    // threshold is low.
    EXPECT_GT (countPixels (image, { 0, 7, 28, 14 }, theme_test::isInked), 20);
    EXPECT_EQ (countPixels (image, { 0, 0, 7, 28 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 21, 0, 7, 28 }, theme_test::isInked), 0);
}

TEST_F (IconButtonTest, ButtonNarrowerThanTwiceItsPaddingDrawsNoIcon)
{
    // The padding follows the 28-pixel height, so it is still 7 on each side: 12 - 14 leaves a
    // negative width, which must draw nothing.
    button.setSize (12, 28);
    button.setFlat();
    button.setIconDrawable (blackRectangle (10.0f, 10.0f));

    EXPECT_EQ (countPixels (paint(), { 0, 0, 12, 28 }, theme_test::isInked), 0);

    // Two pixels wider: a 2-pixel icon.
    button.setSize (16, 28);
    const auto image = paint();
    // 16 - 14 leaves two columns, 7 and 8, with seven empty ones on either side.
    EXPECT_GT (countPixels (image, { 7, 0, 2, 28 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 0, 0, 7, 28 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 9, 0, 7, 28 }, theme_test::isInked), 0);
}

TEST_F (IconButtonTest, NormalStyleDrawsTheLookAndFeelBackground)
{
    DarkTheme theme;
    button.setLookAndFeel (&theme);
    button.setSize (40, 28);

    // Without an icon only the background: the theme's button colour, shaded.
    const auto off = paint().getPixelAt (20, 14);
    // The wide tolerance leaves room for the shading over the base colour.
    EXPECT_TRUE (coloursNear (juce::Colour (0xffc3c6cc), off, 24));

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paint().getPixelAt (20, 14);
    EXPECT_GT (on.getRed(), on.getBlue() + 100); // amber

    // Flat style drops the background even while toggled on, and without an icon nothing at all is
    // painted.
    button.setFlat();
    EXPECT_EQ (countPixels (paint(), { 0, 0, 40, 28 }, theme_test::isInked), 0);

    // The theme is a local that dies before the fixture's button, and JUCE expects a look-and-feel
    // to be detached before it is destroyed.
    button.setLookAndFeel (nullptr);
}

class FlatIconButtonTest : public IconButtonTest
{
protected:
    FlatIconButtonTest()
    {
        // A quarter of 80 is 20 pixels of padding, leaving a 40-pixel glyph whose bar is thick
        // enough to sample at the centre.
        button.setSize (80, 80);
        button.setFlat();
        button.setIconText (iconGlyphText (IconGlyph::minus));
        button.setColour (juce::TextButton::textColourOffId, grey);
    }

    // Initialised before the constructor body runs, so the body can already use it although it is
    // declared below.
    const juce::Colour grey { 0xff808080 };
};

TEST_F (FlatIconButtonTest, GlyphColourFollowsHoverAndPress)
{
    EXPECT_EQ (solidGlyphColour().getARGB(), grey.getARGB());
    EXPECT_EQ (solidGlyphColour (true, false).getARGB(), grey.brighter (0.4f).getARGB());
    EXPECT_EQ (solidGlyphColour (false, true).getARGB(), grey.darker (0.4f).getARGB());
    // When both states are set, press wins over hover.
    EXPECT_EQ (solidGlyphColour (true, true).getARGB(), grey.darker (0.4f).getARGB());
}

TEST_F (FlatIconButtonTest, ToggledOnShowsTheButtonsOwnOnColourNotTheParents)
{
    DarkTheme theme;
    juce::Component parent;
    // Adding by reference passes no ownership: the parent's destructor only detaches the button,
    // which the fixture still owns.
    parent.addAndMakeVisible (button);
    parent.setLookAndFeel (&theme);
    // A lookup that inherited colours from parents could return this blue; the theme, by contrast,
    // does reach the button through the parent.
    parent.setColour (juce::TextButton::buttonOnColourId, juce::Colours::blue);
    button.setToggleState (true, juce::dontSendNotification);

    // Hover and press do not change a toggled-on glyph.
    EXPECT_EQ (solidGlyphColour().getARGB(), 0xffeeac18u);
    EXPECT_EQ (solidGlyphColour (true, true).getARGB(), 0xffeeac18u);

    // A colour set on the button itself beats the theme's.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
    EXPECT_EQ (solidGlyphColour().getARGB(), juce::Colours::green.getARGB());

    parent.setLookAndFeel (nullptr);
}

TEST_F (FlatIconButtonTest, DisabledButtonOrParentHalvesTheAlpha)
{
    button.setEnabled (false);
    // Half of 255 is 127.5, hence the tolerance of 1. Hover and press are both passed to show that
    // they have no effect while disabled.
    EXPECT_TRUE (coloursNear (grey.withAlpha ((juce::uint8) 128), solidGlyphColour (true, true), 1));

    // Enabled again so that only the parent's state can cause the dimming below.
    button.setEnabled (true);
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    EXPECT_TRUE (coloursNear (grey.withAlpha ((juce::uint8) 128), solidGlyphColour(), 1));
}

TEST_F (IconButtonTest, NormalStyleGlyphKeepsItsColourWhenHovered)
{
    button.setSize (80, 80);
    button.setIconText (iconGlyphText (IconGlyph::minus));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);

    // Unlike in flat style, the glyph is neither brightened by hover nor darkened by press.
    EXPECT_EQ (solidGlyphColour (true, false).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (solidGlyphColour (false, true).getARGB(), juce::Colours::red.getARGB());
}

TEST_F (IconButtonTest, OpaqueBlackDrawingIsDrawnUnchangedAndAnyOtherColourReplacesBlack)
{
    button.setSize (40, 40);
    button.setFlat();
    button.setIconDrawable (blackRectangle (10.0f, 10.0f));

    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    EXPECT_EQ (paint().getPixelAt (20, 20).getARGB(), 0xff000000u);

    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    EXPECT_EQ (paint().getPixelAt (20, 20).getARGB(), juce::Colours::red.getARGB());

    // The drawing is scaled into the padded square: nothing inside the padding.
    const auto image = paint();
    EXPECT_EQ (countPixels (image, { 0, 0, 40, 10 }, theme_test::isInked), 0);
    EXPECT_EQ (countPixels (image, { 0, 30, 40, 10 }, theme_test::isInked), 0);
    // The padded square is 20 by 20, or 400 pixels; 350 leaves room for softened edges.
    EXPECT_GT (countPixels (image, { 10, 10, 20, 20 }, theme_test::isInked), 350);
}

TEST_F (IconButtonTest, DrawingTakesPrecedenceOverGlyphs)
{
    button.setSize (40, 40);
    button.setFlat();
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setIconText (iconGlyphText (IconGlyph::check_empty));

    // The hollow square leaves the centre empty; the filled drawing covers it.
    EXPECT_EQ (paint().getPixelAt (20, 20).getAlpha(), 0);
    button.setIconDrawable (blackRectangle (10.0f, 10.0f));
    EXPECT_EQ (paint().getPixelAt (20, 20).getARGB(), juce::Colours::red.getARGB());
}

TEST_F (IconButtonTest, IconPaddingShrinksTheIcon)
{
    button.setSize (40, 40);
    button.setFlat();
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setIconDrawable (blackRectangle (10.0f, 10.0f));

    // 0.1 * 40 is 4, so the icon spans 4 to 36 and covers (5, 5).
    button.setIconPadding (0.1f);
    EXPECT_EQ (paint().getPixelAt (5, 5).getARGB(), juce::Colours::red.getARGB());
    // 0.4 * 40 is 16, so the icon spans only 16 to 24: (12, 12) is now empty while the centre
    // stays covered.
    button.setIconPadding (0.4f);
    EXPECT_EQ (paint().getPixelAt (12, 12).getAlpha(), 0);
    EXPECT_EQ (paint().getPixelAt (20, 20).getARGB(), juce::Colours::red.getARGB());
}

TEST_F (IconButtonTest, ClicksBehaveAsTheFrameworkButton)
{
    button.setSize (28, 28);
    button.setClickingTogglesState (true);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    const auto centre = juce::Point<float> (14.0f, 14.0f);
    asComponent().mouseDown (mouseEventAt (centre));
    // The press alone must not count; the click fires on release.
    EXPECT_EQ (clicks, 0);
    asComponent().mouseUp (mouseEventAt (centre));

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());

    asComponent().mouseDown (mouseEventAt (centre));
    asComponent().mouseUp (mouseEventAt (centre));
    EXPECT_EQ (clicks, 2);
    // The second click toggles the state back off.
    EXPECT_FALSE (button.getToggleState());

    // A disabled button ignores the mouse.
    button.setEnabled (false);
    asComponent().mouseDown (mouseEventAt (centre));
    asComponent().mouseUp (mouseEventAt (centre));
    EXPECT_EQ (clicks, 2);
}

TEST_F (IconButtonTest, ReplacingTheDrawingDeletesThePreviousOne)
{
    auto first = blackRectangle (10.0f, 10.0f);
    // A drawable is a component, so this pointer turns null when it is deleted and can watch it
    // after ownership has moved to the button.
    juce::Component::SafePointer<juce::Drawable> watch (first.get());
    button.setIconDrawable (std::move (first));
    EXPECT_NE (watch.getComponent(), nullptr);

    button.setIconDrawable (blackRectangle (10.0f, 10.0f));
    // Null as soon as the setter returns, so the old drawing is deleted during the replacement,
    // not later with the button.
    EXPECT_EQ (watch.getComponent(), nullptr);
}
} // namespace
} // namespace kelm::ui
