/*
 * Puts to ProcessorWrapper the questions a host asks about buses: which layouts it accepts, what
 * the host is called, and which speaker numbers reach the processor. One table from layoutCases()
 * feeds two fixtures, an ordinary wrapper and one built as an AAX instance, and both must give the
 * same verdicts. A wrapper keeps its channel limit and host path between questions, so the table
 * loops set both again for each row.
 */
#include "host/wrapper/ProcessorWrapper.h"

#include "framework/properties/UILanguage.h"
#include "host/wrapper/PluginSettingsFile.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* description;
    const char* hostPath;
    // Limit for a single bus, not for the sum of both: stereo to stereo passes with 2 although
    // four channels are in play.
    int maxChannels;
    bool differentLayouts;
    Set input;
    Set output;
    bool accepted;
};

// Builds one bus per direction even for a disabled set, so the rows without input or output
// present a bus with zero channels, not a missing bus.
juce::AudioProcessor::BusesLayout mainLayout (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

// Discrete channels carry no speaker positions. Four of them are refused where quadraphonic, also
// four channels, is accepted, so the kind of set decides and not its size.
Set discreteOnly (int channels)
{
    return Set::discreteChannels (channels);
}

const char* const reaper = "C:\\Program Files\\REAPER (x64)\\reaper.exe";
const char* const live = "C:\\ProgramData\\Ableton\\Live 11 Suite\\Program\\Ableton Live 11 Suite.exe";
const char* const edius = "C:\\Program Files\\Grass Valley\\EDIUS X\\EdiusX.exe";
// Differs from the next path in its folder alone; the executable's name is the same. The opposite
// verdicts for 5.1 under the two therefore have to come from the full path.
const char* const premiereCs = "C:\\Program Files\\Adobe\\Adobe Premiere Pro CS6\\Adobe Premiere Pro.exe";
const char* const premiere = "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2020\\Adobe Premiere Pro.exe";
const char* const resolve = "/opt/resolve/bin/resolve";

// Related rows differ in one thing to isolate a rule. Mono to stereo with the flag set is accepted
// under the reaper path and refused under the live path; 5.1 has six channels and passes a limit
// of 14 but not one of 4.
std::vector<LayoutCase> layoutCases()
{
    return {
        // The product: two channels at most, different layouts supported.
        { "product mono to stereo", reaper, 2, true, Set::mono(), Set::stereo(), true },
        { "product mono to stereo in live", live, 2, true, Set::mono(), Set::stereo(), false },
        { "product stereo in live", live, 2, true, Set::stereo(), Set::stereo(), true },
        { "product mono in live", live, 2, true, Set::mono(), Set::mono(), true },
        { "product stereo to mono", reaper, 2, true, Set::stereo(), Set::mono(), true },
        { "product 5.1", reaper, 2, true, Set::create5point1(), Set::create5point1(), false },
        { "product 5.1 out", reaper, 2, true, Set::stereo(), Set::create5point1(), false },
        { "product stereo in resolve", resolve, 2, true, Set::stereo(), Set::stereo(), true },
        // A generic processor: fourteen channels, equal layouts only.
        { "generic 5.1", reaper, 14, false, Set::create5point1(), Set::create5point1(), true },
        { "generic 7.1.2", reaper, 14, false, Set::create7point1point2(), Set::create7point1point2(), true },
        { "generic mono to stereo", reaper, 14, false, Set::mono(), Set::stereo(), false },
        { "generic 5.1 in edius", edius, 14, false, Set::create5point1(), Set::create5point1(), false },
        { "generic stereo in edius", edius, 14, false, Set::stereo(), Set::stereo(), true },
        { "generic 5.1 in premiere cs", premiereCs, 14, false, Set::create5point1(), Set::create5point1(), false },
        { "generic 5.1 in premiere", premiere, 14, false, Set::create5point1(), Set::create5point1(), true },
        { "first-order ambisonics", reaper, 14, false, Set::ambisonic (1), Set::ambisonic (1), false },
        { "quadraphonic", reaper, 14, false, Set::quadraphonic(), Set::quadraphonic(), true },
        { "discrete channels", reaper, 14, false, discreteOnly (4), discreteOnly (4), false },
        { "no input", reaper, 14, false, Set::disabled(), Set::stereo(), false },
        { "no output", reaper, 14, false, Set::stereo(), Set::disabled(), false },
        { "more channels than the limit", reaper, 4, false, Set::create5point1(), Set::create5point1(), false },
    };
}

class BusLayoutTest : public WrapperTest
{
protected:
    // Sets all three inputs afresh before asking, because one processor and one wrapper serve the
    // whole table and would otherwise carry the previous row's values over.
    bool accepts (const LayoutCase& testCase)
    {
        processor->differentLayouts = testCase.differentLayouts;
        wrapper->setMaxChannelsPerBus (testCase.maxChannels);
        wrapper->setHostPathOverride (testCase.hostPath);
        return wrapper->isBusesLayoutSupported (mainLayout (testCase.input, testCase.output));
    }

    // Declared before the wrapper because members are initialised in this order and makeWrapper
    // needs it. The fixture keeps its own share of the processor so that accepts() can change the
    // flag after the wrapper exists.
    std::shared_ptr<ScriptedProcessor> processor = std::make_shared<ScriptedProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper = makeWrapper (processor);
};

TEST_F (BusLayoutTest, FollowsTheLayoutRulesWithTheHostsRules)
{
    for (const auto& testCase : layoutCases())
    {
        SCOPED_TRACE (testCase.description);
        EXPECT_EQ (accepts (testCase), testCase.accepted);
    }
}

TEST_F (BusLayoutTest, HostNamesAreMatchedIgnoringCase)
{
    wrapper->setHostPathOverride ("D:\\Video\\eDiUs.EXE");
    EXPECT_FALSE (wrapper->isBusesLayoutSupported (mainLayout (Set::create5point1(), Set::create5point1())));

    // "cs" is looked for in the full path, in any case.
    wrapper->setHostPathOverride ("C:\\Apps\\Premiere Cs5\\ADOBE PREMIERE PRO.exe");
    EXPECT_FALSE (wrapper->isBusesLayoutSupported (mainLayout (Set::create5point1(), Set::create5point1())));
}

TEST_F (BusLayoutTest, RefusesMoreBusesThanTheProcessorHas)
{
    auto layout = mainLayout (Set::stereo(), Set::stereo());
    layout.inputBuses.add (Set::stereo());
    EXPECT_FALSE (wrapper->isBusesLayoutSupported (layout));

    auto extraOutput = mainLayout (Set::stereo(), Set::stereo());
    extraOutput.outputBuses.add (Set::mono());
    EXPECT_FALSE (wrapper->isBusesLayoutSupported (extraOutput));
}

TEST_F (BusLayoutTest, TheHostNameIsTheExecutablesNameWithoutExtension)
{
    // Both kinds of slash separate folders, and the extension is cut at the last dot after the
    // last separator: the dot in host.v2 belongs to a folder and leaves Host alone, while
    // my.host.exe loses .exe and keeps its first dot. A bare name passes through whole.
    const std::pair<const char*, const char*> cases[] = {
        { "C:\\Program Files\\Adobe\\Adobe Premiere Pro.exe", "Adobe Premiere Pro" },
        { "/usr/bin/reaper", "reaper" },
        { "/opt/host.v2/Host", "Host" },
        { "C:\\Tools\\my.host.exe", "my.host" },
        { "live", "live" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ (hostNameFromPath (path), name) << path;

    wrapper->setHostPathOverride ("C:\\Program Files\\Blackmagic\\Resolve.exe");
    EXPECT_EQ (wrapper->getHostName(), "Resolve");
    // An empty path ends the override instead of making the host path empty.
    wrapper->setHostPathOverride ({});
    EXPECT_FALSE (wrapper->getHostPath().isEmpty()); // this test executable
}

//==============================================================================
// The AAX client asks the same questions through an instance made for the AAX wrapper type
// (registration makes one, describes buses and parameters, and deletes it again).
class AaxBusLayoutTest : public WrapperTest
{
protected:
    // The AudioProcessor base takes its wrapper type from this JUCE setting while it is
    // constructed, so the wrapper is made between the two calls and not in a member initialiser.
    // The second call puts the setting back, or the next processor made here would count as AAX
    // too.
    AaxBusLayoutTest()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
        wrapper = makeWrapper (processor);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    std::shared_ptr<ScriptedProcessor> processor = std::make_shared<ScriptedProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper;
};

TEST_F (AaxBusLayoutTest, AnAaxInstanceFollowsTheSameRules)
{
    ASSERT_EQ (wrapper->wrapperType, juce::AudioProcessor::wrapperType_AAX);

    for (const auto& testCase : layoutCases())
    {
        SCOPED_TRACE (testCase.description);
        processor->differentLayouts = testCase.differentLayouts;
        wrapper->setMaxChannelsPerBus (testCase.maxChannels);
        wrapper->setHostPathOverride (testCase.hostPath);
        EXPECT_EQ (wrapper->isBusesLayoutSupported (mainLayout (testCase.input, testCase.output)), testCase.accepted);
    }
}

TEST_F (AaxBusLayoutTest, ARegistrationInstanceKeepsTheSettingsFileLikeAnyInstance)
{
    // Pro Tools' stem formats up to 7.1.2 with the product's limit of two channels.
    processor->differentLayouts = true;
    wrapper->setMaxChannelsPerBus (2);
    wrapper->setHostPathOverride ("C:\\Program Files\\Avid\\Pro Tools\\ProTools.exe");

    // Eight sets on either side give 64 pairs. LCR already has three channels, so with a limit of
    // two per bus mono and stereo remain in each direction, 2 x 2 = 4, the two unequal pairs
    // included.
    const Set stems[] = { Set::mono(),          Set::stereo(),        Set::createLCR(),     Set::quadraphonic(),
                          Set::create5point0(), Set::create5point1(), Set::create7point1(), Set::create7point1point2() };
    int acceptedLayouts = 0;
    for (const auto& input : stems)
        for (const auto& output : stems)
            acceptedLayouts += wrapper->isBusesLayoutSupported (mainLayout (input, output)) ? 1 : 0;
    EXPECT_EQ (acceptedLayouts, 4); // mono and stereo on either side

    // Its construction reads the settings file, its destruction writes what changed.
    wrapper.reset();
    PluginSettingsFile stored (settingsFile(), -1);
    stored.setValue ("UI-Language", "it");
    ASSERT_TRUE (stored.save());

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    auto registration = makeWrapper (std::make_shared<FakeProcessor>());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (getUILanguageCode(), "it");

    // Changes the language after construction, so the destructor finds something to write. If it
    // wrote nothing, the file would keep the code stored above.
    setUILanguageFromCode ("es");
    registration.reset();
    EXPECT_EQ (PluginSettingsFile::readFile (settingsFile())["UI-Language"], "es");
}

//==============================================================================
TEST (ChannelSetToSpeakerConfiguration, MapsChannelTypesToSpeakerTypes)
{
    // One number per channel. Mono is a centre channel, hence 4, the same number that stands third
    // in 5.1 after left and right. Sets without speaker positions keep their length as zeros:
    // first-order ambisonics gives (1 + 1) squared, four of them.
    const std::pair<Set, std::vector<int>> cases[] = {
        { Set::mono(), { 4 } },
        { Set::stereo(), { 2, 3 } },
        { Set::create5point1(), { 2, 3, 4, 5, 6, 7 } },
        // Side surrounds, rear surrounds (as surrounds) and the top sides in the set's order.
        { Set::create7point1point2(), { 2, 3, 4, 5, 11, 12, 6, 7, 20, 21 } },
        { Set::create7point1SDDS(), { 2, 3, 4, 5, 6, 7, 8, 9 } },
        { Set::discreteChannels (2), { 0, 0 } },
        { Set::ambisonic (1), { 0, 0, 0, 0 } },
    };

    for (const auto& [channels, speakers] : cases)
    {
        SCOPED_TRACE (channels.getDescription());
        const auto configuration = channelSetToSpeakerConfiguration (channels, 96000.0);
        EXPECT_EQ (configuration.getSpeakerTypes(), speakers);
        EXPECT_DOUBLE_EQ (configuration.getSampleRate(), 96000.0);
    }
}

TEST (ChannelSetToSpeakerConfiguration, ChannelsWithoutASpeakerTypeBecomeType0)
{
    Set set;
    set.addChannel (Set::left);
    set.addChannel (Set::LFE2);
    set.addChannel (Set::wideLeft);
    set.addChannel (Set::topMiddle);

    // Four channels give four numbers: a channel without a type takes a 0 and is not dropped, so
    // speaker count and channel count stay equal.
    EXPECT_EQ (channelSetToSpeakerConfiguration (set, 48000.0).getSpeakerTypes(), (std::vector<int> { 2, 13, 0, 0 }));
}

TEST_F (BusLayoutTest, PrepareHandsTheProcessorTheBusSpeakers)
{
    auto surround = std::make_shared<ScriptedProcessor>();
    // Needs a wrapper of its own, made with six inputs and six outputs. The configurations are
    // read after prepareToPlay, which hands them over, and the expected numbers are those of the
    // 5.1 row above.
    auto surroundWrapper = makeWrapper (surround, 6, 6);
    surroundWrapper->prepareToPlay (48000.0, 64);

    EXPECT_EQ (surround->getInputConfiguration().getSpeakerTypes(), (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (surround->getOutputConfiguration().getNumSpeakers(), 6);
}

} // namespace
} // namespace kelm::test
