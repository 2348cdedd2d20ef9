/*
 * Checks which addresses count as web pages and how help files and pages are handed to the
 * desktop's opener program. The launching tests put a FakeOpener in place, call openHelpFile or
 * openWebPage, then wait for the arguments that arrived or confirm that none did. The last two
 * tests change the environment to cover an opener that is missing and one given by bare name.
 */
#include "platform/system/DesktopOpener.h"

#include "tests/support/FakeOpener.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelm::platform
{
namespace
{

namespace fs = std::filesystem;

TEST (DesktopOpenerTest, OnlyHttpAndHttpsAddressesAreWebPages)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    // The scheme matches in either letter case and a query may contain an ampersand. One blank or
    // control character anywhere refuses the whole address, even in front of an otherwise good
    // one.
    const Case cases[] = {
        { "https://www.example.com/", true },
        { "http://example.com/path?a=1&b=2", true },
        { "HTTPS://EXAMPLE.COM", true },
        { "https://", false }, // no host
        { "", false },
        { "www.example.com", false },    // no scheme
        { "file:///etc/passwd", false }, // local files are not pages
        { "javascript:alert(1)", false },
        { "ftp://example.com/", false },
        { "--help", false },                   // an option for the opener
        { "https://example.com/a b", false },  // blank
        { "https://example.com/\nrm", false }, // control character
        { " https://example.com/", false },
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (isWebPageAddress (testCase.address), testCase.accepted) << "\"" << testCase.address << "\"";
}

using test::FakeOpener;

TEST (DesktopOpenerTest, HelpFilePathReachesTheOpenerAsOneArgumentWithoutAShell)
{
    const FakeOpener opener;
    // Blanks, quotes and shell syntax in the path: a shell would split it or run the command.
    const auto marker = opener.getFolder() / "shell-ran";
    // The marker's path appears twice, once after a semicolon and once inside a command
    // substitution, so either way of running the text would create the file. The help file itself
    // is never created here: success means that the opener was started, not that the file exists.
    const auto path = opener.getFolder().string() + "/Help Files/it's; touch " + marker.string() + " $(touch " + marker.string()
                      + ")/OmbrelBasic2_en.chm";

    ASSERT_TRUE (openHelpFile (path, "OmbrelBasic2.html"));

    const auto arguments = opener.waitForArguments();
    // Stops the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE (arguments.has_value()) << "the opener never ran";
    // The path arrives alone: the page name given as second argument is not passed on.
    EXPECT_EQ (*arguments, std::vector<std::string> { path });
    EXPECT_FALSE (fs::exists (marker));
}

TEST (DesktopOpenerTest, WebPageReachesTheOpenerUnchanged)
{
    const FakeOpener opener;
    // In a shell the ampersand, the parentheses and the semicolon would cut this address into
    // several commands.
    const std::string address = "https://www.example.com/page?a=1&b=$(x);c";

    ASSERT_TRUE (openWebPage (address));

    const auto arguments = opener.waitForArguments();
    ASSERT_TRUE (arguments.has_value()) << "the opener never ran";
    EXPECT_EQ (*arguments, std::vector<std::string> { address });
}

TEST (DesktopOpenerTest, RefusedInputNeverStartsTheOpener)
{
    const FakeOpener opener;

    EXPECT_FALSE (openHelpFile ("relative/Help/OmbrelBasic2_en.chm", "OmbrelBasic2.html"));
    EXPECT_FALSE (openHelpFile ("--version", "x"));
    EXPECT_FALSE (openHelpFile ("", "x"));
    EXPECT_FALSE (openWebPage ("file:///etc/passwd"));
    EXPECT_FALSE (openWebPage ("--help"));

    // The false results alone would not show that nothing was launched, so the opener itself is
    // asked as well.
    EXPECT_TRUE (opener.staysIdle());
}

TEST (DesktopOpenerTest, MissingOpenerIsReportedAsFailure)
{
    const FakeOpener opener;
    ::setenv (desktopOpenerVariable, (opener.getFolder() / "no-such-opener").c_str(), 1);

    // Both inputs are of the accepted kind, so the failure has to come from the opener that isn't
    // there.
    EXPECT_FALSE (openWebPage ("https://www.example.com/"));
    EXPECT_FALSE (openHelpFile ("/tmp/OmbrelBasic2_en.chm", "OmbrelBasic2.html"));
}

TEST (DesktopOpenerTest, OpenerNameIsLookedUpInThePath)
{
    const FakeOpener opener;
    ::setenv (desktopOpenerVariable, "fake-opener", 1);
    bool started = false;
    {
        // The search has to get past a folder that doesn't exist and an empty entry between the
        // two colons before it reaches the opener's folder. The inner block limits the changed
        // PATH to the launch, and the result is declared outside so that it outlives the block.
        const test::ScopedEnvironmentVariable path ("PATH", ("/nonexistent-folder::" + opener.getFolder().string()).c_str());
        started = openWebPage ("https://www.example.com/");
    }

    ASSERT_TRUE (started);
    const auto arguments = opener.waitForArguments();
    ASSERT_TRUE (arguments.has_value());
    EXPECT_EQ (*arguments, std::vector<std::string> { "https://www.example.com/" });
}

} // namespace
} // namespace kelm::platform
