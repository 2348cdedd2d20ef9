/*
 * Computes tick marks for a value range and draws them with labels and a title along one edge.
 * Setters and resizing lead to updateTicks, which rebuilds the tick list either by walking
 * multiples of a step or by thinning a given list. Ticks hold positions from 0 to 1 in the mapped
 * case, and positionToCoordinate turns these into pixels only when painting. Tick density depends
 * on component size, label width and value mapping, so a change to any of them must go through
 * updateTicks.
 */
#include "ui/widgets/Axis.h"

#include "framework/util/MathHelpers.h"
#include "ui/theme/BaseTheme.h"

#include <cmath>
#include <cstdio>

namespace kelm::ui
{
namespace
{
/** The label of a tick value: as many decimals as the step needs, none for steps of 1 and up. */
juce::String tickLabel (double value, double step)
{
    // A step of 0.05 has a logarithm of about -1.3, whose floor is -2, so it gets 2 decimals; 0.5
    // gets 1, and 20 gives -1, which counts as none.
    const auto decimals = -static_cast<int> (std::floor (std::log10 (step)));

    if (decimals < 1)
        return juce::String (kelm::roundHalfAwayFromZero (value));

    // Rounding first (and adding +0) keeps values a hair below zero from reading "-0.0".
    const auto scale = std::pow (10.0, decimals);
    // With 1 decimal, -0.04 is scaled to -0.4 and rounds to -0.0; adding +0.0 turns that into
    // plain 0.
    const auto rounded = std::round (value * scale) / scale + 0.0;

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, rounded);
    return juce::String (text);
}

// The 1-2-5 sequence: 1, 2, 5, 10, 20, 50 ... times the first step.
constexpr double stepFactors[] { 2.0, 2.5, 2.0 };
} // namespace

Axis::Axis()
{
    setWantsKeyboardFocus (false);
}

Axis::~Axis() = default;

//==============================================================================
void Axis::setRange (double newMinimum, double newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    updateTicks();
    repaint();
}

void Axis::setPlacement (int newPlacement)
{
    placement = newPlacement;
    updateTicks();
    repaint();
}

void Axis::setLabelMargin (int pixels)
{
    labelMargin = pixels;
    updateTicks();
    repaint();
}

// A null mapping is allowed and is replaced by the identity when mapped ticks are next computed.
// Calling this again with the same mapping recomputes the ticks.
void Axis::setValueMapping (std::shared_ptr<kelm::BaseValueMapping> mapping)
{
    valueMapping = std::move (mapping);
    updateTicks();
    repaint();
}

void Axis::setCustomTicks (const std::vector<Tick>& newTicks)
{
    tickMode = customTickList;

    // A caller may pass the stored list itself, in which case there is nothing to copy and just
    // the visible ticks are rebuilt.
    if (&newTicks != &customTicks)
        customTicks = newTicks;

    updateTicks();
    repaint();
}

void Axis::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    // The title has no influence on the tick spacing, so the ticks stay as they are.
    repaint();
}

//==============================================================================
std::vector<float> Axis::getTickPositions() const
{
    // Gives the ticks that survived the spacing rules, which can be fewer than the custom ticks
    // supplied, and none while the axis has no size.
    std::vector<float> positions;
    positions.reserve (ticks.size());

    for (const auto& tick : ticks)
        positions.push_back (tick.position);

    return positions;
}

float Axis::positionToCoordinate (float position) const
{
    const auto margin = static_cast<float> (labelMargin);

    if (isVertical())
    {
        const auto height = static_cast<float> (getHeight());
        // Pixel rows count downwards, so position 0 is at the bottom. With a height of 200 and a
        // margin of 10, position 0.25 lands at 200 - 10 - 180 * 0.25 = 145.
        return height - margin - (height - 2.0f * margin) * position;
    }

    return margin + (static_cast<float> (getWidth()) - 2.0f * margin) * position;
}

bool Axis::isVertical() const noexcept
{
    return placement == verticalRight || placement == verticalLeft;
}

//==============================================================================
void Axis::resized()
{
    updateTicks();
}

bool Axis::hitTest (int, int)
{
    // Lets mouse events pass to whatever lies behind the axis.
    return false;
}

void Axis::updateTicks()
{
    if (tickMode == customTickList)
        updateCustomTicks();
    else
        updateMappedTicks();
}

// Places a value on the axis, with 0 at the minimum and 1 at the maximum. s0 and s1 are the mapped
// ends, worked out once by the caller, which must also have made sure that a mapping is set.
double Axis::positionOf (double value, double s0, double s1) const
{
    return (valueMapping->map (value) - s0) / (s1 - s0);
}

// Finds a round step, starting at a value, that covers at least the given fraction of the axis.
// The local slope gives a power of ten near a hundredth of the axis, which then grows along the
// 1-2-5 sequence. For 0 to 100 with the identity mapping and a spacing of 0.15, it starts at 1 and
// goes through 2, 5 and 10 to 20, the first to cover 0.15.
double Axis::findStep (double value, double spacing, double s0, double s1) const
{
    const auto start = positionOf (value, s0, s1);
    const auto d = positionOf (value + 0.001, s0, s1) - start;
    auto step = std::pow (10.0, std::round (std::log10 (0.001 / d)) - 2.0);

    // A mapping that flattens out may never reach the spacing: stop once the step overflows.
    for (int i = 0; std::isfinite (step) && positionOf (value + step, s0, s1) - start < spacing; ++i)
        step *= stepFactors[i % 3];

    return step;
}

// The least distance between ticks as a fraction of the full component size: two label heights, or
// 2.5 times the widest label. A 30 pixel label on a 500 pixel axis gives 75 / 500 = 0.15. The size
// must not be 0.
double Axis::labelSpacing (float widestLabel) const
{
    if (isVertical())
        return 2.0 * labelHeight / getHeight();

    return 2.5 * widestLabel / getWidth();
}

void Axis::updateMappedTicks()
{
    ticks.clear();

    if (getWidth() < 1 || getHeight() < 1 || minimum == maximum)
        return;

    if (valueMapping == nullptr)
        valueMapping = std::make_shared<kelm::IdentityValueMapping>();

    const auto s0 = valueMapping->map (minimum);
    const auto s1 = valueMapping->map (maximum);

    // A logarithmic mapping with a minimum of 0 ends here, because an infinite end leaves no scale
    // to place ticks on.
    if (! (std::isfinite (s0) && std::isfinite (s1)))
        return;

    auto spacing = 0.0;

    if (isVertical())
    {
        spacing = labelSpacing (0.0f);
    }
    else
    {
        // The spacing depends on the label width, which depends on the step's decimals, which
        // depend on the spacing. A trial step at a tenth of the axis breaks that circle.
        const auto labelStep = findStep (minimum, 0.1, s0, s1);
        const auto widest = juce::jmax (font.getStringWidthFloat (tickLabel (minimum, labelStep)),
                                        font.getStringWidthFloat (tickLabel (maximum, labelStep)));
        spacing = labelSpacing (widest);
    }

    auto step = findStep (minimum, spacing, s0, s1);
    // Truncation goes towards zero. A minimum of 13 with step 5 starts at 10, which the position
    // test below drops; -13 starts at -10, already inside. A step that is not finite makes the
    // value NaN, and the loop never starts.
    auto value = std::trunc (minimum / step) * step;

    while (value <= maximum)
    {
        // A multiple outside the mapping's domain (0 on a logarithmic scale whose step exceeds
        // the minimum) has no position and no step of its own: go on to the next multiple.
        if (! std::isfinite (valueMapping->map (value)))
        {
            const auto next = (std::trunc (value / step) + 1.0) * step;

            if (! (next > value))
                break;

            value = next;
            continue;
        }

        const auto position = static_cast<float> (positionOf (value, s0, s1));

        if (position >= 0.0f && position <= 1.0f)
            ticks.push_back ({ tickLabel (value, step), position });

        // Skip a next multiple that would sit closer than 0.95 of the previous step.
        const auto closest = value + 0.95 * step;
        // The step is found anew at every tick, because on a curved mapping the same value
        // distance covers a different part of the axis further along.
        step = findStep (value, spacing, s0, s1);
        auto next = (std::trunc (value / step) + 1.0) * step;

        // When the step grows, its next multiple may come too soon. From 40, with the step going
        // from 20 to 50, the next multiple is 50, short of 40 + 19 = 59, so 100 is taken instead.
        if ((step > 0.0 && next < closest) || (step < 0.0 && next > closest))
            next += step;

        // Far from zero a step can vanish in rounding; without progress the walk would not end.
        if (! (next > value))
            break;

        value = next;
    }
}

// Thins the custom list without altering it, so dropped ticks can return when the axis grows.
// Positions are taken as given, without the value mapping.
void Axis::updateCustomTicks()
{
    ticks.clear();

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto widest = 0.0f;

    if (! isVertical())
        for (const auto& tick : customTicks)
            widest = juce::jmax (widest, font.getStringWidthFloat (tick.label));

    const auto spacing = labelSpacing (widest);
    // Starting a full axis length before 0 lets a tick at position 0 pass whenever the spacing is
    // below 1.
    auto last = -1.0;

    for (const auto& tick : customTicks)
    {
        // The distance is measured from the last tick kept, so the list should be in order. With a
        // spacing of 0.15, positions 0, 0.1 and 0.2 keep 0 and 0.2.
        if (std::abs (tick.position - last) > spacing)
        {
            ticks.push_back (tick);
            last = tick.position;
        }
    }
}

//==============================================================================
void Axis::paint (juce::Graphics& g)
{
    // An empty or reversed range draws nothing, not even the title or custom ticks.
    if (maximum - minimum <= 0.0)
        return;

    g.setFont (font);

    for (const auto& tick : ticks)
        drawTick (g, tick);

    drawTitle (g);
}

void Axis::drawTick (juce::Graphics& g, const Tick& tick) const
{
    const auto e = positionToCoordinate (tick.position);
    const auto w = font.getStringWidthFloat (tick.label);
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    juce::Line<float> line;
    juce::Point<float> labelAt;

    switch (placement)
    {
        case verticalRight:
            line = { width, e, width - tickLength, e };
            labelAt = { width - tickLength - w - labelGap, e - labelHeight / 2.0f };
            break;
        case horizontalBottom:
            line = { e, height - tickLength, e, height };
            // The label height is cut to a whole number here just as in the drawText call below,
            // so the text box ends exactly where the tick begins.
            labelAt = { e - w / 2.0f, height - tickLength - static_cast<float> (static_cast<int> (labelHeight)) };
            break;
        case verticalLeft:
            line = { 0.0f, e, tickLength, e };
            labelAt = { tickLength + labelGap, e - labelHeight / 2.0f };
            break;
        case horizontalTop:
            line = { e, 0.0f, e, tickLength };
            labelAt = { e - w / 2.0f, tickLength };
            break;
        default: return;
    }

    g.setColour (findColour (BaseTheme::axisLineColourId));
    g.drawLine (line, 0.5f);

    g.setColour (findColour (BaseTheme::axisTextColourId));
    g.drawText (tick.label, static_cast<int> (labelAt.x), static_cast<int> (labelAt.y), static_cast<int> (w),
                static_cast<int> (labelHeight), juce::Justification::centredLeft, false);
}

void Axis::drawTitle (juce::Graphics& g) const
{
    if (title.isEmpty())
        return;

    g.setColour (findColour (BaseTheme::axisTextColourId));

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // Restores the context on return, so the rotation used for vertical titles does not leak into
    // later drawing.
    const juce::Graphics::ScopedSaveState keepTransform (g);

    switch (placement)
    {
        case verticalRight:
            // Reads upwards, centred on the height, baseline labelHeight in from the left edge.
            g.addTransform (
                juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (labelHeight, height / 2.0f));
            g.drawSingleLineText (title, 0, 0, juce::Justification::horizontallyCentred);
            break;
        case horizontalBottom:
            // The baseline lies 1.6 label heights below the top, on the side away from the ticks.
            g.drawSingleLineText (title, static_cast<int> (width / 2.0f), static_cast<int> (1.6f * labelHeight),
                                  juce::Justification::horizontallyCentred);
            break;
        case verticalLeft:
            // Mirrors the other vertical case: the ticks are on the left, so the baseline is
            // placed labelHeight in from the right edge.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                                .translated (width - labelHeight, height / 2.0f));
            g.drawSingleLineText (title, 0, 0, juce::Justification::horizontallyCentred);
            break;
        case horizontalTop:
            g.drawSingleLineText (title, static_cast<int> (width / 2.0f), static_cast<int> (height - labelHeight),
                                  juce::Justification::horizontallyCentred);
            break;
        default: break;
    }
}

} // namespace kelm::ui
