/*
 * Checks how the settings, share, common data and temporary folders are derived from environment
 * variables. Each test runs through a table: it puts one row's variables in place through the
 * fixture's set, then compares the resulting path. The environment belongs to the whole process,
 * so the fixture remembers what it replaced and restores it once the test ends. Changes therefore
 * have to go through set, or they would outlive the test.
 */
#include "platform/system/SystemFolders.h"

#include "platform/system/UserShareFolder.h"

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
class SystemFoldersTest : public ::testing::Test
{
protected:
    // GoogleTest calls this even when an ASSERT has ended the test early, so the environment is
    // restored then too.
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
        // Only the first change of a variable records its value. UserDataFolder sets HOME seven
        // times; saving each time would leave the sixth row's value to be restored instead of the
        // original.
        if (saved.count (name) == 0)
        {
            const char* old = std::getenv (name.c_str());
            // The text is copied because a later setenv may invalidate the pointer from getenv. An
            // empty optional means the variable was not set, which differs from set but empty and
            // is undone with unsetenv.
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

TEST_F (SystemFoldersTest, UserDataFolder)
{
    struct Case
    {
        std::optional<std::string> override;
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // An empty value counts as unset at both levels. In the third row the empty override is passed
    // over and /xdg/config is used; in the sixth the empty XDG value leads on to the home folder,
    // where /.config is appended.
    const Case cases[] = {
        { "/tmp/kelm-user", "/xdg/config", "/home/ann", "/tmp/kelm-user" }, // override wins
        { "/tmp/kelm-user/", std::nullopt, "/home/ann", "/tmp/kelm-user" }, // no trailing slash
        { "", "/xdg/config", "/home/ann", "/xdg/config" },                  // empty override is unset
        { std::nullopt, "/xdg/config/", "/home/ann", "/xdg/config" },
        { std::nullopt, "relative/config", "/home/ann", "/home/ann/.config" }, // XDG ignores relative
        { std::nullopt, "", "/home/ann", "/home/ann/.config" },
        { std::nullopt, std::nullopt, "/home/bob/", "/home/bob/.config" },
    };
    for (const auto& c : cases)
    {
        // Every row sets all three variables, so nothing carries over from the row before.
        set (userDataFolderVariable, c.override);
        set ("XDG_CONFIG_HOME", c.xdgConfigHome);
        set ("HOME", c.home);
        EXPECT_EQ (getUserDataFolder(), c.expected);
    }
}

TEST_F (SystemFoldersTest, UserDataFolderWithoutHomeStillEndsInConfig)
{
    // With HOME gone the result depends on the machine, so only its shape is checked: an absolute
    // path with the usual ending.
    set (userDataFolderVariable, std::nullopt);
    set ("XDG_CONFIG_HOME", std::nullopt);
    set ("HOME", std::nullopt);

    const auto folder = getUserDataFolder();
    ASSERT_FALSE (folder.empty());
    EXPECT_EQ (folder.front(), '/');
    // The ending compared is eight characters long, slash included.
    EXPECT_EQ (folder.substr (folder.size() - 8), "/.config");
}

TEST_F (SystemFoldersTest, UserShareFolderFollowsTheOverrideThenXdgDataHomeThenHome)
{
    struct Case
    {
        std::optional<std::string> override;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        { "/tmp/kelm-user/", "/xdg/data", "/home/ann", "/tmp/kelm-user" },        // the tests' override wins
        { "", "/xdg/data/", "/home/ann", "/xdg/data" },                           // empty override is unset
        { std::nullopt, "relative/data", "/home/ann", "/home/ann/.local/share" }, // XDG ignores relative
        { std::nullopt, "", "/home/ann", "/home/ann/.local/share" },
        { std::nullopt, std::nullopt, "/home/bob", "/home/bob/.local/share" },
    };
    for (const auto& c : cases)
    {
        // The same override variable serves the settings folder and the share folder, so with it
        // set both lie in one place.
        set (userDataFolderVariable, c.override);
        set ("XDG_DATA_HOME", c.xdgDataHome);
        set ("XDG_CONFIG_HOME", "/xdg/config"); // the settings folder's variable plays no part
        set ("HOME", c.home);
        EXPECT_EQ (getUserShareFolder(), c.expected);
    }
}

TEST_F (SystemFoldersTest, CommonDataFolder)
{
    struct Case
    {
        std::optional<std::string> override;
        std::string expected;
    };
    // All trailing slashes are dropped, not just one, and an empty override falls back to the
    // default like a missing one.
    const Case cases[] = {
        { "/tmp/kelm-common", "/tmp/kelm-common" },
        { "/tmp/kelm-common//", "/tmp/kelm-common" },
        { "", "/usr/local/share" },
        { std::nullopt, "/usr/local/share" },
    };
    for (const auto& c : cases)
    {
        set (commonDataFolderVariable, c.override);
        EXPECT_EQ (getCommonDataFolder(), c.expected);
    }
}

TEST_F (SystemFoldersTest, TemporaryFolder)
{
    struct Case
    {
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    // Unlike the other folders, this one ends in exactly one slash: it is added when missing, kept
    // when present, and the root stays a single slash. A relative or empty value gives way to
    // /tmp/.
    const Case cases[] = {
        { "/var/tmp/kelm", "/var/tmp/kelm/" },
        { "/var/tmp/kelm/", "/var/tmp/kelm/" },
        { "/", "/" },
        { "relative", "/tmp/" },
        { "", "/tmp/" },
        { std::nullopt, "/tmp/" },
    };
    for (const auto& c : cases)
    {
        set ("TMPDIR", c.tmpdir);
        EXPECT_EQ (getTemporaryFolder(), c.expected);
    }
}

} // namespace
} // namespace kelm::platform
