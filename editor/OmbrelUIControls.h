#pragma once

#include "editor/ControlLayout.h"

#include <cstddef>

namespace kelm::editor
{

/** The full editor's children, in the order they are made (which is also their stacking order,
    bottom first, and the order they are released in). */
enum class OmbrelControl
{
    header, lowerPanel, upperPanel, timeAxis,
    erLevelSlider, reverbLevelSlider, reverbLevelLabel,
    roomSizeKnob, roomSizeLabel, modulationRateKnob, modulationRateLabel,
    modulationDepthKnob, modulationDepthLabel, preDelayKnob, preDelayLabel,
    earlyReflectionsChooser, earlyReflectionsLabel, stereoSpreadKnob, stereoSpreadLabel,
    dryLevelSlider, dryLevelLabel,
    rtFrequencyAxis, reverbTimeEditor, gainAxis, eqFrequencyAxis, equalizerEditor,
    reverbTimeEditorLabel, equalizerLabel, reverbTimeKnob, reverbTimeLabel, erLevelLabel,
    drySwitch, reverbSwitch, erSwitch, ignoreLevelsButton, lockLevelsButton,
    eqLowCutSwitch, eqHighCutSwitch, eqLowShelfSwitch, eqHighShelfSwitch, eqPeakSwitch,
    decayLowCutSwitch, decayHighCutSwitch, decayLowShelfSwitch, decayHighShelfSwitch, decayPeakSwitch,
    swirlLabel, algorithmLabel, algorithmChooser, swirlKnob, freezeSwitch,
    bloomLabel, bloomKnob, dispersionLabel, dispersionKnob,
    levelMeter, levelAxis,
    count
};

constexpr std::size_t ombrelControlCount = static_cast<std::size_t> (OmbrelControl::count);

/** What a row makes, and so how it is set up, brought up to its parameter and looked up. */
enum class ControlKind
{
    header,
    panel,
    axis,
    label,
    fader,          ///< vertical parameter slider
    knob,           ///< rotary parameter slider
    chooser,        ///< item id = parameter value + 1
    muteSwitch,     ///< toggle that shows on while its signal sounds (parameter below 0.5)
    bandSwitch,     ///< icon button that shows on while its parameter is 0.5 or more
    settingButton,  ///< icon button for one of the editor's own settings
    decayCurve,
    outputCurve,
    levelMeter
};

/** Which late-reverb algorithm a control serves: the others hide it (a band switch is disabled
    and shows off instead). */
enum class AlgorithmUse
{
    both,
    vividHall,
    legacyHall
};

/** The drawn icon of an icon button, if any. */
enum class ControlIcon
{
    none,
    lowCut,
    lowShelf,
    peak,
    highShelf,
    highCut,
    freeze
};

/** One child of the full editor: everything its construction, attachment, update, lookup and
    layout need. Texts are untranslated. */
struct OmbrelControlRow
{
    OmbrelControl id;
    ControlKind kind;
    const char* name;          ///< component name: a parameter's own name for parameter controls
    int parameter;             ///< engine parameter index, or -1
    const char* tooltip;
    const char* text;          ///< label text or button text
    ControlBounds bounds;
    double skew = 1.0;         ///< sliders
    int justification = 0;     ///< labels
    int connectedEdges = 0;    ///< icon buttons
    const char* const* items = nullptr; ///< choosers
    int itemCount = 0;
    AlgorithmUse use = AlgorithmUse::both;
    ControlIcon icon = ControlIcon::none;
};

/** The row at a position of the table (the order of OmbrelControl); throws std::out_of_range
    past the end. Any thread; reads constant data only. */
const OmbrelControlRow& ombrelControlRow (std::size_t index);

} // namespace kelm::editor
