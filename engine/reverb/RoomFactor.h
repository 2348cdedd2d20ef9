#pragma once

namespace kelm::audio
{

/** "Room Size" (0 to 100 %) as the room factor, 1 to 5, by which the reverb stretches its times;
    computed in the argument's precision. Any thread. */
template <typename T>
constexpr T roomFactor (T roomSizePercent)
{
    return roomSizePercent / T (100) * T (4) + T (1);
}

} // namespace kelm::audio
