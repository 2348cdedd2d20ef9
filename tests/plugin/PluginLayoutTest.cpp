// Which channel layouts the built modules accept, in general and in hosts with rules of their
// own, chosen by the host application's file name (copies of the headless host stand in for
// them).

#include "tests/plugin/PluginTestSupport.h"

namespace kelm::test
{
namespace
{

struct LayoutCase
{
    const char* host;   // file name of the host; "" for the headless host itself
    const char* layout; // input:output channels
    bool accepted;
};

std::ostream& operator<< (std::ostream& stream, const LayoutCase& layoutCase)
{
    return stream << (*layoutCase.host != 0 ? layoutCase.host : "plain host") << ' ' << layoutCase.layout;
}

class PluginLayoutTest : public PluginModuleTest
{
protected:
    void expectLayout (const LayoutCase& layoutCase) const
    {
        const auto host = *layoutCase.host != 0 ? session.hostCopyNamed (layoutCase.host) : hostToolPath();
        const auto result = run ({ "--layout", layoutCase.layout, "--info" }, host);

        if (! layoutCase.accepted)
        {
            EXPECT_EQ (result.exitCode, layoutRefusedExitCode) << layoutCase << ": " << result.errors;
            return;
        }

        ASSERT_EQ (result.exitCode, 0) << layoutCase << ": " << result.errors;
        const std::string layout = layoutCase.layout;
        const auto colon = layout.find (':');
        const auto info = parseInfo (result.output);
        EXPECT_EQ (info.at ("inputs"), layout.substr (0, colon)) << layoutCase;
        EXPECT_EQ (info.at ("outputs"), layout.substr (colon + 1)) << layoutCase;
    }
};

TEST_P (PluginLayoutTest, MonoAndStereoOnEitherSideAreAccepted)
{
    for (const auto* layout : { "1:1", "2:2", "1:2", "2:1" })
        expectLayout ({ "", layout, true });
}

TEST_P (PluginLayoutTest, MoreThanTwoChannelsOnEitherSideAreRefused)
{
    for (const auto* layout : { "3:3", "6:6", "3:2", "2:3", "1:6", "8:8" })
        expectLayout ({ "", layout, false });
}

TEST_P (PluginLayoutTest, AnEmptyMainBusIsRefusedOrLeftSilent)
{
    if (! module().isVst3)
    {
        for (const auto* layout : { "0:2", "2:0", "0:1", "0:0" })
            expectLayout ({ "", layout, false });
        return;
    }

    // A VST3 host may switch buses off as it likes, and JUCE's VST3 client lets it, whatever the
    // plug-in says. The instance must then keep working: without input it renders silence,
    // without output it still runs.
    const auto withoutInput = render ({ "--layout", "0:2", "--signal", "burst", "--length", "0.3" });
    ASSERT_EQ (withoutInput.getNumChannels(), 2);
    EXPECT_EQ (lastNonZeroFrame (withoutInput), -1);

    runOk ({ "--layout", "2:0", "--signal", "burst", "--length", "0.3" });
}

TEST_P (PluginLayoutTest, HostsNamedLiveRefuseDifferentLayoutsOnTheTwoSides)
{
    for (const auto* host : { "live", "Ableton Live 11" })
    {
        expectLayout ({ host, "1:2", false });
        expectLayout ({ host, "2:1", false });
        expectLayout ({ host, "2:2", true });
        expectLayout ({ host, "1:1", true });
    }
}

TEST_P (PluginLayoutTest, EdiusAndResolveKeepTheProductsLayouts)
{
    for (const auto* host : { "edius", "EDIUS X", "resolve" })
    {
        expectLayout ({ host, "1:2", true });
        expectLayout ({ host, "2:2", true });
        expectLayout ({ host, "3:3", false });
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginLayoutTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
