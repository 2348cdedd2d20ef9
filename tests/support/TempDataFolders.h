#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"

#include <filesystem>
#include <string>

namespace kelm::test
{

/** Points the per-user and common data folders (KELM_USER_DATA_DIR, KELM_COMMON_DATA_DIR) at a
    fresh, empty temporary folder tree for the life of the object, so that tests never read or
    write the real home; the destructor puts the variables back as they were and deletes the
    tree. One at a time: the environment is process-wide. */
class TempDataFolders
{
public:
    TempDataFolders();
    ~TempDataFolders();

    TempDataFolders (const TempDataFolders&) = delete;
    TempDataFolders& operator= (const TempDataFolders&) = delete;

    const std::filesystem::path& getRoot() const noexcept { return root; }

    /** root/user and root/common; both exist. */
    std::filesystem::path getUserDataFolder() const { return root / "user"; }
    std::filesystem::path getCommonDataFolder() const { return root / "common"; }

    /** Writes the text to the file (UTF-8, as given), creating its parent folders. */
    static void writeFile (const std::filesystem::path& file, const std::string& text);

    /** The whole content of the file; throws std::runtime_error when it cannot be read. */
    static std::string readFile (const std::filesystem::path& file);

private:
    std::filesystem::path root;
    ScopedEnvironmentVariable userVariable;
    ScopedEnvironmentVariable commonVariable;
};

} // namespace kelm::test
