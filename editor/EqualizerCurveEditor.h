#pragma once

#include "ui/widgets/CurveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <vector>

namespace kelm::editor
{

/** A curve editor that shows filter bands over a logarithmic frequency axis and a decibel axis,
    draws the response of the selected band and the totals of all bands, and lets the user edit
    a band by dragging its handle, the bandwidth and slope handles of the selected band, or with
    the mouse wheel.

    It owns no parameters: every edit goes to the listeners, which decide what it means and may
    adjust the band before the editor stores it. Values are never clamped here.

    Message thread only. The response curves are stored through CurveEditor::setCurve, which
    takes the curve editor's curve lock. */
class EqualizerCurveEditor : public ui::CurveEditor
{
public:
    /** The band's filter kind; any value above 7 counts as none. */
    enum BandType
    {
        lowShelf = 0,
        peak = 1,
        highShelf = 2,
        lowCut = 3,
        bandStop = 4,
        bandPass = 5,
        highCut = 6,
        tilt = 7,
        none = 8 ///< flat: the band shows no handle
    };

    /** One band, copied by value. A band that was never set reads as these defaults. */
    struct Band
    {
        int32_t type = peak;                ///< a BandType
        float frequency = 0.0f;             ///< Hz
        float gain = 0.0f;                  ///< dB
        float bandwidth = 1.0f;             ///< octaves
        float slope = 12.0f;                ///< dB per octave
        float cornerDb = 0.0f;              ///< corner level handed to the shelf and cut shapes
        int32_t channel = 0;                ///< 0 all, 1 mid, 2 side, 3 left, 4 right
        bool fixedSlope = false;            ///< no slope handles; the wheel leaves the slope alone
        juce::Colour colour { 0xff000000 }; ///< handle and curve
        bool solo = false;                  ///< auditioned: drawn as the region it acts on
        bool bypassed = false;              ///< left out of the totals, drawn pale

        bool operator== (const Band& other) const noexcept;
        bool operator!= (const Band& other) const noexcept { return ! operator== (other); }
    };

    /** Observes the edits. Calls come on the message thread, from the last registered listener
        to the first; every operation is empty by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** An edit produced these values; a change to band is what the editor stores next. */
        virtual void bandChanged (EqualizerCurveEditor* editor, int bandId, Band& band);
        /** The user double-clicked the band's handle. */
        virtual void bandResetRequested (EqualizerCurveEditor* editor, int bandId);
        virtual void selectedBandChanged (EqualizerCurveEditor* editor, int bandId);
        /** A double click away from every point, at this frequency (Hz) and gain (dB). */
        virtual void backgroundDoubleClicked (EqualizerCurveEditor* editor, float frequency, float gain);
        /** The keys held during a band edit ask for these flags of the selected band. */
        virtual void modifierStateChanged (EqualizerCurveEditor* editor, bool solo, bool bypassed);
        /** Begin (true) or end (false) of one edit of a band. */
        virtual void bandGestureChanged (bool starting, EqualizerCurveEditor* editor, int bandId);
    };

    /** Ids of the points and curves this editor puts into the curve editor. */
    enum Ids
    {
        maximumBandId = 8190,
        lowerBandwidthHandleId = 8192,
        upperBandwidthHandleId = 8193,
        lowerSlopeHandleId = 8194,
        upperSlopeHandleId = 8195,
        lastOwnPointId = 12286, ///< points above are left alone
        selectedBandCurveId = 4096,
        leftTotalCurveId = 4097,
        rightTotalCurveId = 4098,
        sideTotalCurveId = 4099,
        midTotalCurveId = 4100 ///< also the total of all bands when no band names a channel
    };

    EqualizerCurveEditor();
    ~EqualizerCurveEditor() override;

    //==============================================================================
    /** Stores the band and tells the listeners; nothing happens when it equals the stored band.
        The first band set with a type other than none becomes the selected band. Ids outside
        0 ... maximumBandId are ignored: they would collide with the editor's own handles. */
    void setBand (int bandId, const Band& band);
    /** A copy, or the defaults when there is no such band. */
    Band getBand (int bandId) const;
    /** -1 for none. */
    int getSelectedBand() const noexcept { return selectedBand; }

    /** Ignored unless 0 < minimum < maximum. Rebuilds grid, handles and curves. */
    void setFrequencyRange (float minimumHz, float maximumHz);
    /** Ignored unless minimum < maximum. Rebuilds grid, handles and curves. */
    void setGainRange (float minimumDb, float maximumDb);
    float getMinimumFrequency() const noexcept { return minimumFrequency; }
    float getMaximumFrequency() const noexcept { return maximumFrequency; }
    float getMinimumGain() const noexcept { return minimumGain; }
    float getMaximumGain() const noexcept { return maximumGain; }

    /** Where the handles of lowCut, bandStop, bandPass and highCut bands sit: at the top as
        large triangles (the default) or halfway up as squares. */
    void setCutHandlesAtTop (bool atTop);

    /** Hides the curve editor's setter so the handles know whether they may show as selected;
        call it on this class, not through a CurveEditor reference. */
    void setSelectionEnabled (bool shouldBeEnabled);

    /** Appended unless null or present. An object that is also a CurveEditor::Listener is added
        to the curve editor's listeners too, so it hears the drag start and end. Not owned. */
    void addListener (Listener* listener);

    //==============================================================================
    // Mapping between the normalised plane and frequency (log) and gain (linear).
    float frequencyToX (float frequencyHz) const noexcept;
    float xToFrequency (float x) const noexcept;
    float gainToY (float gainDb) const noexcept;
    float yToGain (float y) const noexcept;

    /** "%.1f Hz", followed by the nearest note name and octave, as in "440.0 Hz (A4)", for
        notes from A0 up. */
    juce::String getFrequencyText (float frequencyHz) const;

    /** Sets the cursor text for the selected band or the handle last hit. */
    virtual void updateReadout();

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;
    void colourChanged() override;

protected:
    void pointMoved (int id, ControlPoint& point) override;
    void pointSelected (int id) override;
    void pointDoubleClicked (int hitId, const ControlPoint& point) override;
    void backgroundDoubleClicked (const juce::Point<float>& normalised, int currentPointId) override;
    void getCursorText (const juce::Point<float>& normalised, juce::String& text) override;

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    bool hasSelectedBand() const;
    void moveBandHandle (int id, ControlPoint& point);
    void moveSelectedBandHandle (int id, ControlPoint& point);

    void updateGrid();
    void updateHandles();
    void updateCurves();
    /** The handles and curves again from the bands, then a repaint. */
    void redrawBands();
    /** Makes the band the selected one and tells the listeners. */
    void selectBand (int bandId);
    void updateTotalCurves (const std::vector<float>& frequencies, const std::map<int, std::vector<float>>& magnitudes);
    void updateSelectedBandCurve (const std::vector<float>& frequencies, const std::map<int, std::vector<float>>& magnitudes);
    juce::Array<juce::Point<float>> curvePoints (const std::vector<float>& magnitudes) const;
    juce::Colour themedColour (int colourId, juce::Colour fallback) const;

    bool cutHandlesAtTop = true;
    std::vector<Listener*> listeners;
    int selectedBand = -1;
    float minimumGain = -10.0f, maximumGain = 10.0f;
    float minimumFrequency = 20.0f, maximumFrequency = 20000.0f;
    float handleOffset = 0.0f;         ///< normalised gap between a band edge and its handle
    float gridStep = 1.0f / 12.0f;     ///< horizontal grid spacing, normalised
    float referenceFrequency = 440.0f; ///< A4, for note names
    bool frequencyGridEnabled = true;
    bool pointSelectionEnabled = false;
    Band dragStartBand;        ///< the selected band as it was at the last press
    std::map<int, Band> bands; // in id order, so the totals add up the same way every time

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualizerCurveEditor)
};

} // namespace kelm::editor
