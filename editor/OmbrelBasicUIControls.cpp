/*
 * Builds a constant table with one row per child of the basic editor, holding its kind, component
 * name, parameter index, texts and bounds. Small constexpr helpers fill in the fields that a kind
 * of control needs, and a compile-time check ties the row order to BasicControl. Callers read the
 * rows by position through basicControlRow, so nothing is built or changed at run time.
 */
#include "editor/OmbrelBasicUIControls.h"

#include "editor/OwnedControls.h"
#include "engine/product/OmbrelBasicProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::editor
{

using C = BasicControl;
using K = ControlKind;
using Program = kelm::audio::OmbrelBasicProcessor::ReverbProgram;

namespace
{
constexpr LayoutCoordinate fromWidth (int pixels)
{
    return { LayoutAnchor::width, pixels };
}
// The level meter and its axis both take their height from here: the axis starts 16 pixels higher
// (95 against 111) and its offset is 32 larger (-119 against -151), so it overhangs the meter by
// 16 at each end.
constexpr LayoutCoordinate fromHeight (int pixels)
{
    return { LayoutAnchor::height, pixels };
}

constexpr int programButtonY = 56;
constexpr int programButtonWidth = 120;
constexpr int programButtonHeight = 28;

constexpr int mixTextBoxWidth = 80;

constexpr int onLeft = juce::Button::ConnectedOnLeft;
constexpr int onRight = juce::Button::ConnectedOnRight;

// A parameter index of -1 marks a row that edits no parameter.
constexpr BasicControlRow plain (C id, K kind, const char* name, ControlBounds bounds)
{
    return { { kind, name, -1, "", "", bounds }, id };
}

// With x at 16, 136, 256 and 376 and a width of 120, the four buttons touch and read Plate, Room,
// Hall, Lush hall, unlike their table order. The connected edges must follow the screen order: the
// outer two join on one side only.
constexpr BasicControlRow programButton (C id, Program program, const char* text, const char* tooltip, int x, int connectedEdges)
{
    BasicControlRow row { { K::programButton,
                            "Program",
                            kelm::audio::OmbrelBasicProcessor::programParameterIndex,
                            tooltip,
                            text,
                            { x, programButtonY, programButtonWidth, programButtonHeight } },
                          id };
    // The "Program" value that this button stands for.
    row.value = static_cast<int> (program);
    row.connectedEdges = connectedEdges;
    return row;
}

constexpr BasicControlRow label (C id, const char* name, const char* text, float fontHeight, int justification, ControlBounds bounds)
{
    BasicControlRow row { { K::label, name, -1, "", text, bounds }, id };
    row.fontHeight = fontHeight;
    row.boldFont = true;
    row.justification = justification;
    return row;
}

constexpr BasicControlRow knob (C id, const char* name, int parameter, const char* tooltip, ControlBounds bounds)
{
    BasicControlRow row { { K::knob, name, parameter, tooltip, "", bounds }, id };
    row.textBoxWidth = mixTextBoxWidth;
    return row;
}

// Order matters beyond the lookup: the dry and wet labels lie within the knob's bounds, and the
// image button overlaps its right edge (400 against 420), so they must come after the knob to be
// stacked above it.
constexpr BasicControlRow rows[] = {
    plain (C::header, K::header, "header", { 0, 0, fromWidth (0), 48 }),
    programButton (C::hallButton, Program::hall, "Hall", "Click to use a concert hall reverb simulation", 256, onLeft | onRight),
    programButton (C::plateButton, Program::plate, "Plate", "Click to use a mechanical plate reverb simulation", 16, onRight),
    programButton (C::roomButton, Program::room, "Room", "Click to use a room reverb simulation", 136, onLeft | onRight),
    knob (C::mixKnob, "Mix", kelm::audio::OmbrelBasicProcessor::mixParameterIndex,
          "The reverb mix in percent from dry at 0% to all wet at 100%", { 88, 136, 332, 304 }),
    label (C::mixLabel, "new label", "Reverb mix (%)", 20.0f, juce::Justification::centred, { 88, 104, 332, 24 }),
    plain (C::levelMeter, K::levelMeter, "levelMeter", { 57, 111, 24, fromHeight (-151) }),
    plain (C::levelAxis, K::axis, "levelAxis", { 14, 95, 44, fromHeight (-119) }),
    label (C::dryLabel, "dryLabel", "Dry", 15.0f, juce::Justification::centredRight, { 96, 392, 72, 24 }),
    label (C::wetLabel, "dryLabel", "Wet", 15.0f, juce::Justification::centredLeft, { 344, 392, 72, 24 }),
    programButton (C::lushHallButton, Program::lushHall, "Lush hall", "Click to use a dreamy phantasy hall reverb simulation",
                   376, onLeft),
    { { K::imageButton, "awardButton", -1, "", "new button", { 400, 336, 96, 96 } }, C::imageButton },
};

// Moving a row or an enumerator alone stops the build here; otherwise a cast from BasicControl
// would pick the wrong row.
static_assert (rowsFollowTheirIds (rows, basicControlCount), "one row per control, in the order of BasicControl");
} // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const BasicControlRow& basicControlRow (std::size_t index)
{
    return tableRow (rows, index);
}

} // namespace kelm::editor
