#pragma once

#include "ui/widgets/Axis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace kelm::ui
{

/** One polyline of a curve editor, in normalised coordinates. Drawn from the left edge at the
    first point's height to the right edge at the last point's height: the first and last points
    give only their heights. */
class Curve
{
public:
    Curve() = default;
    Curve (const juce::Array<juce::Point<float>>& points, juce::Colour lineColour, juce::Colour fillColour, float thickness);
    virtual ~Curve() = default;

    Curve (const Curve&) = default;
    Curve& operator= (const Curve&) = default;
    Curve (Curve&&) = default;
    Curve& operator= (Curve&&) = default;

    juce::Array<juce::Point<float>> points; ///< normalised, in drawing order
    juce::Colour fillColour { 0x00000000 }; ///< fully transparent: no fill
    juce::Colour lineColour { 0xff000000 }; ///< fully transparent: no line
    float thickness = 1.5f;
    float fillLevel = 0.0f; ///< normalised y to which the area under the line is filled
};

/** Shows curves and draggable control points in a normalised plane: x and y from 0 to 1 fill
    the plot, and anything up to -2 and 2 is still drawn. Adds grid lines, point markers with
    labels, a value text beside a dragged point, hover highlighting, and optionally multiple
    selection with a rubber band and an Alt crosshair with a cursor text.

    It knows nothing of audio: a subclass (through the protected hooks) or a listener turns
    points into values and back.

    Threads and locks: curveLock guards the curves; setCurve, removeCurve and the curve painting
    take it, so curves may be replaced from another thread. Everything else (points, listeners,
    mouse handling, state) belongs to the message thread and takes no lock. */
class CurveEditor : public juce::Component
{
public:
    /** A control point, copied in and out. */
    struct ControlPoint
    {
        enum Shape
        {
            circle = 1,
            square = 2,
            triangle = 3,
            tShape = 4 ///< other values draw no marker
        };

        enum Guides
        {
            horizontalGuide = 1, ///< a line across the whole width at the point's y
            verticalGuide = 16   ///< a line across the whole height at the point's x
        };

        float x = 0.0f, y = 0.0f; ///< normalised position
        float size = 0.0f;        ///< marker size in pixels; the hit square reaches this far to each side
        int shape = circle;
        int rotation = 2;                   ///< quarter turns, clockwise on the screen
        juce::Colour colour { 0xff000000 }; ///< marker and guide lines
        int guides = 0;                     ///< bit set of Guides
        juce::String label;                 ///< drawn in the marker
        bool selected = false;
        bool selectable = false;
    };

    /** Observes a curve editor. Calls come on the message thread, from the last registered
        listener to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The mouse was pressed on a point. */
        virtual void curvePointDragStarted (CurveEditor*, int id, ControlPoint& point);
        /** The mouse was released while a point was current (also after a plain click); point
            is a copy, changes to it are not stored. */
        virtual void curvePointDragEnded (CurveEditor*, int id, ControlPoint& point);
        /** At the press and at every drag step; a change to point is stored afterwards. */
        virtual void curvePointMoved (CurveEditor*, int id, ControlPoint& point);
        /** The current point changed; -1 for none. */
        virtual void curvePointSelected (CurveEditor*, int id);
        virtual void curvePointDoubleClicked (CurveEditor*, int id, const ControlPoint& point);
        /** The int is always 0. */
        virtual void curveBackgroundDoubleClicked (CurveEditor*, const juce::Point<float>& normalised, int);
        /** The mouse was released with no current point (also after a rubber band). */
        virtual void curveBackgroundClicked (CurveEditor*, const juce::Point<float>& normalised,
                                             const juce::ModifierKeys& modifiers);
        /** The crosshair's text for a position; the default empties text. */
        virtual void getCurveCursorText (CurveEditor*, const juce::Point<float>& normalised, juce::String& text);
    };

    enum DragState
    {
        idle = 0,
        pressedOnPoint = 1,
        draggingPoint = 2,
        rubberBanding = 3
    };

    /** 320 x 200 pixels. */
    CurveEditor();
    ~CurveEditor() override;

    //==============================================================================
    /** Ignored when null or already registered. Listeners are not owned. */
    void addListener (Listener* listener);
    /** May be called from inside a callback: the removed listener is not called afterwards. */
    void removeListener (Listener* listener);

    /** Stores a copy under curveLock; does not repaint. Any thread. */
    void setCurve (int id, const Curve& curve);
    /** Removes the curve under curveLock and repaints when there was one (later, on the
        message thread, when called from another thread). */
    void removeCurve (int id);
    /** A copy of the curve, or a default curve when there is none; under curveLock. */
    Curve getCurve (int id) const;
    bool hasCurve (int id) const;

    /** Store or remove a point; neither repaints. */
    void setPoint (int id, const ControlPoint& point);
    void removePoint (int id);
    /** A copy, or a default record when there is no such point. */
    ControlPoint getPoint (int id) const;
    bool hasPoint (int id) const;

    /** The value text shown beside a dragged point and at the crosshair. */
    void setCursorText (const juce::String& text);
    const juce::String& getValueText() const noexcept { return cursorText; }

    /** Normalised positions of the grid lines, used when no axis gives them. */
    void setGridLines (const std::vector<float>& horizontalLines, const std::vector<float>& verticalLines);
    /** When set, the axes' tick positions give the vertical (x axis) and horizontal (y axis)
        grid lines. Not owned; an axis deleted before the editor counts as cleared. */
    void setGridAxes (Axis* xAxisToUse, Axis* yAxisToUse);

    /** Points become selectable and a background press starts a rubber band. */
    void setSelectionEnabled (bool shouldBeEnabled) noexcept { selectionEnabled = shouldBeEnabled; }
    /** Alt shows a crosshair with the cursor text. */
    void setCrosshairEnabled (bool shouldBeEnabled) noexcept { crosshairEnabled = shouldBeEnabled; }
    /** Pixel margins of the plotting area. */
    void setMargins (float horizontal, float vertical);

    /** The id of the point under position (pixels), or -1: of the points whose hit square
        contains it, the one with the nearest centre, the first found on a tie. */
    int hitTestPoint (juce::Point<int> position) const;

    /** Clears every point's selected flag; nothing else changes. */
    void deselectAll();

    /** The pressed or last selected point, -1 for none. */
    int getCurrentPoint() const noexcept { return currentPoint; }
    int getHoveredPoint() const noexcept { return hoveredPoint; }
    int getDragState() const noexcept { return dragState; }
    juce::Rectangle<int> getRubberBand() const noexcept { return rubberBand; }
    bool isTextVisible() const noexcept { return textVisible; }
    bool isCrosshairShown() const noexcept { return crosshairShown; }

    //==============================================================================
    // Coordinate mapping. Normalised positions up to -2 and 2 map to pixels outside the plot;
    // pixels map back into 0 ... 1 only.
    float xToPixel (float x) const noexcept;
    float yToPixel (float y) const noexcept;
    float pixelToX (float px) const noexcept;
    float pixelToY (float py) const noexcept;
    juce::Point<float> toPixels (juce::Point<float> normalised) const noexcept;
    juce::Point<float> toNormalised (juce::Point<float> pixels) const noexcept;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

protected:
    //==============================================================================
    // Hooks for subclasses, each called before the listeners hear of the same event; all
    // empty here.

    /** At every drag step (not at the press); a change to point is stored afterwards. */
    virtual void pointMoved (int id, ControlPoint& point);
    /** The current point changed; -1 for none. */
    virtual void pointSelected (int id);
    /** hitId is the point under the second click (-1 when it missed); point is the current one. */
    virtual void pointDoubleClicked (int hitId, const ControlPoint& point);
    virtual void backgroundDoubleClicked (const juce::Point<float>& normalised, int currentPointId);
    virtual void backgroundClicked (const juce::Point<float>& normalised, const juce::ModifierKeys& modifiers);
    /** Asked for the crosshair's text when no listener gave one; the base empties text. */
    virtual void getCursorText (const juce::Point<float>& normalised, juce::String& text);

private:
    /** Calls every listener, last registered first; false when a callback deleted this editor,
        in which case the caller must return at once. */
    template <typename Callback>
    bool callListeners (Callback&& callback);

    /** Makes id the current point and reports it; false when this editor was deleted. */
    bool selectCurrentPoint (int id);
    void updateCrosshair (bool on, juce::Point<float> position);
    void startRubberBand (juce::Point<int> position);
    void updateRubberBand (juce::Point<int> position);
    void pressPoint();
    void dragPoint (const juce::MouseEvent& event);

    void paintGrid (juce::Graphics& g) const;
    void paintRubberBand (juce::Graphics& g) const;
    void paintGuides (juce::Graphics& g) const;
    void paintCurves (juce::Graphics& g) const;
    void paintCurve (juce::Graphics& g, const Curve& curve) const;
    void paintPoints (juce::Graphics& g);
    void paintPoint (juce::Graphics& g, int id, const ControlPoint& point) const;
    void paintValueText (juce::Graphics& g) const;
    void paintInnerShadow (juce::Graphics& g) const;

    bool selectionEnabled = false;
    bool crosshairEnabled = false;
    juce::Array<Listener*> listeners;
    std::map<int, Curve> curves; // guarded by curveLock
    juce::CriticalSection curveLock;
    float marginX = 0.0f, marginY = 0.0f;
    std::map<int, ControlPoint> points; // iterated in id order
    int currentPoint = -1;
    int hoveredPoint = -1;
    int dragState = idle;
    juce::Point<int> rubberBandStart;
    juce::Rectangle<int> rubberBand;
    juce::String cursorText;
    bool textVisible = false;
    juce::Point<float> textPosition;
    bool crosshairShown = false;
    juce::Component::SafePointer<Axis> xAxis;
    juce::Component::SafePointer<Axis> yAxis;
    std::vector<float> horizontalGridLines;
    std::vector<float> verticalGridLines;

    /** Repaints on the message thread for a change made on another thread; a request still
        pending when the editor goes is dropped. */
    struct AsyncRepaint : public juce::AsyncUpdater
    {
        explicit AsyncRepaint (juce::Component& owner) : component (owner) {}
        void handleAsyncUpdate() override { component.repaint(); }
        juce::Component& component;
    };

    AsyncRepaint asyncRepaint { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};

} // namespace kelm::ui
