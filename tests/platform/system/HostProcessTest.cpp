/*
 * Checks the path and the file name reported for the running program, here the test binary itself.
 */
#include "platform/system/HostProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelm::platform
{
namespace
{

TEST (HostProcessTest, PathNamesThisTestExecutable)
{
    const auto path = getHostExecutablePath();
    ASSERT_FALSE (path.empty());
    EXPECT_EQ (path.front(), '/');
    EXPECT_EQ (access (path.c_str(), X_OK), 0) << path;
}

TEST (HostProcessTest, NameIsTheLastPathComponent)
{
    const auto path = getHostExecutablePath();
    const auto name = getHostExecutableName();

    EXPECT_EQ (name, "kelm_platform_tests");
    // Including the slash proves that the name is the whole last component and not merely its
    // ending.
    EXPECT_EQ (path.substr (path.size() - name.size() - 1), "/" + name);
}

} // namespace
} // namespace kelm::platform
