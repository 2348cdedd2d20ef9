// What the modules leave in the user's data folder: nothing that the user did not save.

#include "tests/plugin/PluginTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace kelm::test
{
namespace
{

/** Every folder below root, as paths relative to it. */
std::vector<std::string> foldersBelow (const std::filesystem::path& root)
{
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (root))
        if (entry.is_directory())
            folders.push_back (std::filesystem::relative (entry.path(), root).string());
    return folders;
}

class PluginUserFolderTest : public PluginModuleTest
{
};

TEST_P (PluginUserFolderTest, LoadingAndRenderingCreateNoFolder)
{
    runOk ({ "--info", "--list", "--signal", "impulse", "--length", "0.1" });
    EXPECT_THAT (foldersBelow (session.file ("user")), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginUserFolderTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
