/*
 * Creates a folder tree for this process and points the two data folder variables at it.
 */
#include "bench/support/TemporaryDataFolders.h"

#include "platform/system/SystemFolders.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kelm::bench
{
namespace
{
std::filesystem::path temporaryRoot()
{
    // The process id keeps simultaneous runs apart.
    return std::filesystem::temp_directory_path() / ("kelm-bench-" + std::to_string (::getpid()));
}
} // namespace

void useTemporaryDataFolders()
{
    // The static initialiser runs once, so later calls change nothing.
    static const bool done = []
    {
        const auto root = temporaryRoot();
        std::filesystem::create_directories (root / "user");
        std::filesystem::create_directories (root / "common");
        ::setenv (platform::userDataFolderVariable, (root / "user").c_str(), 1);
        ::setenv (platform::commonDataFolderVariable, (root / "common").c_str(), 1);
        std::atexit (
            []
            {
                // With an error code, remove_all reports a failed deletion there instead of
                // throwing during exit.
                std::error_code ignored;
                std::filesystem::remove_all (temporaryRoot(), ignored);
            });
        return true;
    }();
    (void) done;
}

} // namespace kelm::bench
