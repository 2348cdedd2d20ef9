#pragma once

#include "editor/ControlLayout.h"

namespace kelm::editor
{

/** What a row of an editor's control table makes, and so how it is set up, brought up to its
    parameter and looked up. */
enum class ControlKind
{
    header,
    panel,
    axis,
    label,
    fader,         ///< vertical parameter slider
    knob,          ///< rotary parameter slider
    chooser,       ///< item id = parameter value + 1
    muteSwitch,    ///< toggle that shows on while its signal sounds (parameter below 0.5)
    bandSwitch,    ///< icon button that shows on while its parameter is 0.5 or more
    settingButton, ///< icon button for one of the editor's own settings
    programButton, ///< text button that sets its parameter to the row's value
    imageButton,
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

/** Everything that making one control needs, whichever editor it belongs to. Texts are
    untranslated. */
struct ControlSpec
{
    ControlKind kind;
    const char* name; ///< component name: a parameter's own name for parameter controls
    int parameter;    ///< the parameter it edits or sets, or -1
    const char* tooltip;
    const char* text; ///< label text or button text
    ControlBounds bounds;
    int value = -1;                     ///< program buttons: the value they set their parameter to
    double skew = 1.0;                  ///< sliders
    int textBoxWidth = 0;               ///< sliders
    float fontHeight = 0.0f;            ///< labels
    bool boldFont = false;              ///< labels
    int justification = 0;              ///< labels
    int connectedEdges = 0;             ///< text and icon buttons
    const char* const* items = nullptr; ///< choosers
    int itemCount = 0;
    AlgorithmUse use = AlgorithmUse::both;
    ControlIcon icon = ControlIcon::none;
};

/** One child of an editor whose children are the ids of Id, in order: what makes it and
    everything its update, lookup and layout need. */
template <typename Id>
struct ControlRow : ControlSpec
{
    Id id;
};

} // namespace kelm::editor
