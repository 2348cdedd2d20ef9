#pragma once

#include "editor/ControlRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm::audio
{
class ProcessorUI;
class SpeakerConfiguration;
} // namespace kelm::audio

namespace kelm::ui
{
class Axis;
class LevelMeter;
class ProcessorHeaderComponent;
} // namespace kelm::ui

namespace kelm::editor
{

/** The parts both editors build alike: the controls of their tables (header, labels,
    sliders, buttons, curves) and their output level meter with its dB axis. Message thread; the
    makers allocate. */
namespace EditorParts
{
/** Where the controls an editor makes report their edits; null where the editor has no control
    of that sort. */
struct ControlListeners
{
    juce::Button::Listener* buttons = nullptr;
    juce::Slider::Listener* sliders = nullptr;
    juce::ComboBox::Listener* choosers = nullptr;
};

/** Makes and sets up the control of a row of an editor's control table, its listener added. */
std::unique_ptr<juce::Component> makeControl (const ControlSpec& row, const ControlListeners& listeners);

/** The header's height in both editors (taller than the base's header over the preferences
    page). */
constexpr int headerHeight = 48;

/** Ties the header to its editor, with the preset navigation laid out while the editor takes its
    size. */
void attachHeader (ui::ProcessorHeaderComponent& header, kelm::audio::ProcessorUI& editor);

/** The meter shows only bars in sample peaks from full scale down to -60 dB, prepared for the
    output; the axis beside it is its scale. Call before the meter becomes an audio writer. */
void setUpOutputMeter (ui::LevelMeter& meter, ui::Axis& axis, const kelm::audio::SpeakerConfiguration& output);
} // namespace EditorParts

} // namespace kelm::editor
