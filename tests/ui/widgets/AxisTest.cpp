/*
 * Checks a scale component that turns a range, a size and a placement into labelled ticks, maps
 * tick positions to pixels and paints them. A tick pairs a label with a position given as a
 * fraction of the scale, and the tests read the list back after calling setters, which recompute
 * it. Ticks are either computed from the range or thinned out from a custom list, and both ways
 * use a minimum spacing that depends on the axis's size. The painting tests draw the axis straight
 * into a transparent image with one strong colour for lines and another for text, so that the two
 * can be counted apart.
 */
#include "ui/widgets/Axis.h"

#include "ui/theme/BaseTheme.h"
#include "ui/theme/DarkTheme.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kelm::ui
{
namespace
{
using theme_test::coloursNear;
using theme_test::countPixels;

// Plain strings let a single comparison cover the whole list and print both lists when it fails.
std::vector<std::string> labelsOf (const Axis& axis)
{
    std::vector<std::string> labels;
    for (const auto& tick : axis.getTicks())
        labels.push_back (tick.label.toStdString());
    return labels;
}

// The fraction of the logarithmic distance covered: 200 between 20 and 20000 is one decade out of
// three, so 1/3. All three arguments must be positive.
double log10Position (double value, double minimum, double maximum)
{
    return (std::log10 (value) - std::log10 (minimum)) / (std::log10 (maximum) - std::log10 (minimum));
}

// The GUI initialiser sits in the base class, so it is up before the axis is constructed and goes
// down after the axis is destroyed.
class AxisTest : public theme_test::GuiTest
{
protected:
    Axis axis;
};

//==============================================================================
// Computed ticks on vertical scales, where the spacing is 2 label heights (24 px) over the
// height: a tick every 1-2-5 step that keeps labels apart, labelled with the decimals the
// step needs. The logarithmic case searches the step again at each tick and skips a next
// multiple that would sit closer than 0.95 of the previous step.
struct MappedCase
{
    const char* name;
    double minimum, maximum;
    bool logarithmic;
    // 0 and 2 are vertical, 1 and 3 horizontal, as the cases in PositionToCoordinate show. Only
    // vertical ones are used here, so the height alone sets the spacing.
    int placement;
    int height;
    std::vector<std::string> labels;
};

// For unitRange the spacing is 24 / 200 = 0.12; a step of 0.1 is too small, so 0.2 is taken and
// labels get one decimal. For gainOffGrid a step of 2 covers 2 / 24 = 0.083 and 5 covers 0.208, so
// the step is 5 and the first multiple inside the range is -10, not the minimum itself.
const std::vector<MappedCase> mappedCases = {
    { "levelScale", -60.0, 0.0, false, 0, 337, { "-60", "-55", "-50", "-45", "-40", "-35", "-30", "-25", "-20", "-15", "-10", "-5", "0" } },
    { "unitRange", 0.0, 1.0, false, 0, 200, { "0.0", "0.2", "0.4", "0.6", "0.8", "1.0" } },
    { "percentLeft", 0.0, 100.0, false, 2, 250, { "0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100" } },
    { "gainOffGrid", -12.0, 12.0, false, 0, 200, { "-10", "-5", "0", "5", "10" } },
    { "frequencyDecades",
      20.0,
      20000.0,
      true,
      0,
      480,
      { "20", "30", "40", "60", "100", "150", "200", "300", "400", "600", "1000", "1500", "2000", "3000", "4000", "6000", "10000",
        "15000", "20000" } },
};

TEST_F (AxisTest, ComputedTicksFollowTheOneTwoFiveRule)
{
    for (const auto& c : mappedCases)
    {
        SCOPED_TRACE (c.name);
        Axis a;
        a.setSize (40, c.height);
        a.setPlacement (c.placement);
        if (c.logarithmic)
            a.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
        a.setRange (c.minimum, c.maximum);

        EXPECT_EQ (labelsOf (a), c.labels);

        // Positions are the mapped fractions along the scale. Linear steps keep the full
        // spacing; the step a logarithmic scale searches at each tick may give a multiple a
        // little closer, but labels (half the spacing high) never overlap.
        const auto spacing = (c.logarithmic ? 12.0 : 24.0) / c.height;
        // Starting a full scale length below zero lets the first tick pass the gap check even at
        // position 0.
        float previous = -1.0f;
        for (const auto& tick : a.getTicks())
        {
            // The value is read back from the label, so a label rounded to too few decimals would
            // not match its tick's position.
            const auto value = tick.label.getDoubleValue();
            const auto expected = c.logarithmic ? log10Position (value, c.minimum, c.maximum)
                                                : (value - c.minimum) / (c.maximum - c.minimum);
            EXPECT_NEAR (tick.position, expected, 1e-5) << tick.label;
            // On the 480 px logarithmic scale, 30 and 40 are about 0.042 apart: below the full
            // spacing of 0.05, but above the limit of 12 / 480 = 0.025 used here.
            EXPECT_GE (tick.position - previous, spacing - 1e-6) << tick.label;
            previous = tick.position;
        }
    }
}

TEST_F (AxisTest, TicksFollowSizeAndRangeChanges)
{
    axis.setSize (40, 337);
    axis.setRange (-60.0, 0.0);
    // 24 / 337 is about 0.071. A step of 2 covers 0.033 of the range and 5 covers 0.083, so the
    // step is 5, which gives 60 / 5 + 1 ticks.
    ASSERT_EQ (axis.getTicks().size(), 13u);

    // Half the height: 24 px is now a larger share, so the step doubles to 10.
    axis.setSize (40, 168);
    EXPECT_EQ (labelsOf (axis), (std::vector<std::string> { "-60", "-50", "-40", "-30", "-20", "-10", "0" }));

    // A new range alone must recompute the ticks. The spacing is still 24 / 168 = 0.143, so the
    // step becomes 0.2 and the labels gain a decimal.
    axis.setRange (0.0, 1.0);
    EXPECT_EQ (axis.getTicks().front().label, "0.0");
    EXPECT_EQ (axis.getRange(), std::make_pair (0.0, 1.0));
}

// A horizontal scale keeps ticks 2.5 label widths apart; the width of the widest end label
// sets the step, so the expectation is derived from the font.
TEST_F (AxisTest, HorizontalScaleSpacesTicksByLabelWidth)
{
    // Of the end labels 0 and 100 the second is the wider. The font height must match the one the
    // axis measures its labels with, or the expected step would differ.
    const auto labelWidth = juce::Font (12.0f).getStringWidthFloat ("100");
    ASSERT_GT (labelWidth, 0.0f);

    for (const auto width : { 150, 250, 400, 800, 1600 })
    {
        SCOPED_TRACE (width);
        Axis a;
        a.setPlacement (Axis::horizontalBottom);
        a.setSize (width, 30);
        a.setRange (0.0, 100.0);

        const auto spacing = 2.5 * labelWidth / width;
        double step = 1.0;
        // Repeats the step search independently by taking the first 1-2-5 step that covers the
        // spacing. If the label were 20 px wide on a 400 px axis, the spacing would be 0.125, so
        // 10 would be too small and 20 would be chosen.
        for (const auto factor : { 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0 })
        {
            step = factor;
            if (step / 100.0 >= spacing)
                break;
        }

        const auto& ticks = a.getTicks();
        ASSERT_FALSE (ticks.empty());
        EXPECT_EQ (ticks.front().label, "0");
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR (ticks[i].label.getDoubleValue(), i * step, 1e-9);
        // Together with the next check this shows that the ticks run to the end of the range
        // without fixing their number: with a step of 20 the last is 100, and 120 would lie
        // beyond.
        EXPECT_LE (ticks.back().label.getDoubleValue(), 100.0);
        EXPECT_GT (ticks.back().label.getDoubleValue() + step, 100.0);
    }
}

TEST_F (AxisTest, LogarithmicHorizontalTicksNeverCrowd)
{
    for (const auto width : { 200, 400, 700, 1200 })
    {
        SCOPED_TRACE (width);
        Axis a;
        a.setPlacement (Axis::horizontalTop);
        a.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
        a.setSize (width, 30);
        a.setRange (20.0, 20000.0);

        const auto font = juce::Font (12.0f);
        const auto widest = juce::jmax (font.getStringWidthFloat ("20"), font.getStringWidthFloat ("20000"));

        // Labels (centred on their ticks) never overlap.
        const auto& ticks = a.getTicks();
        // With fewer than two ticks the loop below would compare nothing and the test would pass
        // without checking anything.
        ASSERT_GE (ticks.size(), 2u);
        for (size_t i = 1; i < ticks.size(); ++i)
        {
            // Position differences are turned into pixels over the width less 34. Two centred
            // labels need half of each width between their ticks, which is never more than the
            // widest label.
            EXPECT_GE ((ticks[i].position - ticks[i - 1].position) * (width - 34), widest) << ticks[i].label;
            EXPECT_GT (ticks[i].label.getDoubleValue(), ticks[i - 1].label.getDoubleValue());
        }
    }
}

// These inputs leave no usable scale: a zero size makes the spacing a division by zero, an empty
// range has no length, and log10 has no finite value at or below zero. The axis must answer with
// empty lists.
TEST_F (AxisTest, DegenerateRangesAndSizesHaveNoTicks)
{
    struct DegenerateCase
    {
        const char* name;
        int width, height;
        double minimum, maximum;
        bool logarithmic;
    };

    const DegenerateCase cases[] = {
        { "zeroSize", 0, 0, -60.0, 0.0, false },     { "zeroHeight", 40, 0, -60.0, 0.0, false },
        { "emptyRange", 40, 200, 5.0, 5.0, false },  { "reversedRange", 40, 200, 10.0, 0.0, false },
        { "logOfZero", 40, 200, 0.0, 1000.0, true }, { "logOfNegative", 40, 200, -10.0, 1000.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Axis a;
        if (c.logarithmic)
            a.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
        a.setSize (c.width, c.height);
        a.setRange (c.minimum, c.maximum);
        EXPECT_TRUE (a.getTicks().empty());
        EXPECT_TRUE (a.getTickPositions().empty());
    }
}

//==============================================================================
// Custom ticks: of each crowded run only the first stays, judged against the last kept entry.
TEST_F (AxisTest, CustomTicksDropCrowdedEntries)
{
    // Vertical, height 120: spacing 24 / 120 = 0.2.
    axis.setSize (40, 120);
    // b is 0.1 from a and is dropped. c is 0.25 from a and stays; d and e are 0.05 and 0.19 from c
    // and go. f, g and h each lie more than 0.2 beyond the entry kept before them.
    axis.setCustomTicks (
        { { "a", 0.0f }, { "b", 0.1f }, { "c", 0.25f }, { "d", 0.3f }, { "e", 0.44f }, { "f", 0.5f }, { "g", 0.71f }, { "h", 1.0f } });

    EXPECT_EQ (labelsOf (axis), (std::vector<std::string> { "a", "c", "f", "g", "h" }));
    // Exact comparison works because the kept positions are passed on unchanged.
    EXPECT_EQ (axis.getTickPositions(), (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.71f, 1.0f }));

    // Setters recompute in the custom mode, not the computed one.
    axis.setRange (-60.0, 0.0);
    // The spacing falls to 24 / 480 = 0.05, and the dropped entries come back. The axis therefore
    // has to keep the full custom list and thin it out anew, not work on the already thinned one.
    axis.setSize (40, 480);
    EXPECT_EQ (labelsOf (axis), (std::vector<std::string> { "a", "b", "c", "d", "e", "f", "g", "h" }));
}

TEST_F (AxisTest, HorizontalCustomTicksUseTheWidestLabel)
{
    // The positions are filled in below, because they depend on the widest of these labels.
    const std::vector<Axis::Tick> entries = { { "100", 0.0f }, { "1k", 0.0f }, { "10k", 0.0f }, { "20k", 0.0f }, { "x", 0.0f } };
    auto widest = 0.0f;
    for (const auto& e : entries)
        widest = juce::jmax (widest, juce::Font (12.0f).getStringWidthFloat (e.label));

    axis.setPlacement (Axis::horizontalBottom);
    axis.setSize (500, 30);
    const auto spacing = 2.5f * widest / 500.0f;

    auto ticks = entries;
    // In units of the spacing: 0.5 is too close to 0, and 1.2 stays. 1.9 is only 0.7 past 1.2 and
    // is dropped, while 2.5 is 1.3 past it and stays.
    const float positions[] = { 0.0f, 0.5f * spacing, 1.2f * spacing, 1.9f * spacing, 2.5f * spacing };
    for (size_t i = 0; i < ticks.size(); ++i)
        ticks[i].position = positions[i];

    axis.setCustomTicks (ticks);
    EXPECT_EQ (labelsOf (axis), (std::vector<std::string> { "100", "10k", "x" }));

    // Setting the axis's own list again is harmless.
    axis.setCustomTicks (ticks);
    EXPECT_EQ (axis.getTicks().size(), 3u);

    // Custom ticks also vanish on an axis without width, where no spacing can be worked out.
    axis.setSize (0, 30);
    EXPECT_TRUE (axis.getTicks().empty());
}

//==============================================================================
TEST_F (AxisTest, PositionToCoordinate)
{
    struct CoordinateCase
    {
        int placement;
        int margin;
        float position;
        float expected;
    };

    // 100 x 337: vertical scales run bottom-up inside the margins, horizontal ones left-right.
    const CoordinateCase cases[] = {
        { 0, 17, 0.0f, 320.0f }, { 0, 17, 1.0f, 17.0f }, { 0, 17, 0.5f, 168.5f }, { 2, 0, 0.0f, 337.0f },
        { 2, 0, 1.0f, 0.0f },    { 1, 17, 0.0f, 17.0f }, { 1, 17, 1.0f, 83.0f },  { 3, 10, 0.5f, 50.0f },
    };

    // With a margin of 17 a vertical scale covers 337 - 34 = 303 px, so position 0.5 lies at 320 -
    // 151.5 = 168.5. With a margin of 10 a horizontal one covers 80 px, so 0.5 lies at 10 + 40 =
    // 50.
    axis.setSize (100, 337);
    for (const auto& c : cases)
    {
        axis.setPlacement (c.placement);
        axis.setLabelMargin (c.margin);
        EXPECT_FLOAT_EQ (axis.positionToCoordinate (c.position), c.expected)
            << "placement " << c.placement << " margin " << c.margin << " position " << c.position;
    }
}

TEST_F (AxisTest, TakesNoMouseInput)
{
    juce::Component parent;
    parent.setSize (100, 400);
    parent.setVisible (true);
    parent.addAndMakeVisible (axis);
    axis.setBounds (10, 10, 60, 337);

    // The points include the first and the last pixel of the 60 x 337 bounds, so no part of the
    // axis may claim the mouse.
    for (const auto& p :
         { juce::Point<int> (0, 0), juce::Point<int> (30, 100), juce::Point<int> (59, 336), juce::Point<int> (55, 170) })
        EXPECT_FALSE (axis.hitTest (p.x, p.y)) << p.toString();

    // Clicks over the axis reach the component beneath it.
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (40, 100)), &parent);
    EXPECT_FALSE (axis.getWantsKeyboardFocus());
}

//==============================================================================
class AxisPaintTest : public AxisTest
{
protected:
    // Pure red and pure green share no channel, so a line pixel cannot pass for a text pixel or
    // the other way round.
    static constexpr juce::uint32 lineColour = 0xffff0000;
    static constexpr juce::uint32 textColour = 0xff00ff00;

    // Colours set on the component itself take precedence over those of its look-and-feel, so
    // these tests do not depend on a theme.
    AxisPaintTest()
    {
        axis.setColour (BaseTheme::axisLineColourId, juce::Colour (lineColour));
        axis.setColour (BaseTheme::axisTextColourId, juce::Colour (textColour));
    }

    // Calls paint directly, so no window or message loop is involved, and a pixel with any alpha
    // was drawn by the axis.
    juce::Image paint()
    {
        return theme_test::render (axis.getWidth(), axis.getHeight(), [this] (juce::Graphics& g) { axis.paint (g); });
    }

    static bool isReddish (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() > 128 && c.getGreen() < 64; }
    static bool isGreenish (juce::Colour c) { return c.getAlpha() > 0 && c.getGreen() > 128 && c.getRed() < 64; }
};

TEST_F (AxisPaintTest, VerticalScaleDrawsTicksAtTheRightEdgeAndLabelsBesideThem)
{
    axis.setSize (60, 337);
    axis.setRange (-60.0, 0.0);
    const auto image = paint();

    for (const auto& tick : axis.getTicks())
    {
        const auto row = static_cast<int> (std::floor (axis.positionToCoordinate (tick.position)));
        // Three rows leave room for a line that falls between two pixel rows. The clipping keeps
        // the band inside the image for ticks near its ends.
        const auto band = juce::Rectangle<int> (54, row - 1, 6, 3).getIntersection (image.getBounds());
        EXPECT_GT (countPixels (image, band, isReddish), 0) << tick.label;
    }

    // Between the ticks the tick column stays empty; labels sit left of the ticks only.
    const auto between = static_cast<int> (axis.positionToCoordinate (2.5f / 60.0f));
    // Ticks lie 5 / 60 apart, so 2.5 / 60 is midway between the first two. Any ink counts here,
    // not just the line colour.
    EXPECT_EQ (countPixels (image, { 50, between, 10, 1 }, theme_test::isInked), 0);
    EXPECT_GT (countPixels (image, { 0, 0, 52, 337 }, isGreenish), 0);
    EXPECT_EQ (countPixels (image, { 54, 0, 6, 337 }, isGreenish), 0);
}

TEST_F (AxisPaintTest, HorizontalScalesDrawTicksOnTheirEdge)
{
    struct EdgeCase
    {
        int placement;
        juce::Rectangle<int> tickBand;
        juce::Rectangle<int> emptyBand;
    };

    // 300 x 40: placement 1 ticks on the bottom 6 rows, placement 3 on the top 6.
    const EdgeCase cases[] = {
        { Axis::horizontalBottom, { 0, 34, 300, 6 }, { 0, 0, 300, 6 } },
        { Axis::horizontalTop, { 0, 0, 300, 6 }, { 0, 34, 300, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.placement);
        axis.setPlacement (c.placement);
        axis.setSize (300, 40);
        axis.setRange (0.0, 100.0);
        const auto image = paint();

        // One line pixel per tick is the least that can be expected, so the count of ticks serves
        // as a lower bound.
        EXPECT_GE (countPixels (image, c.tickBand, isReddish), static_cast<int> (axis.getTicks().size()));
        EXPECT_EQ (countPixels (image, c.emptyBand, isReddish), 0);
    }
}

TEST_F (AxisPaintTest, TitleReadsUpwardsAlongTheLeftEdge)
{
    axis.setSize (60, 337);
    axis.setRange (-60.0, 0.0);
    // An empty custom list removes the tick labels, leaving the title as the only green text. The
    // range still has to be valid, because an empty one draws nothing.
    axis.setCustomTicks ({});
    axis.setTitle ("Output level (dB)");
    EXPECT_EQ (axis.getTitle(), "Output level (dB)");

    const auto image = paint();
    // The box starts inside out, so the first matching pixel sets all four edges. If none is
    // found, right stays at -1 and the assertion below fails.
    int left = 60, right = -1, top = 337, bottom = -1;
    for (int y = 0; y < 337; ++y)
        for (int x = 0; x < 60; ++x)
            if (isGreenish (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    ASSERT_GE (right, 0) << "no title drawn";
    EXPECT_LE (right, 16);                              // baseline at x = label height, plus descenders
    EXPECT_GT (bottom - top, 4 * (right - left));       // rotated: a tall, narrow strip
    EXPECT_NEAR ((top + bottom) / 2.0, 337 / 2.0, 3.0); // centred on the height
}

// A title and a custom tick are both set, so there would be something to paint; a range that is
// empty or reversed must suppress even these.
TEST_F (AxisPaintTest, NothingIsDrawnForAnEmptyOrReversedRange)
{
    axis.setSize (60, 200);
    axis.setTitle ("Gain");
    axis.setCustomTicks ({ { "x", 0.5f } });

    for (const auto& range : { std::make_pair (0.0, 0.0), std::make_pair (10.0, -10.0) })
    {
        axis.setRange (range.first, range.second);
        const auto image = paint();
        EXPECT_EQ (countPixels (image, image.getBounds(), theme_test::isInked), 0);
    }
}

// Uses the plain fixture, because the painting one overrides the very colours that should come
// from the theme here.
TEST_F (AxisTest, ThemeColoursAreUsedWithoutOverrides)
{
    DarkTheme theme;
    axis.setLookAndFeel (&theme);
    axis.setSize (60, 337);
    axis.setRange (-60.0, 0.0);

    const auto image = theme_test::render (60, 337, [this] (juce::Graphics& g) { axis.paint (g); });
    const auto row = static_cast<int> (axis.positionToCoordinate (0.5f)); // the "-30" tick
    auto found = false;

    for (int y = row - 1; y <= row + 1 && ! found; ++y)
    {
        // Column 57 lies within the last 6 columns, where the ticks of a 60 px wide vertical axis
        // are drawn.
        const auto pixel = image.getPixelAt (57, y);
        if (pixel.getAlpha() > 0)
        {
            // A line that only partly covers a row has a lower alpha. Making the pixel opaque
            // leaves just its colour to compare, with a small tolerance for rounding.
            EXPECT_TRUE (coloursNear (juce::Colour (0xffc3c6cc), pixel.withAlpha ((juce::uint8) 0xff), 3));
            found = true;
        }
    }

    // Without this the test would pass when no tick pixel was drawn and no colour was compared.
    EXPECT_TRUE (found);
    // The axis belongs to the fixture and outlives the local theme, so it must let go of it before
    // the theme is destroyed.
    axis.setLookAndFeel (nullptr);
}

} // namespace
} // namespace kelm::ui
