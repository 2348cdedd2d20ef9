#pragma once

#include "editor/ControlRow.h"

#include <cstddef>

namespace kelm::editor
{

/** The full editor's children, in the order they are made (which is also their stacking order,
    bottom first, and the order they are released in). */
enum class OmbrelControl
{
    header,
    lowerPanel,
    upperPanel,
    timeAxis,
    erLevelSlider,
    reverbLevelSlider,
    reverbLevelLabel,
    roomSizeKnob,
    roomSizeLabel,
    modulationRateKnob,
    modulationRateLabel,
    modulationDepthKnob,
    modulationDepthLabel,
    preDelayKnob,
    preDelayLabel,
    earlyReflectionsChooser,
    earlyReflectionsLabel,
    stereoSpreadKnob,
    stereoSpreadLabel,
    dryLevelSlider,
    dryLevelLabel,
    rtFrequencyAxis,
    reverbTimeEditor,
    gainAxis,
    eqFrequencyAxis,
    equalizerEditor,
    reverbTimeEditorLabel,
    equalizerLabel,
    reverbTimeKnob,
    reverbTimeLabel,
    erLevelLabel,
    drySwitch,
    reverbSwitch,
    erSwitch,
    ignoreLevelsButton,
    lockLevelsButton,
    eqLowCutSwitch,
    eqHighCutSwitch,
    eqLowShelfSwitch,
    eqHighShelfSwitch,
    eqPeakSwitch,
    decayLowCutSwitch,
    decayHighCutSwitch,
    decayLowShelfSwitch,
    decayHighShelfSwitch,
    decayPeakSwitch,
    swirlLabel,
    algorithmLabel,
    algorithmChooser,
    swirlKnob,
    freezeSwitch,
    bloomLabel,
    bloomKnob,
    dispersionLabel,
    dispersionKnob,
    levelMeter,
    levelAxis,
    count
};

constexpr std::size_t ombrelControlCount = static_cast<std::size_t> (OmbrelControl::count);

/** One child of the full editor. */
using OmbrelControlRow = ControlRow<OmbrelControl>;

/** The row at a position of the table (the order of OmbrelControl); throws std::out_of_range
    past the end. Any thread; reads constant data only. */
const OmbrelControlRow& ombrelControlRow (std::size_t index);

} // namespace kelm::editor
