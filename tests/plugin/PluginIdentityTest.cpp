// What the built modules tell hosts about themselves.

#include "tests/plugin/PluginTestSupport.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kelm::test
{
namespace
{

const std::string pluginName = "Kelm Digital Ombrel Dizez 2";
constexpr unsigned int vst2UniqueId = 0x4F4D4232; // "OMB2"
constexpr int versionCode = 0x020201;             // 2.2.1

class PluginIdentityTest : public ::testing::Test
{
protected:
    std::map<std::string, std::string> info (const PluginModule& module) const
    {
        const auto result = session.run ({ module.path.string(), "--info" });
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        return parseInfo (result.output);
    }

    /** The VST2-compatible class id of a VST3 plug-in that replaces a VST2 one: "VSE" (edit
        controller) or "VST" (component), the VST2 id, then the first nine characters of the
        plug-in name in lower case, all in hexadecimal. */
    static std::string vst2CompatibleClassId (bool controller)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%06X%08X", ('V' << 16) | ('S' << 8) | (controller ? 'E' : 'T'), vst2UniqueId);
        std::string id = text;
        for (std::size_t i = 0; i < 9; ++i)
        {
            std::snprintf (text, sizeof (text), "%02X",
                           static_cast<unsigned int> (std::tolower (static_cast<unsigned char> (pluginName[i]))));
            id += text;
        }
        return id;
    }

    HostSession session;
};

TEST_F (PluginIdentityTest, Vst3ModuleReportsTheProduct)
{
    const auto vst3 = info (vst3Module());

    EXPECT_EQ (vst3.at ("format"), "VST3");
    EXPECT_EQ (vst3.at ("name"), pluginName);
    EXPECT_EQ (vst3.at ("vendor"), "Kelm Digital");
    EXPECT_EQ (vst3.at ("version"), "2.2.1");
    EXPECT_EQ (vst3.at ("category"), "Fx|Reverb");
    EXPECT_EQ (vst3.at ("inputs"), "2");
    EXPECT_EQ (vst3.at ("outputs"), "2");
    EXPECT_EQ (vst3.at ("accepts-midi"), "0");
    EXPECT_EQ (vst3.at ("produces-midi"), "0");
    // A reverb rings on: a new instance plays "Hall", whose reverberation lasts 2.4 s.
    EXPECT_GT (std::stod (vst3.at ("tail-seconds")), 2.4);
    EXPECT_TRUE (std::isfinite (std::stod (vst3.at ("tail-seconds"))));
    // Derived from the VST2 identity, so that hosts open VST2 projects with the VST3 module.
    EXPECT_EQ (vst3.at ("vst3-controller-class-id"), vst2CompatibleClassId (true));
}

TEST_F (PluginIdentityTest, Vst2ModuleReportsTheProduct)
{
    const auto vst2 = info (vst2Module());

    EXPECT_EQ (vst2.at ("format"), "VST");
    EXPECT_EQ (vst2.at ("vst2-effect-name"), pluginName);
    EXPECT_EQ (vst2.at ("vst2-product-string"), pluginName);
    EXPECT_EQ (vst2.at ("vst2-vendor-string"), "Kelm Digital");
    EXPECT_EQ (vst2.at ("vst2-unique-id"), std::to_string (vst2UniqueId));
    EXPECT_EQ (vst2.at ("vst2-version"), std::to_string (versionCode));
    EXPECT_EQ (vst2.at ("vst2-vendor-version"), std::to_string (versionCode));
    EXPECT_EQ (vst2.at ("vst2-category"), "6"); // room and reverb effect
    EXPECT_EQ (vst2.at ("inputs"), "2");
    EXPECT_EQ (vst2.at ("outputs"), "2");
    EXPECT_EQ (vst2.at ("accepts-midi"), "0");
    EXPECT_EQ (vst2.at ("produces-midi"), "0");
    // VST2 hosts cannot ask for the tail; this flag would let them cut it off when they stop.
    EXPECT_EQ (vst2.at ("vst2-no-sound-in-stop"), "0");
}

TEST_F (PluginIdentityTest, Vst2ModuleWantsChannelCountNotificationsOnly)
{
    const std::vector<std::pair<std::string, std::string>> answers {
        { "wantsChannelCountNotifications", "1" },  { "wantsChannelCountNotification", "0" },  // one character short
        { "wantsChannelCountNotificationsX", "0" }, { "WantsChannelCountNotifications", "0" }, // compared byte for byte
        { "somethingTheHostMadeUp", "0" },
    };

    std::vector<std::string> queries;
    for (const auto& [text, answer] : answers)
        queries.insert (queries.end(), { "--can-do", text });
    const auto result = session.run (
        [&]
        {
            std::vector<std::string> command { vst2Module().path.string() };
            command.insert (command.end(), queries.begin(), queries.end());
            return command;
        }());
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto replies = parseInfo (result.output);
    for (const auto& [text, answer] : answers)
        EXPECT_EQ (replies.at ("can-do " + text), answer) << text;
}

} // namespace
} // namespace kelm::test
