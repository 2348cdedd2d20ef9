/*
 * Computes panning gains from speaker positions. For each full-range speaker the gain is
 * multiplied by one window value per axis, and the window's width depends on the other full-range
 * speakers standing on the same line along that axis. Nothing is cached: each call reads the
 * current descriptions, so a changed layout takes effect at the next call. The work grows with the
 * square of the speaker count, as every speaker scans all the others once per axis.
 */
#include "framework/speakers/SpeakerConfiguration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::audio
{
namespace
{
constexpr int numAxes = 3;

/** The window's half-width when fewer than two speakers share the line: the whole axis. */
constexpr float loneSpeakerSpacing = 2.0f;

float coordinate (const SpeakerDescription::Position& position, int axis)
{
    switch (axis)
    {
        case 0: return position.x;
        case 1: return position.y;
        case 2: return position.z;
        default: throw std::out_of_range ("Speaker axis");
    }
}

// Two speakers share a line along axis when the other two coordinates match exactly, with no
// tolerance. For axis 0 that means equal y and equal z, so a front and a rear speaker never share
// a left-right line.
bool otherCoordinatesEqual (const SpeakerDescription::Position& a, const SpeakerDescription::Position& b, int axis)
{
    for (int other = 0; other < numAxes; ++other)
        if (other != axis && coordinate (a, other) != coordinate (b, other))
            return false;
    return true;
}

/** The flat-topped triangle: width - distance, inside [0, 1]. */
float windowGain (float width, float distance)
{
    // With width 2, a speaker at -1 keeps gain 1 while the pan goes from -1 to 0, falls to 0.5 at
    // pan 0.5 and reaches 0 at pan 1.
    return std::clamp (width - distance, 0.0f, 1.0f);
}
} // namespace

std::vector<float> SpeakerConfiguration::getAxisPositions (int speakerIndex, int axis) const
{
    const auto& own = getSpeakerDescription (speakerIndex).getPosition();
    coordinate (own, axis); // rejects an axis outside 0 to 2

    std::vector<float> positions;
    for (int index = 0; index < getNumSpeakers(); ++index)
    {
        const auto& description = getSpeakerDescription (index);
        if (description.isFullRange() && otherCoordinatesEqual (description.getPosition(), own, axis))
            positions.push_back (coordinate (description.getPosition(), axis));
    }
    std::sort (positions.begin(), positions.end());
    // std::unique removes only neighbouring equals, so the sort has to come first.
    positions.erase (std::unique (positions.begin(), positions.end()), positions.end());
    return positions;
}

float SpeakerConfiguration::getAxisGain (int speakerIndex, int axis, float position, float divergence) const
{
    // The spacing of the line: the distance between its two lowest distinct positions, or the
    // whole axis for a lone speaker. Found in one pass, without the position list, so that the
    // panner allocates nothing.
    const auto& own = getSpeakerDescription (speakerIndex).getPosition();
    const float ownCoordinate = coordinate (own, axis);
    float lowest = INFINITY;
    float secondLowest = INFINITY;
    for (int index = 0; index < getNumSpeakers(); ++index)
    {
        const auto& description = getSpeakerDescription (index);
        if (! description.isFullRange() || ! otherCoordinatesEqual (description.getPosition(), own, axis))
            continue;
        const float value = coordinate (description.getPosition(), axis);
        // Positions 1, -1, 0 in this order give (1, infinity), then (-1, 1), then (-1, 0), so the
        // spacing is 1. A value equal to lowest matches neither branch; speakers at the same
        // position therefore count once and the spacing cannot become 0.
        if (value < lowest)
        {
            secondLowest = lowest;
            lowest = value;
        }
        else if (value > lowest && value < secondLowest)
        {
            secondLowest = value;
        }
    }
    // secondLowest is still infinite when the line has one distinct position, or none, as can
    // happen when the speaker asked about is not full range. Testing it first also avoids infinity
    // minus infinity, which is NaN.
    const float spacing = std::isinf (secondLowest) ? loneSpeakerSpacing : secondLowest - lowest;
    // Divergence widens the window only once 1 + divergence exceeds the spacing: with a spacing of
    // 2, even a divergence of 1 changes nothing, while with a spacing of 1 it doubles the width.
    return windowGain (std::max (divergence + 1.0f, spacing), std::abs (ownCoordinate - position));
}

std::vector<float> SpeakerConfiguration::getPanningGains (float gain, float panX, float panY, float panZ, float divergenceX,
                                                          float divergenceY, float divergenceZ) const
{
    std::vector<float> gains;
    fillPanningGains (gains, gain, panX, panY, panZ, divergenceX, divergenceY, divergenceZ);
    return gains;
}

void SpeakerConfiguration::fillPanningGains (std::vector<float>& gains, float gain, float panX, float panY, float panZ,
                                             float divergenceX, float divergenceY, float divergenceZ) const
{
    const float pans[numAxes] = { panX, panY, panZ };
    const float divergences[numAxes] = { divergenceX, divergenceY, divergenceZ };

    gains.resize (static_cast<std::size_t> (getNumSpeakers()));
    for (int index = 0; index < getNumSpeakers(); ++index)
    {
        const auto& description = getSpeakerDescription (index);
        float speakerGain = gain;
        // Each factor lies in [0, 1], so panning can only lower a speaker's level, and a 0 on one
        // axis silences it whatever the other two give.
        if (description.isFullRange())
            for (int axis = 0; axis < numAxes; ++axis)
                speakerGain *= getAxisGain (index, axis, pans[axis] / 100.0f, divergences[axis] / 100.0f);
        gains[static_cast<std::size_t> (index)] = speakerGain;
    }
}

} // namespace kelm::audio
