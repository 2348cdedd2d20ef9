/*
 * Checks where the per-user share folder lies for different environments. The fixture's set
 * changes a variable and remembers its earlier value, and TearDown puts it back, so each table row
 * can rearrange the environment freely.
 */
#include "platform/system/UserShareFolder.h"

#include "platform/system/SystemFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kelm::platform
{
namespace
{

/** Sets environment variables for one test and puts the old values back afterwards. */
class UserShareFolderTest : public ::testing::Test
{
protected:
    // Walks only the variables that the test touched; those that did not exist before are removed,
    // not left empty.
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
    }

    void set (const std::string& name, const std::optional<std::string>& value)
    {
        // Later calls for the same name must not save again, or a value from an earlier row would
        // be taken for the original.
        if (saved.count (name) == 0)
        {
            const char* old = std::getenv (name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
        }
        if (value)
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F (UserShareFolderTest, FollowsTheOverrideThenXdgDataHomeThenHome)
{
    struct Case
    {
        std::optional<std::string> override;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // In the second row the empty override is skipped and /xdg/data/ loses its trailing slash. In
    // the third the relative path is rejected, so /.local/share is appended to the home folder.
    const Case cases[] = {
        { "/tmp/kelm-user/", "/xdg/data", "/home/ann", "/tmp/kelm-user" }, // the tests' override wins
        { "", "/xdg/data/", "/home/ann", "/xdg/data" },                    // empty override is unset
        { std::nullopt, "relative/data", "/home/ann", "/home/ann/.local/share" }, // XDG ignores relative
        { std::nullopt, "", "/home/ann", "/home/ann/.local/share" },
        { std::nullopt, std::nullopt, "/home/bob", "/home/bob/.local/share" },
    };
    for (const auto& c : cases)
    {
        // All the variables are set anew for each row, including those to be unset, so the order
        // of the rows doesn't matter.
        set (userDataFolderVariable, c.override);
        set ("XDG_DATA_HOME", c.xdgDataHome);
        set ("XDG_CONFIG_HOME", "/xdg/config"); // the settings folder's variable plays no part
        set ("HOME", c.home);
        EXPECT_EQ (getUserShareFolder(), c.expected);
    }
}

} // namespace
} // namespace kelm::platform
