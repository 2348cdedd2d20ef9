#pragma once

#include "framework/util/BaseValueMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace kelm::ui
{

/** A scale drawn beside a display: tick marks with value labels along one edge, and a title.

    Ticks are either computed from the range through a value mapping (a logarithmic frequency
    scale, say) with a 1-2-5 step rule that keeps labels from crowding, or taken from a custom
    list from which crowded entries are dropped. Every setter recomputes the ticks at once, so
    they always match the current size, range, mapping and mode.

    The axis takes no mouse input: clicks reach whatever lies beneath it. Tick lines use
    BaseTheme::axisLineColourId, labels and title BaseTheme::axisTextColourId.

    Message thread only. */
class Axis : public juce::Component
{
public:
    /** One tick: its label and its position as a fraction 0..1 along the scale from the
        minimum end. */
    struct Tick
    {
        juce::String label;
        float position = 0.0f;
    };

    /** Which edge carries the ticks. */
    enum Placement
    {
        verticalRight = 0,    ///< ticks on the right edge, labels to their left, title along the left edge
        horizontalBottom = 1, ///< ticks on the bottom edge, labels above them, title at the top
        verticalLeft = 2,     ///< ticks on the left edge, labels to their right, title along the right edge
        horizontalTop = 3     ///< ticks on the top edge, labels below them, title at the bottom
    };

    Axis();
    ~Axis() override;

    //==============================================================================
    /** Each setter stores its value, recomputes the ticks for the current mode and repaints. */
    void setRange (double minimum, double maximum);
    void setPlacement (int placement);
    void setLabelMargin (int pixels);
    /** Null means the identity mapping. */
    void setValueMapping (std::shared_ptr<kelm::BaseValueMapping> mapping);

    /** Switches to the custom list: the ticks become those entries that do not crowd the entry
        kept before them. Positions are fractions 0..1 along the scale. */
    void setCustomTicks (const std::vector<Tick>& ticks);

    /** The caller passes a translated text. Repaints. */
    void setTitle (const juce::String& newTitle);

    //==============================================================================
    std::pair<double, double> getRange() const noexcept { return { minimum, maximum }; }
    const juce::String& getTitle() const noexcept { return title; }
    int getPlacement() const noexcept { return placement; }
    /** The font of the tick labels and the title. */
    const juce::Font& getFont() const noexcept { return font; }

    /** The ticks shown now, in order. */
    const std::vector<Tick>& getTicks() const noexcept { return ticks; }

    /** The positions of the ticks shown now, in order (grid lines of a display beside the axis). */
    std::vector<float> getTickPositions() const;

    /** The pixel coordinate of a position 0..1: from the bottom up on a vertical scale, from the
        left on a horizontal one, labelMargin pixels in from each end. */
    float positionToCoordinate (float position) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;

private:
    enum TickMode
    {
        mappedTicks = 0,
        customTickList = 2
    };

    bool isVertical() const noexcept;
    void updateTicks();
    void updateMappedTicks();
    void updateCustomTicks();

    /** Position of value on the mapped scale, with s0, s1 the mapped ends. */
    double positionOf (double value, double s0, double s1) const;
    /** The smallest 1-2-5 step from value whose tick lies at least spacing further along. */
    double findStep (double value, double spacing, double s0, double s1) const;
    /** Minimum label distance as a fraction of the scale, for labels as wide as widestLabel. */
    double labelSpacing (float widestLabel) const;

    void drawTick (juce::Graphics& g, const Tick& tick) const;
    void drawTitle (juce::Graphics& g) const;

    int tickMode = mappedTicks;
    int placement = verticalRight;
    double minimum = 0.0;
    double maximum = 100.0;
    std::vector<Tick> ticks;
    std::vector<Tick> customTicks;
    int labelMargin = 17;
    float labelHeight = 12.0f;
    juce::String title;
    std::shared_ptr<kelm::BaseValueMapping> valueMapping;
    juce::Font font { 12.0f };
    float tickLength = 6.0f;
    float labelGap = 2.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Axis)
};

} // namespace kelm::ui
