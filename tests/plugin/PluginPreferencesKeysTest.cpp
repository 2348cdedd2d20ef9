// Return and Escape in the preferences page, typed on the display, with the editor embedded in a
// window as a host makes it and no window manager on the display to hand the keyboard around:
// whatever window had the keyboard last (the display menu, the list of a drop-down) is gone by
// then, and the page must have taken it into the editor's window. Either key closes the page.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/PrivateDisplay.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

// The header's display-menu button: 32 x 24 at 40 pixels from the right edge, 8 from the top.
const std::string clickMenuButton = "click:-24,20";
// "Show Preferences...", the menu's second item (after "Help..."), has its middle this far below
// the menu's top edge.
const std::string choosePreferences = "menu-item:+31";
// The page's "Show tooltips" drop-down, its second row, and the first choice of its list.
const std::string clickTooltipsBox = "click:367,140";
const std::string chooseFirstInList = "menu-item:first";
// On the page's empty middle, and above the editor's window, on the bare screen.
const std::string pointerOverPage = "move:256,300";
const std::string pointerOutside = "move:256,-20";

// The page covers the editor below its header: with it shown, far more of the picture differs
// from the editor's than a tooltip can make differ.
constexpr double pageShownDifference = 0.3;

/** A binary PPM image as the editor host's screenshot step writes it: 8-bit RGB, no comments. */
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

Picture readPicture (const std::filesystem::path& path)
{
    std::ifstream file (path, std::ios::binary);
    std::string magic;
    Picture picture;
    int maximum = 0;
    file >> magic >> picture.width >> picture.height >> maximum;
    file.get();
    if (! file || magic != "P6" || maximum != 255)
        throw std::runtime_error ("not a screenshot: " + path.string());
    picture.pixels.assign (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    if (picture.pixels.size() != static_cast<std::size_t> (picture.width) * static_cast<std::size_t> (picture.height) * 3)
        throw std::runtime_error ("a screenshot cut short: " + path.string());
    return picture;
}

/** The share of pixels that differ between two pictures of the same size. */
double differingShare (const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3)
        if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2])
            ++differing;
    return static_cast<double> (differing) / static_cast<double> (a.pixels.size() / 3);
}

struct KeyCase
{
    const char* name;
    std::vector<std::string> afterOpening; // between "Show Preferences..." and the key
};

class PluginPreferencesKeysTest : public PluginModuleTest
{
protected:
    PrivateDisplay display;
};

TEST_P (PluginPreferencesKeysTest, ReturnAndEscapeCloseThePageWhereverTheKeyboardWasLast)
{
    const std::vector<KeyCase> cases {
        { "right after the page opens, the pointer on it", { pointerOverPage } },
        { "right after the page opens, the pointer outside the window", { pointerOutside } },
        { "after a choice from a drop-down", { clickTooltipsBox, chooseFirstInList } },
        { "after a choice from a drop-down, the pointer outside the window",
          { clickTooltipsBox, chooseFirstInList, pointerOutside } },
    };

    for (const auto& keyCase : cases)
    {
        SCOPED_TRACE (keyCase.name);
        const auto shot = [this] (const std::string& name) { return session.file (name + ".ppm"); };

        // Escape first; then the page opens again, in the same way, for Return.
        std::vector<std::string> steps { "open", pointerOutside, "screenshot:" + shot ("editor").string() };
        for (const std::string key : { "Escape", "Return" })
        {
            steps.insert (steps.end(), { clickMenuButton, choosePreferences });
            steps.insert (steps.end(), keyCase.afterOpening.begin(), keyCase.afterOpening.end());
            steps.insert (steps.end(), { "screenshot:" + shot ("shown-" + key).string(), "focus", "mark", "key:" + key,
                                         "await-change:5000", "screenshot:" + shot ("after-" + key).string() });
        }

        const auto result = run (steps, KELM_EDITOR_HOST_PATH);
        ASSERT_EQ (result.exitCode, 0) << result.errors;

        const auto editor = readPicture (shot ("editor"));
        for (const std::string key : { "Escape", "Return" })
        {
            SCOPED_TRACE (key);
            const auto shown = readPicture (shot ("shown-" + key));
            const auto after = readPicture (shot ("after-" + key));
            // The page did open, and after the key the editor looks like itself again rather than
            // like the page (the control under the pointer may be lit up).
            EXPECT_GT (differingShare (editor, shown), pageShownDifference);
            EXPECT_LT (differingShare (editor, after), differingShare (shown, after)) << result.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginPreferencesKeysTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
