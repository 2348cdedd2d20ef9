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

/** The user's home folder, UTF-8: $HOME when it is an absolute path, else the password database's
    entry, else /tmp. Any thread; allocates. */
std::string getHomeFolder();

/** The folder an environment variable names, UTF-8, without trailing '/'; empty when the
    variable is unset, empty or relative (the XDG rules ignore relative values). */
std::string absoluteFolderFromEnvironment (const char* variable);

} // namespace kelm::platform
