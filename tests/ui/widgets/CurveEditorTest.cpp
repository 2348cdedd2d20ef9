/*
 * These tests drive a CurveEditor by calling its mouse handlers and paint directly with hand-built
 * events and images. The recording listener and the recording editor subclass write into one
 * shared log, so a test can check which callbacks ran and also how hooks and listeners interleave.
 * The fixture remembers where the last press happened, so a drag or release should follow a press.
 * Later fixtures build on it: one enables selection and adds four points, the other installs a
 * theme and compares pixels. Tests clear the log between steps so that each expectation covers
 * only the last action.
 */
#include "ui/widgets/CurveEditor.h"

#include "ui/theme/BaseTheme.h"
#include "ui/theme/DarkTheme.h"
#include "ui/widgets/Axis.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::ui
{
namespace
{
using theme_test::coloursNear;
using theme_test::countPixels;
using Events = std::vector<std::string>;
using ControlPoint = CurveEditor::ControlPoint;

// Three decimals keep the log lines stable: pixel (220, 120) in the 257 x 129 editor is (219/256,
// 9/128) and becomes "0.855,0.070". Expected strings are built with the same function, so both
// sides round alike.
std::string text (juce::Point<float> p)
{
    return juce::String (p.x, 3).toStdString() + "," + juce::String (p.y, 3).toStdString();
}

/** Records every callback as a line of text into a shared log, tagged with its name. */
class RecordingListener : public CurveEditor::Listener
{
public:
    // The log is held by reference and not owned, so it has to outlive the listener. An empty name
    // leaves the lines untagged.
    RecordingListener (std::string listenerName, Events& eventLog) : name (std::move (listenerName)), log (eventLog) {}

    void curvePointDragStarted (CurveEditor*, int id, ControlPoint&) override { add ("dragStarted " + std::to_string (id)); }
    void curvePointDragEnded (CurveEditor*, int id, ControlPoint&) override { add ("dragEnded " + std::to_string (id)); }

    // The line is logged before onMoved runs, so it appears even if the handler removes the point.
    // The handler gets the same non-const reference as the listener and can therefore change the
    // point.
    void curvePointMoved (CurveEditor*, int id, ControlPoint& point) override
    {
        add ("moved " + std::to_string (id));
        if (onMoved)
            onMoved (point);
    }

    // onSelected runs last and nothing is touched after it, because a test uses it to delete the
    // editor that is making this call.
    void curvePointSelected (CurveEditor* editor, int id) override
    {
        add ("selected " + std::to_string (id));
        if (onSelected)
            onSelected (editor);
    }

    void curvePointDoubleClicked (CurveEditor*, int id, const ControlPoint&) override
    {
        add ("pointDoubleClicked " + std::to_string (id));
    }

    void curveBackgroundDoubleClicked (CurveEditor*, const juce::Point<float>& n, int value) override
    {
        add ("backgroundDoubleClicked " + text (n) + " " + std::to_string (value));
    }

    // Only Shift is written to the log. The hook version below logs no modifiers at all, so the
    // two lines for one click can differ by the " shift" suffix.
    void curveBackgroundClicked (CurveEditor*, const juce::Point<float>& n, const juce::ModifierKeys& mods) override
    {
        add ("backgroundClicked " + text (n) + (mods.isShiftDown() ? " shift" : ""));
    }

    // With an empty cursorText the base implementation answers, which lets a test see what the
    // editor shows when the listener supplies no text of its own. Otherwise the position is
    // appended, proving which coordinates were passed in.
    void getCurveCursorText (CurveEditor* editor, const juce::Point<float>& n, juce::String& cursor) override
    {
        if (cursorText.empty())
            CurveEditor::Listener::getCurveCursorText (editor, n, cursor);
        else
            cursor = cursorText + " " + text (n);
    }

    std::function<void (ControlPoint&)> onMoved;
    std::function<void (CurveEditor*)> onSelected;
    std::string cursorText;

private:
    void add (const std::string& line) { log.push_back (name.empty() ? line : name + ": " + line); }

    std::string name;
    Events& log;
};

/** Records the subclass hooks into the same log, prefixed "hook". */
class RecordingEditor : public CurveEditor
{
public:
    // Like the listener it keeps a reference to the log. Sharing one log is what makes the order
    // of "hook" lines and listener lines testable; two logs would lose it.
    explicit RecordingEditor (Events& eventLog) : log (eventLog) {}

    std::string hookCursorText;

protected:
    // The overrides only record and do not call the base versions. Drag start and drag end have no
    // hook here, so they show up in the log as listener lines alone.
    void pointMoved (int id, ControlPoint&) override { log.push_back ("hook moved " + std::to_string (id)); }
    void pointSelected (int id) override { log.push_back ("hook selected " + std::to_string (id)); }
    void pointDoubleClicked (int hitId, const ControlPoint&) override
    {
        log.push_back ("hook pointDoubleClicked " + std::to_string (hitId));
    }
    void backgroundDoubleClicked (const juce::Point<float>& n, int current) override
    {
        log.push_back ("hook backgroundDoubleClicked " + text (n) + " " + std::to_string (current));
    }
    void backgroundClicked (const juce::Point<float>& n, const juce::ModifierKeys&) override
    {
        log.push_back ("hook backgroundClicked " + text (n));
    }
    // This hook writes no log line; its effect is visible only through the editor's value text.
    void getCursorText (const juce::Point<float>&, juce::String& cursor) override { cursor = hookCursorText; }

private:
    Events& log;
};

// Gives the nested brace lists in the tests a definite type, so they can be written inline as the
// first argument of a Curve.
juce::Array<juce::Point<float>> polyline (std::initializer_list<juce::Point<float>> points)
{
    return juce::Array<juce::Point<float>> (points);
}

// Fields not named here, such as colour, guides, label and selected, keep the record's defaults.
// In particular the point starts out unselected.
ControlPoint makePoint (float x, float y, float size, bool selectable = false, int shape = ControlPoint::circle)
{
    ControlPoint point;
    point.x = x;
    point.y = y;
    point.size = size;
    point.selectable = selectable;
    point.shape = shape;
    return point;
}

// These hold keyboard modifiers only. press and drag add the left button themselves, so a test
// states just the keys it cares about.
const juce::ModifierKeys noKeys;
const juce::ModifierKeys shiftKey (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrlKey (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys altKey (juce::ModifierKeys::altModifier);
const juce::ModifierKeys altShiftKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);

// Fixture that hands events straight to the editor's handlers. Positions are not limited to the
// editor's bounds, which some tests use to press or drag outside the plot.
class CurveEditorTest : public theme_test::GuiTest
{
protected:
    // 257 x 129 makes the plot 256 x 128 pixels, so pixel positions of simple fractions are exact.
    CurveEditorTest()
    {
        editor.setSize (257, 129);
        editor.addListener (&listener);
    }

    /** The normalised position whose pixel is (px, py). */
    juce::Point<float> at (float px, float py) const { return editor.toNormalised ({ px, py }); }

    // Each event is 100 ms later than the one before. The mouse-down time equals the event time
    // and the dragged flag is false even for drags, so movement can be read only from the distance
    // between position and downPosition.
    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods, juce::Point<int> downPosition, int clicks = 1)
    {
        const auto time = juce::Time (eventTime += 100);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &editor, &editor, time, downPosition.toFloat(), time, clicks, false);
    }

    void press (juce::Point<int> position, juce::ModifierKeys mods = noKeys)
    {
        // Stored before the handler runs, because drag and release pass it on as the mouse-down
        // position. The drag threshold is measured from there.
        pressedAt = position;
        editor.mouseDown (event (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), position));
    }

    void drag (juce::Point<int> position, juce::ModifierKeys mods = noKeys)
    {
        // Modifiers belong to this one event and are not inherited from the press, so a test has
        // to repeat them on each drag.
        editor.mouseDrag (event (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), pressedAt));
    }

    void release (juce::Point<int> position, juce::ModifierKeys mods = noKeys)
    {
        // Unlike press and drag, this adds no button flag; the event carries just the given keys.
        editor.mouseUp (event (position, mods, pressedAt));
    }

    void move (juce::Point<int> position, juce::ModifierKeys mods = noKeys)
    {
        editor.mouseMove (event (position, mods, position));
    }

    // The click count can be changed to test that a third click in a row is not taken as another
    // double-click.
    void doubleClick (juce::Point<int> position, int clicks = 2)
    {
        editor.mouseDoubleClick (event (position, juce::ModifierKeys::leftButtonModifier, position, clicks));
    }

    /** A point whose marker centre sits exactly on the pixel. */
    void addPointAt (int id, int px, int py, float size, bool selectable = false)
    {
        // Goes through the editor's own inverse mapping, so it depends on the current size and
        // margins. Pixels outside the plot would be clamped to its edge and the marker would sit
        // elsewhere.
        const auto n = at (static_cast<float> (px), static_cast<float> (py));
        editor.setPoint (id, makePoint (n.x, n.y, size, selectable));
    }

    // Declared before editor and listener because both keep a reference to it: members are built
    // in this order and destroyed in reverse.
    Events log;
    RecordingEditor editor { log };
    // Registered in the constructor with an empty name, so its lines are untagged. Tests that use
    // named listeners may remove it first to keep the log clear.
    RecordingListener listener { "", log };
    juce::Point<int> pressedAt;
    juce::int64 eventTime = 0;
};

//==============================================================================
TEST_F (CurveEditorTest, StartsAt320By200WithNothingCurrent)
{
    // A plain editor is used because the fixture's own one has already been resized.
    CurveEditor plain;
    EXPECT_EQ (plain.getWidth(), 320);
    EXPECT_EQ (plain.getHeight(), 200);
    EXPECT_EQ (plain.getCurrentPoint(), -1);
    EXPECT_EQ (plain.getHoveredPoint(), -1);
    EXPECT_EQ (plain.getDragState(), CurveEditor::idle);
}

TEST_F (CurveEditorTest, CoordinateMapping)
{
    // One record serves both tables below. In the first, normalised is the input and pixel the
    // expected result; in the second the roles are swapped while the column order stays the same.
    struct MappingCase
    {
        const char* name;
        int width, height;
        float marginX, marginY;
        float normalised;
        float pixel; // normalised -> pixel, on the axis below
        bool vertical;
    };

    // The plot is one pixel smaller than the component, less the margin on both sides, and starts
    // one pixel in. Width 257 with margin 8 leaves 240 pixels, so x = 0.5 lands on 8 + 1 + 120 =
    // 129. Vertically the axis runs upwards: height 200 with margin 10 puts 0 at 190 and 1 at 11.
    // Values outside 0 ... 1 are extrapolated, with 3 limited to 2, which gives 1 + 2 * 319 = 639.
    const MappingCase toPixel[] = {
        { "x0", 320, 200, 0, 0, 0.0f, 1.0f, false },           { "x1", 320, 200, 0, 0, 1.0f, 320.0f, false },
        { "x2", 320, 200, 0, 0, 2.0f, 639.0f, false },         { "x3ClampedTo2", 320, 200, 0, 0, 3.0f, 639.0f, false },
        { "xMinus2", 320, 200, 0, 0, -2.0f, -637.0f, false },  { "xHalfWithMargin", 257, 129, 8, 0, 0.5f, 129.0f, false },
        { "y0Margin10", 320, 200, 0, 10, 0.0f, 190.0f, true }, { "y1Margin10", 320, 200, 0, 10, 1.0f, 11.0f, true },
        { "y0NoMargin", 257, 129, 0, 0, 0.0f, 129.0f, true },  { "yMinus1", 257, 129, 0, 0, -1.0f, 257.0f, true },
    };

    for (const auto& c : toPixel)
    {
        SCOPED_TRACE (c.name);
        CurveEditor e;
        e.setSize (c.width, c.height);
        e.setMargins (c.marginX, c.marginY);
        EXPECT_FLOAT_EQ (c.vertical ? e.yToPixel (c.normalised) : e.xToPixel (c.normalised), c.pixel);
    }

    // Pixels map back into 0 ... 1 only.
    const MappingCase toNormalised[] = {
        { "px1", 320, 200, 0, 0, 0.0f, 1.0f, false },
        { "px320", 320, 200, 0, 0, 1.0f, 320.0f, false },
        { "pxLeftOfPlot", 320, 200, 0, 0, 0.0f, -40.0f, false },
        { "pxRightOfPlot", 320, 200, 0, 0, 1.0f, 700.0f, false },
        { "py190Margin10", 320, 200, 0, 10, 0.0f, 190.0f, true },
        { "py11Margin10", 320, 200, 0, 10, 1.0f, 11.0f, true },
        { "pyBelow", 320, 200, 0, 10, 0.0f, 250.0f, true },
        { "pyMid", 257, 129, 0, 0, 0.5f, 65.0f, true },
    };

    for (const auto& c : toNormalised)
    {
        SCOPED_TRACE (c.name);
        CurveEditor e;
        e.setSize (c.width, c.height);
        e.setMargins (c.marginX, c.marginY);
        EXPECT_FLOAT_EQ (c.vertical ? e.pixelToY (c.pixel) : e.pixelToX (c.pixel), c.normalised);
    }

    // A plot without extent maps every pixel to 0 instead of dividing by zero.
    CurveEditor empty;
    // One pixel less one leaves an extent of 0, the divisor in the inverse mapping.
    empty.setSize (1, 1);
    EXPECT_EQ (empty.pixelToX (5.0f), 0.0f);
    EXPECT_EQ (empty.pixelToY (5.0f), 0.0f);
}

//==============================================================================
TEST_F (CurveEditorTest, HitSquareReachesSizePixelsToEachSide)
{
    addPointAt (1, 100, 50, 6.0f);
    // The cases below are counted in whole pixels from (100, 50), so the test stops here if the
    // marker centre is not exactly there.
    ASSERT_EQ (editor.toPixels ({ editor.getPoint (1).x, editor.getPoint (1).y }), juce::Point<float> (100.0f, 50.0f));

    struct HitCase
    {
        juce::Point<int> position;
        int expected;
    };

    // The square is half open. With size 6 around (100, 50) it covers 94 to 105 across and 44 to
    // 55 down, so 94 hits while 106, equally far from the centre, misses. The corners hit too,
    // which a circular test would reject.
    const HitCase cases[] = {
        { { 100, 50 }, 1 },  { { 94, 44 }, 1 },  { { 105, 55 }, 1 },  { { 94, 55 }, 1 },   { { 105, 44 }, 1 },
        { { 106, 50 }, -1 }, { { 93, 50 }, -1 }, { { 100, 56 }, -1 }, { { 100, 43 }, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editor.hitTestPoint (c.position), c.expected) << c.position.toString();

    // A point of size 0 is never hit.
    addPointAt (2, 150, 50, 0.0f);
    EXPECT_EQ (editor.hitTestPoint ({ 150, 50 }), -1);
}

TEST_F (CurveEditorTest, NearestCentreWinsAndTiesGoToTheFirstInTheMap)
{
    // Id 7 is added before id 3 on purpose: if insertion order decided a tie, 7 would win. Both
    // squares cover all three tested positions, so only the distance and then the id can decide.
    addPointAt (7, 100, 50, 10.0f);
    addPointAt (3, 106, 50, 10.0f);

    EXPECT_EQ (editor.hitTestPoint ({ 101, 50 }), 7);
    EXPECT_EQ (editor.hitTestPoint ({ 105, 50 }), 3);
    EXPECT_EQ (editor.hitTestPoint ({ 103, 50 }), 3); // 3 px from both: id 3 comes first
}

TEST_F (CurveEditorTest, PointsAndCurvesAreStoredAsCopies)
{
    auto point = makePoint (0.25f, 0.75f, 8.0f, true, ControlPoint::square);
    point.label = "1";
    point.guides = ControlPoint::horizontalGuide | ControlPoint::verticalGuide;
    editor.setPoint (4, point);
    // Changes the local record after it was handed over; the editor must still return 0.25.
    point.x = 0.9f;

    EXPECT_TRUE (editor.hasPoint (4));
    EXPECT_EQ (editor.getPoint (4).x, 0.25f);
    EXPECT_EQ (editor.getPoint (4).label, "1");

    // A missing id reads as the default record.
    const auto missing = editor.getPoint (99);
    EXPECT_EQ (missing.x, 0.0f);
    EXPECT_EQ (missing.size, 0.0f);
    EXPECT_EQ (missing.shape, ControlPoint::circle);
    EXPECT_EQ (missing.rotation, 2);
    EXPECT_EQ (missing.colour, juce::Colour (0xff000000));
    EXPECT_EQ (missing.guides, 0);
    EXPECT_FALSE (missing.selected);
    EXPECT_FALSE (missing.selectable);

    editor.removePoint (4);
    EXPECT_FALSE (editor.hasPoint (4));

    const Curve curve (polyline ({ { 0.0f, 0.5f }, { 1.0f, 0.25f } }), juce::Colours::red, juce::Colours::blue, 2.0f);
    editor.setCurve (1, curve);
    EXPECT_TRUE (editor.hasCurve (1));
    EXPECT_EQ (editor.getCurve (1).points.size(), 2);
    EXPECT_EQ (editor.getCurve (1).lineColour, juce::Colours::red);
    EXPECT_EQ (editor.getCurve (1).fillLevel, 0.0f);
    editor.removeCurve (1);
    // The second removal targets an id that is already gone and must simply do nothing.
    editor.removeCurve (1);
    EXPECT_FALSE (editor.hasCurve (1));

    const Curve defaults;
    EXPECT_TRUE (defaults.fillColour.isTransparent());
    EXPECT_EQ (defaults.lineColour, juce::Colour (0xff000000));
    EXPECT_EQ (defaults.thickness, 1.5f);
}

TEST_F (CurveEditorTest, DeselectAllOnlyClearsSelection)
{
    // The point is stored as already selected, without enabling selection, so that deselectAll has
    // something to clear. The empty log shows that clearing the flags notifies nobody.
    auto point = makePoint (0.5f, 0.5f, 5.0f, true);
    point.selected = true;
    editor.setPoint (1, point);
    editor.deselectAll();

    EXPECT_FALSE (editor.getPoint (1).selected);
    EXPECT_TRUE (editor.getPoint (1).selectable);
    EXPECT_TRUE (log.empty());
}

//==============================================================================
// Pressing, dragging and releasing a point.
TEST_F (CurveEditorTest, PressDragReleaseReportsToListenersAndHooks)
{
    addPointAt (1, 100, 50, 6.0f);

    // The press is one pixel off the centre. It reports a move to the listeners but not to the
    // hook, and the selection comes before the drag start.
    press ({ 101, 51 });
    EXPECT_EQ (editor.getDragState(), CurveEditor::pressedOnPoint);
    EXPECT_EQ (editor.getCurrentPoint(), 1);
    EXPECT_EQ (log, (Events { "hook selected 1", "selected 1", "dragStarted 1", "moved 1" }));

    log.clear();
    drag ({ 106, 51 }); // 5 px: the drag starts, nothing moves yet
    EXPECT_EQ (editor.getDragState(), CurveEditor::draggingPoint);
    EXPECT_TRUE (log.empty());

    // The point jumps to the mouse position itself: the one-pixel offset from the press is not
    // kept, so x is that of pixel 130 and not 129.
    drag ({ 130, 70 });
    EXPECT_EQ (log, (Events { "hook moved 1", "moved 1" }));
    EXPECT_FLOAT_EQ (editor.getPoint (1).x, editor.pixelToX (130.0f));
    EXPECT_FLOAT_EQ (editor.getPoint (1).y, editor.pixelToY (70.0f));

    log.clear();
    release ({ 130, 70 });
    EXPECT_EQ (log, (Events { "dragEnded 1" }));
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle);
    EXPECT_EQ (editor.getCurrentPoint(), 1); // stays after the release

    // Pressing the same point again does not report a selection change.
    log.clear();
    // Point 1 is still current after the release, so the two "selected" lines are missing this
    // time while the drag start is reported again.
    press ({ 130, 70 });
    EXPECT_EQ (log, (Events { "dragStarted 1", "moved 1" }));
}

TEST_F (CurveEditorTest, DragStartsOnlyBeyondThreePixels)
{
    struct ThresholdCase
    {
        juce::Point<int> offset;
        bool starts;
    };

    // Distances are rounded to the nearest integer before the comparison.
    const ThresholdCase cases[] = {
        { { 3, 0 }, false }, { { 0, -3 }, false }, { { 2, 2 }, false },  { { 3, 1 }, false },
        { { 4, 0 }, true },  { { 3, 2 }, true },   { { -3, -3 }, true },
    };

    addPointAt (1, 100, 50, 8.0f);
    const auto original = editor.getPoint (1);

    // The point can be reused for every case without being reset, because even the drag event that
    // crosses the threshold leaves it where it was.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset.toString());
        press ({ 100, 50 });
        drag (juce::Point<int> (100, 50) + c.offset);

        EXPECT_EQ (editor.getDragState(), c.starts ? CurveEditor::draggingPoint : CurveEditor::pressedOnPoint);
        EXPECT_EQ (editor.getPoint (1).x, original.x);
        EXPECT_EQ (editor.getPoint (1).y, original.y);
        release (juce::Point<int> (100, 50) + c.offset);
    }
}

TEST_F (CurveEditorTest, AltLimitsTheDragToOneDirection)
{
    struct ConstraintCase
    {
        const char* name;
        juce::ModifierKeys keys;
        bool movesX, movesY;
    };

    // Shift has an effect only together with Alt: Alt alone keeps x, and adding Shift keeps y
    // instead.
    const ConstraintCase cases[] = {
        { "free", noKeys, true, true },
        { "shiftAloneIsFree", shiftKey, true, true },
        { "altKeepsX", altKey, false, true },
        { "altShiftKeepsY", altShiftKeys, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the point back at its start, since the previous case has moved it.
        addPointAt (1, 100, 50, 8.0f);
        const auto before = editor.getPoint (1);

        press ({ 100, 50 });
        // This first drag only crosses the threshold; the second one moves the point. It goes
        // sideways even when x is locked, so the threshold has to count movement along the locked
        // direction as well.
        drag ({ 110, 50 }, c.keys);
        drag ({ 140, 90 }, c.keys);
        release ({ 140, 90 });

        const auto after = editor.getPoint (1);
        EXPECT_FLOAT_EQ (after.x, c.movesX ? editor.pixelToX (140.0f) : before.x);
        EXPECT_FLOAT_EQ (after.y, c.movesY ? editor.pixelToY (90.0f) : before.y);
    }
}

TEST_F (CurveEditorTest, PositionsFromTheMouseStayInsideThePlot)
{
    addPointAt (1, 100, 50, 8.0f);
    press ({ 100, 50 });
    drag ({ 110, 50 });
    // Left of and below the plot. Both coordinates are clamped to 0, since y grows upwards and
    // pixel 400 lies under the lower edge.
    drag ({ -50, 400 });

    EXPECT_EQ (editor.getPoint (1).x, 0.0f);
    EXPECT_EQ (editor.getPoint (1).y, 0.0f);
}

TEST_F (CurveEditorTest, ListenersMayChangeTheMovedPoint)
{
    addPointAt (1, 100, 50, 8.0f);
    // The handler changes the record it receives, and the editor has to store the result. This is
    // how a listener can snap a point or restrict its movement.
    listener.onMoved = [] (ControlPoint& point)
    {
        point.y = 0.25f;
        point.label = "snapped";
    };

    press ({ 100, 50 });
    EXPECT_EQ (editor.getPoint (1).y, 0.25f);
    EXPECT_EQ (editor.getPoint (1).label, "snapped");

    drag ({ 110, 50 });
    // The mouse asks for y = 119/128, but the handler runs again for this move and puts y back to
    // 0.25, while x follows the mouse.
    drag ({ 120, 10 });
    EXPECT_FLOAT_EQ (editor.getPoint (1).x, editor.pixelToX (120.0f));
    EXPECT_EQ (editor.getPoint (1).y, 0.25f);
}

TEST_F (CurveEditorTest, AListenerThatRemovesThePointDuringADragDoesNotBringItBack)
{
    addPointAt (1, 100, 50, 8.0f);
    // The press already reports a move, so the point disappears in the middle of mouseDown.
    // Storing the reported record under its id afterwards would create the point anew.
    listener.onMoved = [this] (ControlPoint&) { editor.removePoint (1); };

    press ({ 100, 50 });
    EXPECT_FALSE (editor.hasPoint (1));
}

//==============================================================================
// Listener bookkeeping.
TEST_F (CurveEditorTest, ListenersAreCalledLastRegisteredFirstAndOnlyOnce)
{
    RecordingListener first ("first", log), second ("second", log);
    // Leaves just the two named listeners, so each expected line tells who was called.
    editor.removeListener (&listener);
    editor.addListener (&first);
    editor.addListener (&second);
    // Adding a listener again neither duplicates it nor changes its place. If it moved to the end
    // of the list, "first" would be called before "second" below.
    editor.addListener (&first);  // already there
    editor.addListener (nullptr); // ignored

    addPointAt (1, 100, 50, 8.0f);
    press ({ 100, 50 });

    EXPECT_EQ (log, (Events { "hook selected 1", "second: selected 1", "first: selected 1", "second: dragStarted 1",
                              "first: dragStarted 1", "second: moved 1", "first: moved 1" }));
}

TEST_F (CurveEditorTest, AListenerRemovedDuringACallIsSkipped)
{
    struct RemovalCase
    {
        const char* name;
        bool removesItself;
        Events expected;
    };

    // The last one registered is called first, so "third" acts before the others have been
    // reached. Removing "first" must keep it from being called. Removing "third" itself must not
    // make the walk skip "second" or "first".
    const RemovalCase cases[] = {
        { "removesAnother", false, { "third: selected 1", "second: selected 1" } },
        { "removesItself", true, { "third: selected 1", "second: selected 1", "first: selected 1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CurveEditor e;
        Events events;
        RecordingListener first ("first", events), second ("second", events), third ("third", events);
        e.addListener (&first);
        e.addListener (&second);
        e.addListener (&third);
        third.onSelected = [&] (CurveEditor* ed) { ed->removeListener (c.removesItself ? &third : &first); };

        e.setPoint (1, makePoint (0.5f, 0.5f, 10.0f));
        const auto centre = e.toPixels ({ 0.5f, 0.5f }).toInt();
        // The event is built by hand because the fixture's helper always names the fixture's
        // editor as its component.
        e.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.toFloat(),
                                       juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &e, &e, juce::Time(),
                                       centre.toFloat(), juce::Time(), 1, false));

        Events selections;
        // The same press also reports a drag start and a move. Just the selection lines are kept,
        // because the removal happens during that callback.
        for (const auto& line : events)
            if (line.find ("selected") != std::string::npos)
                selections.push_back (line);
        EXPECT_EQ (selections, c.expected);
    }
}

TEST_F (CurveEditorTest, AListenerMayDeleteTheEditorFromACallback)
{
    Events events;
    auto owned = std::make_unique<CurveEditor>();
    RecordingListener deleter ("deleter", events), other ("other", events);
    owned->addListener (&other);
    // Registered last and therefore called first, so "other" is still waiting when the editor is
    // destroyed.
    owned->addListener (&deleter);
    deleter.onSelected = [&owned] (CurveEditor*) { owned.reset(); };

    owned->setPoint (1, makePoint (0.5f, 0.5f, 10.0f));
    const auto centre = owned->toPixels ({ 0.5f, 0.5f });
    // The callback resets owned while mouseDown is still running, so the call and the event use a
    // separate copy of the address. It must not be used after the call.
    auto* raw = owned.get();
    raw->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, raw, raw,
                                      juce::Time(), centre, juce::Time(), 1, false));

    EXPECT_EQ (owned, nullptr);
    // No line from "other" and no drag start or move: once the callback has deleted the editor,
    // the press has to end without touching its members.
    EXPECT_EQ (events, (Events { "deleter: selected 1" }));
}

//==============================================================================
// The background without selection.
TEST_F (CurveEditorTest, BackgroundPressWithoutSelectionOnlyClearsTheCurrentPoint)
{
    addPointAt (1, 100, 50, 8.0f);
    // Makes the point selectable while selection is still disabled for the whole editor. The
    // lambda reads the stored point first, so its position and size are kept.
    editor.setPoint (1,
                     [&]
                     {
                         auto p = editor.getPoint (1);
                         p.selectable = true;
                         return p;
                     }());

    press ({ 100, 50 });
    release ({ 100, 50 });
    EXPECT_FALSE (editor.getPoint (1).selected); // selection is off: never marked

    log.clear();
    // Point 1 is current from the press before, so losing it is reported as id -1. No rubber band
    // starts while selection is off, and the state stays idle.
    press ({ 200, 100 });
    EXPECT_EQ (log, (Events { "hook selected -1", "selected -1" }));
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle);

    drag ({ 220, 120 });
    EXPECT_TRUE (editor.getRubberBand().isEmpty());

    log.clear();
    // The click is reported on release, with the position and keys of the release and not those of
    // the press.
    release ({ 220, 120 }, shiftKey);
    const auto n = at (220.0f, 120.0f);
    EXPECT_EQ (log, (Events { "hook backgroundClicked " + text (n), "backgroundClicked " + text (n) + " shift" }));

    // A second background press reports nothing new.
    log.clear();
    // The current point is already -1, so there is no change to report.
    press ({ 10, 10 });
    EXPECT_TRUE (log.empty());
}

TEST_F (CurveEditorTest, DoubleClicks)
{
    addPointAt (1, 100, 50, 8.0f);

    doubleClick ({ 200, 30 });
    const auto n = at (200.0f, 30.0f);
    // With no current point the hook is given -1 but the listeners are given 0. The two values
    // differ and should not be treated as the same.
    EXPECT_EQ (log, (Events { "hook backgroundDoubleClicked " + text (n) + " -1", "backgroundDoubleClicked " + text (n) + " 0" }));

    log.clear();
    doubleClick ({ 200, 30 }, 3);
    EXPECT_TRUE (log.empty());

    // Makes point 1 current first, because the listeners are told about the current point and not
    // about what lies under the double-click.
    press ({ 100, 50 });
    release ({ 100, 50 });
    log.clear();
    doubleClick ({ 100, 50 });
    EXPECT_EQ (log, (Events { "hook pointDoubleClicked 1", "pointDoubleClicked 1" }));

    // The current point is reported even when the second click misses it; the hook learns of the miss.
    log.clear();
    doubleClick ({ 200, 30 });
    EXPECT_EQ (log, (Events { "hook pointDoubleClicked -1", "pointDoubleClicked 1" }));
}

//==============================================================================
// Multiple selection.
class CurveEditorSelectionTest : public CurveEditorTest
{
protected:
    CurveEditorSelectionTest()
    {
        editor.setSelectionEnabled (true);
        addPointAt (1, 50, 40, 5.0f, true);
        addPointAt (2, 80, 60, 5.0f, true);
        addPointAt (3, 70, 50, 5.0f, false);
        addPointAt (4, 200, 100, 5.0f, true);
    }
};

TEST_F (CurveEditorSelectionTest, RubberBandSelectsSelectablePointsInside)
{
    // Starting a band reports -1 although no point was current before. With selection off, a
    // background press in the same situation reports nothing.
    press ({ 40, 30 });
    EXPECT_EQ (editor.getDragState(), CurveEditor::rubberBanding);
    EXPECT_EQ (log, (Events { "hook selected -1", "selected -1" }));

    log.clear();
    drag ({ 90, 70 });
    EXPECT_EQ (editor.getRubberBand(), juce::Rectangle<int> (40, 30, 50, 40));
    EXPECT_TRUE (editor.getPoint (1).selected);
    EXPECT_TRUE (editor.getPoint (2).selected);
    EXPECT_FALSE (editor.getPoint (3).selected); // inside, but not selectable
    EXPECT_FALSE (editor.getPoint (4).selected);
    EXPECT_EQ (editor.getCurrentPoint(), 1); // the first found inside
    EXPECT_EQ (log, (Events { "hook selected 1", "selected 1" }));

    // Shrinking the band (dragged up-left of its start) deselects what falls out.
    log.clear();
    // The mouse is now above and left of the press at (40, 30). The band is normalised to start at
    // the smaller corner, giving a 10 x 10 rectangle that holds no point. Both selections are
    // dropped without a callback.
    drag ({ 30, 20 });
    EXPECT_EQ (editor.getRubberBand(), juce::Rectangle<int> (30, 20, 10, 10));
    EXPECT_FALSE (editor.getPoint (1).selected);
    EXPECT_FALSE (editor.getPoint (2).selected);
    EXPECT_TRUE (log.empty());

    release ({ 30, 20 });
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle);
}

TEST_F (CurveEditorSelectionTest, ShiftOrCtrlAddToTheSelection)
{
    struct AddCase
    {
        const char* name;
        juce::ModifierKeys keys;
        bool firstStaysSelected;
    };

    const AddCase cases[] = {
        { "plainReplaces", noKeys, false },
        { "shiftAdds", shiftKey, true },
        { "ctrlAdds", ctrlKey, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resets the selection left by the previous case. The position is beyond the editor's 257
        // pixels, which is enough to miss every point.
        press ({ 300, 120 }); // background: clears everything
        release ({ 300, 120 });

        press ({ 50, 40 });
        release ({ 50, 40 });
        // The check on point 1 after the second press means nothing unless it was selected here,
        // so the test stops if it was not.
        ASSERT_TRUE (editor.getPoint (1).selected);

        press ({ 80, 60 }, c.keys);
        release ({ 80, 60 });
        EXPECT_TRUE (editor.getPoint (2).selected);
        EXPECT_EQ (editor.getPoint (1).selected, c.firstStaysSelected);
    }
}

TEST_F (CurveEditorSelectionTest, PressingAnUnselectablePointKeepsTheSelection)
{
    press ({ 50, 40 });
    release ({ 50, 40 });
    // The press makes point 3 current but does not replace the selection, even without Shift or
    // Ctrl. Current point and selection are therefore separate states.
    press ({ 70, 50 });

    EXPECT_TRUE (editor.getPoint (1).selected);
    EXPECT_FALSE (editor.getPoint (3).selected);
    EXPECT_EQ (editor.getCurrentPoint(), 3);
}

//==============================================================================
// Hover and crosshair.
TEST_F (CurveEditorTest, HoverFollowsTheMouseWhileIdle)
{
    addPointAt (1, 100, 50, 8.0f);

    move ({ 102, 52 });
    EXPECT_EQ (editor.getHoveredPoint(), 1);
    move ({ 200, 100 });
    EXPECT_EQ (editor.getHoveredPoint(), -1);

    // While a point is pressed the hover does not change.
    move ({ 100, 50 });
    press ({ 100, 50 });
    move ({ 200, 100 });
    EXPECT_EQ (editor.getHoveredPoint(), 1);

    // Leaving the editor ends the press that was never released, but the hovered id stays as it
    // was.
    editor.mouseExit (event ({ 300, 300 }, noKeys, { 300, 300 }));
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle);
    EXPECT_EQ (editor.getHoveredPoint(), 1);
}

TEST_F (CurveEditorTest, AltShowsTheCrosshairWithTheListenersText)
{
    struct CrosshairCase
    {
        const char* name;
        bool enabled;
        juce::ModifierKeys keys;
        std::string listenerText;
        std::string hookText;
        bool shown;
        std::string expected; // "" for no text; "<n>" is replaced by the position
    };

    // The listener's text wins over the hook's, which appears only when the listener leaves the
    // text to the default. Pixel (60, 30) is (59/256, 99/128), so the first case expects "f
    // 0.230,0.773".
    const CrosshairCase cases[] = {
        { "listenerText", true, altKey, "f", "hook", true, "f <n>" },
        { "hookWhenListenerEmpties", true, altKey, "", "hook", true, "hook" },
        { "withoutAlt", true, noKeys, "f", "hook", false, "" },
        { "disabled", false, altKey, "f", "hook", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCrosshairEnabled (c.enabled);
        // Clears the text of the previous case, which could otherwise make a later case pass or
        // fail by accident.
        editor.setCursorText ({});
        listener.cursorText = c.listenerText;
        editor.hookCursorText = c.hookText;

        move ({ 60, 30 }, c.keys);

        EXPECT_EQ (editor.isCrosshairShown(), c.shown);
        EXPECT_EQ (editor.isTextVisible(), c.shown);
        auto expected = juce::String (c.expected).replace ("<n>", text (at (60.0f, 30.0f)));
        EXPECT_EQ (editor.getValueText(), c.shown ? expected : juce::String());

        move ({ 60, 30 }); // letting Alt go hides it again
        EXPECT_FALSE (editor.isCrosshairShown());
    }
}

//==============================================================================
// Curves may be replaced from another thread while the message thread paints: setCurve,
// removeCurve and the curve painting share the curve lock. Without it the painter walks a map
// and arrays that the writer is freeing.
TEST_F (CurveEditorTest, CurvesCanBeReplacedWhilePainting)
{
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread writer (
        [this, &stop, &rounds]
        {
            // The writer runs until it is told to stop. The point count goes from 2 to 201, so the
            // arrays keep changing size and the division by count - 1 never sees 0.
            for (int round = 0; ! stop; ++round)
            {
                juce::Array<juce::Point<float>> points;
                const auto count = 2 + round % 200;
                for (int i = 0; i < count; ++i)
                    points.add ({ static_cast<float> (i) / static_cast<float> (count - 1), 0.5f + 0.4f * std::sin (i * 0.3f) });

                for (int id = 0; id < 8; ++id)
                    editor.setCurve (id, Curve (points, juce::Colours::white, juce::Colours::blue, 1.5f));
                // Removing one id per round changes the map itself and not just its values. The
                // next round puts that curve back.
                editor.removeCurve (round % 8);
                ++rounds;
            }
        });

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    // Runs for at least 300 paints and continues until the writer has completed 100 rounds, so a
    // slowly starting thread cannot end the test without any overlap.
    for (int paints = 0; paints < 300 || rounds < 100; ++paints)
    {
        juce::Graphics g (image);
        editor.paint (g);
    }

    // Must come before the join, since the writer checks nothing else and the join would wait
    // forever.
    stop = true;
    writer.join();
    EXPECT_GE (rounds.load(), 100);
}

//==============================================================================
// Painting.
class CurveEditorPaintTest : public CurveEditorTest
{
protected:
    CurveEditorPaintTest() { editor.setLookAndFeel (&theme); }

    // The theme belongs to this class and is destroyed before the editor in the base class, so the
    // editor has to let go of it here.
    ~CurveEditorPaintTest() override { editor.setLookAndFeel (nullptr); }

    juce::Image paint()
    {
        return theme_test::render (editor.getWidth(), editor.getHeight(), [this] (juce::Graphics& g) { editor.paint (g); });
    }

    // Compares exactly, without tolerance. The bounds come from the first image, so both must have
    // the same size.
    static bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    static constexpr juce::uint32 background = 0xff232429;
    static constexpr juce::uint32 outline = 0xff4c4c4c;

    DarkTheme theme;
};

TEST_F (CurveEditorPaintTest, BackgroundBorderAndInnerShadowComeFromTheTheme)
{
    const auto image = paint();

    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (128, 64), 0));
    // The outline is sampled in the last column (256) and the last row (128).
    EXPECT_TRUE (coloursNear (juce::Colour (outline), image.getPixelAt (256, 64), 0));
    EXPECT_TRUE (coloursNear (juce::Colour (outline), image.getPixelAt (128, 128), 0));

    // The theme's shadow darkens the top and left edges only.
    EXPECT_LT (image.getPixelAt (2, 64).getBrightness(), juce::Colour (background).getBrightness());
    EXPECT_LT (image.getPixelAt (128, 2).getBrightness(), juce::Colour (background).getBrightness());
    // Eight pixels from the left edge, and three from the right and bottom edges, the plain
    // background must be back. This keeps the shadow narrow and one-sided.
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (8, 64), 0));
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (253, 125), 0));
}

TEST_F (CurveEditorPaintTest, ColoursSetOnTheEditorOverrideTheTheme)
{
    editor.setColour (BaseTheme::curveEditorBackgroundColourId, juce::Colour (0xff102030));
    editor.setColour (BaseTheme::curveEditorOutlineColourId, juce::Colour (0xffa0b0c0));
    const auto image = paint();

    EXPECT_TRUE (coloursNear (juce::Colour (0xff102030), image.getPixelAt (128, 64), 0));
    EXPECT_TRUE (coloursNear (juce::Colour (0xffa0b0c0), image.getPixelAt (256, 64), 0));
}

TEST_F (CurveEditorPaintTest, NoShadowWithoutABaseTheme)
{
    juce::LookAndFeel_V4 plain;
    editor.setLookAndFeel (&plain);
    // The plain look is not a BaseTheme and does not define these colour ids, so they are set on
    // the editor itself.
    editor.setColour (BaseTheme::curveEditorBackgroundColourId, juce::Colour (background));
    editor.setColour (BaseTheme::curveEditorOutlineColourId, juce::Colour (outline));
    editor.setColour (BaseTheme::curveEditorGridColourId, juce::Colour (outline));
    editor.setColour (BaseTheme::curveEditorPointColourId, juce::Colours::white);

    const auto image = paint();
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (2, 64), 0));
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (128, 2), 0));
    // The plain look is a local that dies before the editor, so the theme is put back first. The
    // checks above are non-fatal, so this line is reached even if they fail.
    editor.setLookAndFeel (&theme);
}

TEST_F (CurveEditorPaintTest, GridLinesComeFromTheListOrFromTheAxes)
{
    editor.setColour (BaseTheme::curveEditorGridColourId, juce::Colours::red);
    const auto reddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 20; };

    // The first list holds heights and the second horizontal positions. Height 0.5 lies at y = 129
    // - 64 = 65 and position 0.25 at x = 1 + 64 = 65. The empty area checked below includes x =
    // 129, where a line would appear if the two lists were swapped.
    editor.setGridLines ({ 0.5f }, { 0.25f });
    auto image = paint();
    EXPECT_GT (countPixels (image, { 64, 20, 2, 1 }, reddish), 0); // vertical at x pixel 65
    EXPECT_GT (countPixels (image, { 20, 64, 1, 2 }, reddish), 0); // horizontal at y pixel 65
    EXPECT_EQ (countPixels (image, { 100, 20, 50, 20 }, reddish), 0);

    // An axis replaces the list for its direction.
    Axis xAxis;
    // As wide as the editor, so the tick at 0.75 lands on the same pixel in both: 1 + 192 = 193.
    xAxis.setSize (257, 30);
    xAxis.setPlacement (Axis::horizontalBottom);
    xAxis.setCustomTicks ({ { "a", 0.75f } });
    // Null for the second axis keeps the list in use for the horizontal lines.
    editor.setGridAxes (&xAxis, nullptr);

    image = paint();
    EXPECT_GT (countPixels (image, { 192, 20, 2, 1 }, reddish), 0); // x pixel 193
    EXPECT_EQ (countPixels (image, { 62, 20, 6, 1 }, reddish), 0);  // the list's line is gone
    EXPECT_GT (countPixels (image, { 20, 64, 1, 2 }, reddish), 0);  // horizontals still from the list
}

TEST_F (CurveEditorPaintTest, CurvesRunFromEdgeToEdgeWithTheirLineAndFill)
{
    const auto green = juce::Colour (0xff00ff00);
    const auto isGreen = [] (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; };
    const auto isBlue = [] (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60; };

    // The end points give only their heights: a line from the left edge at y(0.25) to the
    // right edge at y(0.75), whatever their x.
    editor.setCurve (1, Curve (polyline ({ { 0.3f, 0.25f }, { 0.7f, 0.75f } }), green, juce::Colours::transparentBlack, 3.0f));
    auto image = paint();
    // These are pixels 97 and 33. The probes sit close to the left and right edges, where nothing
    // would be drawn if the curve began at x = 0.3 and ended at 0.7.
    const auto leftY = static_cast<int> (editor.yToPixel (0.25f));
    const auto rightY = static_cast<int> (editor.yToPixel (0.75f));
    EXPECT_GT (countPixels (image, { 8, leftY - 3, 2, 6 }, isGreen), 0);
    EXPECT_GT (countPixels (image, { 252, rightY - 3, 2, 6 }, isGreen), 0);
    EXPECT_EQ (countPixels (image, { 8, rightY - 3, 2, 6 }, isGreen), 0);

    // A three-point curve passes through its middle point; the fill reaches down to level 0.
    Curve filled (polyline ({ { 0.0f, 0.5f }, { 0.5f, 0.75f }, { 1.0f, 0.5f } }), green, juce::Colours::blue, 2.0f);
    editor.setCurve (1, filled);
    image = paint();
    // The peak is at pixel (129, 33). Row 110 is below the curve and row 20 above it, so the two
    // samples tell which side is filled.
    const auto peak = editor.toPixels ({ 0.5f, 0.75f }).toInt();
    EXPECT_GT (countPixels (image, { peak.x - 1, peak.y - 2, 3, 4 }, isGreen), 0);
    EXPECT_TRUE (isBlue (image.getPixelAt (peak.x, 110)));
    EXPECT_FALSE (isBlue (image.getPixelAt (peak.x, 20)));

    // A fill level of 1 fills up to the top instead.
    filled.fillLevel = 1.0f;
    editor.setCurve (1, filled);
    image = paint();
    EXPECT_TRUE (isBlue (image.getPixelAt (peak.x, 20)));
    EXPECT_FALSE (isBlue (image.getPixelAt (peak.x, 110)));
}

TEST_F (CurveEditorPaintTest, CurvesThatCannotBeDrawnLeaveNoTrace)
{
    // Taken before any curve exists and used as the reference for all cases, which reuse id 5 and
    // so replace each other.
    const auto empty = paint();

    struct InvisibleCase
    {
        const char* name;
        Curve curve;
    };

    const InvisibleCase cases[] = {
        { "onePoint", Curve (polyline ({ { 0.5f, 0.5f } }), juce::Colours::red, juce::Colours::blue, 3.0f) },
        { "noPoints", Curve ({}, juce::Colours::red, juce::Colours::blue, 3.0f) },
        { "transparent", Curve (polyline ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }), juce::Colours::transparentWhite,
                                juce::Colours::transparentBlack, 3.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (5, c.curve);
        EXPECT_TRUE (sameImages (empty, paint()));
    }

    editor.removeCurve (5);
}

TEST_F (CurveEditorPaintTest, MarkersShowHoverSelectionAndLabels)
{
    auto point = makePoint (0.5f, 0.5f, 10.0f, true, ControlPoint::square);
    point.colour = juce::Colour (0xffff0000);
    editor.setPoint (1, point);
    const auto centre = editor.toPixels ({ 0.5f, 0.5f }).toInt();

    auto image = paint();
    EXPECT_TRUE (coloursNear (juce::Colour (0xffff0000), image.getPixelAt (centre.x, centre.y), 0));
    // The drawn marker is smaller than its hit area: with size 10, seven pixels from the centre is
    // already background, although a press there would still hit the point.
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (centre.x + 7, centre.y), 0));

    // Hovered: each channel brightened to 255 - (255 - c) / 1.5.
    move (centre);
    image = paint();
    // For pure red the green and blue channels become 255 - 255 / 1.5 = 85, which is 0x55, while
    // red stays at 255.
    EXPECT_TRUE (coloursNear (juce::Colour (0xffff5555), image.getPixelAt (centre.x, centre.y), 1));

    // Selected: a white ring around the marker.
    editor.setSelectionEnabled (true);
    press (centre);
    release (centre);
    ASSERT_TRUE (editor.getPoint (1).selected);
    image = paint();
    EXPECT_GT (image.getPixelAt (centre.x + 5, centre.y).getBrightness(), 0.9f);

    // Unknown shapes draw no marker; the label is drawn in the point colour id.
    editor.setColour (BaseTheme::curveEditorPointColourId, juce::Colour (0xffff00ff));
    // Shape 9 is not a known one, so the magenta pixels counted around the centre can come only
    // from the label and not from a marker.
    auto labelled = makePoint (0.25f, 0.5f, 20.0f, false, 9);
    labelled.label = "8";
    editor.setPoint (2, labelled);
    image = paint();
    const auto labelCentre = editor.toPixels ({ 0.25f, 0.5f }).toInt();
    const auto magenta = [] (juce::Colour c) { return c.getRed() > 120 && c.getBlue() > 120 && c.getGreen() < 80; };
    EXPECT_GT (countPixels (image, juce::Rectangle<int> (20, 20).withCentre (labelCentre), magenta), 0);
}

TEST_F (CurveEditorPaintTest, MarkerShapesAndGuides)
{
    struct ShapeCase
    {
        int shape;
        bool inked;
    };

    // Shapes 1 to 4 draw something, while the values on either side of that range draw nothing.
    const ShapeCase cases[] = { { 1, true }, { 2, true }, { 3, true }, { 4, true }, { 0, false }, { 5, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        auto point = makePoint (0.5f, 0.5f, 20.0f, false, c.shape);
        point.colour = juce::Colour (0xff00ff00);
        editor.setPoint (1, point);
        const auto image = paint();
        const auto centre = editor.toPixels ({ 0.5f, 0.5f }).toInt();
        const auto green = [] (juce::Colour col) { return col.getGreen() > 200 && col.getRed() < 60; };
        EXPECT_EQ (countPixels (image, juce::Rectangle<int> (24, 24).withCentre (centre), green) > 0, c.inked);
    }

    // Size 0 and shape 0 leave just the guide lines to be seen. They run through pixel (65, 33)
    // and are sampled far from it. Two pixels beside the line is background again, so the line is
    // thin.
    auto guided = makePoint (0.25f, 0.75f, 0.0f, false, 0);
    guided.colour = juce::Colour (0xff00ff00);
    guided.guides = ControlPoint::horizontalGuide | ControlPoint::verticalGuide;
    editor.setPoint (1, guided);
    const auto image = paint();
    // This local hides the fixture's at() for the rest of the test.
    const auto at = editor.toPixels ({ 0.25f, 0.75f }).toInt();
    EXPECT_TRUE (coloursNear (juce::Colour (0xff00ff00), image.getPixelAt (230, at.y), 0)); // across the width
    EXPECT_TRUE (coloursNear (juce::Colour (0xff00ff00), image.getPixelAt (at.x, 110), 0)); // across the height
    EXPECT_TRUE (coloursNear (juce::Colour (background), image.getPixelAt (230, at.y + 2), 0));
}

TEST_F (CurveEditorPaintTest, ValueTextFollowsTheDraggedPoint)
{
    editor.setCursorText ("1000 Hz");
    // The background has a brightness of about 0.16 and the outline about 0.3, so a limit of 0.4
    // counts the value text but neither of those.
    const auto lighter = [] (juce::Colour c) { return c.getBrightness() > 0.4f; };

    struct TextCase
    {
        const char* name;
        float y;
        bool below;
    };

    for (const auto& c : { TextCase { "upperHalfBelow", 0.75f, true }, TextCase { "lowerHalfAbove", 0.25f, false } })
    {
        SCOPED_TRACE (c.name);
        auto point = makePoint (0.5f, c.y, 6.0f);
        // Painting the marker in the background colour keeps it out of the count of lighter
        // pixels.
        point.colour = juce::Colour (background);
        editor.setPoint (1, point);
        const auto centre = editor.toPixels ({ 0.5f, c.y }).toInt();

        // Not shown before the press.
        auto image = paint();
        EXPECT_FALSE (editor.isTextVisible());

        press (centre);
        image = paint();
        EXPECT_TRUE (editor.isTextVisible());

        // The box is 13 px high, its top 6.5 px above the anchor: y + 2 size + 8 below the
        // point, y - 2 size above it.
        const auto anchorY = c.below ? centre.y + 20 : centre.y - 12;
        // For y = 0.75 the centre is at row 33, the anchor at 53 and the top at 46.5, cut to 46.
        // For y = 0.25 the centre is at 97, the anchor at 85 and the top at 78.5, cut to 78. The
        // probe is one pixel inside, with a height of 11 out of 13.
        const auto boxTop = static_cast<int> (anchorY - 6.5f);
        EXPECT_GT (countPixels (image, { centre.x - 5, boxTop + 1, 10, 11 }, lighter), 0);
        // Where the box would start if it were on the wrong side: 12 + 6.5 = 18.5 pixels above the
        // centre or 20 - 6.5 = 13.5 below it, rounded to 19 and 14.
        const auto otherSideTop = c.below ? centre.y - 19 : centre.y + 14;
        EXPECT_EQ (countPixels (image, { centre.x - 5, otherSideTop + 1, 10, 11 }, lighter), 0);

        release (centre);
        EXPECT_FALSE (editor.isTextVisible());
        image = paint();
        EXPECT_EQ (countPixels (image, { centre.x - 5, boxTop + 1, 10, 11 }, lighter), 0);
    }
}

TEST_F (CurveEditorPaintTest, CrosshairAndRubberBandAreDrawn)
{
    editor.setCrosshairEnabled (true);
    listener.cursorText = "here";
    move ({ 100, 80 }, altKey);

    auto image = paint();
    const auto grey = juce::Colour (0xff808080);
    EXPECT_TRUE (coloursNear (grey, image.getPixelAt (30, 80), 0));                                         // horizontal line
    EXPECT_TRUE (coloursNear (grey, image.getPixelAt (100, 110), 0));                                       // vertical line
    // The text box lies just right of the vertical line at x = 100, near the top. The same height
    // to the left of the line must be free of grey.
    EXPECT_GT (countPixels (image, { 102, 2, 20, 11 }, [grey] (juce::Colour c) { return c == grey; }), 20); // text box
    EXPECT_EQ (countPixels (image, { 60, 2, 20, 11 }, [grey] (juce::Colour c) { return c == grey; }), 0);

    // Moving without Alt hides the crosshair, so that the brightness measured next comes from the
    // rubber band.
    move ({ 100, 80 });
    editor.setSelectionEnabled (true);
    press ({ 40, 40 });
    drag ({ 120, 100 });
    image = paint();
    const auto inside = image.getPixelAt (80, 70);
    EXPECT_GT (inside.getBrightness(), juce::Colour (background).getBrightness());
}

TEST_F (CurveEditorPaintTest, ZeroSizeDoesNotCrash)
{
    editor.setSize (0, 0);
    editor.setCurve (1, Curve (polyline ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }), juce::Colours::red, juce::Colours::blue, 2.0f));
    editor.setPoint (1, makePoint (0.5f, 0.5f, 5.0f));
    // The editor has no area of its own, so a one-pixel image supplies a valid drawing target.
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (image);
    editor.paint (g);
    // Getting this far is the result: painting a curve and a point into a plot without extent has
    // returned normally.
    SUCCEED();
}

} // namespace
} // namespace kelm::ui
