#pragma once

#include <string>

namespace kelm::platform
{

/** The per-user folder for data installed for one user (translation files, for example), UTF-8,
    without a trailing '/': $KELM_USER_DATA_DIR (the same override as the per-user settings
    folder, so that tests never reach the real home), else $XDG_DATA_HOME when it is an absolute
    path, else ~/.local/share. The folder may not exist. Any thread; allocates. */
std::string getUserShareFolder();

} // namespace kelm::platform
