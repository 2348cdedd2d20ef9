// The editor's windows through the built modules, worked with real pointer input on a display of
// the test's own: whatever the editor opens is gone when the host deletes the editor, so that
// releasing the plug-in afterwards (a host closing its project) finds nothing left to delete.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/PrivateDisplay.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelm::test
{
namespace
{

using ::testing::Contains;
using ::testing::Not;

const std::string aboutWindow = "About Ombrel Dizez 2";
const std::string menuWindow = "menu";

// The header's display-menu button: 32 x 24 at 40 pixels from the right edge, 8 from the top.
const std::string clickMenuButton = "click:-24,20";

/** The names listed by each "windows" step of the editor host, in order. */
std::vector<std::vector<std::string>> windowLists (const std::string& output)
{
    std::vector<std::vector<std::string>> lists;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
    {
        if (line == "step: windows")
            lists.emplace_back();
        else if (line.rfind ("window: ", 0) == 0 && ! lists.empty())
            lists.back().push_back (line.substr (8));
    }
    return lists;
}

/** What one "windows" step must show and must not show. */
struct WindowCheck
{
    std::vector<std::string> shown;
    std::vector<std::string> gone;
};

struct EditorScenario
{
    const char* name;
    std::vector<std::string> steps;
    std::vector<WindowCheck> checks; // one for each "windows" step
};

class PluginEditorWindowsTest : public PluginModuleTest
{
protected:
    HostRun runEditor (const std::vector<std::string>& steps) const { return run (steps, KELM_EDITOR_HOST_PATH); }

    PrivateDisplay display;
};

TEST_P (PluginEditorWindowsTest, NothingTheEditorOpenedOutlivesIt)
{
    const std::vector<EditorScenario> scenarios {
        // The about box stays open while the host deletes the editor; choosing it closed the menu.
        { "about box",
          { "open", clickMenuButton, "menu-item:last", "windows", "close", "windows" },
          { { { aboutWindow }, { menuWindow } }, { {}, { aboutWindow, menuWindow } } } },
        // The display menu stays open while the host deletes the editor.
        { "display menu",
          { "open", clickMenuButton, "windows", "close", "windows" },
          { { { menuWindow }, {} }, { {}, { menuWindow } } } },
        // The preferences page (no help is installed, so it is the first item) takes the menu down
        // and lives inside the editor.
        { "preferences",
          { "open", clickMenuButton, "menu-item:first", "windows", "close", "windows" },
          { { {}, { menuWindow } }, { {}, { menuWindow } } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        const auto result = runEditor (scenario.steps);

        // A crash while the plug-in is released ends the host before it says so.
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_THAT (result.output, ::testing::HasSubstr ("\nreleased\n")) << result.output;

        const auto lists = windowLists (result.output);
        ASSERT_EQ (lists.size(), scenario.checks.size()) << result.output;
        for (std::size_t i = 0; i < lists.size(); ++i)
        {
            for (const auto& name : scenario.checks[i].shown)
                EXPECT_THAT (lists[i], Contains (name)) << "windows step " << i;
            for (const auto& name : scenario.checks[i].gone)
                EXPECT_THAT (lists[i], Not (Contains (name))) << "windows step " << i;
        }
    }
}

// With the shipped help page installed for the user (where the install script puts it),
// "Help..." leads the menu and hands the page to the desktop's opener (which shows an HTML page in
// the browser).
TEST_P (PluginEditorWindowsTest, HelpItemOpensTheInstalledHelpPage)
{
    const auto page = session.file ("user/Kelm Digital/Ombrel Dizez 2/Help/OmbrelDizez2_en.html");
    std::filesystem::create_directories (page.parent_path());
    std::filesystem::copy_file (KELM_HELP_PAGE_PATH, page);

    const auto record = session.file ("opened");
    const auto opener = session.file ("opener");
    std::ofstream (opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".tmp'\n/bin/mv '" << record.string()
                           << ".tmp' '" << record.string() << "'\n";
    std::filesystem::permissions (opener, std::filesystem::perms::owner_all);
    HostRun result;
    {
        const ScopedEnvironmentVariable openerVariable ("KELM_DESKTOP_OPENER", opener.c_str());
        result = runEditor ({ "open", clickMenuButton, "menu-item:first", "windows" });
    }

    EXPECT_EQ (result.exitCode, 0) << result.errors;
    for (int attempt = 0; attempt < 200 && ! std::filesystem::exists (record); ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (std::filesystem::exists (record)) << result.output;

    std::ifstream recorded (record);
    std::string opened;
    std::getline (recorded, opened);
    EXPECT_EQ (opened, page.string());

    const auto lists = windowLists (result.output);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_THAT (lists[0], Not (Contains (menuWindow)));
}

// The page opens from a local file in any browser: nothing it needs lies elsewhere, and it runs
// nothing.
TEST (PluginHelpPageTest, ShippedHelpPageIsSelfContained)
{
    std::ifstream file (KELM_HELP_PAGE_PATH);
    ASSERT_TRUE (file.good());
    const std::string page { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };

    EXPECT_THAT (page, ::testing::StartsWith ("<!DOCTYPE html>"));
    EXPECT_THAT (page, ::testing::HasSubstr ("<meta charset=\"utf-8\">"));
    for (const char* outside : { "<script", "<link", "<img", "<iframe", "@import", "src=", "url(", "http:", "https:" })
        EXPECT_EQ (page.find (outside), std::string::npos) << outside;
    for (const char* topic : { "Plate", "Room", "Hall", "Lush hall", "Mix", "Undo", "A/B", "copies", "Preferences", "meter" })
        EXPECT_NE (page.find (topic), std::string::npos) << topic;
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginEditorWindowsTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
