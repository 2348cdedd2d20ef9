/*
 * Checks a dark colour theme in three ways: by asking it for colours and metrics, by asking it
 * which typeface it picks for a font, and by letting it paint into off-screen images whose pixels
 * are then compared with expected colours. The fixtures hold one theme per test, and the paint
 * tests call its drawing methods directly instead of showing components. Two kinds of state reach
 * beyond the theme, the default LookAndFeel and the interface language, so the tests that change
 * them do so before they build or measure the fonts that depend on them.
 */
#include "ui/theme/DarkTheme.h"

#include "framework/properties/UILanguage.h"
#include "tests/ui/theme/ThemeTestHelpers.h"
#include "ui/theme/LanguageTypeface.h"

#include <memory>
#include <string>

namespace kelm::ui
{
namespace
{
using theme_test::allPixels;
using theme_test::allPixelsNear;
using theme_test::anyPixelNear;
using theme_test::around;
using theme_test::coloursNear;
using theme_test::countPixels;
using theme_test::meanBrightness;
using theme_test::render;

// GoogleTest builds a new fixture for every test, so no colour or state carries over from one test
// to the next. The theme is a member of the derived class and therefore lives strictly inside the
// lifetime of the GuiTest base: built after it, destroyed before it.
class DarkThemeTest : public theme_test::GuiTest
{
protected:
    DarkTheme theme;
};

//==============================================================================
// The palette is the contract every component relies on: each id with its value.
struct PaletteEntry
{
    int colourId;
    // Alpha comes first, as juce::Colour packs it: 0x26eeac18 is the colour eeac18 at alpha 0x26,
    // which is 38 of 255 or about 15 percent.
    juce::uint32 argb;
};

// The ids are written as numbers, not as the enumerators they belong to, so the table does not
// follow along when a constant is renumbered. The order of the entries has no effect, since every
// row is looked up by itself, but an id may stand here with one value only.
constexpr PaletteEntry palette[] = {
    { 0x2001000, 0xffc3c6cc },
    { 0x2001001, 0xff000000 },
    { 0x2001002, 0xffeeac18 },
    { 0x2001003, 0xff454954 },
    { 0x2001004, 0xff16161c },
    { 0x2001005, 0xffffde6f },
    { 0x2001006, 0xffcd5c5c },
    { 0x2001007, 0xff40d040 },
    { 0x2001100, 0xffc3c6cc },
    { 0x2001101, 0xffc3c6cc },
    { 0x2001300, 0xff232429 },
    { 0x2001301, 0xff4c4c4c },
    { 0x2001302, 0xff4c4c4c },
    { 0x2001303, 0xffffffff },
    { 0x2001400, 0xffffffff },
    { 0x2001401, 0x26eeac18 },
    // label
    { 0x1000281, 0xffffffff },
    { 0x1000283, 0xffc3c6cc },
    { 0x1000284, 0xff000000 },
    // slider
    { 0x1001300, 0xffc3c6cc },
    { 0x1001311, 0xffeeac18 },
    { 0x1001600, 0xffeeac18 },
    { 0x1001500, 0xffc3c6cc },
    { 0x1001700, 0x33c3c6cc },
    // text button
    { 0x1000100, 0xffc3c6cc },
    { 0x1000101, 0xffeeac18 },
    // drawable button
    { 0x1004011, 0x00000000 },
    { 0x1004012, 0x1affffff },
    { 0x1004010, 0xffffffff },
    { 0x1004013, 0xffffffff },
    // text editor
    { 0x1000200, 0xffc3c6cc },
    { 0x1000202, 0xffeeac18 },
    { 0x1000206, 0xffeeac18 },
    // combo box, list box, toggle, group
    { 0x1000d00, 0xffeeac18 },
    { 0x1000b00, 0xffc3c6cc },
    { 0x1002800, 0xff16161c },
    { 0x1002820, 0xffffffff },
    { 0x1006501, 0xffffffff },
    { 0x1005400, 0x10ffffff },
    { 0x1005410, 0xffffffff },
    // popup menu
    { 0x1000800, 0xffffffff },
    { 0x1000601, 0xffffffff },
    { 0x1000900, 0xffeeac18 },
    { 0x1000700, 0xff31343c },
    { 0x1000600, 0xffffffff },
    // toolbar
    { 0x1003200, 0xffc3c6cc },
    { 0x1003220, 0x99eeac18 },
    { 0x1003230, 0xffeeac18 },
    // alert window, document window, progress bar
    { 0x1001800, 0xff454954 },
    { 0x1001810, 0xffffffff },
    { 0x1005701, 0xffffffff },
    { 0x1001900, 0xff454954 },
    { 0x1001a00, 0xffeeac18 },
    // tree view
    { 0x1000500, 0xff16161c },
    { 0x1000501, 0xffc3c6cc },
    { 0x1000502, 0xffeeac18 },
    { 0x1000503, 0xffeeac18 },
    // tabs
    { 0x1005812, 0xff373a43 },
    { 0x1005813, 0xffffffff },
    { 0x1005814, 0xffeeac18 },
    { 0x1005815, 0xffeeac18 },
    // property panel, scrollbar, window
    { 0x1008300, 0xff454954 },
    { 0x1008301, 0xffffffff },
    { 0x1000300, 0x26ffffff },
    { 0x1000400, 0xffc3c6cc },
    { 0x1005700, 0xff3e424c },
};

TEST_F (DarkThemeTest, EveryPaletteColourHasItsValue)
{
    for (const auto& entry : palette)
    {
        // All entries share the same two expectations, so the id in hex is what tells a reader of
        // a failure which row it came from.
        SCOPED_TRACE (juce::String::toHexString (entry.colourId).toStdString());
        // Must be checked apart from the value: for an id that was never set, JUCE's LookAndFeel
        // falls back to black, so a missing entry whose expected value is 0xff000000 would pass
        // the comparison below.
        EXPECT_TRUE (theme.isColourSpecified (entry.colourId));
        EXPECT_EQ (theme.findColour (entry.colourId).getARGB(), entry.argb);
    }
}

TEST_F (DarkThemeTest, FrameworkColoursOutsideThePaletteKeepTheFrameworkValues)
{
    // The expected values come from a live framework object instead of literals, so the test
    // states a relation, equal to LookAndFeel_V3, and keeps holding if the framework's own
    // defaults change.
    juce::LookAndFeel_V3 framework;

    // The casts give the list one element type. The enumerators belong to different enums, and a
    // braced list of mixed types cannot be deduced in a range-for.
    for (const auto colourId : { (int) juce::Slider::trackColourId, (int) juce::ComboBox::arrowColourId,
                                 (int) juce::TextEditor::textColourId, (int) juce::ListBox::outlineColourId })
        EXPECT_EQ (theme.findColour (colourId), framework.findColour (colourId));
}

// A component looks for a colour among its own properties first and then asks its LookAndFeel,
// which the two children inherit from the parent. Setting the colour on one child must therefore
// touch neither the sibling nor the theme that both share.
TEST_F (DarkThemeTest, AColourSetOnAComponentOverridesTheThemeForThatComponentOnly)
{
    juce::Component parent, overridden, sibling;
    parent.addAndMakeVisible (overridden);
    parent.addAndMakeVisible (sibling);
    parent.setLookAndFeel (&theme);

    overridden.setColour (BaseTheme::highlightColourId, juce::Colours::red);

    EXPECT_EQ (overridden.findColour (BaseTheme::highlightColourId), juce::Colours::red);
    EXPECT_EQ (sibling.findColour (BaseTheme::highlightColourId).getARGB(), 0xffeeac18u);
    EXPECT_EQ (theme.findColour (BaseTheme::highlightColourId).getARGB(), 0xffeeac18u);

    // Detaches the theme while both objects are alive, because JUCE expects that no component
    // still refers to a LookAndFeel when it is deleted.
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (DarkThemeTest, ThemeMetrics)
{
    EXPECT_EQ (theme.getShadowColour().getARGB(), 0x32000000u);
    EXPECT_FLOAT_EQ (theme.getScaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ (theme.getCurveThickness(), 1.5f);
}

// The expected values keep the base's red, green and blue and scale its alpha by 0.5 for the
// stroke and 0.2 for the fill, rounded. From 0xff, 127.5 becomes 0x80 and 51 is 0x33; from 0x80,
// 64 is 0x40 and 25.6 becomes 0x1a. A fully transparent base stays as it is.
TEST_F (DarkThemeTest, CurveColoursScaleTheBaseAlpha)
{
    struct Case
    {
        juce::uint32 base, stroke, fill;
    };
    const Case cases[] = {
        { 0xff336699, 0x80336699, 0x33336699 },
        { 0x80ffffff, 0x40ffffff, 0x1affffff },
        { 0x00123456, 0x00123456, 0x00123456 },
    };

    for (const auto& c : cases)
    {
        juce::Colour stroke, fill;
        theme.getCurveColours (juce::Colour (c.base), stroke, fill);
        EXPECT_EQ (stroke.getARGB(), c.stroke);
        EXPECT_EQ (fill.getARGB(), c.fill);
    }
}

TEST_F (DarkThemeTest, TitleWidthIsMeasuredInTheBoldTitleFont)
{
    // Comes before any measuring, because a juce::Font without a named face gets its typeface
    // through the default LookAndFeel. Both sides of the comparison then use the same faces.
    theme_test::ScopedDefaultLookAndFeel asDefault (theme);
    const juce::Font boldTitle (24.0f, juce::Font::bold);

    EXPECT_FLOAT_EQ (theme.getTitleTextWidth (""), 0.0f);
    EXPECT_FLOAT_EQ (theme.getTitleTextWidth ("Ombrel Dizez 2"), boldTitle.getStringWidthFloat ("Ombrel Dizez 2"));
    // Guards the comparison above: if bold and regular resolved to one face, the widths would
    // agree even when the title was measured in the wrong style. A strictly greater width rules
    // that out.
    EXPECT_GT (theme.getTitleTextWidth ("Ombrel Dizez 2"), juce::Font (24.0f).getStringWidthFloat ("Ombrel Dizez 2"));
}

//==============================================================================
TEST_F (DarkThemeTest, DefaultSansSerifFontsUseTheEmbeddedRoboto)
{
    const auto regular = theme.getTypefaceForFont (juce::Font (14.0f));
    const auto bold = theme.getTypefaceForFont (juce::Font (14.0f, juce::Font::bold));

    // Assertions, not expectations, because the lines below dereference both pointers and the test
    // has to stop here on null.
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getName(), "Roboto");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getName(), "Roboto");
    EXPECT_EQ (bold->getStyle(), "Bold");

    // Both faces have real outlines for ordinary text.
    juce::Path outline;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // Turns the text into glyph numbers of this face, with their horizontal offsets. One letter
    // must give one glyph, which is asserted before glyphs[0] is read.
    regular->getGlyphPositions ("A", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 1);
    EXPECT_TRUE (regular->getOutlineForGlyph (glyphs[0], outline));
    EXPECT_FALSE (outline.isEmpty());
}

/** Where the text drawn in the face, on a baseline, leaves ink. */
juce::Rectangle<int> inkOf (const juce::Typeface::Ptr& face, const juce::String& text)
{
    const auto image = render (400, 40,
                               [&] (juce::Graphics& g)
                               {
                                   g.setColour (juce::Colours::white);
                                   // Builds the font from the face itself, so no LookAndFeel takes
                                   // part in choosing what is drawn.
                                   g.setFont (juce::Font (face).withHeight (15.0f));
                                   g.drawSingleLineText (text, 4, 28);
                               });
    // Grows from the first inked pixel to the bounding box of them all, and stays empty when
    // nothing was drawn. Equal results mean that two texts cover the same box; the pixels inside
    // are not compared.
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (theme_test::isInked (image.getPixelAt (x, y)))
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

// For every language and both weights, the theme's face must act as a blend: Latin text matches
// the face used for English, in ink and in width, and the language's script matches the face from
// makeLanguageTypeface. Comparing with the two source faces avoids fixed measurements that would
// depend on the fonts installed on the machine.
TEST_F (DarkThemeTest, JapaneseAndChineseInterfacesSetLatinTextAsEnglishDoesAndTheirScriptInTheirOwnFace)
{
    // The language is set through free functions and not on a theme, so it is shared state. The
    // code in force is read before the loop starts to change it.
    const auto saved = kelm::getUILanguageCode();
    const auto latin = juce::String ("Plate Lush hall 100.0 % A B -24");
    const struct
    {
        const char* code;
        const char* text;
    } languages[] = { { "jp", "\xe5\x87\xba\xe5\x8a\x9b" },
                      { "zh-hans", "\xe5\xb9\xb2\xe5\xa3\xb0" },
                      { "zh-hant", "\xe8\xbc\xb8\xe5\x87\xba" } };

    for (const bool bold : { false, true })
    {
        const juce::Font font (14.0f, bold ? juce::Font::bold : juce::Font::plain);
        kelm::setUILanguageFromCode ("en");
        // A new theme is built after each change of language, since the fixture's theme was built
        // before any of them. The temporary theme is gone at the end of the line, while the
        // typeface lives on through its reference-counted pointer.
        const auto english = DarkTheme().getTypefaceForFont (font);

        for (const auto& [code, text] : languages)
        {
            SCOPED_TRACE (std::string (code) + (bold ? " bold" : " regular"));
            kelm::setUILanguageFromCode (code);
            const auto face = DarkTheme().getTypefaceForFont (font);
            const auto own = makeLanguageTypeface (bold);
            // Without a face for the script there is nothing to compare with and the pointer could
            // not be used below, so the test stops with a message that points at the machine's
            // fonts.
            ASSERT_NE (own, nullptr) << "no installed face for the language";
            const auto script = juce::String::fromUTF8 (text);

            EXPECT_EQ (inkOf (face, latin), inkOf (english, latin));
            EXPECT_FLOAT_EQ (face->getStringWidth (latin), english->getStringWidth (latin));
            EXPECT_EQ (inkOf (face, script), inkOf (own, script));
            // In mixed text each part must advance by the widths of its own face, so the whole is
            // the sum of the two parts, with nothing added or lost where they meet.
            EXPECT_FLOAT_EQ (face->getStringWidth (script + latin), own->getStringWidth (script) + english->getStringWidth (latin));
        }
    }
    kelm::setUILanguageFromCode (saved);
}

TEST_F (DarkThemeTest, OtherFontsResolveAsTheFrameworkDoes)
{
    // A font that names the serif family lies outside the theme's own sans-serif faces, so the
    // answer has to match the framework's in both name and style.
    const juce::Font serif (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain);
    juce::LookAndFeel_V3 framework;

    const auto ours = theme.getTypefaceForFont (serif);
    const auto theirs = framework.getTypefaceForFont (serif);

    ASSERT_NE (ours, nullptr);
    ASSERT_NE (theirs, nullptr);
    EXPECT_EQ (ours->getName(), theirs->getName());
    EXPECT_EQ (ours->getStyle(), theirs->getStyle());
}

TEST_F (DarkThemeTest, AsDefaultThemeComponentTextIsSetInRoboto)
{
    theme_test::ScopedDefaultLookAndFeel asDefault (theme);
    EXPECT_EQ (juce::Font (15.0f).getTypefacePtr()->getName(), "Roboto");
    EXPECT_EQ (juce::Font (15.0f, juce::Font::bold).getTypefacePtr()->getStyle(), "Bold");
}

//==============================================================================
TEST_F (DarkThemeTest, BackgroundIsUniformAboveTheMiddleAndDarkensToTheBottom)
{
    const auto image = render (50, 200, [this] (juce::Graphics& g) { theme.drawBackground (g, 50, 200); });

    const auto top = juce::Colour (0xff34373f);
    const auto bottom = juce::Colour (0xff22242a);
    // Tolerance 0 demands one flat colour in rows 0 to 97, two rows short of the middle at 100.
    // The last three rows get the helper's default tolerance, because a gradient comes close to
    // its end colour without having to hit it exactly.
    EXPECT_TRUE (allPixelsNear (image, { 0, 0, 50, 98 }, top, 0));
    EXPECT_TRUE (allPixelsNear (image, { 0, 197, 50, 3 }, bottom));

    // Rows 148 to 151 lie half way through the lower half, so a brightness strictly between the
    // two ends shows a gradual change and not a hard step.
    const auto middle = meanBrightness (image, { 0, 148, 50, 4 });
    EXPECT_LT (middle, top.getBrightness());
    EXPECT_GT (middle, bottom.getBrightness());
}

class DarkThemeHeaderTest : public DarkThemeTest
{
protected:
    static constexpr int width = 400;
    static constexpr int height = 40;

    juce::Image drawHeader (const juce::String& title, const juce::String& subtitle, juce::Colour accent)
    {
        // The 300 is the right limit for the title, well clear of the texts passed in here; a
        // later test lowers it to 200 to see the title cut.
        return render (width, height,
                       [&] (juce::Graphics& g) { theme.drawHeader (g, width, height, 300, title, subtitle, accent); });
    }

    // The middle of the subtitle marker triangle.
    const juce::Rectangle<int> marker = around ({ 126, height - 12 });
};

TEST_F (DarkThemeHeaderTest, BarTagAndBottomLine)
{
    // A default juce::Colour is fully transparent, which the header takes as no accent.
    const auto image = drawHeader ({}, {}, juce::Colour());

    // The tag: white at its top, light grey at its bottom; its tip ends before the bar.
    EXPECT_TRUE (anyPixelNear (image, { 30, 0, 20, 2 }, juce::Colours::white, 3));
    // Rows 36 to 38 of 40: the last row is left out because it belongs to the bottom line.
    EXPECT_TRUE (anyPixelNear (image, { 30, height - 4, 20, 3 }, juce::Colour (0xffcccccc), 4));
    EXPECT_TRUE (allPixels (
        image, { 0, 4, 6, height - 8 }, [] (juce::Colour c) { return c.isOpaque(); }, "opaque"));

    // The bar starts in the background colour at the top and darkens downwards.
    EXPECT_TRUE (allPixelsNear (image, { 250, 0, 100, 1 }, juce::Colour (0xff454954), 3));
    EXPECT_LT (meanBrightness (image, { 250, height - 4, 100, 2 }), meanBrightness (image, { 250, 1, 100, 2 }));

    // The bottom line spans the whole width, under the tag as well.
    EXPECT_TRUE (allPixelsNear (image, { 0, height - 1, width, 1 }, juce::Colour (0xff3e424c), 0));
}

TEST_F (DarkThemeHeaderTest, WithoutSubtitleThereIsNoMarker)
{
    // The accent changes nothing without a subtitle, and no red is drawn anywhere.
    const auto withoutSubtitle = drawHeader ({}, {}, juce::Colours::red);
    const auto withoutAccent = drawHeader ({}, {}, juce::Colour());
    EXPECT_EQ (theme_test::countDifferentPixels (withoutSubtitle, withoutAccent, withoutAccent.getBounds()), 0);
    EXPECT_EQ (countPixels (withoutSubtitle, withoutSubtitle.getBounds(), theme_test::near (juce::Colours::red, 40)), 0);
}

TEST_F (DarkThemeHeaderTest, MarkerTakesTheAccentOrTheSubtitleColour)
{
    // A transparent accent leaves the marker in the theme's own colour.
    EXPECT_TRUE (allPixelsNear (drawHeader ({}, "Track 1", juce::Colour (0x00ff0000)), marker, juce::Colour (0xffffde6f)));
    EXPECT_TRUE (allPixelsNear (drawHeader ({}, "Track 1", juce::Colour (0xff2080ff)), marker, juce::Colour (0xff2080ff)));
}

TEST_F (DarkThemeHeaderTest, TitleIsDrawnInWhiteRightOfTheTag)
{
    const auto image = drawHeader ("MMMM", {}, juce::Colour());
    // The same header without a title is the control. It proves that the counted area, which
    // starts at x 120, holds no white of its own, so the white in the first image comes from the
    // title.
    const auto blank = drawHeader ({}, {}, juce::Colour());

    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250; };
    EXPECT_GT (theme_test::countPixels (image, { 120, 0, 200, height - 2 }, isWhite), 20);
    EXPECT_EQ (theme_test::countPixels (blank, { 120, 0, 200, height - 2 }, isWhite), 0);
}

TEST_F (DarkThemeHeaderTest, TitleWithSubtitleStaysInsideTitleRight)
{
    const auto image = render (
        width, height,
        [&] (juce::Graphics& g)
        { theme.drawHeader (g, width, height, 200, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", "Track", juce::Colour()); });

    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 250 && c.getGreen() > 250 && c.getBlue() > 250; };
    // Thirty capital letters need far more than the 80 pixels between x 120 and the limit at 200.
    // There must be white before the limit, so the title is not simply dropped, and none from 200
    // onwards.
    EXPECT_GT (theme_test::countPixels (image, { 120, 0, 80, height }, isWhite), 10);
    EXPECT_EQ (theme_test::countPixels (image, { 200, 0, width - 200, height }, isWhite), 0);
}

//==============================================================================
TEST (DarkThemeLifetimeTest, ManyThemesCanBeCreatedAndDestroyed)
{
    // Plain TEST has no fixture to start JUCE, so this object does it. It is declared first so
    // that it outlives every theme made below.
    juce::ScopedJuceInitialiser_GUI gui;

    for (int round = 0; round < 3; ++round)
    {
        auto first = std::make_unique<DarkTheme>();
        auto second = std::make_unique<DarkTheme>();
        EXPECT_EQ (first->findColour (BaseTheme::highlightColourId), second->findColour (BaseTheme::highlightColourId));

        // Deletes one theme while the other is alive, which must still answer with its colours.
        // The second goes at the end of the round, so the next round starts again from no theme at
        // all.
        first.reset();
        EXPECT_EQ (second->findColour (BaseTheme::backgroundColourId).getARGB(), 0xff454954u);
    }
}

} // namespace
} // namespace kelm::ui
