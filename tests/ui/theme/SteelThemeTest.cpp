/*
 * Checks the colours, metrics, texture and drawing of SteelTheme, mostly by painting into
 * off-screen images and examining their pixels. The fixture supplies a theme, and the button tests
 * extend it with a sized button and four small corner regions. A typical test renders one drawing
 * call, then counts, averages or compares pixels in rectangles picked so that a single feature
 * decides the result. Exact values are expected where pixels are copied or filled plainly, and
 * tolerances or inequalities where gradients, lossy encoding or text are involved.
 */
#include "ui/theme/SteelTheme.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

namespace kelm::ui::steel_theme_test
{
namespace
{
using theme_test::anyPixel;
using theme_test::coloursNear;
using theme_test::countDifferentPixels;
using theme_test::countPixels;
using theme_test::meanAlpha;
using theme_test::meanBrightness;
using theme_test::render;

class SteelThemeTest : public theme_test::GuiTest
{
protected:
    // GoogleTest builds a new fixture object for every test, so a theme changed in one test does
    // not carry over into the next.
    SteelTheme theme;
};

/** The committed texture in the source tree (whose place the build gives: a compiler cache may
    make __FILE__ relative). */
juce::File committedTexture()
{
    return juce::File (KELM_SOURCE_DIR).getChildFile ("resources/images/ui/steel_texture.jpg");
}

//==============================================================================
// Palette

struct PaletteEntry
{
    int colourId;
    // Packed as alpha, red, green, blue from the highest byte down: 0x60ffffff is white with alpha
    // 96 of 255.
    juce::uint32 argb;
};

// The ids are written as plain numbers, so the table does not silently follow a change to an id's
// value in the code that declares it.
constexpr PaletteEntry palette[] = {
    { 0x2001000, 0xffc3c6cc }, { 0x2001001, 0xff000000 }, { 0x2001002, 0xffeeac18 }, { 0x2001003, 0xffffffff },
    { 0x2001004, 0xff16161c }, { 0x2001006, 0xffcd5c5c }, { 0x2001005, 0xffffde6f }, { 0x2001007, 0xff40d040 },
    { 0x1000281, 0xff000000 },                                                                                  // label text
    { 0x1001300, 0xffd2691e }, { 0x1001311, 0xffd2691e }, { 0x1001600, 0xffffab64 },                            // slider
    { 0x1001500, 0x60ffffff }, { 0x1001700, 0x20000000 }, { 0x1000202, 0xfff4a460 }, { 0x1000206, 0xffffab64 }, // text editor
    { 0x1000100, 0xffffffff }, { 0x1000101, 0xffffda73 },                                                       // text button
    { 0x1000d00, 0xffffffff },                                                                                  // combo box
    { 0x1006501, 0xff000000 },                                                                                  // toggle text
    { 0x1000900, 0xffd2691e },                                                                                  // menu highlight
    { 0x2001101, 0xff000000 }, { 0x2001100, 0xff000000 },                                                       // axis
    { 0x2001300, 0xffffffff }, { 0x2001302, 0x26000000 }, { 0x2001301, 0xff828282 }, { 0x2001303, 0xffffffff },
    { 0x2001400, 0xff000000 }, { 0x2001401, 0x00000000 },
};

TEST_F (SteelThemeTest, EveryPaletteColourHasItsValue)
{
    for (const auto& entry : palette)
    {
        SCOPED_TRACE (juce::String::toHexString (entry.colourId).toStdString());
        // findColour falls back to black for an id that was never set, so without this check a
        // missing entry whose expected value is 0xff000000 could still match.
        EXPECT_TRUE (theme.isColourSpecified (entry.colourId));
        EXPECT_EQ (theme.findColour (entry.colourId).getARGB(), entry.argb);
    }
}

TEST_F (SteelThemeTest, FrameworkColoursOutsideThePaletteKeepTheFrameworkValues)
{
    // The expected values are read from a live LookAndFeel_V3 rather than written down, so they
    // follow whichever JUCE the tests are built with.
    juce::LookAndFeel_V3 framework;

    for (const auto colourId : { (int) juce::Label::backgroundColourId, (int) juce::Label::textWhenEditingColourId,
                                 (int) juce::TextEditor::backgroundColourId, (int) juce::ComboBox::backgroundColourId,
                                 (int) juce::PopupMenu::backgroundColourId, (int) juce::PopupMenu::textColourId,
                                 (int) juce::ScrollBar::thumbColourId, (int) juce::AlertWindow::backgroundColourId,
                                 (int) juce::TextButton::textColourOffId, (int) juce::Slider::trackColourId })
    {
        SCOPED_TRACE (juce::String::toHexString (colourId).toStdString());
        EXPECT_EQ (theme.findColour (colourId).getARGB(), framework.findColour (colourId).getARGB());
    }
}

//==============================================================================
// Metrics and curve colours

TEST_F (SteelThemeTest, MetricsAndCurveColours)
{
    EXPECT_FLOAT_EQ (theme.getScaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ (theme.getCurveThickness(), 1.0f);
    EXPECT_EQ (theme.getShadowColour().getARGB(), 0x00000000u);

    juce::Colour stroke, fill;
    // The results come back through the last two arguments. The stroke keeps the curve colour with
    // its alpha of 0x80, and the fill is fully transparent.
    theme.getCurveColours (juce::Colour (0x80123456), stroke, fill);
    EXPECT_EQ (stroke.getARGB(), 0x80123456u);
    EXPECT_EQ (fill.getARGB(), 0x00000000u);
}

TEST_F (SteelThemeTest, TitleWidthIsMeasuredInTheBoldTitleFont)
{
    // Both fonts have the same height and differ only in style. The strict comparison below
    // therefore also fails if the bold style resolves to the regular face, which the equality
    // alone would not reveal.
    const juce::Font bold (juce::Font::getDefaultSansSerifFontName(), "Bold", 24.0f);
    const juce::Font plain (juce::Font::getDefaultSansSerifFontName(), "Regular", 24.0f);
    const juce::String title ("Ombrel Dizez 2");

    EXPECT_FLOAT_EQ (theme.getTitleTextWidth (title), bold.getStringWidthFloat (title));
    EXPECT_GT (theme.getTitleTextWidth (title), plain.getStringWidthFloat (title));
    EXPECT_FLOAT_EQ (theme.getTitleTextWidth ({}), 0.0f);
}

//==============================================================================
// Texture

TEST_F (SteelThemeTest, TextureIsA350PixelSquareSharedThroughTheImageCache)
{
    const auto& tile = theme.getBackgroundTile();
    ASSERT_TRUE (tile.isValid());
    EXPECT_EQ (tile.getWidth(), 350);
    EXPECT_EQ (tile.getHeight(), 350);

    SteelTheme second;
    // Comparing the pixel data pointers proves that both themes share one image; two separate
    // copies with equal pixels would fail.
    EXPECT_EQ (second.getBackgroundTile().getPixelData(), tile.getPixelData());
}

TEST_F (SteelThemeTest, CommittedJpegDecodesToTheBuiltInTexture)
{
    const auto file = committedTexture();
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    const auto decoded = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (decoded.isValid());
    ASSERT_EQ (decoded.getBounds(), theme.getBackgroundTile().getBounds());

    // Steps of 23 and 17 sample 16 rows by 21 columns, 336 pixels spread over the tile. ASSERT
    // ends the test at the first mismatch instead of reporting hundreds.
    for (int y = 0; y < 350; y += 23)
        for (int x = 0; x < 350; x += 17)
            ASSERT_EQ (decoded.getPixelAt (x, y).getARGB(), theme.getBackgroundTile().getPixelAt (x, y).getARGB());
}

TEST_F (SteelThemeTest, JpegEncodesAndDecodesThroughTheSystemLibrary)
{
    juce::Image source (juce::Image::RGB, 40, 30, true);
    // The temporary Graphics is destroyed at the end of this statement, so the drawing is complete
    // before the encoder reads the image.
    juce::Graphics (source).fillAll (juce::Colour (0xff4080c0));

    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat jpeg;
    ASSERT_TRUE (jpeg.writeImageToStream (source, stream));

    const auto decoded = juce::ImageFileFormat::loadFrom (stream.getData(), stream.getDataSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 40);
    EXPECT_EQ (decoded.getHeight(), 30);
    // JPEG is lossy, so even a flat colour may come back slightly changed; the centre pixel is
    // compared with a tolerance of 6.
    EXPECT_TRUE (coloursNear (juce::Colour (0xff4080c0), decoded.getPixelAt (20, 15), 6));
}

//==============================================================================
// Background and header

TEST_F (SteelThemeTest, BackgroundTilesTheTextureFromTheOrigin)
{
    const auto& tile = theme.getBackgroundTile();
    // The area is wider and higher than one 350-pixel tile, so the pattern has to repeat both
    // ways. Point (711, 399), for example, must match tile pixel (11, 49), and (349, 349) and
    // (350, 0) lie on either side of a seam.
    const auto image = render (760, 400, [&] (juce::Graphics& g) { theme.drawBackground (g, 760, 400); });

    for (const auto point :
         { juce::Point<int> (0, 0), { 5, 7 }, { 349, 349 }, { 350, 0 }, { 400, 120 }, { 711, 399 }, { 759, 351 } })
    {
        SCOPED_TRACE (point.toString().toStdString());
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), tile.getPixelAt (point.x % 350, point.y % 350).getARGB());
    }

    // No pixel may be less than opaque, which rules out gaps between tiles that the sampled points
    // could miss.
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 255; }), 0);
}

TEST_F (SteelThemeTest, HeaderIsWhiteWithWavesRightOfTheLogoArea)
{
    // The image is ten rows higher than the 40-pixel header so that paint spilling below the bar
    // would show. The title is empty, which leaves the waves as the source of tinted pixels.
    const auto image = render (500, 50, [&] (juce::Graphics& g) { theme.drawHeader (g, 500, 40, 300, {}, {}, juce::Colour()); });

    const auto isWhite = [] (juce::Colour c) { return c.getARGB() == 0xffffffff; };
    const auto isTinted = [] (juce::Colour c) { return c.getAlpha() == 255 && c.getARGB() != 0xffffffff; };

    // The logo's place on the left stays plain white; the waves lie within rows 8 to 40.
    EXPECT_EQ (countPixels (image, { 0, 0, 120, 40 }, isWhite), 120 * 40);
    EXPECT_GT (countPixels (image, { 120, 8, 380, 32 }, isTinted), 500);
    // This covers rows 0 to 6. Row 7 belongs to neither region, so a soft upper edge of the waves
    // there is tolerated.
    EXPECT_EQ (countPixels (image, { 120, 0, 380, 7 }, isTinted), 0);

    // Nothing below the bar.
    EXPECT_EQ (countPixels (image, { 0, 40, 500, 10 }, theme_test::isInked), 0);
}

TEST_F (SteelThemeTest, HeaderTitleIsBlackAndStopsEightyPixelsShortOfTheRight)
{
    // The limit has to separate the title from the wave tints, which share the area right of x =
    // 120. A transparent black pixel also has brightness 0 and would count as dark, so the zero
    // counts below need a painted header.
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };

    const auto image = render (
        400, 40,
        [&] (juce::Graphics& g)
        { theme.drawHeader (g, 400, 40, 300, "An extremely long product title that cannot fit", {}, juce::Colour()); });

    // With a width of 400 the title may reach x = 320, which is 400 - 80. Ink is required between
    // the logo area and that limit and forbidden on both sides.
    EXPECT_GT (countPixels (image, { 120, 4, 200, 30 }, isDark), 100);
    EXPECT_EQ (countPixels (image, { 320, 0, 80, 40 }, isDark), 0);
    EXPECT_EQ (countPixels (image, { 0, 0, 120, 40 }, isDark), 0);
}

TEST_F (SteelThemeTest, HeaderIgnoresSubtitleAndAccent)
{
    const auto draw = [&] (const juce::String& subtitle, juce::Colour accent)
    { return render (400, 40, [&] (juce::Graphics& g) { theme.drawHeader (g, 400, 40, 250, "Title", subtitle, accent); }); };

    const auto plain = draw ({}, juce::Colour());
    const auto withExtras = draw ("Subtitle", juce::Colour (0xffff0000));

    // Both images have the same title and size, so any difference could come only from the
    // subtitle or the accent.
    EXPECT_EQ (countDifferentPixels (plain, withExtras, plain.getBounds()), 0);
}

//==============================================================================
// Steel button backgrounds

class SteelButtonTest : public SteelThemeTest
{
protected:
    static constexpr int width = 80;
    static constexpr int height = 24;

    juce::TextButton button { "b" };

    // drawButtonBackground is given no size, so the button must have its bounds before anything is
    // drawn; they match the image made in draw.
    void SetUp() override { button.setSize (width, height); }

    juce::Image draw (juce::Colour colour, bool highlighted, bool down)
    {
        return render (width, height,
                       [&] (juce::Graphics& g) { theme.drawButtonBackground (g, button, colour, highlighted, down); });
    }

    // Inside the outline near each corner, where only the fill is drawn.
    const juce::Rectangle<int> topLeft { 3, 3, 3, 3 };
    // The regions mirror each other: with a width of 80 this one covers columns 74 to 76, leaving
    // three columns to the edge just as topLeft does.
    const juce::Rectangle<int> topRight { width - 6, 3, 3, 3 };
    const juce::Rectangle<int> bottomLeft { 3, height - 6, 3, 3 };
    const juce::Rectangle<int> bottomRight { width - 6, height - 6, 3, 3 };
};

TEST_F (SteelButtonTest, AtRestTheColourGathersAtTheBottomRight)
{
    const auto image = draw (juce::Colour (0xff808080), false, false);

    // The colour passed in is opaque, so lower alpha comes from the shading. The limits are about
    // 0.67 and 0.90, and the two remaining corners need only be more opaque than the top left.
    EXPECT_LT (meanAlpha (image, topLeft), 170.0f / 255.0f);
    EXPECT_GT (meanAlpha (image, bottomRight), 230.0f / 255.0f);
    EXPECT_LT (meanAlpha (image, topLeft), meanAlpha (image, bottomLeft));
    EXPECT_LT (meanAlpha (image, topLeft), meanAlpha (image, topRight));
}

TEST_F (SteelButtonTest, PressedShadingIsMirroredToTheTopLeft)
{
    const auto image = draw (juce::Colour (0xff808080), false, true);

    // The limits are those of the resting state with the corners exchanged, so the bottom right is
    // now the faintest corner.
    EXPECT_GT (meanAlpha (image, topLeft), 230.0f / 255.0f);
    EXPECT_LT (meanAlpha (image, bottomRight), 170.0f / 255.0f);
    EXPECT_GT (meanAlpha (image, bottomLeft), meanAlpha (image, bottomRight));
    EXPECT_GT (meanAlpha (image, topRight), meanAlpha (image, bottomRight));
}

TEST_F (SteelButtonTest, OutlineDarkensTowardsTheLitEdge)
{
    // On a white card with a white button only the outline is dark.
    const auto onWhite = [&] (bool down)
    {
        return render (width, height,
                       [&] (juce::Graphics& g)
                       {
                           g.fillAll (juce::Colours::white);
                           theme.drawButtonBackground (g, button, juce::Colours::white, false, down);
                       });
    };

    // Each strip is two rows high and spans the middle half of the width, columns 20 to 59, which
    // keeps the corners out of the average.
    const juce::Rectangle<int> topEdge { width / 4, 0, width / 2, 2 };
    const juce::Rectangle<int> bottomEdge { width / 4, height - 2, width / 2, 2 };
    const auto rest = onWhite (false);
    // The white card is opaque, so alpha would say nothing here; brightness shows the outline. The
    // darker edge is the bottom one at rest and the top one when pressed.
    EXPECT_LT (meanBrightness (rest, bottomEdge), meanBrightness (rest, topEdge));

    const auto pressed = onWhite (true);
    EXPECT_LT (meanBrightness (pressed, topEdge), meanBrightness (pressed, bottomEdge));
}

TEST_F (SteelButtonTest, ColourFollowsTheButtonState)
{
    const juce::Colour chocolate (0xffd2691e);
    const auto washed = chocolate.withMultipliedSaturation (0.9f);

    struct Case
    {
        bool highlighted, down;
        juce::Colour expected;
        // The corner where the shading is strongest in this state, as the two shading tests
        // establish: bottom right at rest, top left when pressed.
        juce::Rectangle<int> fullColourCorner;
    };

    // Being down outranks being highlighted: the last two cases expect the same contrast of 0.2,
    // not a sum with the highlight's 0.1.
    const Case cases[] = {
        { false, false, washed, bottomRight },
        { true, false, washed.contrasting (0.1f), bottomRight },
        { false, true, washed.contrasting (0.2f), topLeft },
        { true, true, washed.contrasting (0.2f), topLeft },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "highlighted " << c.highlighted << ", down " << c.down);
        const auto image = draw (chocolate, c.highlighted, c.down);
        // The fill's colour, its alpha aside.
        EXPECT_TRUE (anyPixel (
            image, c.fullColourCorner,
            [&c] (juce::Colour p) { return static_cast<bool> (coloursNear (c.expected, p.withAlpha ((juce::uint8) 255), 3)); },
            "of the state's colour"));
    }
}

TEST_F (SteelButtonTest, DisabledParentHalvesTheColoursAlpha)
{
    const juce::Colour grey (0xff808080);
    const auto halfAlphaEnabled = draw (grey.withMultipliedAlpha (0.5f), false, false);

    juce::Component parent;
    parent.addChildComponent (button);
    // A JUCE component counts as enabled only while its parents are too, so this disables the
    // button without touching its own flag.
    parent.setEnabled (false);
    const auto disabled = draw (grey, false, false);
    // The button must leave the disabled parent before the last expectation, which draws it again
    // as the enabled reference.
    parent.removeChildComponent (&button);

    // Inside the outline the disabled fill is the enabled fill of the half-transparent colour.
    for (const auto& region : { topLeft.translated (1, 1), theme_test::around ({ width / 2, height / 2 }), bottomRight })
        EXPECT_EQ (countDifferentPixels (halfAlphaEnabled, disabled, region, 2), 0) << region.toString();

    EXPECT_LT (meanAlpha (disabled, bottomRight), meanAlpha (draw (grey, false, false), bottomRight));
}

TEST_F (SteelButtonTest, EmptyButtonDrawsNothing)
{
    // Only the button shrinks; the image stays 80 by 24, so any stray outline or fill would still
    // be seen.
    button.setSize (0, 0);
    const auto image = draw (juce::Colour (0xff808080), true, true);
    EXPECT_EQ (countPixels (image, image.getBounds(), theme_test::isInked), 0);
}
} // namespace
} // namespace kelm::ui::steel_theme_test
