// A host closes the editor whatever the user is doing in it and may release the plug-in at once:
// neither may crash the host, in either module. The host's thread and the plug-in's own message
// thread (a VST2 module's) meet here, so each case runs several times.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/PrivateDisplay.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

// The "Mix" knob: 332 x 304 at 88, 136, its value box (80 x 20) centred along its bottom edge.
const std::string clickMixBox = "click:254,430";
const std::string pressMixKnob = "press:254,278";
// The header's display-menu button: 32 x 24 at 40 pixels from the right edge, 8 from the top.
const std::string clickMenuButton = "click:-24,20";

// Each case fails most runs without the mend, and this many runs make a pass by chance unlikely.
constexpr int runsPerCase = 4;

struct CloseCase
{
    const char* name;
    std::vector<std::string> steps;
};

class PluginEditorCloseTest : public PluginModuleTest
{
protected:
    PrivateDisplay display;
};

TEST_P (PluginEditorCloseTest, ClosingTheEditorInAnyStateThenReleasingNeverCrashes)
{
    // The editor closes with no pause after the last action, and the plug-in is released straight
    // after that.
    const std::vector<CloseCase> cases {
        { "a value being typed in the Mix box", { "open", clickMixBox, "close" } },
        { "the display menu open", { "open", clickMenuButton, "close" } },
        { "the about box open", { "open", clickMenuButton, "menu-item:last", "close" } },
        { "the Mix knob being dragged", { "open", pressMixKnob, "close" } },
    };

    for (const auto& closeCase : cases)
    {
        for (int run = 0; run < runsPerCase; ++run)
        {
            SCOPED_TRACE (std::string (closeCase.name) + ", run " + std::to_string (run + 1));
            const auto result = this->run (closeCase.steps, KELM_EDITOR_HOST_PATH);

            // A crash ends the host before it says that the plug-in was released.
            EXPECT_EQ (result.exitCode, 0) << result.errors;
            EXPECT_THAT (result.output, ::testing::HasSubstr ("\nreleased\n")) << result.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginEditorCloseTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
