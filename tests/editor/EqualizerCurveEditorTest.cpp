/*
 * Checks the equalizer curve editor's handles, curves, texts and listener calls without a real
 * mouse. The fixture sends synthetic mouse events to an editor of fixed size, and a recording
 * listener turns the callbacks into lines of text whose content and order the tests compare.
 * Expected positions come from small axis formulas, and expected curves are computed again from
 * the engine's filter responses. A press has to come before a drag or release, because it stores
 * the position that both pass on as the mouse-down point.
 */
#include "editor/EqualizerCurveEditor.h"

#include "engine/filters/FilterResponses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kelm::editor
{
namespace
{
using Band = EqualizerCurveEditor::Band;
using ControlPoint = ui::CurveEditor::ControlPoint;
using Events = std::vector<std::string>;

/** Records every call as a line of text; may adjust a band before the editor stores it. */
class RecordingListener : public EqualizerCurveEditor::Listener
{
public:
    void bandChanged (EqualizerCurveEditor*, int bandId, Band& band) override
    {
        // Runs before the band is recorded, so changed holds the adjusted values. The band is a
        // reference, which is how the adjustment gets back to the editor.
        if (adjust)
            adjust (band);
        changed.push_back (band);
        log.push_back ("changed " + std::to_string (bandId));
    }

    void bandResetRequested (EqualizerCurveEditor*, int bandId) override { log.push_back ("reset " + std::to_string (bandId)); }
    void selectedBandChanged (EqualizerCurveEditor*, int bandId) override
    {
        log.push_back ("selected " + std::to_string (bandId));
    }

    void backgroundDoubleClicked (EqualizerCurveEditor*, float f, float g) override
    {
        frequency = f;
        gain = g;
        log.push_back ("background");
    }

    void modifierStateChanged (EqualizerCurveEditor*, bool solo, bool bypassed) override
    {
        // A dash stands for a flag that is off, so a request for solo alone reads "modifiers solo
        // -".
        log.push_back (std::string ("modifiers ") + (solo ? "solo" : "-") + " " + (bypassed ? "bypassed" : "-"));
    }

    void bandGestureChanged (bool starting, EqualizerCurveEditor*, int bandId) override
    {
        log.push_back ((starting ? "begin " : "end ") + std::to_string (bandId));
    }

    Events log;
    // Grows along with the "changed" lines of log, but is separate from it: clearing one leaves
    // the other as it was.
    std::vector<Band> changed;
    // Empty by default, which leaves the bands as the editor sent them.
    std::function<void (Band&)> adjust;
    float frequency = 0.0f, gain = 0.0f;
};

/** Opens the protected hooks that the tests reach without a real mouse. */
class TestEditor : public EqualizerCurveEditor
{
public:
    using EqualizerCurveEditor::getCursorText;
    using EqualizerCurveEditor::pointMoved;
};

// Bandwidth, slope, corner level and the flags keep the defaults of Band. Several tests count on
// them, among them a bandwidth of 1 octave and a slope of 12 dB/oct.
Band makeBand (int type, float frequency, float gain = 0.0f, int channel = 0)
{
    Band band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.channel = channel;
    band.colour = juce::Colour (0xff3366cc);
    return band;
}

// The reference for the curve tests: the magnitude of one band at the frequencies f, as a linear
// factor and not in dB. It ignores the bypass and solo flags, so callers have to skip bypassed
// bands themselves.
std::vector<float> response (const Band& band, const std::vector<float>& f)
{
    using namespace kelm::audio;
    // The filter order counts steps of 6 dB/oct: a slope of 12 gives order 2.
    const auto order = band.slope / 6.0f;
    Signal32 s;

    switch (band.type)
    {
        case EqualizerCurveEditor::lowShelf: s = lowShelfResponse (f, band.gain, band.frequency, order, band.cornerDb); break;
        case EqualizerCurveEditor::peak: s = peakResponse (f, band.gain, band.frequency, band.bandwidth, order); break;
        case EqualizerCurveEditor::highShelf: s = highShelfResponse (f, band.gain, band.frequency, order, band.cornerDb); break;
        case EqualizerCurveEditor::lowCut: s = lowCutResponse (f, band.frequency, order, band.cornerDb); break;
        case EqualizerCurveEditor::bandStop: s = bandStopResponse (f, band.frequency, band.bandwidth, order); break;
        case EqualizerCurveEditor::bandPass: s = bandPassResponse (f, band.frequency, band.bandwidth, order); break;
        case EqualizerCurveEditor::highCut: s = highCutResponse (f, band.frequency, order, band.cornerDb); break;
        case EqualizerCurveEditor::tilt: s = tiltResponse (f, band.gain, band.frequency, order); break;
        // A band of type none has a factor of 1 everywhere, so multiplying it into a total changes
        // nothing.
        default: return std::vector<float> (f.size(), 1.0f);
    }

    return std::vector<float> (s.getReadPointer (0), s.getReadPointer (0) + s.getNumSamples());
}

class EqualizerCurveEditorTest : public ::testing::Test
{
protected:
    // 401 x 201 makes the plot 400 x 200 pixels.
    EqualizerCurveEditorTest()
    {
        // One pixel of the plot is then 3 decades / 400 = 0.0075 decades, or about 1.7 % in
        // frequency, and 20 dB / 200 = 0.1 dB in gain. The tolerances after mouse drags follow
        // from these steps.
        editor.setSize (width, 201);
        editor.addListener (&listener);
    }

    // The gap between a band edge and the handle that belongs to it: 9 pixels as a fraction of the
    // width, 9 / 401 = 0.0224. Lower handles stand this far to the left of their edge, upper ones
    // to the right.
    float offset() const { return 9.0f / static_cast<float> (width); }
    // Three decades map to 0 ... 1: 20 Hz gives 0, 200 Hz gives 1/3 and 1 kHz gives log10 (50) / 3
    // = 0.566.
    float x (float f) const { return std::log10 (f / 20.0f) / 3.0f; } // default range 20 Hz ... 20 kHz
    // Zero is at the bottom of the plot: -10 dB gives 0, 0 dB gives 0.5 and 5 dB gives 0.75.
    float y (float db) const { return (db + 10.0f) / 20.0f; }         // default range -10 ... 10 dB

    // Rounds to whole pixels as a mouse would, so a position that has passed through here is exact
    // only to within a pixel.
    juce::Point<int> pixel (float nx, float ny) const { return editor.toPixels ({ nx, ny }).roundToInt(); }
    juce::Point<int> pixelOf (int id) const
    {
        const auto p = editor.getPoint (id);
        return pixel (p.x, p.y);
    }

    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods, juce::Point<int> down, int clicks = 1)
    {
        // Each event is 100 ms later than the one before, so time moves forward through a gesture.
        // The click count is passed in and not derived from these times.
        const auto time = juce::Time (eventTime += 100);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &editor, &editor, time, down.toFloat(), time, clicks, false);
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        // Kept for the drags and the release that follow, which report it as their mouse-down
        // position.
        pressedAt = at;
        // The left button is added unless the caller asks for the right one. Keys such as Ctrl in
        // mods are kept.
        editor.mouseDown (event (at, mods.withFlags (mods.isRightButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier), at));
    }

    void drag (juce::Point<int> at)
    {
        // Carries the left button alone, so keys held at the press are not repeated here.
        editor.mouseDrag (event (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), pressedAt));
    }

    void release (juce::Point<int> at) { editor.mouseUp (event (at, {}, pressedAt)); }

    /** Presses on a point and drags it to a normalised position, past the drag threshold. */
    void dragPointTo (int id, float nx, float ny)
    {
        // Taken before the press, since the handle moves during the drag. The button is still down
        // when this returns: a test that goes on to another gesture has to call release.
        const auto start = pixelOf (id);
        press (start);
        // The first step goes 10 pixels up from the lower half or down from the upper half, so it
        // stays inside the component, which is 201 pixels high. The second step then goes to the
        // target.
        drag (start + juce::Point<int> (0, start.y > 100 ? -10 : 10));
        drag (pixel (nx, ny));
    }

    // Declared before the editor, so that JUCE is initialised before the component is constructed
    // and shut down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    static constexpr int width = 401;
    TestEditor editor;
    RecordingListener listener;
    juce::Point<int> pressedAt;
    juce::int64 eventTime = 1000000;
};

//==============================================================================
struct HandleCase
{
    const char* name;
    int type;
    float frequency, gain;
    int channel;
    // Matters to the cut and band-pass rows, whose handles stand at 1.0 or 0.5. The peak, shelf
    // and tilt rows follow their gain instead.
    bool atTop;
    float expectedY;
    float size;
    int shape;
    int guides;
    // Follows from channel: 0 gives no label, 1 "M", 2 "S", 3 "L" and 4 "R".
    const char* label;
};

TEST_F (EqualizerCurveEditorTest, BandHandlesSitAtTheBandsFrequencyAndGain)
{
    // Gains map through (gain + 10) / 20: 5 dB gives 0.75, -4 dB gives 0.3 and 2 dB gives 0.6. Two
    // of the cut and band-pass rows have a gain of 6 dB, which would give 0.8, to show that their
    // handles ignore it.
    const HandleCase cases[] = {
        { "peak", EqualizerCurveEditor::peak, 1000.0f, 5.0f, 0, true, 0.75f, 12.0f, 1, 0, "" },
        { "low shelf, mid", EqualizerCurveEditor::lowShelf, 100.0f, -4.0f, 1, true, 0.3f, 12.0f, 1, 0, "M" },
        { "tilt, side", EqualizerCurveEditor::tilt, 2000.0f, 2.0f, 2, true, 0.6f, 12.0f, 1, 0, "S" },
        { "low cut at the top", EqualizerCurveEditor::lowCut, 200.0f, 6.0f, 3, true, 1.0f, 24.0f, 3, 16, "L" },
        { "band pass halfway", EqualizerCurveEditor::bandPass, 632.0f, 6.0f, 4, false, 0.5f, 12.0f, 2, 16, "R" },
        { "high cut halfway", EqualizerCurveEditor::highCut, 8000.0f, 0.0f, 0, false, 0.5f, 12.0f, 2, 16, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCutHandlesAtTop (c.atTop);
        // The id is the same in each row, so a row also shows that a changed band replaces the
        // handle of the one before.
        editor.setBand (7, makeBand (c.type, c.frequency, c.gain, c.channel));

        ASSERT_TRUE (editor.hasPoint (7));
        const auto point = editor.getPoint (7);
        EXPECT_NEAR (point.x, x (c.frequency), 1.0e-5f);
        EXPECT_NEAR (point.y, c.expectedY, 1.0e-5f);
        EXPECT_EQ (point.size, c.size);
        EXPECT_EQ (point.shape, c.shape);
        EXPECT_EQ (point.guides, c.guides);
        EXPECT_EQ (point.label, juce::String (c.label));
        EXPECT_EQ (point.colour, juce::Colour (0xff3366cc));
        EXPECT_TRUE (point.selectable);
    }

    // Switching a band off removes its handle; a bypassed band's handle is pale.
    editor.setBand (7, makeBand (EqualizerCurveEditor::none, 1000.0f));
    EXPECT_FALSE (editor.hasPoint (7));

    auto bypassed = makeBand (EqualizerCurveEditor::peak, 1000.0f);
    bypassed.bypassed = true;
    editor.setBand (7, bypassed);
    EXPECT_EQ (editor.getPoint (7).colour, juce::Colour (0x80ffffff));
}

TEST_F (EqualizerCurveEditorTest, RangesMoveTheHandles)
{
    editor.setBand (0, makeBand (EqualizerCurveEditor::peak, 1000.0f, 6.0f));
    editor.setFrequencyRange (100.0f, 10000.0f);
    editor.setGainRange (-20.0f, 20.0f);

    // 1 kHz is one decade into the two from 100 Hz to 10 kHz, so x is 0.5. A gain of 6 dB is 26 of
    // the 40 dB above the bottom, so y is 0.65.
    EXPECT_NEAR (editor.getPoint (0).x, 0.5f, 1.0e-5f);
    EXPECT_NEAR (editor.getPoint (0).y, 0.65f, 1.0e-5f);

    // A range without a logarithmic axis is refused rather than filling the plane with NaN.
    editor.setFrequencyRange (0.0f, 10000.0f);
    // Equal limits would make the height of the plane zero, and positions are found by dividing by
    // it. After both refusals the earlier ranges have to be still in force.
    editor.setGainRange (5.0f, 5.0f);
    EXPECT_EQ (editor.getMinimumFrequency(), 100.0f);
    EXPECT_EQ (editor.getMaximumGain(), 20.0f);
}

struct ExtraHandleCase
{
    const char* name;
    int type;
    bool fixedSlope;
    bool atTop;
    // The handle ids: 8192 and 8193 are the lower and upper bandwidth edge, 8194 and 8195 the
    // lower and upper slope handle. Even ids are on the low side, odd ones on the high side.
    std::vector<int> present;
    std::vector<float> expectedX; // in the order of present
    // In these rows 3 goes with cut handles at the top and 4 with cut handles halfway. It applies
    // to the slope handles; bandwidth handles have shape 3 either way.
    int slopeShape;
};

TEST_F (EqualizerCurveEditorTest, SelectedBandShowsItsBandwidthAndSlopeHandles)
{
    // 1 kHz, bandwidth 2 octaves (edges at 500 Hz and 2 kHz), slope 12 dB/oct. (A = 2).
    const auto o = offset();
    // A slope handle stands at its edge times or divided by A = 12 / slope + 1. With A = 2 the
    // peak's upper edge of 2 kHz gives 4 kHz and its lower edge of 500 Hz gives 250 Hz. Shelf, cut
    // and tilt bands have no bandwidth edges, so A applies to the centre: 1 kHz gives 500 Hz or 2
    // kHz. A fixed slope removes the slope handles.
    const ExtraHandleCase cases[] = {
        { "peak",
          EqualizerCurveEditor::peak,
          false,
          true,
          { 8192, 8193, 8194, 8195 },
          { x (500.0f) - o, x (2000.0f) + o, x (250.0f) - o, x (4000.0f) + o },
          3 },
        { "band stop, slope fixed", EqualizerCurveEditor::bandStop, true, true, { 8192, 8193 }, { x (500.0f) - o, x (2000.0f) + o }, 3 },
        { "high shelf", EqualizerCurveEditor::highShelf, false, false, { 8194 }, { x (500.0f) - o }, 4 },
        { "high cut", EqualizerCurveEditor::highCut, false, true, { 8194 }, { x (500.0f) - o }, 3 },
        { "low cut", EqualizerCurveEditor::lowCut, false, false, { 8195 }, { x (2000.0f) + o }, 4 },
        { "tilt", EqualizerCurveEditor::tilt, false, true, { 8195 }, { x (2000.0f) + o }, 3 },
        { "low shelf, slope fixed", EqualizerCurveEditor::lowShelf, true, true, {}, {}, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCutHandlesAtTop (c.atTop);
        auto band = makeBand (c.type, 1000.0f, 4.0f);
        band.bandwidth = 2.0f;
        band.fixedSlope = c.fixedSlope;
        editor.setBand (0, band);
        // These handles belong to the selected band. Band 0 is selected by the first row and stays
        // so while the later rows change its type.
        ASSERT_EQ (editor.getSelectedBand(), 0);

        for (int id = 8192; id <= 8195; ++id)
        {
            const auto it = std::find (c.present.begin(), c.present.end(), id);
            // Checked in both directions, so a handle left over from the row before fails the test
            // as well.
            ASSERT_EQ (editor.hasPoint (id), it != c.present.end()) << id;

            if (it == c.present.end())
                continue;

            const auto point = editor.getPoint (id);
            const auto bandwidthHandle = id <= 8193;
            // The position of the id within present picks the matching entry of expectedX, so the
            // two lists must have the same order and length.
            EXPECT_NEAR (point.x, c.expectedX[static_cast<size_t> (it - c.present.begin())], 1.0e-5f) << id;
            // The gain of 4 dB gives 14 / 20 = 0.7, in the cut rows too, although the main handle
            // of a cut band ignores the gain.
            EXPECT_NEAR (point.y, y (4.0f), 1.0e-6f) << id;
            EXPECT_EQ (point.shape, bandwidthHandle ? 3 : c.slopeShape) << id;
            EXPECT_EQ (point.rotation, id % 2 == 0 ? 1 : 3) << id;
        }
    }
}

//==============================================================================
TEST_F (EqualizerCurveEditorTest, SettingBandsNotifiesAndSelectsTheFirstRealBand)
{
    // The band differs from a default one in frequency and colour, so storing it is reported, but
    // type none cannot be selected: -1 means no selection.
    editor.setBand (3, makeBand (EqualizerCurveEditor::none, 100.0f));
    EXPECT_EQ (editor.getSelectedBand(), -1);

    editor.setBand (4, makeBand (EqualizerCurveEditor::lowCut, 100.0f));
    EXPECT_EQ (editor.getSelectedBand(), 4);
    // The change is reported before the selection that results from it.
    EXPECT_EQ (listener.log, (Events { "changed 3", "changed 4", "selected 4" }));

    // The same values again: no call, no rebuild.
    listener.log.clear();
    editor.setBand (4, makeBand (EqualizerCurveEditor::lowCut, 100.0f));
    // An id that was never set counts as holding a default band, so this is no change either.
    editor.setBand (9, Band {});
    EXPECT_TRUE (listener.log.empty());
    EXPECT_FALSE (editor.hasPoint (9));

    // A later band does not take the selection; ids that would collide with handles are refused.
    editor.setBand (5, makeBand (EqualizerCurveEditor::peak, 1000.0f));
    editor.setBand (8192, makeBand (EqualizerCurveEditor::peak, 1000.0f));
    EXPECT_EQ (editor.getSelectedBand(), 4);
    EXPECT_EQ (listener.log, (Events { "changed 5" }));
}

//==============================================================================
struct TotalCase
{
    const char* name;
    std::vector<Band> bands;
    // The total curves are 4097 left, 4098 right, 4099 side and 4100 mid.
    std::vector<int> curvesShown; // of 4097 ... 4100
};

TEST_F (EqualizerCurveEditorTest, TotalCurvesAreTheProductOfTheBandResponses)
{
    // Slope and corner level differ from their defaults, so the test fails if the editor leaves
    // either out of the response. The wide peak does the same for the bandwidth.
    auto slopedShelf = makeBand (EqualizerCurveEditor::lowShelf, 150.0f, 6.0f);
    slopedShelf.slope = 6.0f;
    slopedShelf.cornerDb = -2.0f;
    auto widePeak = makeBand (EqualizerCurveEditor::peak, 1000.0f, -5.0f);
    widePeak.bandwidth = 2.5f;
    auto bypassedPeak = makeBand (EqualizerCurveEditor::peak, 3000.0f, 8.0f);
    bypassedPeak.bypassed = true;

    const TotalCase cases[] = {
        { "all channels",
          { slopedShelf, widePeak, makeBand (EqualizerCurveEditor::highCut, 8000.0f), bypassedPeak,
            makeBand (EqualizerCurveEditor::none, 500.0f) },
          { 4100 } },
        { "mid and side",
          { makeBand (EqualizerCurveEditor::peak, 500.0f, 6.0f, 1), makeBand (EqualizerCurveEditor::tilt, 2000.0f, 3.0f, 2),
            makeBand (EqualizerCurveEditor::bandStop, 4000.0f, 0.0f, 0) },
          { 4099, 4100 } },
        { "left and right",
          { makeBand (EqualizerCurveEditor::highShelf, 3000.0f, -6.0f, 3),
            makeBand (EqualizerCurveEditor::lowCut, 80.0f, 0.0f, 4), makeBand (EqualizerCurveEditor::peak, 700.0f, 9.0f, 1) },
          { 4097, 4098, 4100 } },
    };

    // full and partial channel membership of left, right, side and mid
    const int full[4][2] = { { 0, 3 }, { 0, 4 }, { 0, 2 }, { 0, 1 } };
    // Channel 0 means all channels, 1 mid, 2 side, 3 left and 4 right. A band on mid or side
    // reaches left and right by half, and a band on left or right reaches mid and side by half.
    const int partial[4][2] = { { 1, 2 }, { 1, 2 }, { 3, 4 }, { 3, 4 } };

    std::vector<float> frequencies;
    // The steps divide by 401 and not by 400, so the last point is at about 19.66 kHz, just short
    // of the 20 kHz limit.
    for (int i = 0; i < width; ++i)
        frequencies.push_back (20.0f * std::pow (10.0f, static_cast<float> (i) / static_cast<float> (width) * 3.0f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new editor for each row, so that no band, selection or curve is carried over.
        TestEditor fresh;
        fresh.setSize (width, 201);
        for (size_t id = 0; id < c.bands.size(); ++id)
            fresh.setBand (static_cast<int> (id), c.bands[id]);

        for (int group = 0; group < 4; ++group)
        {
            const auto curveId = 4097 + group;
            const auto shown = std::find (c.curvesShown.begin(), c.curvesShown.end(), curveId) != c.curvesShown.end();
            // Curves that should be absent are checked too: a total shows up here for channels
            // that some band names, with mid as the one that remains when the bands are on all
            // channels.
            ASSERT_EQ (fresh.hasCurve (curveId), shown) << curveId;

            if (! shown)
                continue;

            std::vector<float> total (frequencies.size(), 1.0f);
            for (const auto& band : c.bands)
            {
                // The editor still holds a bypassed band and shows its handle, but its response
                // must not enter the totals.
                if (band.bypassed)
                    continue;
                const auto magnitude = response (band, frequencies);
                for (size_t i = 0; i < total.size(); ++i)
                {
                    // A full member multiplies, while a partial one adds half its deviation from
                    // 1: a factor of 2 turns 1 into 1.5. Mixing the two makes the order count. A
                    // full 2 followed by a partial 3 gives 2 + 1 = 3, the other way round (1 + 1)
                    // * 2 = 4, so the bands are taken in the order of their ids.
                    if (band.channel == full[group][0] || band.channel == full[group][1])
                        total[i] *= magnitude[i];
                    else if (band.channel == partial[group][0] || band.channel == partial[group][1])
                        total[i] += 0.5f * (magnitude[i] - 1.0f);
                }
            }

            const auto curve = fresh.getCurve (curveId);
            ASSERT_EQ (curve.points.size(), width);
            // Every 40th point, from 0 to 400, is enough to compare the shape.
            for (int i = 0; i < width; i += 40)
            {
                EXPECT_NEAR (curve.points[i].x, static_cast<float> (i) / width, 1.0e-6f);
                // The product is a linear factor, so it is converted to dB before it is placed on
                // the gain axis.
                EXPECT_NEAR (curve.points[i].y, y (20.0f * std::log10 (total[static_cast<size_t> (i)])), 1.0e-4f)
                    << curveId << " at " << frequencies[static_cast<size_t> (i)] << " Hz";
            }
            EXPECT_EQ (curve.fillLevel, 0.0f);
        }

        // The selected band (the first real one) has its own curve, filled towards the middle.
        const auto selected = fresh.getCurve (4096);
        // Band 0 is a real band in each row and was set first, which makes it the selected one.
        const auto first = response (c.bands[0], frequencies);
        ASSERT_EQ (selected.points.size(), width);
        EXPECT_NEAR (selected.points[200].y, y (20.0f * std::log10 (first[200])), 1.0e-4f);
        EXPECT_EQ (selected.fillLevel, 0.5f);
        EXPECT_EQ (selected.thickness, 0.5f);
    }
}

TEST_F (EqualizerCurveEditorTest, SoloBandHidesTheTotalsAndShowsItsRegion)
{
    auto shelf = makeBand (EqualizerCurveEditor::lowShelf, 300.0f, 6.0f);
    editor.setBand (0, shelf);
    editor.setBand (1, makeBand (EqualizerCurveEditor::peak, 2000.0f, 3.0f));
    // The total has to be there before the solo, or its absence afterwards would prove nothing.
    ASSERT_TRUE (editor.hasCurve (4100));

    shelf.solo = true;
    editor.setBand (0, shelf);

    EXPECT_FALSE (editor.hasCurve (4100));
    const auto curve = editor.getCurve (4096);
    // The fill now reaches down to the bottom, where a selected band without solo is filled from
    // the middle, 0.5.
    EXPECT_EQ (curve.fillLevel, 0.0f);

    // A soloed low shelf shows the low region it acts on: the high-cut shape at its frequency.
    const std::vector<float> f { 20.0f * std::pow (10.0f, 100.0f / width * 3.0f) };
    // Point 100 is at 20 * 10^(300 / 401), about 112 Hz. The order of 2 is the default slope of 12
    // dB/oct divided by 6.
    const auto region = kelm::audio::highCutResponse (f, 300.0f, 2.0f, 0.0f);
    EXPECT_NEAR (curve.points[100].y, y (20.0f * std::log10 (region.getReadPointer (0)[0])), 1.0e-4f);
}

//==============================================================================
TEST_F (EqualizerCurveEditorTest, DraggingABandHandleReportsTheEditAndStoresTheAdjustedBand)
{
    editor.setBand (2, makeBand (EqualizerCurveEditor::peak, 1000.0f, 0.0f));
    listener.log.clear();

    // The listener clamps the gain; the handle snaps to the clamped band.
    listener.adjust = [] (Band& band) { band.gain = std::min (band.gain, 3.0f); };
    // The pointer goes to 8 dB, well above the clamp of 3 dB, so a handle that followed the
    // pointer and not the stored band would be caught below.
    dragPointTo (2, x (200.0f), y (8.0f));

    ASSERT_FALSE (listener.changed.empty());
    const auto reported = listener.changed.back();
    EXPECT_NEAR (reported.frequency, 200.0f, 200.0f * 0.02f); // within a pixel
    EXPECT_EQ (reported.gain, 3.0f);

    const auto stored = editor.getBand (2);
    EXPECT_NEAR (stored.frequency, reported.frequency, 1.0e-3f);
    EXPECT_EQ (stored.gain, 3.0f);
    EXPECT_NEAR (editor.getPoint (2).y, y (3.0f), 1.0e-6f);
    EXPECT_NEAR (editor.getPoint (2).x, x (stored.frequency), 1.0e-6f);
    // The readout has to show the clamped gain as well, not the one under the pointer.
    EXPECT_EQ (editor.getValueText(), editor.getFrequencyText (stored.frequency) + ", 3.0 dB");
}

TEST_F (EqualizerCurveEditorTest, CutHandlesMoveOnlySideways)
{
    for (const auto atTop : { true, false })
    {
        SCOPED_TRACE (atTop);
        editor.setCutHandlesAtTop (atTop);
        editor.setBand (0, makeBand (EqualizerCurveEditor::lowCut, 100.0f));
        // A height of 0.3 would mean -4 dB for a peak. The gain below must still be 0, and the
        // handle must keep its height.
        dragPointTo (0, x (400.0f), 0.3f);

        EXPECT_EQ (editor.getBand (0).gain, 0.0f);
        EXPECT_NEAR (editor.getBand (0).frequency, 400.0f, 400.0f * 0.02f);
        EXPECT_EQ (editor.getPoint (0).y, atTop ? 1.0f : 0.5f);
        // Ends the gesture, so that the next pass starts with a fresh press.
        release (pixelOf (0));
    }
}

struct EdgeDragCase
{
    const char* name;
    int handle;
    // The frequency before the gap between edge and handle is added.
    float targetHz; // the band edge the handle is dragged to
    float expectedBandwidth;
    float expectedSlope;
};

TEST_F (EqualizerCurveEditorTest, EdgeHandlesSetBandwidthAndSlope)
{
    // Peak at 1 kHz, bandwidth 2 octaves (500 Hz ... 2 kHz), slope 12 dB/oct.
    const auto inf = std::numeric_limits<float>::infinity();
    // The bandwidth is 2 * log2 (edge / centre) for the upper edge: 4 kHz over 1 kHz gives 4
    // octaves, and an edge below the centre stops at 0. The slope is 12 / (ratio - 1), where ratio
    // is the handle's distance from the edge as a factor: 3 kHz over 2 kHz gives 12 / 0.5 = 24,
    // and 500 Hz over 125 Hz gives 12 / 3 = 4. A ratio of 1 or less has no finite slope.
    const EdgeDragCase cases[] = {
        { "upper bandwidth edge to 4 kHz", 8193, 4000.0f, 4.0f, 12.0f },
        { "lower bandwidth edge to 707 Hz", 8192, 707.1068f, 1.0f, 12.0f },
        { "upper bandwidth edge below the centre", 8193, 700.0f, 0.0f, 12.0f },
        { "upper slope handle at 1.5 x the edge", 8195, 3000.0f, 2.0f, 24.0f },
        { "lower slope handle at the edge / 4", 8194, 125.0f, 2.0f, 4.0f },
        { "upper slope handle inside the edge", 8195, 1500.0f, 2.0f, inf },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto band = makeBand (EqualizerCurveEditor::peak, 1000.0f, 2.0f);
        band.bandwidth = 2.0f;
        // Puts the starting values back after the row before. This is reported as a change too,
        // which is why the list is cleared afterwards.
        editor.setBand (0, band);
        listener.changed.clear();

        // The hook itself, at the exact position: pixels would round the ratios.
        const auto upper = c.handle % 2 == 1;
        auto point = editor.getPoint (c.handle);
        // The gap is put back on the outer side, so that the edge itself lands exactly on
        // targetHz.
        point.x = x (c.targetHz) + (upper ? offset() : -offset());
        editor.pointMoved (c.handle, point);

        ASSERT_EQ (listener.changed.size(), 2u); // the edit, then storing it
        const auto reported = listener.changed.front();
        const auto stored = editor.getBand (0);
        EXPECT_NEAR (reported.bandwidth, c.expectedBandwidth, 1.0e-3f);
        // Infinity needs its own check: the difference of two infinities is NaN, which is within
        // no tolerance.
        if (std::isinf (c.expectedSlope))
            EXPECT_TRUE (std::isinf (reported.slope));
        else
            EXPECT_NEAR (reported.slope, c.expectedSlope, c.expectedSlope * 1.0e-3f);
        EXPECT_TRUE (stored == reported);

        // The point handed back is the rebuilt handle of the stored band.
        EXPECT_EQ (point.x, editor.getPoint (c.handle).x);
    }
}

TEST_F (EqualizerCurveEditorTest, ListenerClampsAnUnboundedSlope)
{
    auto band = makeBand (EqualizerCurveEditor::peak, 1000.0f);
    band.bandwidth = 2.0f;
    editor.setBand (0, band);
    // Installed after setBand, so it acts on the drag and not on the starting band.
    listener.adjust = [] (Band& b) { b.slope = std::min (b.slope, 48.0f); };

    const auto start = pixelOf (8195);
    press (start);
    drag (start + juce::Point<int> (0, 10));
    // 1.2 kHz is inside the upper edge of 2 kHz, where the slope becomes infinite until the
    // listener limits it.
    drag (pixel (x (1200.0f), y (0.0f)));

    EXPECT_EQ (editor.getBand (0).slope, 48.0f);
    // The handle follows the stored slope: A = 12 / 48 + 1 above the 2 kHz edge.
    EXPECT_NEAR (editor.getPoint (8195).x, x (2000.0f * 1.25f) + offset(), 1.0e-5f);
    EXPECT_EQ (editor.getValueText(), "48.0 dB / oct.");
    release (pixelOf (8195));
}

//==============================================================================
struct WheelCase
{
    const char* name;
    int type;
    bool fixedSlope;
    juce::ModifierKeys mods;
    // The movement of the wheel, passed to the editor as deltaX and deltaY.
    float dx, dy;
    float gain, bandwidth, slope; // expected afterwards, from gain 0, bandwidth 1, slope 12
};

TEST_F (EqualizerCurveEditorTest, MouseWheelEditsTheSelectedBand)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // One unit of deltaY is worth 0.5 octaves, 6 dB/oct or 1 dB, depending on the band type and
    // key. In the first row deltaY = 1 widens 1 to 1.5 octaves, while deltaX = 0.5 adds 3 to the
    // slope of 12. A shelf has no bandwidth, so its wheel goes to the slope even with Shift. With
    // a fixed slope that part of the movement is dropped.
    const WheelCase cases[] = {
        { "peak: bandwidth and slope", EqualizerCurveEditor::peak, false, {}, 0.5f, 1.0f, 0.0f, 1.5f, 15.0f },
        { "peak with Ctrl: slope", EqualizerCurveEditor::peak, false, ctrl, 0.0f, -1.0f, 0.0f, 1.0f, 6.0f },
        { "band pass with Shift: gain", EqualizerCurveEditor::bandPass, false, shift, 0.0f, 2.0f, 2.0f, 1.0f, 12.0f },
        { "band stop, fixed slope", EqualizerCurveEditor::bandStop, true, {}, 1.0f, 1.0f, 0.0f, 1.5f, 12.0f },
        { "low shelf: slope", EqualizerCurveEditor::lowShelf, false, shift, 0.0f, 1.0f, 0.0f, 1.0f, 18.0f },
        { "high cut, fixed slope", EqualizerCurveEditor::highCut, true, {}, 0.0f, 1.0f, 0.0f, 1.0f, 12.0f },
        { "none: unchanged", EqualizerCurveEditor::none, false, {}, 1.0f, 1.0f, 0.0f, 1.0f, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestEditor fresh;
        fresh.setSize (width, 201);
        RecordingListener recorder;
        fresh.addListener (&recorder);

        auto band = makeBand (EqualizerCurveEditor::peak, 1000.0f);
        band.fixedSlope = c.fixedSlope;
        // A band of type none would not be selected when first set, and the wheel acts on the
        // selected band.
        fresh.setBand (1, band); // selected as a peak, then switched to the case's type
        band.type = c.type;
        fresh.setBand (1, band);
        recorder.log.clear();

        juce::MouseWheelDetails wheel {};
        wheel.deltaX = c.dx;
        wheel.deltaY = c.dy;
        fresh.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 100.0f }, c.mods,
                                                1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &fresh, &fresh, juce::Time(), { 100.0f, 100.0f },
                                                juce::Time(), 0, false),
                              wheel);

        const auto stored = fresh.getBand (1);
        EXPECT_EQ (stored.gain, c.gain);
        EXPECT_EQ (stored.bandwidth, c.bandwidth);
        EXPECT_EQ (stored.slope, c.slope);
        // The gesture is reported even in the rows where no value changes. Entries after the first
        // three are left unchecked.
        ASSERT_GE (recorder.log.size(), 3u);
        EXPECT_EQ (recorder.log[0], "begin 1");
        EXPECT_EQ (recorder.log[1], "changed 1");
        EXPECT_EQ (recorder.log[2], "end 1");
    }
}

//==============================================================================
TEST_F (EqualizerCurveEditorTest, FrequencyTextNamesTheNearestNote)
{
    // Notes count semitones from A4 = 440 Hz: 1 kHz is 12 * log2 (1000 / 440) = 14.2 above it,
    // which rounds to 14 and gives B5. The octave number goes up at C, and black keys have flat
    // names. 20 Hz and 0 Hz show no note.
    const std::pair<float, const char*> cases[] = {
        { 440.0f, "440.0 Hz (A4)" },   { 261.6f, "261.6 Hz (C4)" },  { 27.5f, "27.5 Hz (A0)" },        { 20.0f, "20.0 Hz" },
        { 1000.0f, "1000.0 Hz (B5)" }, { 466.2f, "466.2 Hz (Bb4)" }, { 16744.0f, "16744.0 Hz (C10)" }, { 0.0f, "0.0 Hz" },
    };

    for (const auto& [frequency, text] : cases)
        EXPECT_EQ (editor.getFrequencyText (frequency), juce::String (text)) << frequency;
}

TEST_F (EqualizerCurveEditorTest, ReadoutFollowsTheHandleLastHit)
{
    // Nothing has been hit yet, so there is nothing to show.
    EXPECT_EQ (editor.getValueText(), "");

    auto band = makeBand (EqualizerCurveEditor::peak, 440.0f, -3.25f);
    band.bandwidth = 1.5f;
    band.slope = 18.0f;
    editor.setBand (0, band);
    editor.setBand (1, makeBand (EqualizerCurveEditor::highCut, 4000.0f));

    // The order matters: the edge handles belong to the selected band 0, so they are pressed
    // before the last step moves the selection to band 1.
    const std::pair<int, const char*> steps[] = {
        { 0, "440.0 Hz (A4), -3.2 dB" },
        { 8193, "1.50 oct." },
        { 8194, "18.0 dB / oct." },
        { 1, "4000.0 Hz (B7)" }, // pressing the high cut selects it; cut bands show no gain
    };

    for (const auto& [id, text] : steps)
    {
        SCOPED_TRACE (id);
        const auto at = pixelOf (id);
        press (at);
        release (at);
        EXPECT_EQ (editor.getValueText(), juce::String (text));
    }

    EXPECT_EQ (editor.getSelectedBand(), 1);

    juce::String cursor;
    editor.getCursorText ({ 0.5f, 0.25f }, cursor);
    // Halfway across is 20 * 10^1.5, about 632 Hz, and a quarter of the height is -10 + 0.25 * 20
    // = -5 dB.
    EXPECT_EQ (cursor, editor.getFrequencyText (20.0f * std::sqrt (1000.0f)) + ", -5.0 dB");
}

//==============================================================================
TEST_F (EqualizerCurveEditorTest, ModifierKeysAskForSoloAndBypassWhileTheButtonIsHeld)
{
    editor.setBand (0, makeBand (EqualizerCurveEditor::peak, 1000.0f));
    // The listener grants every request, as the full editor does.
    struct Granting : public EqualizerCurveEditor::Listener
    {
        void modifierStateChanged (EqualizerCurveEditor* e, bool solo, bool bypassed) override
        {
            auto b = e->getBand (e->getSelectedBand());
            b.solo = solo;
            b.bypassed = bypassed;
            // Stores the band from inside the callback, so the editor has to cope with setBand
            // being called while it is still reporting.
            e->setBand (e->getSelectedBand(), b);
        }
    } granting;
    editor.addListener (&granting);
    listener.log.clear();

    const auto at = pixelOf (0);
    press (at, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (editor.getBand (0).solo);

    // Swapping Ctrl for Shift mid-drag asks for bypass instead.
    editor.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (editor.getBand (0).solo);
    EXPECT_TRUE (editor.getBand (0).bypassed);

    // Letting go withdraws the request, which arrives as a call with both flags off.
    release (at);
    EXPECT_FALSE (editor.getBand (0).solo);
    EXPECT_FALSE (editor.getBand (0).bypassed);

    Events requests;
    // Finding the word at position 0 means that the line starts with it. Lines about changes,
    // selection and gestures are dropped.
    for (const auto& line : listener.log)
        if (line.rfind ("modifiers", 0) == 0)
            requests.push_back (line);
    EXPECT_EQ (requests, (Events { "modifiers solo -", "modifiers - bypassed", "modifiers - -" }));

    // The right button asks for solo too; a plain press asks for nothing.
    listener.log.clear();
    press (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (editor.getBand (0).solo);
    release (at);
    press (at);
    release (at);
    // One of each comes from the right-button press and its release. The plain press and release
    // that follow must add neither.
    EXPECT_EQ (std::count (listener.log.begin(), listener.log.end(), "modifiers solo -"), 1);
    EXPECT_EQ (std::count (listener.log.begin(), listener.log.end(), "modifiers - -"), 1);
}

TEST_F (EqualizerCurveEditorTest, DoubleClicksAskForAResetOrReportThePosition)
{
    editor.setBand (5, makeBand (EqualizerCurveEditor::peak, 1000.0f, 2.0f));
    listener.log.clear();

    const auto onBand = pixelOf (5);
    // A full click comes first, as it would before a real double click. It writes lines of its
    // own, so the checks look at the last line of the log.
    press (onBand);
    release (onBand);
    editor.mouseDoubleClick (event (onBand, {}, onBand, 2));
    EXPECT_EQ (listener.log.back(), "reset 5");

    const auto away = pixel (0.25f, 0.75f);
    press (away);
    release (away);
    editor.mouseDoubleClick (event (away, {}, away, 2));
    EXPECT_EQ (listener.log.back(), "background");
    // Compared with the frequency of the rounded pixel, not of x = 0.25, which lets the tolerance
    // be tight.
    EXPECT_NEAR (listener.frequency, editor.xToFrequency (editor.toNormalised (away.toFloat()).x), 1.0e-3f);
    // A height of 0.75 is 5 dB, and the tolerance of 0.1 dB is one pixel.
    EXPECT_NEAR (listener.gain, 5.0f, 0.1f);

    // The background press does not clear the selection.
    EXPECT_EQ (editor.getSelectedBand(), 5);
}
} // namespace
} // namespace kelm::editor
