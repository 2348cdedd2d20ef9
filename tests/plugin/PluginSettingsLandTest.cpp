// Values a host sets after it prepares or resets the plug-in, before the first block, shape that
// block: offline from its first sample, in real time as soon as the rebuild they start is done.
// Most hosts set their values there (a JUCE host, a raw VST2 host, automation from sample 0); the
// reference is the same values set before the plug-in was prepared.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/SettingsLandChecks.h"

#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

constexpr int sampleRate = 48000;

/** How the host renders: offline (a bounce) or at real-time pace, in blocks of this size. */
struct Rendering
{
    bool offline;
    int blockSize;
};

// Automation is rendered in the blocks dawdreamer uses, in which it was heard 120 and 250 ms late.
const std::vector<Rendering> offlineRenderings { { true, 512 }, { true, 4096 } };
const std::vector<Rendering> realTimeRenderings { { false, 64 }, { false, 512 } };

std::string describe (const Rendering& rendering)
{
    return std::string (rendering.offline ? "offline" : "real time") + ", blocks of " + std::to_string (rendering.blockSize);
}

std::vector<std::string> programAndMix (const std::string& option, const std::vector<std::string>& before = {})
{
    auto arguments = before;
    for (const auto& value : { "Program=" + std::to_string (roomProgramValue), "Mix=" + std::to_string (fortyPercentMix) })
        arguments.insert (arguments.end(), { option, value });
    return arguments;
}

/** The moments of the host's start at which it sets the values. */
struct SettingOrder
{
    const char* name;
    std::vector<std::string> arguments;
};

const std::vector<SettingOrder> settingOrders {
    { "after the prepare", programAndMix ("--set") },
    { "after the reset that follows the prepare", programAndMix ("--set", { "--reset-first" }) },
    { "as automation at sample 0",
      { "--set-at", "0", "Program=" + std::to_string (roomProgramValue), "--set-at", "0",
        "Mix=" + std::to_string (fortyPercentMix) } },
};

class PluginSettingsLandTest : public PluginModuleTest
{
protected:
    /** An impulse and its response, half a second, with the values set as `settings` say. Each
        rendering follows a first preparation and release, which the reference needs (a JUCE
        host's first preparation of a VST2 plug-in chooses its first program), so that all have
        been prepared as often. */
    AudioData renderImpulse (const Rendering& rendering, std::vector<std::string> settings, bool atRealTimePace) const
    {
        settings.insert (settings.end(),
                         { "--prepare-before", std::to_string (sampleRate), "--signal", "impulse", "--length", "0.5", "--rate",
                           std::to_string (sampleRate), "--block", std::to_string (rendering.blockSize) });
        if (rendering.offline)
            settings.push_back ("--offline");
        if (atRealTimePace)
            settings.push_back ("--real-time-pace");
        return render (settings);
    }

    /** The values set before the preparation that renders. */
    AudioData renderReference (const Rendering& rendering) const
    {
        return renderImpulse (rendering, programAndMix ("--set", { "--settings-first" }), false);
    }
};

TEST_P (PluginSettingsLandTest, OfflineTheFirstBlockRendersWithTheValuesFromItsFirstSample)
{
    for (const auto& rendering : offlineRenderings)
    {
        const auto reference = renderReference (rendering);
        for (const auto& order : settingOrders)
        {
            SCOPED_TRACE (std::string (order.name) + ", " + describe (rendering));
            expectOfflineStart (renderImpulse (rendering, order.arguments, false), reference);
        }
    }
}

TEST_P (PluginSettingsLandTest, InRealTimeTheValuesAreHeardOnceTheirRebuildIsDone)
{
    // The blocks come at real-time pace, so that the plug-in's worker has the time it has in use.
    for (const auto& rendering : realTimeRenderings)
    {
        const auto reference = renderReference (rendering);
        for (const auto& order : settingOrders)
        {
            SCOPED_TRACE (std::string (order.name) + ", " + describe (rendering));
            expectRealTimeStart (renderImpulse (rendering, order.arguments, true), reference);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginSettingsLandTest, ::testing::ValuesIn (bothModules()), moduleName);

//==============================================================================
/** A raw VST2 host of our own (kelm-vst2-settings-order), which calls the module's entry points
    itself and answers the plug-in's question for the process level. */
class PluginSettingsLandVst2HostTest : public ::testing::Test
{
protected:
    AudioData render (const std::string& order, const Rendering& rendering)
    {
        return renderIn (order, rendering.offline ? "offline" : "real-time", rendering.blockSize);
    }

    AudioData renderIn (const std::string& order, const std::string& mode, int blockSize)
    {
        const auto output = session.file (order + "-" + std::to_string (++renderCount) + ".wav");
        const auto run = session.run ({ vst2Module().path.string(), order, mode, std::to_string (blockSize), output.string() },
                                      KELM_VST2_SETTINGS_ORDER_PATH);
        EXPECT_EQ (run.exitCode, 0) << run.errors;
        return run.exitCode == 0 ? readWavFile (output) : AudioData {};
    }

    /** The order that sets the values, and the one that sets them before the plug-in prepares,
        after the same calls before it. */
    struct Case
    {
        const char* order;
        const char* reference;
    };
    const std::vector<Case> cases { { "after-resume", "before-resume" }, { "after-restart", "before-restart" } };

    HostSession session;
    int renderCount = 0;
};

TEST_F (PluginSettingsLandVst2HostTest, OfflineTheFirstProcessCallRendersWithTheValuesFromItsFirstSample)
{
    for (const auto& [order, referenceOrder] : cases)
    {
        SCOPED_TRACE (order);
        const Rendering rendering { true, 512 };
        expectOfflineStart (render (order, rendering), render (referenceOrder, rendering));
    }
}

// Audacity applies an effect on its interface thread, as fast as it can, and answers the
// question for the process level with "user thread"; at 44.1 kHz it sets the values after the
// resume, then renders blocks of 8192. That is a render offline: the values shape it from its
// first sample.
TEST_F (PluginSettingsLandVst2HostTest, AHostThatRendersOnItsUserThreadRendersAsOffline)
{
    constexpr int audacityBlock = 8192;
    expectOfflineStart (renderIn ("after-resume", "user-thread", audacityBlock),
                        renderIn ("before-resume", "user-thread", audacityBlock));
}

TEST_F (PluginSettingsLandVst2HostTest, InRealTimeTheValuesAreHeardOnceTheirRebuildIsDone)
{
    for (const auto& rendering : realTimeRenderings)
        for (const auto& [order, referenceOrder] : cases)
        {
            SCOPED_TRACE (std::string (order) + ", " + describe (rendering));
            expectRealTimeStart (render (order, rendering), render (referenceOrder, rendering));
        }
}

} // namespace
} // namespace kelm::test
