#include "ui/analyser/MeterScale.h"

#include "framework/util/MathHelpers.h"

#include <algorithm>
#include <limits>

namespace kelm::ui
{
namespace
{
/** The scale values that may get a tick: every 10 dB up to -30, then every 2 dB. */
std::vector<int> tickDecibels()
{
    std::vector<int> values;
    for (int value = -100; value <= -30; value += 10)
        values.push_back (value);
    for (int value = -20; value <= 20; value += 2)
        values.push_back (value);
    return values;
}
} // namespace

float MeterScale::getPosition (float level) const
{
    // The level in scale dB, held at the minimum.
    const double x = std::max (level, 0.0f);
    const double decibels = x > 0.0 ? kelm::gainToDecibels (x) : -std::numeric_limits<double>::infinity();
    const double onScale = top + std::max (static_cast<double> (minimum) - top, decibels);

    // The range below the threshold takes lowLevelScale of the room its dB would take above it.
    // Both branches meet at the threshold, and full scale lands on exactly 1.
    const double low = (static_cast<double> (threshold) - minimum) * lowLevelScale;
    const double span = (static_cast<double> (top) - threshold) + low;
    if (span <= 0.0)
        return onScale > minimum ? 1.0f : 0.0f; // a scale without height

    if (onScale <= threshold)
        return static_cast<float> ((onScale - minimum) * lowLevelScale / span);
    return static_cast<float> (((onScale - threshold) + low) / span);
}

float MeterScale::getDecibelPosition (float scaleDecibels) const
{
    return getPosition (kelm::decibelsToGain (scaleDecibels - top));
}

std::vector<Axis::Tick> MeterScale::makeTicks() const
{
    // Values below the minimum would all be drawn at the bottom, labelling the minimum wrongly.
    std::vector<Axis::Tick> ticks;
    for (const int value : tickDecibels())
    {
        if (static_cast<float> (value) < minimum)
            continue;
        const float position = getDecibelPosition (static_cast<float> (value));
        if (position >= 0.0f && position <= 1.0f)
            ticks.push_back ({ juce::String (value), position });
    }
    return ticks;
}

} // namespace kelm::ui
