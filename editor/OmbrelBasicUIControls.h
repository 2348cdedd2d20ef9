#pragma once

#include "editor/ControlLayout.h"

#include <cstddef>

namespace kelm::editor
{

/** The product editor's children, in the order they are made (which is also their stacking
    order, bottom first, and the order they are released in). */
enum class BasicControl
{
    header,
    hallButton,
    plateButton,
    roomButton,
    mixKnob,
    mixLabel,
    levelMeter,
    levelAxis,
    dryLabel,
    wetLabel,
    lushHallButton,
    imageButton,
    count
};

constexpr std::size_t basicControlCount = static_cast<std::size_t> (BasicControl::count);

/** What a row of the product editor makes. */
enum class BasicControlKind
{
    header,
    programButton, ///< sets "Program" to the row's value
    mixKnob,       ///< edits the row's parameter
    label,
    levelMeter,
    axis,
    imageButton
};

/** One child of the product editor: everything its construction, update, lookup and layout need.
    Texts are untranslated. */
struct BasicControlRow
{
    BasicControl id;
    BasicControlKind kind;
    const char* name;
    int value;                 ///< the program of a program button; the parameter index of the knob
    const char* tooltip;
    const char* text;          ///< label or button text
    ControlBounds bounds;
    float fontHeight = 0.0f;   ///< labels
    int justification = 0;     ///< labels
    int connectedEdges = 0;    ///< program buttons
};

/** The row at a position of the table (the order of BasicControl); throws std::out_of_range
    past the end. Any thread; reads constant data only. */
const BasicControlRow& basicControlRow (std::size_t index);

} // namespace kelm::editor
