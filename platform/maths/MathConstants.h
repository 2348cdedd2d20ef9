#pragma once

namespace kelm::platform
{

/** Pi and two pi in double precision. Every layer takes them from here (this is the lowest one),
    so no file writes its own digits; float code casts them once where it needs them. */
inline constexpr double pi = 3.141592653589793238462643383279502884;
inline constexpr double twoPi = 2.0 * pi;

} // namespace kelm::platform
