/*
 * Resolves base folders from environment variables, with fixed fallbacks. Raw values pass through
 * one reader and, except for the two override variables, through an absolute-path test, so a
 * relative value counts as unset. The user data folder falls through from override to XDG variable
 * to the home folder, which itself falls back to the password database and then to /tmp.
 */
#include "platform/system/SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kelm::platform
{

namespace
{
std::string environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? std::string (value) : std::string();
}

bool isAbsolutePath (const std::string& path)
{
    return ! path.empty() && path.front() == '/';
}

std::string withoutTrailingSlashes (std::string path)
{
    // Stops at one character so that the root survives: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string getHomeFolder()
{
    const auto home = environmentValue ("HOME");
    if (isAbsolutePath (home))
        return home;

    // Without $HOME (some daemons and sandboxes) the password database still knows the home.
    const long suggested = sysconf (_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion; the fixed size then takes over.
    std::vector<char> buffer (suggested > 0 ? static_cast<size_t> (suggested) : 16384);
    passwd entry {};
    passwd* result = nullptr;
    // A user without an entry gives return code 0 with a null result, so both are tested. pw_dir
    // points into buffer, and the returned string copies it while buffer still lives.
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr
        && isAbsolutePath (result->pw_dir != nullptr ? result->pw_dir : ""))
        return result->pw_dir;

    return "/tmp";
}

std::string absoluteFolderFromEnvironment (const char* variable)
{
    const auto value = environmentValue (variable);
    return isAbsolutePath (value) ? withoutTrailingSlashes (value) : std::string();
}

std::string getTemporaryFolder()
{
    auto folder = environmentValue ("TMPDIR");
    if (! isAbsolutePath (folder))
        folder = "/tmp";

    folder = withoutTrailingSlashes (std::move (folder));
    // Only the root still ends in a slash here: "/var/tmp//" was cut to "/var/tmp" and gains one,
    // "/" gains none.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string getUserDataFolder()
{
    const auto overridden = environmentValue (userDataFolderVariable);
    if (! overridden.empty())
        return withoutTrailingSlashes (overridden);

    const auto xdgConfigHome = absoluteFolderFromEnvironment ("XDG_CONFIG_HOME");
    if (! xdgConfigHome.empty())
        return xdgConfigHome;

    return withoutTrailingSlashes (getHomeFolder()) + "/.config";
}

std::string getCommonDataFolder()
{
    const auto overridden = environmentValue (commonDataFolderVariable);
    if (! overridden.empty())
        return withoutTrailingSlashes (overridden);

    return "/usr/local/share";
}

} // namespace kelm::platform
