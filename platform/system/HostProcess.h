#pragma once

#include <string>

namespace kelm::platform
{

/** The full path of the running executable (the host application), symbolic links resolved;
    empty when the system cannot tell. */
std::string getHostExecutablePath();

/** The file name part of getHostExecutablePath() (after the last '/'), extension included. */
std::string getHostExecutableName();

} // namespace kelm::platform
