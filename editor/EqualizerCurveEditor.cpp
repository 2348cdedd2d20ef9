/*
 * Draws an equalizer's bands as movable handles and response curves, and turns mouse, wheel and
 * modifier input into band changes offered to listeners. The bands live in a map by id, with one
 * selected id beside it; setBand stores a change, notifies and calls redrawBands, which rebuilds
 * handles and curves from the map. A drag works on a copy of the band, lets listeners adjust that
 * copy, stores it through setBand and reads the resulting handle position back. Solo and bypass by
 * modifier keys are requested from listeners rather than set here.
 */
#include "editor/EqualizerCurveEditor.h"

#include "engine/filters/FilterResponses.h"
#include "ui/theme/BaseTheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelm::editor
{
namespace
{
using ControlPoint = ui::CurveEditor::ControlPoint;

constexpr float handlePixels = 9.0f; // distance of an edge handle from its edge
constexpr float smallHandleSize = 12.0f;
constexpr float largeHandleSize = 24.0f;
constexpr float minimumMagnitude = 1.0e-6f; // -120 dB: keeps totals that cancel out finite
const juce::Colour bypassedColour { 0x80ffffff };
const juce::Colour defaultCurveColour { 0xffffffff };
const juce::Colour defaultFillColour { 0x26eeac18 };
// Indexed by group for left, right and side. The mid group has no entry because its curve takes a
// themed colour instead.
const std::array<juce::Colour, 3> channelCurveColours { juce::Colour (0x80ff0000), juce::Colour (0x80008000),
                                                        juce::Colour (0xcc4682b4) };

// The values index the membership table and the inUse flags and are added to leftTotalCurveId to
// form curve ids, so their order has to match all three.
enum Group
{
    leftGroup = 0,
    rightGroup = 1,
    sideGroup = 2,
    midGroup = 3,
    groupCount = 4
};

enum Membership
{
    notMember,
    partialMember,
    fullMember
};

/** How a band acting on channel (0 all, 1 mid, 2 side, 3 left, 4 right) counts in a group's
    total: a mid or side band reaches left and right by half, and a left or right band reaches
    mid and side by half. */
Membership membership (int group, int channel)
{
    static constexpr Membership table[groupCount][5] = {
        { fullMember, partialMember, partialMember, fullMember, notMember }, // left
        { fullMember, partialMember, partialMember, notMember, fullMember }, // right
        { fullMember, notMember, fullMember, partialMember, partialMember }, // side
        { fullMember, fullMember, notMember, partialMember, partialMember }  // mid
    };

    // A channel outside the table counts in no group, which also keeps the lookup below within its
    // five columns.
    if (channel < 0 || channel > 4)
        return notMember;

    return table[group][channel];
}

// A range test: every type numbered from lowCut to highCut passes, so the order of the enumerators
// matters.
bool isCutType (int type) noexcept
{
    return type >= EqualizerCurveEditor::lowCut && type <= EqualizerCurveEditor::highCut;
}
bool hasBandwidth (int type) noexcept
{
    return type == EqualizerCurveEditor::peak || type == EqualizerCurveEditor::bandStop || type == EqualizerCurveEditor::bandPass;
}
// Flat types get no handle and no readout, and bandMagnitude's default gives them a gain of 1.
bool isFlat (int type) noexcept
{
    return type < 0 || type > EqualizerCurveEditor::tilt;
}

// Bypassing hides the band's own colour behind a half-transparent white, in its handles and its
// curve alike.
juce::Colour handleColour (const EqualizerCurveEditor::Band& band)
{
    return band.bypassed ? bypassedColour : band.colour;
}

// Copies the first channel, so the result does not depend on the signal's lifetime.
std::vector<float> toVector (const kelm::audio::Signal32& signal)
{
    const auto* samples = signal.getReadPointer (0);
    return std::vector<float> (samples, samples + signal.getNumSamples());
}

/** The band's linear magnitude at each frequency. A solo band shows the region it acts on. */
std::vector<float> bandMagnitude (const EqualizerCurveEditor::Band& band, const std::vector<float>& frequencies)
{
    using namespace kelm::audio;
    // Each filter order adds 6 dB per octave, so a slope of 24 gives order 4.
    const auto order = band.slope / 6.0f;

    if (band.solo && band.type >= EqualizerCurveEditor::lowShelf && band.type <= EqualizerCurveEditor::highCut)
    {
        // The region a low shelf or low cut acts on lies below its frequency, so a high cut
        // response outlines it; the high types are mirrored, and the rest show a band pass over
        // their width.
        switch (band.type)
        {
            case EqualizerCurveEditor::lowShelf:
            case EqualizerCurveEditor::lowCut:
                return toVector (highCutResponse (frequencies, band.frequency, order, band.cornerDb));
            case EqualizerCurveEditor::highShelf:
            case EqualizerCurveEditor::highCut:
                return toVector (lowCutResponse (frequencies, band.frequency, order, band.cornerDb));
            default: return toVector (bandPassResponse (frequencies, band.frequency, band.bandwidth, order));
        }
    }

    switch (band.type)
    {
        case EqualizerCurveEditor::lowShelf:
            return toVector (lowShelfResponse (frequencies, band.gain, band.frequency, order, band.cornerDb));
        case EqualizerCurveEditor::peak:
            return toVector (peakResponse (frequencies, band.gain, band.frequency, band.bandwidth, order));
        case EqualizerCurveEditor::highShelf:
            return toVector (highShelfResponse (frequencies, band.gain, band.frequency, order, band.cornerDb));
        case EqualizerCurveEditor::lowCut: return toVector (lowCutResponse (frequencies, band.frequency, order, band.cornerDb));
        case EqualizerCurveEditor::bandStop:
            return toVector (bandStopResponse (frequencies, band.frequency, band.bandwidth, order));
        case EqualizerCurveEditor::bandPass:
            return toVector (bandPassResponse (frequencies, band.frequency, band.bandwidth, order));
        case EqualizerCurveEditor::highCut: return toVector (highCutResponse (frequencies, band.frequency, order, band.cornerDb));
        case EqualizerCurveEditor::tilt: return toVector (tiltResponse (frequencies, band.gain, band.frequency, order));
        // Unity at every frequency leaves a total unchanged, and the full length keeps the
        // per-pixel loops in range.
        default: return std::vector<float> (frequencies.size(), 1.0f);
    }
}
} // namespace

//==============================================================================
bool EqualizerCurveEditor::Band::operator== (const Band& other) const noexcept
{
    // Floats are compared exactly. setBand relies on this to drop calls that change nothing, which
    // also ends the exchange when a listener answers bandChanged by setting the same band again.
    return type == other.type && frequency == other.frequency && gain == other.gain && bandwidth == other.bandwidth
           && slope == other.slope && cornerDb == other.cornerDb && channel == other.channel && fixedSlope == other.fixedSlope
           && colour == other.colour && solo == other.solo && bypassed == other.bypassed;
}

// These empty bodies let a listener override just the callbacks it needs.
void EqualizerCurveEditor::Listener::bandChanged (EqualizerCurveEditor*, int, Band&) {}
void EqualizerCurveEditor::Listener::bandResetRequested (EqualizerCurveEditor*, int) {}
void EqualizerCurveEditor::Listener::selectedBandChanged (EqualizerCurveEditor*, int) {}
void EqualizerCurveEditor::Listener::backgroundDoubleClicked (EqualizerCurveEditor*, float, float) {}
void EqualizerCurveEditor::Listener::modifierStateChanged (EqualizerCurveEditor*, bool, bool) {}
void EqualizerCurveEditor::Listener::bandGestureChanged (bool, EqualizerCurveEditor*, int) {}

//==============================================================================
EqualizerCurveEditor::EqualizerCurveEditor()
{
    updateGrid();
}

EqualizerCurveEditor::~EqualizerCurveEditor() = default;

// Runs from the newest listener to the oldest. One added during a callback is first called at the
// next notification.
template <typename Callback>
void EqualizerCurveEditor::callListeners (Callback&& callback)
{
    // A copy: a listener may register another one from inside its callback.
    const auto current = listeners;

    for (auto it = current.rbegin(); it != current.rend(); ++it)
        callback (**it);
}

//==============================================================================
void EqualizerCurveEditor::setBand (int bandId, const Band& band)
{
    if (bandId < 0 || bandId > maximumBandId)
        return;

    // getBand yields a default Band for an unknown id, so setting a default band there stores
    // nothing and notifies nobody.
    if (getBand (bandId) == band)
        return;

    // Stored before the listeners run, so one that calls getBand already sees the new values.
    bands[bandId] = band;

    // Each listener gets a fresh copy, so edits made here are discarded. The drag and wheel paths
    // pass their working band instead, and there a listener's edits are kept.
    callListeners (
        [this, bandId, &band] (Listener& l)
        {
            auto copy = band;
            l.bandChanged (this, bandId, copy);
        });

    // With nothing selected, the first band set to a real type becomes the selection, which gives
    // it side handles and a curve.
    if (selectedBand < 0 && band.type != none)
        selectBand (bandId);

    redrawBands();
    updateReadout();
}

EqualizerCurveEditor::Band EqualizerCurveEditor::getBand (int bandId) const
{
    const auto found = bands.find (bandId);
    return found != bands.end() ? found->second : Band {};
}

bool EqualizerCurveEditor::hasSelectedBand() const
{
    // Also false for a selected id that has no entry in the map, so callers can use bands.at
    // (selectedBand) once this holds.
    return bands.count (selectedBand) > 0;
}

void EqualizerCurveEditor::setFrequencyRange (float minimumHz, float maximumHz)
{
    // A range that is empty or reaches 0 Hz has no logarithmic axis.
    if (! (minimumHz > 0.0f && maximumHz > minimumHz))
        return;

    minimumFrequency = minimumHz;
    maximumFrequency = maximumHz;
    updateGrid();
    redrawBands();
}

void EqualizerCurveEditor::setGainRange (float minimumDb, float maximumDb)
{
    // Written as a negated comparison so that NaN limits are refused too; an equal pair would make
    // gainToY divide by zero.
    if (! (maximumDb > minimumDb))
        return;

    minimumGain = minimumDb;
    maximumGain = maximumDb;
    updateGrid();
    redrawBands();
}

void EqualizerCurveEditor::setCutHandlesAtTop (bool atTop)
{
    cutHandlesAtTop = atTop;
    updateHandles();
    repaint();
}

void EqualizerCurveEditor::setSelectionEnabled (bool shouldBeEnabled)
{
    // Kept here as well as in the base, because updateHandles decides each point's selected flag
    // itself.
    pointSelectionEnabled = shouldBeEnabled;
    ui::CurveEditor::setSelectionEnabled (shouldBeEnabled);
}

void EqualizerCurveEditor::addListener (Listener* listener)
{
    // Null and repeated registrations are ignored, so a listener is called once per event.
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;

    listeners.push_back (listener);

    // A listener that also implements the base editor's interface is registered there too, without
    // a second call by the owner.
    if (auto* curveListener = dynamic_cast<ui::CurveEditor::Listener*> (listener))
        ui::CurveEditor::addListener (curveListener);
}

//==============================================================================
float EqualizerCurveEditor::frequencyToX (float frequencyHz) const noexcept
{
    // Gives the position on a logarithmic axis as a fraction of the width: for 20 to 20000 Hz, 200
    // Hz lies at log10 (10) / log10 (1000), one third. Frequencies outside the range fall outside
    // 0 to 1.
    return std::log10 (frequencyHz / minimumFrequency) / std::log10 (maximumFrequency / minimumFrequency);
}

float EqualizerCurveEditor::xToFrequency (float x) const noexcept
{
    // The inverse of frequencyToX: one third on a 20 to 20000 Hz axis gives 20 * 10, or 200 Hz.
    return minimumFrequency * std::pow (10.0f, x * std::log10 (maximumFrequency / minimumFrequency));
}

float EqualizerCurveEditor::gainToY (float gainDb) const noexcept
{
    // Linear in decibels with 0 at the bottom: for -24 to 24 dB, 12 dB gives 36 / 48 = 0.75. The
    // result is not clamped.
    return (gainDb - minimumGain) / (maximumGain - minimumGain);
}

float EqualizerCurveEditor::yToGain (float y) const noexcept
{
    return minimumGain + (maximumGain - minimumGain) * y;
}

juce::String EqualizerCurveEditor::getFrequencyText (float frequencyHz) const
{
    static const char* const noteNames[] = { "A", "Bb", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "Ab" };
    auto text = juce::String::formatted ("%.1f Hz", static_cast<double> (frequencyHz));

    // Frequencies of 0 or below (a band never set) have no note.
    if (! (frequencyHz > 0.0f) || ! std::isfinite (frequencyHz))
        return text;

    // Nearest semitone from A4, halves to even.
    const auto semitones = std::nearbyint (12.0 * std::log (static_cast<double> (frequencyHz) / referenceFrequency)
                                           / std::log (2.0));
    // Shifts the count to start at A0. At the reference it is 48: index 0 names A, and (48 + 9) /
    // 12 gives octave 4. Three semitones higher, 51 names C and 60 / 12 gives 5, since octave
    // numbers change at C.
    const auto fromA0 = static_cast<long long> (semitones) + 48;

    // Notes below A0 keep the plain Hz text; a negative count would index before the table.
    if (fromA0 >= 0)
        text << " (" << noteNames[fromA0 % 12] << juce::String ((fromA0 + 9) / 12) << ")";

    return text;
}

//==============================================================================
void EqualizerCurveEditor::updateReadout()
{
    if (! hasSelectedBand())
    {
        setCursorText ({});
        return;
    }

    const auto& band = bands.at (selectedBand);
    const auto current = getCurrentPoint();

    // The text follows the handle in use: frequency and gain for the band's own point, width or
    // slope for the side handles. Any other point leaves the text as it was.
    if (current == selectedBand)
    {
        if (isFlat (band.type))
            setCursorText ({});
        else if (band.type == lowCut || band.type == highCut)
            setCursorText (getFrequencyText (band.frequency));
        else
            setCursorText (getFrequencyText (band.frequency)
                           + juce::String::formatted (", %.1f dB", static_cast<double> (band.gain)));
    }
    else if (current == lowerBandwidthHandleId || current == upperBandwidthHandleId)
    {
        setCursorText (juce::String::formatted (juce::translate ("%.2f oct."), static_cast<double> (band.bandwidth)));
    }
    else if (current == lowerSlopeHandleId || current == upperSlopeHandleId)
    {
        setCursorText (juce::String::formatted (juce::translate ("%.1f dB / oct."), static_cast<double> (band.slope)));
    }
}

void EqualizerCurveEditor::getCursorText (const juce::Point<float>& normalised, juce::String& text)
{
    text = getFrequencyText (xToFrequency (normalised.x))
           + juce::String::formatted (", %.1f dB", static_cast<double> (yToGain (normalised.y)));
}

//==============================================================================
void EqualizerCurveEditor::pointMoved (int id, ControlPoint& point)
{
    // Band points carry the band's id, while the side handles have ids of their own and belong to
    // the selected band, so they need a selection.
    if (id >= 0 && id <= maximumBandId && bands.count (id) > 0)
        moveBandHandle (id, point);
    else if (hasSelectedBand() && id >= lowerBandwidthHandleId && id <= upperSlopeHandleId)
        moveSelectedBandHandle (id, point);

    updateReadout();
}

void EqualizerCurveEditor::moveBandHandle (int id, ControlPoint& point)
{
    auto band = bands.at (id);
    band.frequency = xToFrequency (point.x);

    // Cut, band stop and band pass types have no gain to drag, so the handle moves sideways only
    // and the gain is held at 0 dB.
    if (band.type == lowCut || band.type == highCut)
    {
        point.y = 1.0f;
        band.gain = 0.0f;
    }
    else if (band.type == bandStop || band.type == bandPass)
    {
        point.y = 0.5f;
        band.gain = 0.0f;
    }
    else
    {
        band.gain = yToGain (point.y);
    }

    // Listeners receive the working band by reference and may limit it before it is stored.
    // setBand then notifies again if the stored band really changes, so a listener can hear of one
    // move twice.
    callListeners ([this, id, &band] (Listener& l) { l.bandChanged (this, id, band); });
    setBand (id, band);

    // The handle snaps to where the (possibly adjusted) band puts it.
    if (hasPoint (id))
        point = getPoint (id);

    setBand (id, band);
    repaint();
}

void EqualizerCurveEditor::moveSelectedBandHandle (int id, ControlPoint& point)
{
    auto band = bands.at (selectedBand);
    const auto f0 = band.frequency;
    const auto upper = id == upperBandwidthHandleId || id == upperSlopeHandleId;
    const auto slopeHandle = id == lowerSlopeHandleId || id == upperSlopeHandleId;
    // updateHandles draws side handles a few pixels outwards of the frequency they stand for; this
    // takes that offset off again.
    const auto f = xToFrequency (upper ? point.x - handleOffset : point.x + handleOffset);

    // Slope handles of bands with a width measure from the band's edge, not its centre.
    auto r0 = f0;
    if (slopeHandle && hasBandwidth (band.type))
    {
        // Half the width in octaves as a ratio: 2 octaves give 2, so a band at 1000 Hz has its
        // edges at 500 and 2000 Hz.
        const auto halfWidth = std::pow (2.0f, band.bandwidth / 2.0f);
        r0 = f > f0 ? f0 * halfWidth : f0 / halfWidth;
    }

    // k is the distance from the reference as a ratio of at least 1. A handle dragged across the
    // centre leaves it at 1.
    auto k = 1.0f;
    if (upper && f > f0)
        k = f / r0;
    else if (! upper && f < f0)
        k = r0 / f;
    k = std::max (k, 1.0f);

    // Inverts the placement in updateHandles: k = 2 gives 12 dB per octave and k = 1.5 gives 24.
    // At k = 1 the division is avoided and the slope is infinite. For a width handle, k = 2 means
    // 2 octaves.
    if (slopeHandle)
        band.slope = k > 1.0f ? 12.0f / (k - 1.0f) : std::numeric_limits<float>::infinity();
    else
        band.bandwidth = 2.0f * std::log2 (k);

    const auto bandId = selectedBand;
    callListeners ([this, bandId, &band] (Listener& l) { l.bandChanged (this, bandId, band); });
    setBand (bandId, band);
    // Needed even after setBand, which returns early when a listener has limited the band back to
    // its stored values; the handle would otherwise stay where it was dragged.
    updateHandles();

    if (hasPoint (id))
        point = getPoint (id);
}

void EqualizerCurveEditor::pointSelected (int id)
{
    if (id >= 0 && id <= maximumBandId)
    {
        // Checking for a new id keeps listeners from hearing selectedBandChanged for a band that
        // is already selected.
        if (bands.count (id) > 0 && id != selectedBand)
            selectBand (id);

        redrawBands();
    }

    updateReadout();
}

// Only asks for a reset; the band keeps its values until a listener sets new ones.
void EqualizerCurveEditor::pointDoubleClicked (int hitId, const ControlPoint&)
{
    if (hitId >= 0 && hitId <= maximumBandId && bands.count (hitId) > 0)
        callListeners ([this, hitId] (Listener& l) { l.bandResetRequested (this, hitId); });
}

void EqualizerCurveEditor::backgroundDoubleClicked (const juce::Point<float>& normalised, int)
{
    const auto frequency = xToFrequency (normalised.x);
    const auto gain = yToGain (normalised.y);
    // No band is added here. Listeners get the clicked frequency and gain and decide what to do
    // with them.
    callListeners ([this, frequency, gain] (Listener& l) { l.backgroundDoubleClicked (this, frequency, gain); });
}

//==============================================================================
void EqualizerCurveEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! hasSelectedBand())
    {
        ui::CurveEditor::mouseWheelMove (event, wheel);
        return;
    }

    const auto bandId = selectedBand;
    auto band = bands.at (bandId);
    const auto dx = wheel.deltaX;
    const auto dy = wheel.deltaY;

    // For bands with a width, Ctrl changes the slope, Shift the gain, and the plain wheel the
    // width, with sideways movement for the slope. A vertical delta of 0.5 adds 3 dB per octave
    // with Ctrl or 0.25 octaves without a modifier.
    if (hasBandwidth (band.type))
    {
        if (event.mods.isCtrlDown())
        {
            if (! band.fixedSlope)
                band.slope += dy * 6.0f;
        }
        else if (event.mods.isShiftDown())
        {
            band.gain += dy;
        }
        else
        {
            band.bandwidth += dy * 0.5f;
            if (! band.fixedSlope)
                band.slope += dx * 6.0f;
        }
    }
    else if (! isFlat (band.type) && ! band.fixedSlope)
    {
        // The other types have no width, so the wheel sets their slope whatever modifier is held.
        band.slope += dy * 6.0f;
    }

    // Nothing above limits the new values. Listeners can do so in bandChanged, which works on the
    // same band that setBand stores afterwards.
    callListeners ([this, bandId] (Listener& l) { l.bandGestureChanged (true, this, bandId); });
    callListeners ([this, bandId, &band] (Listener& l) { l.bandChanged (this, bandId, band); });
    callListeners ([this, bandId] (Listener& l) { l.bandGestureChanged (false, this, bandId); });
    setBand (bandId, band);
    repaint();
}

void EqualizerCurveEditor::mouseDown (const juce::MouseEvent& event)
{
    // The base handles the press first, so the snapshot below comes from whichever band is
    // selected after it.
    ui::CurveEditor::mouseDown (event);

    if (! hasSelectedBand())
        return;

    // Remembers the flags at the press, which modifierKeysChanged and mouseUp need to restore
    // them.
    dragStartBand = bands.at (selectedBand);

    const auto& mods = event.mods;
    // Ctrl alone or the right button asks for solo and Shift alone for bypass. The conditions
    // exclude each other, and Ctrl with Shift on the left button asks for neither.
    const auto solo = (mods.isCtrlDown() && ! mods.isShiftDown()) || mods.isRightButtonDown();
    const auto bypassed = mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isRightButtonDown();

    if ((solo && ! dragStartBand.solo) || (bypassed && ! dragStartBand.bypassed))
        callListeners ([this, solo, bypassed] (Listener& l) { l.modifierStateChanged (this, solo, bypassed); });
}

void EqualizerCurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    ui::CurveEditor::modifierKeysChanged (modifiers);

    const auto dragging = getDragState() == pressedOnPoint || getDragState() == draggingPoint;

    if (! dragging || ! hasSelectedBand())
        return;

    // A flag that was already set at the press stays set whatever keys are held, so a momentary
    // key cannot clear it.
    const auto solo = (modifiers.isCtrlDown() && ! modifiers.isShiftDown()) || dragStartBand.solo;
    const auto bypassed = (modifiers.isShiftDown() && ! modifiers.isCtrlDown()) || dragStartBand.bypassed;
    const auto& band = bands.at (selectedBand);

    // Compared with the band as it is now, not as it was at the press, so releasing the key in
    // mid-drag sends a request as well.
    if (solo != band.solo || bypassed != band.bypassed)
        callListeners ([this, solo, bypassed] (Listener& l) { l.modifierStateChanged (this, solo, bypassed); });
}

void EqualizerCurveEditor::mouseUp (const juce::MouseEvent& event)
{
    ui::CurveEditor::mouseUp (event);

    if (! hasSelectedBand())
        return;

    // The request lasts only while the button is held: ask for the flags of the press back.
    const auto& band = bands.at (selectedBand);
    const auto solo = dragStartBand.solo;
    const auto bypassed = dragStartBand.bypassed;

    if (band.solo != solo || band.bypassed != bypassed)
        callListeners ([this, solo, bypassed] (Listener& l) { l.modifierStateChanged (this, solo, bypassed); });
}

// The offset is a fraction of the width: 9 pixels in a 600 pixel editor are 0.015. A width of zero
// gives 0 instead of a division by zero.
void EqualizerCurveEditor::resized()
{
    // Handles move at the next rebuild.
    handleOffset = getWidth() > 0 ? handlePixels / static_cast<float> (getWidth()) : 0.0f;
}

void EqualizerCurveEditor::colourChanged()
{
    updateCurves();
    repaint();
}

//==============================================================================
void EqualizerCurveEditor::redrawBands()
{
    updateHandles();
    updateCurves();
    repaint();
}

// The id is set before the listeners run. Nothing is redrawn here: setBand and pointSelected both
// call redrawBands afterwards.
void EqualizerCurveEditor::selectBand (int bandId)
{
    selectedBand = bandId;
    callListeners ([this, bandId] (Listener& l) { l.selectedBandChanged (this, bandId); });
}

void EqualizerCurveEditor::updateGrid()
{
    std::vector<float> vertical;

    if (frequencyGridEnabled && maximumFrequency > 10.0f)
    {
        // Lines fall on 1 to 9 times each power of ten, starting at 10 Hz. For 20 to 20000 Hz they
        // run from 20, 30 and so on up to 10000; the lower limit gets a line and the upper one
        // does not.
        for (double decade = 10.0; decade < maximumFrequency; decade *= 10.0)
            for (int multiple = 1; multiple <= 9; ++multiple)
            {
                const auto f = decade * multiple;
                if (f >= maximumFrequency)
                    break;
                if (f >= minimumFrequency)
                    vertical.push_back (frequencyToX (static_cast<float> (f)));
            }
    }

    std::vector<float> horizontal;

    // The step is a fraction of the height: 0.25 gives lines at 0.25, 0.5 and 0.75.
    if (gridStep > 0.0f)
        // The tolerance keeps rounding of the step from adding a line at the top edge.
        for (int line = 1; static_cast<float> (line) * gridStep < 1.0f - 1.0e-5f; ++line)
            horizontal.push_back (static_cast<float> (line) * gridStep);

    setGridLines (horizontal, vertical);
}

void EqualizerCurveEditor::updateHandles()
{
    // The side handles are cleared first and added back below as far as the selected band's type
    // calls for them, so none remain from an earlier selection or type.
    for (int id = lowerBandwidthHandleId; id <= upperSlopeHandleId; ++id)
        removePoint (id);

    // Drops points whose band has no entry in the map.
    for (int id = 0; id <= lastOwnPointId; ++id)
        if (hasPoint (id) && bands.count (id) == 0)
            removePoint (id);

    for (const auto& [id, band] : bands)
    {
        if (isFlat (band.type))
        {
            removePoint (id);
            continue;
        }

        static const char* const channelLabels[] = { "", "M", "S", "L", "R" };
        // Read before setPoint replaces the point, so that a selection of several handles survives
        // the rebuild.
        const auto wasSelected = hasPoint (id) && getPoint (id).selected;

        ControlPoint point;
        point.label = band.channel >= 1 && band.channel <= 4 ? channelLabels[band.channel] : "";
        point.colour = handleColour (band);
        point.rotation = 0;
        point.x = frequencyToX (band.frequency);
        point.selectable = true;
        point.selected = pointSelectionEnabled && (wasSelected || id == selectedBand);

        if (isCutType (band.type))
        {
            point.guides = ControlPoint::verticalGuide;
            point.y = cutHandlesAtTop ? 1.0f : 0.5f;
            point.size = cutHandlesAtTop ? largeHandleSize : smallHandleSize;
            point.shape = cutHandlesAtTop ? ControlPoint::triangle : ControlPoint::square;
        }
        else
        {
            point.y = gainToY (band.gain);
            point.size = smallHandleSize;
            point.shape = ControlPoint::circle;
        }

        setPoint (id, point);
    }

    if (! hasSelectedBand())
        return;

    const auto& band = bands.at (selectedBand);
    const auto halfWidth = std::pow (2.0f, band.bandwidth / 2.0f);
    const auto lower = band.frequency / halfWidth;
    const auto upper = band.frequency * halfWidth;
    // Places a slope handle by ratio: 12 dB per octave gives 2 and 24 gives 1.5, so steeper slopes
    // sit closer to the band. With an upper edge at 2000 Hz and 12 dB, the handle stands for 4000
    // Hz.
    const auto a = 12.0f / band.slope + 1.0f;

    const auto addHandle = [this, &band] (int id, float x, int shape, int direction)
    {
        ControlPoint point;
        point.x = x;
        point.y = gainToY (band.gain);
        point.size = smallHandleSize;
        point.shape = shape;
        point.rotation = direction;
        point.colour = handleColour (band);
        setPoint (id, point);
    };

    if (hasBandwidth (band.type))
    {
        addHandle (lowerBandwidthHandleId, frequencyToX (lower) - handleOffset, ControlPoint::triangle, 1);
        addHandle (upperBandwidthHandleId, frequencyToX (upper) + handleOffset, ControlPoint::triangle, 3);
    }

    // A fixed slope leaves no slope handles to drag, while the width handles above remain.
    if (band.fixedSlope)
        return;

    const auto slopeShape = cutHandlesAtTop ? ControlPoint::triangle : ControlPoint::tShape;

    if (hasBandwidth (band.type))
    {
        addHandle (lowerSlopeHandleId, frequencyToX (lower / a) - handleOffset, slopeShape, 1);
        addHandle (upperSlopeHandleId, frequencyToX (a * upper) + handleOffset, slopeShape, 3);
    }
    else if (band.type == highShelf || band.type == highCut)
    {
        addHandle (lowerSlopeHandleId, frequencyToX (band.frequency / a) - handleOffset, slopeShape, 1);
    }
    else if (band.type == lowShelf || band.type == lowCut || band.type == tilt)
    {
        addHandle (upperSlopeHandleId, frequencyToX (a * band.frequency) + handleOffset, slopeShape, 3);
    }
}

//==============================================================================
void EqualizerCurveEditor::updateCurves()
{
    const auto width = getWidth();
    // One frequency per pixel column. Before the editor has a width the list is empty and so are
    // the curves.
    std::vector<float> frequencies (static_cast<size_t> (std::max (width, 0)));
    const auto decades = std::log10 (maximumFrequency / minimumFrequency);

    // Uses the same spacing as curvePoints, index over width, so each value is drawn at its own
    // frequency: column 300 of 600 on a 20 to 20000 Hz axis is about 632 Hz.
    for (size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = minimumFrequency * std::pow (10.0f, static_cast<float> (i) / static_cast<float> (width) * decades);

    // Computed once per band, then shared by the totals and the selected band's curve.
    std::map<int, std::vector<float>> magnitudes;
    for (const auto& [id, band] : bands)
        magnitudes[id] = bandMagnitude (band, frequencies);

    updateTotalCurves (frequencies, magnitudes);
    updateSelectedBandCurve (frequencies, magnitudes);
}

void EqualizerCurveEditor::updateTotalCurves (const std::vector<float>& frequencies,
                                              const std::map<int, std::vector<float>>& magnitudes)
{
    // The mid curve is enabled from the start and so serves as the overall curve when no band acts
    // on a single channel.
    std::array<bool, groupCount> inUse { false, false, false, true };
    auto anySolo = false;

    for (const auto& [id, band] : bands)
    {
        // One solo band is enough to hide every total, leaving the selected band's curve.
        anySolo = anySolo || band.solo;

        if (band.channel == 1)
            inUse[midGroup] = true;
        else if (band.channel == 2)
            inUse[sideGroup] = inUse[midGroup] = true;
        else if (band.channel == 3 || band.channel == 4)
            inUse[leftGroup] = inUse[rightGroup] = true;
    }

    auto* theme = dynamic_cast<ui::BaseTheme*> (&getLookAndFeel());
    const auto thickness = theme != nullptr ? theme->getCurveThickness() : 1.0f;
    const auto fillColour = themedColour (ui::BaseTheme::equalizerFillColourId, defaultFillColour);

    for (int group = 0; group < groupCount; ++group)
    {
        const auto curveId = leftTotalCurveId + group;

        // Removing the curve matters because one from an earlier rebuild may still be set.
        if (! inUse[static_cast<size_t> (group)] || anySolo || bands.empty())
        {
            removeCurve (curveId);
            continue;
        }

        std::vector<float> total (frequencies.size(), 1.0f);

        for (const auto& [id, band] : bands)
        {
            if (band.bypassed)
                continue;

            const auto& magnitude = magnitudes.at (id);
            // A full member multiplies the total and a partial one adds half its deviation from 1:
            // a magnitude of 2 turns 1 into 1.5, and a full member of 2 then makes it 3. Bands
            // apply in id order, and mixing products with sums makes that order count.
            const auto member = membership (group, band.channel);

            for (size_t i = 0; i < total.size(); ++i)
            {
                if (member == fullMember)
                    total[i] *= magnitude[i];
                else if (member == partialMember)
                    total[i] += 0.5f * (magnitude[i] - 1.0f);
            }
        }

        const auto lineColour = group == midGroup ? themedColour (ui::BaseTheme::equalizerCurveColourId, defaultCurveColour)
                                                  : channelCurveColours[static_cast<size_t> (group)];
        ui::Curve curve (curvePoints (total), lineColour, fillColour, thickness);
        curve.fillLevel = 0.0f;
        setCurve (curveId, curve);
    }
}

void EqualizerCurveEditor::updateSelectedBandCurve (const std::vector<float>&, const std::map<int, std::vector<float>>& magnitudes)
{
    if (! hasSelectedBand())
    {
        removeCurve (selectedBandCurveId);
        return;
    }

    const auto& band = bands.at (selectedBand);
    const auto base = handleColour (band);
    // These tints stand when the look and feel is not a BaseTheme.
    auto stroke = base.withMultipliedAlpha (0.5f);
    auto fill = base.withMultipliedAlpha (0.2f);

    if (auto* theme = dynamic_cast<ui::BaseTheme*> (&getLookAndFeel()))
        theme->getCurveColours (base, stroke, fill);

    ui::Curve curve (curvePoints (magnitudes.at (selectedBand)), stroke, fill, 0.5f);
    curve.fillLevel = band.solo ? 0.0f : 0.5f;
    setCurve (selectedBandCurveId, curve);
}

juce::Array<juce::Point<float>> EqualizerCurveEditor::curvePoints (const std::vector<float>& magnitudes) const
{
    juce::Array<juce::Point<float>> points;
    points.ensureStorageAllocated (static_cast<int> (magnitudes.size()));
    // Dividing by the count puts the last point just short of the right edge, in step with the
    // frequencies of updateCurves.
    const auto n = static_cast<float> (magnitudes.size());

    for (size_t i = 0; i < magnitudes.size(); ++i)
    {
        // Partial members can push a total to 0 or below; the floor keeps the curve finite.
        const auto magnitude = std::max (magnitudes[i], minimumMagnitude);
        points.add ({ static_cast<float> (i) / n, gainToY (20.0f * std::log10 (magnitude)) });
    }

    return points;
}

// Asks whether the colour is set before fetching it, because JUCE's findColour returns black for
// an id that nobody has registered.
juce::Colour EqualizerCurveEditor::themedColour (int colourId, juce::Colour fallback) const
{
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId);

    return fallback;
}

} // namespace kelm::editor
