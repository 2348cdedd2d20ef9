/*
 * Makes one uniquely named folder under the system's temporary directory, points two environment
 * variables at its user and common subfolders, and deletes the tree at the end. The root has to
 * exist as a member before the variables are set, since their values derive from it; the
 * subfolders themselves are made in the constructor body. The file helpers use no object state and
 * report failure by throwing std::runtime_error.
 */
#include "tests/support/TempDataFolders.h"

#include "platform/system/SystemFolders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kelm::test
{

namespace
{
std::filesystem::path makeUniqueFolder()
{
    std::random_device seed;
    std::mt19937_64 random (seed());
    const auto base = std::filesystem::temp_directory_path();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::ostringstream name;
        name << "kelm-test-" << std::hex << random();
        const auto folder = base / name.str();
        // create_directory returns false when the folder already exists, so a taken name leads to
        // a new draw instead of a shared folder.
        if (std::filesystem::create_directory (folder))
            return folder;
    }
    throw std::runtime_error ("TempDataFolders: no fresh temporary folder");
}
} // namespace

TempDataFolders::TempDataFolders()
    : root (makeUniqueFolder()),
      userVariable (platform::userDataFolderVariable, getUserDataFolder().c_str()),
      commonVariable (platform::commonDataFolderVariable, getCommonDataFolder().c_str())
{
    std::filesystem::create_directories (getUserDataFolder());
    std::filesystem::create_directories (getCommonDataFolder());
}

TempDataFolders::~TempDataFolders()
{
    std::error_code ignored; // a test that left a file open must not turn into a crash here
    // The members outlive this body, so the variables still name the deleted tree until their own
    // destructors run.
    std::filesystem::remove_all (root, ignored);
}

void TempDataFolders::writeFile (const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories (file.parent_path());
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream.write (text.data(), static_cast<std::streamsize> (text.size()));
    if (! stream)
        throw std::runtime_error ("TempDataFolders: cannot write " + file.string());
}

std::string TempDataFolders::readFile (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    if (! stream)
        throw std::runtime_error ("TempDataFolders: cannot read " + file.string());
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

} // namespace kelm::test
