#pragma once

namespace kelm::platform
{

/** The resolution that the system assumes when it cannot tell (and the one that editors are
    drawn for at scale 1). */
inline constexpr double defaultDisplayDpi = 96.0;

/** The main display's resolution in dots per inch; defaultDisplayDpi when there is no display
    to ask (no screen, or the framework's GUI side is not running) or it reports no resolution.
    Message thread. */
double getMainDisplayDpi();

} // namespace kelm::platform
