#pragma once

#include "editor/ControlRow.h"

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

/** One child of the product editor. */
using BasicControlRow = ControlRow<BasicControl>;

/** The row at a position of the table (the order of BasicControl); throws std::out_of_range
    past the end. Any thread; reads constant data only. */
const BasicControlRow& basicControlRow (std::size_t index);

} // namespace kelm::editor
