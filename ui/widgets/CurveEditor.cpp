/*
 * Maps normalised curves and points to pixels, paints them in layers, and turns mouse gestures
 * into point moves, selections and listener calls. A press is hit-tested and sets the current
 * point and a drag state; later drag events are handled by that state, and the release returns it
 * to idle. During a press or drag a point travels as a copy through the callbacks and is stored
 * afterwards. A listener may delete the editor, which callListeners reports by returning false,
 * and no member may be touched after that. Painting reads the same state and, during a gesture,
 * also places the value text beside the current point.
 */
#include "ui/widgets/CurveEditor.h"

#include "ui/theme/BaseTheme.h"

#include <cmath>

namespace kelm::ui
{
namespace
{
constexpr float normalisedLimit = 2.0f; // points and curves are drawn up to -2 and 2
constexpr int dragThresholdPixels = 3;  // a press becomes a drag beyond this distance
// Serves as both font height and box height of the value text. The 6.5 in paintValueText is half
// of it, so the two must change together.
constexpr float valueTextHeight = 13.0f;
constexpr int shadowDepth = 6;

const juce::Colour crosshairColour { 0xff808080 };

/** The marker of a point shape in unit coordinates around the origin; empty for unknown shapes. */
juce::Path markerPath (int shape)
{
    juce::Path path;

    switch (shape)
    {
        case CurveEditor::ControlPoint::circle: path.addEllipse (-0.5f, -0.5f, 1.0f, 1.0f); break;
        case CurveEditor::ControlPoint::square: path.addRectangle (-0.5f, -0.5f, 1.0f, 1.0f); break;
        // The y axis points down on the screen, so at rotation 0 the tip (0, 0.25) is at the
        // bottom. A point's default rotation of 2 quarter turns puts the tip at the top.
        case CurveEditor::ControlPoint::triangle: path.addTriangle (-0.5f, -0.25f, 0.0f, 0.25f, 0.5f, -0.25f); break;
        case CurveEditor::ControlPoint::tShape:
            path.startNewSubPath (-0.5f, -0.25f);
            path.lineTo (0.5f, -0.25f);
            path.lineTo (0.5f, -0.05f);
            path.lineTo (0.1f, -0.05f);
            path.lineTo (0.1f, 0.25f);
            path.lineTo (-0.1f, 0.25f);
            path.lineTo (-0.1f, -0.05f);
            path.lineTo (-0.5f, -0.05f);
            path.closeSubPath();
            break;
        default: break;
    }

    return path;
}
} // namespace

//==============================================================================
Curve::Curve (const juce::Array<juce::Point<float>>& newPoints, juce::Colour newLineColour, juce::Colour newFillColour,
              float newThickness)
    : points (newPoints),
      fillColour (newFillColour),
      lineColour (newLineColour),
      thickness (newThickness)
{
}

//==============================================================================
void CurveEditor::Listener::curvePointDragStarted (CurveEditor*, int, ControlPoint&) {}
void CurveEditor::Listener::curvePointDragEnded (CurveEditor*, int, ControlPoint&) {}
void CurveEditor::Listener::curvePointMoved (CurveEditor*, int, ControlPoint&) {}
void CurveEditor::Listener::curvePointSelected (CurveEditor*, int) {}
void CurveEditor::Listener::curvePointDoubleClicked (CurveEditor*, int, const ControlPoint&) {}
void CurveEditor::Listener::curveBackgroundDoubleClicked (CurveEditor*, const juce::Point<float>&, int) {}
void CurveEditor::Listener::curveBackgroundClicked (CurveEditor*, const juce::Point<float>&, const juce::ModifierKeys&) {}

void CurveEditor::Listener::getCurveCursorText (CurveEditor*, const juce::Point<float>&, juce::String& text)
{
    // Emptying the text, rather than leaving it alone, is what lets updateCrosshair see that no
    // listener answered and fall back to the getCursorText hook.
    text.clear();
}

//==============================================================================
CurveEditor::CurveEditor()
{
    setSize (320, 200);
}

CurveEditor::~CurveEditor() = default;

void CurveEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void CurveEditor::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

template <typename Callback>
bool CurveEditor::callListeners (Callback&& callback)
{
    // Last registered first, over a copy of the list: a callback may remove listeners (those
    // not yet called are skipped) or even delete this editor, which ends the walk and tells the
    // caller to stop.
    const BailOutChecker checker (this);
    // The walk runs over this local copy because the member list may shrink during a callback, or
    // be gone altogether. A listener added by a callback is not in the copy and first hears of the
    // next event.
    const auto registered = listeners;

    for (int i = registered.size() - 1; i >= 0; --i)
    {
        auto* listener = registered.getUnchecked (i);

        if (! listeners.contains (listener))
            continue;

        callback (*listener);

        // Must come directly after the callback: the next round reads the member list again, which
        // no longer exists once the editor is deleted.
        if (checker.shouldBailOut())
            return false;
    }

    return true;
}

//==============================================================================
void CurveEditor::setCurve (int id, const Curve& curve)
{
    const juce::ScopedLock lock (curveLock);
    curves[id] = curve;
}

void CurveEditor::removeCurve (int id)
{
    bool removed = false;

    {
        // The lock ends with this inner block, so it is not held while the repaint is requested
        // below.
        const juce::ScopedLock lock (curveLock);
        removed = curves.erase (id) > 0;
    }

    if (! removed)
        return;

    // Curves may be removed from another thread; the framework repaints on the message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint();
        return;
    }

    // Requests made before the message thread gets round to them merge into a single repaint.
    asyncRepaint.triggerAsyncUpdate();
}

Curve CurveEditor::getCurve (int id) const
{
    const juce::ScopedLock lock (curveLock);
    const auto found = curves.find (id);
    // Returned by value, since a reference into the map could be changed or erased by another
    // thread as soon as the lock is released.
    return found != curves.end() ? found->second : Curve();
}

bool CurveEditor::hasCurve (int id) const
{
    const juce::ScopedLock lock (curveLock);
    return curves.count (id) > 0;
}

void CurveEditor::setPoint (int id, const ControlPoint& point)
{
    points[id] = point;
}

void CurveEditor::removePoint (int id)
{
    // currentPoint and hoveredPoint may go on naming the erased id. That is why the drag code asks
    // hasPoint before it stores anything, and why getPoint answers unknown ids with a default
    // record.
    points.erase (id);
}

CurveEditor::ControlPoint CurveEditor::getPoint (int id) const
{
    const auto found = points.find (id);
    return found != points.end() ? found->second : ControlPoint();
}

bool CurveEditor::hasPoint (int id) const
{
    return points.count (id) > 0;
}

void CurveEditor::setCursorText (const juce::String& text)
{
    cursorText = text;
}

void CurveEditor::setGridLines (const std::vector<float>& horizontalLines, const std::vector<float>& verticalLines)
{
    horizontalGridLines = horizontalLines;
    verticalGridLines = verticalLines;
}

void CurveEditor::setGridAxes (Axis* xAxisToUse, Axis* yAxisToUse)
{
    xAxis = xAxisToUse;
    yAxis = yAxisToUse;
}

void CurveEditor::setMargins (float horizontal, float vertical)
{
    // The mapping functions read the margins on every call, so hit tests follow new values at
    // once, while the picture changes only with the next repaint.
    marginX = horizontal;
    marginY = vertical;
}

void CurveEditor::deselectAll()
{
    for (auto& entry : points)
        entry.second.selected = false;
}

int CurveEditor::hitTestPoint (juce::Point<int> position) const
{
    int hitId = -1;
    int hitDistance = 0;
    bool found = false;

    for (const auto& [id, point] : points)
    {
        const auto cx = static_cast<int> (xToPixel (point.x));
        const auto cy = static_cast<int> (yToPixel (point.y));
        // The size is cut to whole pixels, so a point smaller than 1 pixel cannot be hit.
        const auto s = static_cast<int> (point.size);

        // The square is half open: with a centre of 100 and a size of 6 it covers pixels 94 to
        // 105, and 106 is already outside.
        if (cx - s <= position.x && position.x < cx + s && cy - s <= position.y && position.y < cy + s)
        {
            // Distances are cut to whole pixels as well, so 2.2 and 2.8 count as a tie, which the
            // lower id wins because the map is walked in id order.
            const auto distance = static_cast<int> (
                position.toFloat().getDistanceFrom ({ static_cast<float> (cx), static_cast<float> (cy) }));

            // Strictly nearer only: on a tie the point met first stays.
            if (! found || distance < hitDistance)
            {
                hitId = id;
                hitDistance = distance;
                found = true;
            }
        }
    }

    return hitId;
}

//==============================================================================
float CurveEditor::xToPixel (float x) const noexcept
{
    // The margin is taken off both sides. At width 320 without a margin the span is 319, so x = 0
    // gives pixel 1 and x = 1 gives 320; with a margin of 10 the span is 299 and the ends lie at
    // 11 and 310.
    const auto span = static_cast<float> (getWidth()) - 1.0f - 2.0f * marginX;
    return span * juce::jlimit (-normalisedLimit, normalisedLimit, x) + 1.0f + marginX;
}

float CurveEditor::yToPixel (float y) const noexcept
{
    const auto span = static_cast<float> (getHeight()) - 1.0f - 2.0f * marginY;
    // Flipped, because pixels count downwards and y upwards. At height 200 without a margin, y = 1
    // gives 1, y = 0 gives 200 and y = 0.25 gives 199 * 0.75 + 1 = 150.25.
    return span * (1.0f - juce::jlimit (-normalisedLimit, normalisedLimit, y)) + 1.0f + marginY;
}

float CurveEditor::pixelToX (float px) const noexcept
{
    const auto span = static_cast<float> (getWidth()) - 1.0f - 2.0f * marginX;

    // A plot without width has no positions to tell apart.
    if (span <= 0.0f)
        return 0.0f;

    // The inverse of xToPixel, but clamped to the plot: at width 320 without a margin, pixel 160.5
    // gives 159.5 / 319 = 0.5, and a pointer left of the plot gives 0. Positions between -2 and 0
    // or between 1 and 2 therefore do not survive a round trip.
    return juce::jlimit (0.0f, 1.0f, (px - 1.0f - marginX) / span);
}

float CurveEditor::pixelToY (float py) const noexcept
{
    const auto span = static_cast<float> (getHeight()) - 1.0f - 2.0f * marginY;

    if (span <= 0.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, 1.0f - (py - 1.0f - marginY) / span);
}

juce::Point<float> CurveEditor::toPixels (juce::Point<float> normalised) const noexcept
{
    return { xToPixel (normalised.x), yToPixel (normalised.y) };
}

juce::Point<float> CurveEditor::toNormalised (juce::Point<float> pixels) const noexcept
{
    return { pixelToX (pixels.x), pixelToY (pixels.y) };
}

//==============================================================================
void CurveEditor::pointMoved (int, ControlPoint&) {}
void CurveEditor::pointSelected (int) {}
void CurveEditor::pointDoubleClicked (int, const ControlPoint&) {}
void CurveEditor::backgroundDoubleClicked (const juce::Point<float>&, int) {}
void CurveEditor::backgroundClicked (const juce::Point<float>&, const juce::ModifierKeys&) {}

void CurveEditor::getCursorText (const juce::Point<float>&, juce::String& text)
{
    text.clear();
}

//==============================================================================
bool CurveEditor::selectCurrentPoint (int id)
{
    // Set before anything is called, so hooks and listeners that ask getCurrentPoint already get
    // the new id. The selected flag of the point is a separate matter and stays as it is.
    currentPoint = id;
    pointSelected (id);
    return callListeners ([this, id] (Listener& l) { l.curvePointSelected (this, id); });
}

void CurveEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const auto id = hitTestPoint (position);

    // Pressing the point that is already current reports no new selection, but still goes on to
    // pressPoint below.
    if (id != currentPoint)
    {
        if (selectionEnabled && id >= 0)
        {
            // The lookup cannot fail: hitTestPoint has just found this id in the same map.
            const auto& point = points.at (id);
            const auto addsToSelection = event.mods.isShiftDown() || event.mods.isCtrlDown();

            // Pressing a point that is already selected keeps the whole group, and so does Shift
            // or Ctrl. Only a plain press on an unselected, selectable point starts a new
            // selection.
            if (point.selectable && ! point.selected && ! addsToSelection)
                deselectAll();
        }

        if (! selectCurrentPoint (id))
            return;
    }

    if (currentPoint < 0)
    {
        // With selection off the drag state stays idle, so dragging from the background has no
        // effect and the release reports a background click.
        if (selectionEnabled)
            startRubberBand (position);

        return;
    }

    pressPoint();
}

void CurveEditor::startRubberBand (juce::Point<int> position)
{
    dragState = rubberBanding;

    // No point may be current while the band is open: updateRubberBand relies on -1 to recognise
    // the first point it catches.
    if (! selectCurrentPoint (-1))
        return;

    // Happens whatever modifier keys are held, so a new band always starts from an empty
    // selection.
    deselectAll();
    rubberBandStart = position;
    rubberBand = { position.x, position.y, 0, 0 };
    setMouseCursor (juce::MouseCursor::NormalCursor);
    textVisible = false;
    crosshairShown = false;
    repaint();
}

void CurveEditor::pressPoint()
{
    dragState = pressedOnPoint;

    const auto id = currentPoint;
    auto point = getPoint (id);
    // Changes only the copy. Both callbacks below get this same copy, so what a listener alters in
    // curvePointDragStarted is also passed on to curvePointMoved and stored at the end.
    point.selected = point.selectable && selectionEnabled;

    if (! callListeners ([this, id, &point] (Listener& l) { l.curvePointDragStarted (this, id, point); }))
        return;
    if (! callListeners ([this, id, &point] (Listener& l) { l.curvePointMoved (this, id, point); }))
        return;

    // A listener may have removed the point; storing it would bring it back.
    if (hasPoint (id))
        points[id] = point;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    textVisible = false;
    crosshairShown = false;
    repaint();
}

void CurveEditor::mouseDrag (const juce::MouseEvent& event)
{
    switch (dragState)
    {
        case pressedOnPoint:
        {
            // Ties to even, as the framework rounds. The event that crosses the threshold only
            // starts the drag, so a shaky click never moves the point.
            const auto distance = std::lrint (event.mouseDownPosition.getDistanceFrom (event.position));

            // A distance of 3.4 rounds to 3 and keeps the press, 3.5 rounds to 4 and starts the
            // drag. From then on the distance is no longer looked at, so the point also follows
            // the pointer back to where it was pressed.
            if (distance > dragThresholdPixels)
                dragState = draggingPoint;

            break;
        }
        case draggingPoint: dragPoint (event); break;
        case rubberBanding: updateRubberBand (event.getPosition()); break;
        default: break;
    }
}

void CurveEditor::dragPoint (const juce::MouseEvent& event)
{
    const auto id = currentPoint;

    // A callback or the owner may have removed the point in mid-drag; getPoint would then supply a
    // default record for an id that is gone.
    if (! hasPoint (id))
        return;

    auto point = getPoint (id);
    const auto alt = event.mods.isAltDown();
    const auto shift = event.mods.isShiftDown();

    // Alt keeps x (moves vertically only); Alt with Shift keeps y.
    if (! alt || shift)
        point.x = pixelToX (event.position.x);
    if (! alt || ! shift)
        point.y = pixelToY (event.position.y);

    // The hook runs first, so a subclass can limit or snap the position and the listeners see the
    // corrected point.
    pointMoved (id, point);

    if (! callListeners ([this, id, &point] (Listener& l) { l.curvePointMoved (this, id, point); }))
        return;

    if (hasPoint (id))
        points[id] = point;

    repaint();
}

void CurveEditor::updateRubberBand (juce::Point<int> position)
{
    // Built from two opposite corners in either order, so the band may be dragged in any direction
    // without getting a negative size.
    rubberBand = juce::Rectangle<int> (rubberBandStart, position);

    // Ids first: the selection callbacks below may change the points.
    std::vector<int> ids;
    ids.reserve (points.size());
    for (const auto& entry : points)
        ids.push_back (entry.first);

    for (const auto id : ids)
    {
        const auto found = points.find (id);

        // An earlier callback in this loop may have removed the point.
        if (found == points.end())
            continue;

        auto& point = found->second;
        const auto inside = rubberBand.contains (toPixels ({ point.x, point.y }).roundToInt());
        // Assigned both ways: a point that drops out of the band when it shrinks loses its flag
        // again. The flag is written before the callback below, which may erase the point and
        // leave this reference dangling.
        point.selected = inside && point.selectable;

        // Only the first point caught becomes current, and it stays so even if the band later
        // leaves it.
        if (inside && currentPoint < 0 && ! selectCurrentPoint (id))
            return;
    }

    repaint();
}

void CurveEditor::mouseUp (const juce::MouseEvent& event)
{
    textVisible = false;

    // A rubber band that caught a point has made it current, so its release takes the other branch
    // and is reported as the end of a drag on that point.
    if (currentPoint < 0)
    {
        const auto normalised = toNormalised (event.position);
        const auto modifiers = event.mods;
        backgroundClicked (normalised, modifiers);

        if (! callListeners ([this, normalised, modifiers] (Listener& l)
                             { l.curveBackgroundClicked (this, normalised, modifiers); }))
            return;
    }
    else
    {
        const auto id = currentPoint;
        auto point = getPoint (id);

        if (! callListeners ([this, id, &point] (Listener& l) { l.curvePointDragEnded (this, id, point); }))
            return;

        repaint();
    }

    if (dragState != idle)
    {
        // Reset only after the callbacks, so a listener can still learn from getDragState which
        // gesture is ending.
        dragState = idle;
        repaint();
    }
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A third quick click would otherwise count as another double click.
    if (event.getNumberOfClicks() >= 3)
        return;

    const auto hitId = hitTestPoint (event.getPosition());

    if (currentPoint < 0)
    {
        const auto normalised = toNormalised (event.position);
        backgroundDoubleClicked (normalised, currentPoint);
        // The result can be ignored, as no member is used afterwards.
        callListeners ([this, normalised] (Listener& l) { l.curveBackgroundDoubleClicked (this, normalised, 0); });
        return;
    }

    const auto id = currentPoint;
    // A copy, so that the record stays valid for the listeners even if the hook or one of them
    // removes the point.
    const auto point = getPoint (id);
    pointDoubleClicked (hitId, point);
    callListeners ([this, id, &point] (Listener& l) { l.curvePointDoubleClicked (this, id, point); });
}

void CurveEditor::mouseMove (const juce::MouseEvent& event)
{
    // Hover and crosshair stay frozen during a gesture.
    if (dragState != idle)
        return;

    const auto hit = hitTestPoint (event.getPosition());

    if (hit != hoveredPoint)
    {
        hoveredPoint = hit;
        repaint();
    }

    updateCrosshair (event.mods.isAltDown(), event.position);

    // updateCrosshair repaints only when it switches off, so a crosshair that follows the pointer
    // needs this.
    if (textVisible)
        repaint();
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    dragState = idle;
    textVisible = false;
    repaint();
}

void CurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Lets the crosshair come and go with Alt while the mouse is at rest, when mouseMove is not
    // called. The event carries no position, so the pointer is asked for it.
    updateCrosshair (modifiers.isAltDown() && dragState == idle, getMouseXYRelative().toFloat());
}

void CurveEditor::updateCrosshair (bool on, juce::Point<float> position)
{
    if (! on || ! crosshairEnabled)
    {
        // Remembered before the flags are cleared, so that ordinary mouse moves without a
        // crosshair cause no repaint.
        const auto wasShown = crosshairShown || textVisible;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        crosshairShown = false;
        textVisible = false;

        if (wasShown)
            repaint();

        return;
    }

    grabKeyboardFocus();
    crosshairShown = true;
    textVisible = true;
    setMouseCursor (juce::MouseCursor::NoCursor);
    textPosition = position;

    const auto normalised = toNormalised (position);

    // Every listener writes into the same member, replacing any text set through setCursorText.
    // The first registered is called last and so has the final word; if it keeps the default, it
    // empties what the others wrote.
    if (! callListeners ([this, normalised] (Listener& l) { l.getCurveCursorText (this, normalised, cursorText); }))
        return;

    if (cursorText.isEmpty())
        getCursorText (normalised, cursorText);
}

//==============================================================================
void CurveEditor::paint (juce::Graphics& g)
{
    g.setColour (findColour (BaseTheme::curveEditorBackgroundColourId));
    g.fillRect (g.getClipBounds());

    paintGrid (g);

    if (dragState == rubberBanding)
        paintRubberBand (g);

    paintGuides (g);
    paintCurves (g);
    paintPoints (g);

    // Has to follow paintPoints, which switches the text on for the current point during a
    // gesture.
    if (textVisible)
        paintValueText (g);

    g.setColour (findColour (BaseTheme::curveEditorOutlineColourId));
    g.drawRect (getLocalBounds(), 1);

    paintInnerShadow (g);
}

void CurveEditor::paintGrid (juce::Graphics& g) const
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // Read afresh at each paint, so the grid follows changes to the axis. The x axis crosses the
    // plot with vertical lines, the y axis with horizontal ones.
    const auto verticals = xAxis != nullptr ? xAxis->getTickPositions() : verticalGridLines;
    const auto horizontals = yAxis != nullptr ? yAxis->getTickPositions() : horizontalGridLines;

    g.setColour (findColour (BaseTheme::curveEditorGridColourId));

    for (const auto x : verticals)
    {
        const auto px = xToPixel (x);
        g.drawLine (px, 0.0f, px, height, 0.5f);
    }

    for (const auto y : horizontals)
    {
        const auto py = yToPixel (y);
        g.drawLine (0.0f, py, width, py, 0.5f);
    }
}

void CurveEditor::paintRubberBand (juce::Graphics& g) const
{
    // The cast selects the 8-bit overload of withAlpha, where 0x1a is 26 of 255, about a tenth; a
    // plain int would be ambiguous with the float overload.
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1a)));
    g.fillRect (rubberBand);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x4c)));
    g.drawRect (rubberBand, 1);
}

void CurveEditor::paintGuides (juce::Graphics& g) const
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    for (const auto& entry : points)
    {
        const auto& point = entry.second;
        g.setColour (point.colour);

        // Whole pixels: a guide is a crisp 1-pixel line, not a blurred pair of half-covered rows.
        if ((point.guides & ControlPoint::horizontalGuide) != 0)
            g.drawHorizontalLine (static_cast<int> (yToPixel (point.y)), 0.0f, width);

        if ((point.guides & ControlPoint::verticalGuide) != 0)
            g.drawVerticalLine (static_cast<int> (xToPixel (point.x)), 0.0f, height);
    }
}

void CurveEditor::paintCurves (juce::Graphics& g) const
{
    // Held until the last curve is drawn, so a setCurve on another thread waits for the painting
    // to finish.
    const juce::ScopedLock lock (curveLock);

    for (const auto& entry : curves)
        paintCurve (g, entry.second);
}

void CurveEditor::paintCurve (juce::Graphics& g, const Curve& curve) const
{
    const auto count = curve.points.size();

    if (count < 2)
        return;

    // The end points give only their heights: the line always reaches both edges.
    const auto width = static_cast<float> (getWidth());
    juce::Path line;
    line.startNewSubPath (0.0f, yToPixel (curve.points.getFirst().y));

    // Skips both end points. With just two points it does not run, and the curve is a straight
    // line between the two heights.
    for (int i = 1; i < count - 1; ++i)
        line.lineTo (toPixels (curve.points.getReference (i)));

    line.lineTo (width, yToPixel (curve.points.getLast().y));

    if (! curve.lineColour.isTransparent())
    {
        g.setColour (curve.lineColour);
        g.strokePath (line, juce::PathStrokeType (curve.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (! curve.fillColour.isTransparent())
    {
        // The fill level ignores the margins, so level 0 is the bottom edge.
        const auto baseline = (static_cast<float> (getHeight()) - 1.0f) * (1.0f - curve.fillLevel) + 1.0f;
        // A copy of the line, closed down to the baseline. It is filled after the stroke, so the
        // fill also covers the half of the line's thickness that lies inside the area.
        auto area = line;
        area.lineTo (width, baseline);
        area.lineTo (0.0f, baseline);
        area.closeSubPath();

        g.setColour (curve.fillColour);
        g.fillPath (area);
    }
}

void CurveEditor::paintPoints (juce::Graphics& g)
{
    for (const auto& [id, point] : points)
    {
        paintPoint (g, id, point);

        // The value text follows the dragged point: below it in the upper half, above it in
        // the lower half, so the finger-side of the plot stays clear.
        if (dragState != idle && id == currentPoint)
        {
            const auto centre = toPixels ({ point.x, point.y });
            // Painting changes state here, which is why this method is not const. The text
            // therefore appears with the first paint after a press, although pressPoint has just
            // hidden it, and mouseUp hides it again.
            textVisible = true;
            // With a size of 6 the text is placed 20 pixels below the centre or 12 above it.
            textPosition = point.y > 0.5f ? juce::Point<float> (centre.x, centre.y + 2.0f * point.size + 8.0f)
                                          : juce::Point<float> (centre.x, centre.y - 2.0f * point.size);
        }
    }
}

void CurveEditor::paintPoint (juce::Graphics& g, int id, const ControlPoint& point) const
{
    const auto centre = toPixels ({ point.x, point.y });
    const auto colour = id == hoveredPoint ? point.colour.brighter (0.5f) : point.colour;

    const auto marker = markerPath (point.shape);

    if (! marker.isEmpty())
    {
        auto path = marker;
        // The order matters: the marker is turned and scaled while still centred on the origin,
        // and only then moved to its place. It ends up size pixels wide, half as wide as the
        // square that hitTestPoint accepts.
        path.applyTransform (
            juce::AffineTransform::rotation (static_cast<float> (point.rotation) * juce::MathConstants<float>::halfPi)
                .scaled (point.size)
                .translated (centre));

        if (point.selected)
        {
            g.setColour (juce::Colours::white);
            // Drawn before the fill, which covers the inner half of the stroke and leaves a white
            // rim of 1.25 pixels.
            g.strokePath (path, juce::PathStrokeType (2.5f));
        }

        g.setColour (colour);
        g.fillPath (path);
    }

    if (point.label.isNotEmpty())
    {
        g.setColour (findColour (BaseTheme::curveEditorPointColourId));
        g.setFont (juce::Font (point.size));
        // Font height and box are both the marker size, so the label grows with the marker.
        g.drawText (point.label,
                    juce::Rectangle<float> (centre.x - point.size / 2.0f, centre.y - point.size / 2.0f, point.size, point.size),
                    juce::Justification::centred, false);
    }
}

void CurveEditor::paintValueText (juce::Graphics& g) const
{
    if (cursorText.isEmpty())
        return;

    const juce::Font font (valueTextHeight);
    const auto width = static_cast<float> (getWidth());
    const auto textWidth = std::ceil (font.getStringWidthFloat (cursorText)) + 2.0f;
    juce::Rectangle<float> box;

    if (crosshairShown)
    {
        g.setColour (crosshairColour);
        g.drawHorizontalLine (static_cast<int> (textPosition.y), 0.0f, width);
        g.drawVerticalLine (static_cast<int> (textPosition.x), 0.0f, static_cast<float> (getHeight()));

        // With a width of 320 and a text 40 wide, a pointer at 279 still fits and the box starts
        // at 280; at 280 it flips to the left and starts at 240.
        const auto fitsRight = width > textWidth + textPosition.x;
        const auto left = fitsRight ? textPosition.x + 1.0f : textPosition.x - textWidth;
        box = { left, 1.0f, textWidth, valueTextHeight };
        g.fillRect (box);
    }
    else
    {
        auto left = textPosition.x - textWidth / 2.0f;
        const auto top = static_cast<float> (static_cast<int> (textPosition.y - 6.5f));

        if (left + textWidth > width)
            left = width - textWidth;
        // Tested last, so a text wider than the editor starts at the left edge and is cut off on
        // the right.
        if (left < 0.0f)
            left = 0.0f;

        box = { left, top, textWidth, valueTextHeight };
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillRect (box);
    }

    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (cursorText, box, juce::Justification::topLeft, false);
}

void CurveEditor::paintInnerShadow (juce::Graphics& g) const
{
    auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel());

    // The shadow colour comes from BaseTheme, so under a different look and feel there is no
    // shadow.
    if (theme == nullptr)
        return;

    const auto shadow = theme->getShadowColour();

    if (shadow.isTransparent())
        return;

    const auto depth = static_cast<float> (shadowDepth);
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, depth, false));
    g.fillRect (0, 0, getWidth(), shadowDepth);
    // The second strip runs down the left edge. The two overlap in the top left corner, which
    // comes out darker when the shadow is translucent.
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, juce::Colours::transparentBlack, depth, 0.0f, false));
    g.fillRect (0, 0, shadowDepth, getHeight());
}

} // namespace kelm::ui
