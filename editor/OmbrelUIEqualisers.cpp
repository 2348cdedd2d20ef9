// The binding of the full editor's two equalisers to the engine's decay-time equaliser
// (parameters 18 to 36) and output equaliser (37 to 55).

#include "editor/OmbrelUI.h"

#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/util/MathHelpers.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"

#include <algorithm>
#include <cmath>

namespace kelm::editor
{
namespace EngineParameter = kelm::audio::EngineParameter;
using Band = EqualizerCurveEditor::Band;

namespace
{
constexpr int bandCount = 5;
constexpr float lowestFrequency = 20.0f;
// Legacy Hall's shelves have a fixed slope.
constexpr float legacyShelfSlopeDb = 18.0f;
constexpr juce::uint32 totalFillArgb = 0x264682b4; // steel blue at 15 %

enum BandId
{
    lowCutBand = 0,
    lowShelfBand = 1,
    peakBand = 2,
    highShelfBand = 3,
    highCutBand = 4
};

/** Offsets (from the equaliser's first parameter) of what a band's record carries, in the order
    they are written back: frequency, gain or time, bandwidth, slope; -1 for none. */
struct BandLayout
{
    int frequency;
    int gain;
    int bandwidth;
    int slope;
};

constexpr BandLayout bandLayouts[bandCount] = {
    { EngineParameter::lowCutFrequencyOffset, -1, -1, EngineParameter::lowCutSlopeOffset },
    { EngineParameter::lowShelfFrequencyOffset, EngineParameter::lowShelfGainOrTimeOffset, -1,
      EngineParameter::lowShelfSlopeOffset },
    { EngineParameter::peakFrequencyOffset, EngineParameter::peakGainOrTimeOffset, EngineParameter::peakBandWidthOffset,
      EngineParameter::peakSlopeOffset },
    { EngineParameter::highShelfFrequencyOffset, EngineParameter::highShelfGainOrTimeOffset, -1,
      EngineParameter::highShelfSlopeOffset },
    { EngineParameter::highCutFrequencyOffset, -1, -1, EngineParameter::highCutSlopeOffset },
};

constexpr int enableOffsets[bandCount] = { EngineParameter::lowCutEnableOffset, EngineParameter::lowShelfEnableOffset,
                                           EngineParameter::peakEnableOffset, EngineParameter::highShelfEnableOffset,
                                           EngineParameter::highCutEnableOffset };

constexpr int bandTypes[bandCount] = { EqualizerCurveEditor::lowCut, EqualizerCurveEditor::lowShelf, EqualizerCurveEditor::peak,
                                       EqualizerCurveEditor::highShelf, EqualizerCurveEditor::highCut };

juce::Colour bandColour (int band)
{
    return juce::Colour::fromHSV (0.2f * static_cast<float> (band), 1.0f, 1.0f, 1.0f);
}

// The decay equaliser's parameters are percentages of the reverb time; its curve is in dB.
float percentToDb (float percent)
{
    return kelm::gainToDecibels (percent / 100.0f);
}
float dbToPercent (float db)
{
    return 100.0f * kelm::decibelsToGain (db);
}
float slopePercentToDb (float percent)
{
    return -kelm::gainToDecibels (1.0f - percent / 100.0f);
}
float slopeDbToPercent (float db)
{
    return 100.0f * (1.0f - kelm::decibelsToGain (-db));
}
} // namespace

//==============================================================================
void ReverbTimeEditor::updateReadout()
{
    const int selected = getSelectedBand();
    if (selected < 0)
    {
        setCursorText ({});
        return;
    }

    const auto band = getBand (selected);
    const int current = getCurrentPoint();

    if (current == selected)
    {
        if (band.type < 0 || band.type > tilt)
            setCursorText ({});
        else if (band.type == lowCut || band.type == highCut)
            setCursorText (getFrequencyText (band.frequency));
        else
            setCursorText (getFrequencyText (band.frequency)
                           + juce::String::formatted (", %.1f%%", static_cast<double> (dbToPercent (band.gain))));
    }
    else if (current == lowerBandwidthHandleId || current == upperBandwidthHandleId)
    {
        setCursorText (juce::String::formatted (juce::translate ("%.2f oct."), static_cast<double> (band.bandwidth)));
    }
    else if (current == lowerSlopeHandleId || current == upperSlopeHandleId)
    {
        setCursorText (
            juce::String::formatted (juce::translate ("%.1f %%/oct."), static_cast<double> (slopeDbToPercent (band.slope))));
    }
}

//==============================================================================
void OmbrelUI::setUpEqualiser (EqualizerCurveEditor& editor, float minimumGain, float maximumGain)
{
    // Also registers this editor as the curve editor's listener, for the drag start and end.
    editor.addListener (this);
    editor.setGainRange (minimumGain, maximumGain);
    editor.setCutHandlesAtTop (false);
    editor.setColour (ui::BaseTheme::equalizerFillColourId, juce::Colour (totalFillArgb));
}

void OmbrelUI::setUpDecayEqualiser()
{
    setUpEqualiser (getReverbTimeEditor(), percentToDb (minimumDecayTime), percentToDb (maximumDecayTime));
}

void OmbrelUI::pushOutputBands()
{
    auto* processor = getProcessor();
    const auto value = [processor] (int offset) { return processor->getParameterValue (EngineParameter::eqFirst + offset); };

    for (int id = 0; id < bandCount; ++id)
    {
        const auto& layout = bandLayouts[id];
        Band band;
        band.type = value (enableOffsets[id]) > 0.5f ? bandTypes[id] : EqualizerCurveEditor::none;
        band.frequency = value (layout.frequency);
        band.gain = layout.gain >= 0 ? value (layout.gain) : 0.0f;
        band.bandwidth = layout.bandwidth >= 0 ? value (layout.bandwidth) : 1.0f;
        band.slope = value (layout.slope);
        band.colour = bandColour (id);
        getEqualizerEditor().setBand (id, band);
    }
    getEqualizerEditor().repaint();
}

void OmbrelUI::pushDecayBands()
{
    auto* processor = getProcessor();
    const auto value = [processor] (int offset) { return processor->getParameterValue (EngineParameter::decayFirst + offset); };
    const bool legacyHall = std::nearbyint (processor->getParameterValue (EngineParameter::algorithm)) != 0.0f;

    for (int id = 0; id < bandCount; ++id)
    {
        const auto& layout = bandLayouts[id];
        const bool isShelf = id == lowShelfBand || id == highShelfBand;
        // Legacy Hall has no decay low cut, peak or high cut.
        const bool available = isShelf || ! legacyHall;

        Band band;
        band.type = available && value (enableOffsets[id]) > 0.5f ? bandTypes[id] : EqualizerCurveEditor::none;
        band.frequency = value (layout.frequency);
        band.gain = layout.gain >= 0 ? percentToDb (value (layout.gain)) : 0.0f;
        band.bandwidth = layout.bandwidth >= 0 ? value (layout.bandwidth) : 1.0f;
        band.slope = isShelf && legacyHall ? legacyShelfSlopeDb : slopePercentToDb (value (layout.slope));
        band.fixedSlope = isShelf && legacyHall;
        band.colour = bandColour (id);
        getReverbTimeEditor().setBand (id, band);
    }
    getReverbTimeEditor().repaint();
}

void OmbrelUI::updateFrequencyRange()
{
    minimumFrequency = lowestFrequency;
    maximumFrequency = static_cast<float> (getSampleRate() * 0.5);

    for (auto* axis : { &control<ui::Axis> (OmbrelControl::eqFrequencyAxis), &control<ui::Axis> (OmbrelControl::rtFrequencyAxis) })
        axis->setRange (lowestFrequency, maximumFrequency);

    getReverbTimeEditor().setFrequencyRange (lowestFrequency, maximumFrequency);
    getEqualizerEditor().setFrequencyRange (lowestFrequency, maximumFrequency);
    updateDecayGrid();
}

void OmbrelUI::updateDecayGrid()
{
    const float frequencySpan = std::log10 (maximumFrequency / minimumFrequency);

    std::vector<float> vertical;
    float step = 10.0f;
    for (float f = 20.0f; f < maximumFrequency; f += step)
    {
        vertical.push_back (std::log10 (f / minimumFrequency) / frequencySpan);
        // The step grows tenfold at each power of ten (compared with a margin for rounding).
        if (f + step > step * 10.0f - 0.5f)
            step *= 10.0f;
    }

    // 10 % steps of the reverb time on the logarithmic decay scale.
    std::vector<float> horizontal;
    const float timeSpan = std::log (200.0f) - std::log (50.0f);
    for (int t = 50; t <= 190; t += 10)
        horizontal.push_back ((std::log (static_cast<float> (t)) - std::log (50.0f)) / timeSpan);

    getReverbTimeEditor().setGridLines (horizontal, vertical);
    getReverbTimeEditor().repaint();
}

//==============================================================================
bool OmbrelUI::isDecayEditor (const EqualizerCurveEditor* editor) const noexcept
{
    return editor != nullptr && editor == &getReverbTimeEditor();
}

bool OmbrelUI::isOutputEditor (const EqualizerCurveEditor* editor) const noexcept
{
    return editor != nullptr && editor == &getEqualizerEditor();
}

int OmbrelUI::equaliserBandFirstParameter (const EqualizerCurveEditor* editor) const
{
    if (isDecayEditor (editor))
        return EngineParameter::decayFirst;
    if (isOutputEditor (editor))
        return EngineParameter::eqFirst;
    return -1;
}

std::vector<int> OmbrelUI::getBandParameters (const EqualizerCurveEditor* editor, int bandId) const
{
    const int first = equaliserBandFirstParameter (editor);
    if (first < 0 || bandId < 0 || bandId >= bandCount)
        return {};

    std::vector<int> indices;
    const auto& layout = bandLayouts[bandId];
    for (const int offset : { layout.frequency, layout.gain, layout.bandwidth, layout.slope })
        if (offset >= 0)
            indices.push_back (first + offset);
    return indices;
}

void OmbrelUI::writeBandValue (int index, float& value, ValueConversion conversion)
{
    auto* processor = getProcessor();

    float parameterValue = value;
    if (conversion == ValueConversion::timePercent)
        parameterValue = dbToPercent (value);
    else if (conversion == ValueConversion::slopePercent)
        parameterValue = slopeDbToPercent (value);

    // A value that is no number (a slope from a collapsed handle) keeps the parameter as it is.
    if (std::isnan (parameterValue))
        parameterValue = processor->getParameterValue (index);

    float minimum = 0.0f, maximum = 0.0f;
    processor->getParameterRange (index, minimum, maximum);
    parameterValue = std::clamp (parameterValue, minimum, maximum);

    if (conversion == ValueConversion::timePercent)
        value = percentToDb (parameterValue);
    else if (conversion == ValueConversion::slopePercent)
        value = slopePercentToDb (parameterValue);
    else
        value = parameterValue;

    processor->setParameterValue (index, parameterValue, nullptr, true);
}

OmbrelUI::EqualiserEdits* OmbrelUI::editsOf (const EqualizerCurveEditor* editor) noexcept
{
    if (isDecayEditor (editor))
        return &decayEdits;
    if (isOutputEditor (editor))
        return &outputEdits;
    return nullptr;
}

void OmbrelUI::bandChanged (EqualizerCurveEditor* editor, int bandId, Band& band)
{
    const int first = equaliserBandFirstParameter (editor);
    auto* edits = editsOf (editor);
    if (first < 0 || edits == nullptr || bandId < 0 || bandId >= bandCount)
        return;

    const bool decay = isDecayEditor (editor);
    const auto& layout = bandLayouts[bandId];

    // Only a drag or a wheel step of the band writes it, inside the gestures it holds. A band
    // reported at any other time is the editor showing the parameters (the bands pushed from
    // them come back here), and writing it would change parameters behind the host's back.
    const auto write = [this, edits] (int index, float& value, ValueConversion conversion)
    {
        if (edits->drag.covers (index) || edits->wheel.covers (index))
            writeBandValue (index, value, conversion);
    };

    write (first + layout.frequency, band.frequency, ValueConversion::none);
    if (layout.gain >= 0)
        write (first + layout.gain, band.gain, decay ? ValueConversion::timePercent : ValueConversion::none);
    if (layout.bandwidth >= 0)
        write (first + layout.bandwidth, band.bandwidth, ValueConversion::none);
    // A fixed slope (Legacy Hall's shelves) is the algorithm's, not the stored parameter's.
    if (! band.fixedSlope)
        write (first + layout.slope, band.slope, decay ? ValueConversion::slopePercent : ValueConversion::none);
}

void OmbrelUI::bandResetRequested (EqualizerCurveEditor* editor, int bandId)
{
    if (! isDecayEditor (editor) && ! isOutputEditor (editor))
        return;

    // A double click on a handle arrives during its press, whose drag holds the band's
    // gestures: the defaults go inside them. Outside a drag the reset is a gesture of its own.
    auto* processor = getProcessor();
    const auto indices = getBandParameters (editor, bandId);
    HeldGestures reset;
    reset.hold (*processor, indices);
    for (const int index : indices)
        processor->setParameterValue (index, processor->getParameterInfo (index).defaultValue, nullptr, true);
    reset.release();

    if (isDecayEditor (editor))
        pushDecayBands();
    else
        pushOutputBands();
}

void OmbrelUI::bandGestureChanged (bool starting, EqualizerCurveEditor* editor, int bandId)
{
    auto* edits = editsOf (editor);
    if (edits == nullptr)
        return;

    if (! starting)
    {
        edits->wheel.release();
        return;
    }

    // A wheel step is an undo step of its own, as a drag is; during a drag it is part of the
    // drag's step and of its gestures.
    if (! edits->drag.isHeld())
        pushUndoState();
    edits->wheel.hold (*getProcessor(), getBandParameters (editor, bandId));
}

void OmbrelUI::curvePointDragStarted (ui::CurveEditor* editor, int, ui::CurveEditor::ControlPoint&)
{
    auto* equaliser = dynamic_cast<EqualizerCurveEditor*> (editor);
    auto* edits = editsOf (equaliser);
    if (edits == nullptr)
        return;

    // One drag is one undo step and one gesture per parameter of the band.
    pushUndoState();
    edits->drag.hold (*getProcessor(), getBandParameters (equaliser, equaliser->getSelectedBand()));
}

void OmbrelUI::curvePointDragEnded (ui::CurveEditor* editor, int, ui::CurveEditor::ControlPoint&)
{
    if (auto* edits = editsOf (dynamic_cast<EqualizerCurveEditor*> (editor)))
        edits->drag.release();
}

} // namespace kelm::editor
