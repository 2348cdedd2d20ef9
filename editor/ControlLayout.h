#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelm::editor
{

/** Where an edge of a control's bounds is measured from: the editor's origin, its width or
    height, or a point of the editor's layout that depends on its size. */
enum class LayoutAnchor
{
    origin,
    width,
    height,
    panelHeight,   ///< height of each of the two right-hand panels
    lowerPanelTop, ///< top of the lower right-hand panel
    lowerPanelBottom,
    faderMiddle, ///< half the height that the level faders lose to the rest of the editor
    presetAreaX  ///< left edge of the header's preset area, once the header is laid out
};

/** One coordinate of a control's bounds: an anchor plus a distance in pixels. */
struct LayoutCoordinate
{
    /** Not explicit: a bare number in a table row is a distance from the origin. */
    constexpr LayoutCoordinate (int pixels) noexcept : offset (pixels) {}
    constexpr LayoutCoordinate (LayoutAnchor from, int pixels) noexcept : anchor (from), offset (pixels) {}

    LayoutAnchor anchor = LayoutAnchor::origin;
    int offset = 0;
};

/** A control's bounds as data: each of x, y, width and height is a coordinate. */
struct ControlBounds
{
    LayoutCoordinate x, y, width, height;
};

/** The positions that the anchors stand for at one size of an editor. Message thread. */
struct LayoutFrame
{
    int width = 0;
    int height = 0;
    int panelHeight = 0;
    int lowerPanelTop = 0;
    int faderMiddle = 0;
    int presetAreaX = 0;

    int resolve (LayoutCoordinate coordinate) const noexcept;
    juce::Rectangle<int> resolve (const ControlBounds& bounds) const noexcept;
};

} // namespace kelm::editor
