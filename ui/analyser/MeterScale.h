#pragma once

#include "ui/widgets/Axis.h"

#include <vector>

namespace kelm::ui
{

/** The dB scale of the level meter: its top (full scale in scale dB), the two colour marks, and
    the threshold below which levels are compressed by lowLevelScale into a smaller part of the
    bar, down to the minimum.

    A plain value; any thread that owns it. Nothing allocates but makeTicks. */
struct MeterScale
{
    float top = 0.0f;
    float threshold = -100.0f;
    float minimum = -100.0f;
    float lowerMark = -14.0f;
    float upperMark = -10.0f;
    float lowLevelScale = 0.25f;

    /** The normalised position 0 (bottom or left) to 1 (full scale) of a linear level; levels
        above full scale lie above 1. */
    float getPosition (float level) const;

    /** The position of a value in scale dB (a mark, a tick). */
    float getDecibelPosition (float scaleDecibels) const;

    /** The labelled ticks: every 10 dB up to -30, then every 2 dB, those from the minimum that
        land on the scale. Allocates. */
    std::vector<Axis::Tick> makeTicks() const;
};

} // namespace kelm::ui
