#include "ui/theme/IconFont.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <set>

namespace kelm::ui
{
namespace
{
class IconFontTest : public theme_test::GuiTest
{
protected:
    /** The glyph's outline, or an empty path when the font has no glyph for the code point. */
    juce::Path outlineOf (juce::juce_wchar codePoint)
    {
        const auto typeface = iconFontTypeface();
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (iconGlyphText (codePoint), glyphs, offsets);

        juce::Path outline;
        if (glyphs.size() == 1)
            typeface->getOutlineForGlyph (glyphs[0], outline);
        return outline;
    }

    /** The glyph filled into a 64 x 64 image, stretched to the image's edges. */
    juce::Image rasterise (juce::juce_wchar codePoint)
    {
        const auto outline = outlineOf (codePoint);
        return theme_test::render (
            size, size,
            [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::black);
                g.fillPath (outline, outline.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, false));
            });
    }

    static int ink (const juce::Image& image, juce::Rectangle<int> area)
    {
        return theme_test::countPixels (image, area, [] (juce::Colour c) { return c.getAlpha() > 128; });
    }

    /** Rows from the first to the last inked pixel of one column. */
    static int inkedHeight (const juce::Image& image, int x)
    {
        int first = -1, last = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        }

        return first < 0 ? 0 : last - first + 1;
    }

    static constexpr int size = 64;
    static constexpr int band = size / 5;
};

TEST_F (IconFontTest, TypefaceIsMadeOnceFromTheEmbeddedFontAwesome)
{
    const auto typeface = iconFontTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "FontAwesome");
    EXPECT_EQ (iconFontTypeface(), typeface);
}

TEST_F (IconFontTest, ReleasedTypefaceStaysValidForItsHoldersAndIsMadeAgainOnDemand)
{
    const auto held = iconFontTypeface();
    releaseIconFontTypeface();

    EXPECT_EQ (held->getName(), "FontAwesome");
    const auto remade = iconFontTypeface();
    ASSERT_NE (remade, nullptr);
    EXPECT_NE (remade, held);
}

TEST_F (IconFontTest, GlyphTextIsTheUtf8EncodingOfTheCodePoint)
{
    const auto text = iconGlyphText (IconGlyph::wrench);
    EXPECT_EQ (text.length(), 1);
    EXPECT_EQ (text[0], (juce::juce_wchar) 0xf0ad);
    EXPECT_EQ (text.getNumBytesAsUTF8(), 3u);
    EXPECT_STREQ (text.toRawUTF8(), "\xef\x82\xad");
}

TEST_F (IconFontTest, EveryNamedGlyphIsADistinctSymbolOfTheFont)
{
    const juce::juce_wchar named[] = { IconGlyph::off,         IconGlyph::caret_up,     IconGlyph::caret_right,
                                       IconGlyph::caret_down,  IconGlyph::caret_left,   IconGlyph::remove,
                                       IconGlyph::minus,       IconGlyph::check_empty,  IconGlyph::arrow_left,
                                       IconGlyph::arrow_right, IconGlyph::chevron_left, IconGlyph::chevron_right,
                                       IconGlyph::search,      IconGlyph::lock,         IconGlyph::wrench };

    // A code point the font lacks shows the font's fallback box; no named glyph may be that box.
    std::set<juce::String> outlines { outlineOf (0xe000).toString() };

    for (const auto codePoint : named)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) codePoint).toStdString());
        const auto outline = outlineOf (codePoint);
        ASSERT_FALSE (outline.isEmpty());
        outlines.insert (outline.toString());
    }

    EXPECT_EQ (outlines.size(), std::size (named) + 1);
}

// Which way each directional glyph points, read from where its ink lies.
enum class Ink
{
    topBandOnLeft,    // a right-pointing caret or chevron: its back reaches the top
    topBandOnRight,   // a left-pointing caret or chevron
    headOnLeft,       // a left-pointing arrow: its head is far taller than its shaft
    headOnRight,      // a right-pointing arrow
    leftBandInBottom, // an upward caret: its base is at the bottom
    leftBandInTop     // a downward caret
};

struct Direction
{
    const char* name;
    juce::juce_wchar codePoint;
    Ink ink;
};

constexpr Direction directions[] = {
    { "caret_up", IconGlyph::caret_up, Ink::leftBandInBottom },
    { "caret_down", IconGlyph::caret_down, Ink::leftBandInTop },
    { "caret_left", IconGlyph::caret_left, Ink::topBandOnRight },
    { "caret_right", IconGlyph::caret_right, Ink::topBandOnLeft },
    { "chevron_left", IconGlyph::chevron_left, Ink::topBandOnRight },
    { "chevron_right", IconGlyph::chevron_right, Ink::topBandOnLeft },
    { "arrow_left", IconGlyph::arrow_left, Ink::headOnLeft },
    { "arrow_right", IconGlyph::arrow_right, Ink::headOnRight },
};

TEST_F (IconFontTest, DirectionalGlyphsPointTheNamedWay)
{
    const auto half = size / 2;

    for (const auto& d : directions)
    {
        SCOPED_TRACE (d.name);
        const auto image = rasterise (d.codePoint);
        const auto topLeft = ink (image, { 0, 0, half, band });
        const auto topRight = ink (image, { half, 0, half, band });
        const auto leftTop = ink (image, { 0, 0, band, half });
        const auto leftBottom = ink (image, { 0, half, band, half });
        // Columns a quarter in from each side: through the head of an arrow on one side and
        // through its shaft alone on the other.
        const auto leftInner = inkedHeight (image, size / 4);
        const auto rightInner = inkedHeight (image, 3 * size / 4);

        switch (d.ink)
        {
            case Ink::topBandOnLeft: EXPECT_GT (topLeft, 2 * topRight); break;
            case Ink::topBandOnRight: EXPECT_GT (topRight, 2 * topLeft); break;
            case Ink::headOnLeft:
                EXPECT_GT (leftInner, half);
                EXPECT_LT (rightInner, half);
                break;
            case Ink::headOnRight:
                EXPECT_GT (rightInner, half);
                EXPECT_LT (leftInner, half);
                break;
            case Ink::leftBandInBottom: EXPECT_GT (leftBottom, 2 * leftTop); break;
            case Ink::leftBandInTop: EXPECT_GT (leftTop, 2 * leftBottom); break;
        }
    }
}

TEST_F (IconFontTest, WindowButtonGlyphsHaveTheirShapes)
{
    // minus: a flat bar.
    const auto minusBounds = outlineOf (IconGlyph::minus).getBounds();
    EXPECT_GT (minusBounds.getWidth(), 3.0f * minusBounds.getHeight());

    // remove: a cross, inked at its centre and open in the middle of its top edge.
    const auto cross = rasterise (IconGlyph::remove);
    EXPECT_GT (ink (cross, { 28, 28, 8, 8 }), 48);
    EXPECT_EQ (ink (cross, { 28, 0, 8, 4 }), 0);

    // check_empty: a hollow square.
    const auto square = rasterise (IconGlyph::check_empty);
    EXPECT_EQ (ink (square, { 24, 24, 16, 16 }), 0);
    EXPECT_GT (ink (square, { 0, 24, 3, 16 }), 40);
}
} // namespace
} // namespace kelm::ui
