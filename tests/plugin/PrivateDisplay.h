#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"

#include <optional>
#include <sys/types.h>

namespace kelm::test
{

/** A virtual X display (Xvfb) of the test's own, named in DISPLAY while the object lives, so
    that the pointer moves and windows of an editor test meet no other test's. */
class PrivateDisplay
{
public:
    /** Starts Xvfb on a free display number; throws std::runtime_error when it cannot. */
    PrivateDisplay();

    /** Stops the server and restores DISPLAY. */
    ~PrivateDisplay();

    /** Ends the server now, as a display that goes away does; DISPLAY still names it. Returns
        once the server has exited. */
    void stop();

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

private:
    pid_t server = -1;
    std::optional<ScopedEnvironmentVariable> display; // once the server runs
};

} // namespace kelm::test
