/*
 * Works out a level meter's geometry in two steps: forStyle picks the metrics for an orientation,
 * and layOut turns them, with a size and a channel count, into rectangles. Nothing is kept between
 * calls, so a new size, channel count or style needs a new layOut.
 */
#include "ui/analyser/MeterLayout.h"

#include <algorithm>

namespace kelm::ui
{
namespace
{
constexpr int labelHeight = 18;
} // namespace

MeterLayout MeterLayout::forStyle (bool vertical, bool scaleHidden)
{
    MeterLayout layout;
    layout.vertical = vertical;
    // With the scale hidden the member defaults stay: margin and gap 1, no room for scale, marks
    // or texts.
    if (! scaleHidden)
    {
        layout.margin = 12;
        layout.scaleSize = vertical ? 30 : 18;
        layout.markDepth = 8;
        layout.textSize = vertical ? 18 : 36;
        layout.gap = 8;
        layout.hasLabel = true;
    }
    return layout;
}

MeterLayout::Parts MeterLayout::layOut (int width, int height, int speakers) const
{
    Parts parts;
    if (hasLabel)
        parts.label = juce::Rectangle<int>::leftTopRightBottom (scaleSize, height - labelHeight, width, height);

    const auto count = static_cast<std::size_t> (std::max (0, speakers));
    parts.bars.assign (count, {});
    parts.overloads.assign (count, {});
    parts.values.assign (count, {});
    // Leaves 4 pixels between overload field and bar; without marks the depth is 0, not -4.
    const int overloadDepth = markDepth >= 5 ? markDepth - 4 : 0;

    if (vertical)
    {
        // Each column includes the margin right of its bar: width 120 with two speakers gives (120
        // - 12 - 30) / 2 = 39, so bars are 27 wide at x 42 and 81.
        const int column = (width - margin - scaleSize) / std::max (1, speakers);
        for (std::size_t index = 0; index < count; ++index)
        {
            const juce::Rectangle<int> bar (scaleSize + margin + (int) index * column, margin + markDepth,
                                            std::max (1, column - margin), height - 2 * markDepth - 2 * margin - textSize);
            parts.bars[index] = bar;
            parts.overloads[index] = { bar.getX(), margin, bar.getWidth(), overloadDepth };
            parts.values[index] = { bar.getX() - 3, bar.getBottom(), std::max (0, bar.getWidth() + 6), textSize };
        }
        // Reaches one margin past both bar ends.
        parts.scale = { margin, markDepth, scaleSize, height - 2 * markDepth - textSize };
    }
    else
    {
        const int length = width - 2 * margin - textSize - markDepth;
        const int row = (height - 2 * margin - gap * (speakers - 1) - scaleSize - markDepth) / std::max (1, speakers);
        for (std::size_t index = 0; index < count; ++index)
        {
            const juce::Rectangle<int> bar (margin + textSize, margin + (int) index * (gap + row), length, std::max (1, row));
            parts.bars[index] = bar;
            parts.overloads[index] = { width - markDepth - margin + 4, bar.getY(), overloadDepth, bar.getHeight() };
            parts.values[index] = { margin, bar.getY(), textSize - 4, bar.getHeight() };
        }
        parts.scale = { textSize, height - margin - scaleSize - markDepth, length + 2 * margin, scaleSize };
    }
    return parts;
}

} // namespace kelm::ui
