#pragma once

#include <string>

namespace kelm::platform
{

/** Environment variable that, when set and not empty, replaces the per-user data folder. */
inline constexpr const char* userDataFolderVariable = "KELM_USER_DATA_DIR";

/** Environment variable that, when set and not empty, replaces the common data folder. */
inline constexpr const char* commonDataFolderVariable = "KELM_COMMON_DATA_DIR";

/** The folder for temporary files, UTF-8, always ending in '/': $TMPDIR when it names an
    absolute path, else /tmp. */
std::string getTemporaryFolder();

/** The per-user application-data folder, UTF-8, without a trailing '/': $KELM_USER_DATA_DIR,
    else $XDG_CONFIG_HOME when it is an absolute path, else ~/.config. The folder may not exist. */
std::string getUserDataFolder();

/** The application-data folder common to all users, UTF-8, without a trailing '/':
    $KELM_COMMON_DATA_DIR, else /usr/local/share. The folder may not exist. */
std::string getCommonDataFolder();

} // namespace kelm::platform
