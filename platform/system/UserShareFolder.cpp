/*
 * Finds the per-user share folder by trying the override, then the XDG variable, then a path under
 * the home folder.
 */
#include "platform/system/UserShareFolder.h"

#include "platform/system/SystemFolders.h"

#include <cstdlib>

namespace kelm::platform
{

std::string getUserShareFolder()
{
    // One override moves both per-user folders.
    if (const char* overridden = std::getenv (userDataFolderVariable); overridden != nullptr && *overridden != 0)
        return getUserDataFolder();

    if (auto xdgDataHome = absoluteFolderFromEnvironment ("XDG_DATA_HOME"); ! xdgDataHome.empty())
        return xdgDataHome;

    auto home = getHomeFolder();
    // A home of "/" is emptied first, giving "/.local/share" without a doubled slash.
    return (home == "/" ? std::string() : home) + "/.local/share";
}

} // namespace kelm::platform
