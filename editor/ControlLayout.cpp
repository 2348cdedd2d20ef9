/*
 * Turns anchored coordinates into pixels for one editor size by adding each offset to its anchor's
 * position.
 */
#include "editor/ControlLayout.h"

namespace kelm::editor
{

int LayoutFrame::resolve (LayoutCoordinate coordinate) const noexcept
{
    switch (coordinate.anchor)
    {
        case LayoutAnchor::origin: return coordinate.offset;
        case LayoutAnchor::width: return width + coordinate.offset;
        case LayoutAnchor::height: return height + coordinate.offset;
        case LayoutAnchor::panelHeight: return panelHeight + coordinate.offset;
        case LayoutAnchor::lowerPanelTop: return lowerPanelTop + coordinate.offset;
        // With lowerPanelTop 300, panelHeight 200 and offset -10, this gives 490.
        case LayoutAnchor::lowerPanelBottom: return lowerPanelTop + panelHeight + coordinate.offset;
        case LayoutAnchor::faderMiddle: return faderMiddle + coordinate.offset;
        case LayoutAnchor::presetAreaX: return presetAreaX + coordinate.offset;
    }
    return coordinate.offset;
}

juce::Rectangle<int> LayoutFrame::resolve (const ControlBounds& bounds) const noexcept
{
    // Sizes resolve like positions, so a width of anchor width and offset -20 is 380 in a 400
    // pixel editor.
    return { resolve (bounds.x), resolve (bounds.y), resolve (bounds.width), resolve (bounds.height) };
}

} // namespace kelm::editor
