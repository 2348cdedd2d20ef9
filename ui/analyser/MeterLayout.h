#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kelm::ui
{

/** Where the level meter's parts go: the metrics of the scale and the texts around the bars (by
    orientation, and whether the scale is shown), and from them one bar per channel with its
    overload field and value text, the scale and the label under the bars.

    A plain value; layOut allocates. */
struct MeterLayout
{
    /** The parts' bounds in the meter's coordinates. */
    struct Parts
    {
        std::vector<juce::Rectangle<int>> bars;
        std::vector<juce::Rectangle<int>> overloads;
        std::vector<juce::Rectangle<int>> values;
        juce::Rectangle<int> scale;
        juce::Rectangle<int> label;
    };

    /** The metrics of a meter with bars vertical or horizontal, with or without its scale. */
    static MeterLayout forStyle (bool vertical, bool scaleHidden);

    /** The parts of a meter of width by height with one bar per speaker. */
    Parts layOut (int width, int height, int speakers) const;

    bool vertical = true;
    int margin = 1;    // around the bars
    int scaleSize = 0; // the scale's depth across the bars
    int markDepth = 0; // room for the overload fields
    int textSize = 0;  // room for the value texts
    int gap = 1;       // between horizontal bars
    bool hasLabel = false;
};

} // namespace kelm::ui
