// What a host sees of the product's parameters through each built module.

#include "tests/plugin/PluginTestSupport.h"

#include <gmock/gmock.h>

namespace kelm::test
{
namespace
{

using ::testing::ElementsAreArray;

class PluginParametersTest : public PluginModuleTest
{
protected:
    /** The names a host lists: the product's two, plus the bypass that JUCE's VST3 client adds
        to every VST3 plug-in. */
    std::vector<std::string> expectedNames() const
    {
        if (module().isVst3)
            return { "Program", "Mix", "Bypass" };
        return { "Program", "Mix" };
    }

    static std::vector<std::string> namesOf (const std::vector<ListedParameter>& parameters)
    {
        std::vector<std::string> names;
        for (const auto& parameter : parameters)
            names.push_back (parameter.name);
        return names;
    }
};

TEST_P (PluginParametersTest, ExposesExactlyProgramAndMix)
{
    EXPECT_THAT (namesOf (listParameters()), ElementsAreArray (expectedNames()));
}

TEST_P (PluginParametersTest, PresetsInTheLibraryAddNoSecondProgramParameter)
{
    // With presets beside the Reset entry the wrapper reports several host programs; JUCE's VST3
    // client would then add a program-change parameter of its own, also named "Program".
    session.writeUserPreset ("Cathedral");
    session.writeUserPreset ("Studio");

    EXPECT_THAT (namesOf (listParameters()), ElementsAreArray (expectedNames()));
}

TEST_P (PluginParametersTest, ProgramStartsAtHall)
{
    const auto program = findParameter (listParameters(), "Program");

    EXPECT_EQ (program.currentText, "Hall");
    EXPECT_NEAR (program.value, 2.0 / 3.0, 1e-6);
    EXPECT_EQ (program.label, "");
    if (module().isVst3) // VST2 describes neither steps nor defaults
    {
        EXPECT_EQ (program.numSteps, 4);
        EXPECT_NEAR (program.defaultValue, 2.0 / 3.0, 1e-6);
        EXPECT_THAT (program.stepTexts, ElementsAreArray (programNames));
    }
}

TEST_P (PluginParametersTest, EachProgramNameSelectsItsStep)
{
    for (int step = 0; step < 4; ++step)
    {
        const auto& name = programNames[static_cast<std::size_t> (step)];
        const auto program = findParameter (listParameters ({ "--set-text", "Program=" + name }), "Program");

        EXPECT_EQ (program.currentText, name);
        EXPECT_NEAR (program.value, step / 3.0, 1e-6) << name;
    }
}

TEST_P (PluginParametersTest, NormalisedProgramValuesRoundToTheNearestStep)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "0", "Plate" }, { "0.2", "Room" }, { "0.7", "Hall" }, { "0.9", "Lush hall" }, { "1", "Lush hall" },
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ (findParameter (listParameters ({ "--set", "Program=" + value }), "Program").currentText, name)
            << "value " << value;
}

TEST_P (PluginParametersTest, MixIsAPercentageThatStartsAtOneHundred)
{
    const auto mix = findParameter (listParameters(), "Mix");

    EXPECT_EQ (mix.label, "%");
    EXPECT_EQ (mix.currentText, "100.0 %");
    EXPECT_DOUBLE_EQ (mix.value, 1.0);
    if (module().isVst3)
    {
        EXPECT_DOUBLE_EQ (mix.defaultValue, 1.0);
    }
}

TEST_P (PluginParametersTest, MixShowsOneDecimal)
{
    EXPECT_EQ (findParameter (listParameters ({ "--set", "Mix=0.25" }), "Mix").currentText, "25.0 %");
    EXPECT_EQ (findParameter (listParameters ({ "--set", "Mix=0" }), "Mix").currentText, "0.0 %");
}

TEST_P (PluginParametersTest, MixAcceptsItsOwnText)
{
    const auto mix = findParameter (listParameters ({ "--set-text", "Mix=40 %" }), "Mix");

    EXPECT_EQ (mix.currentText, "40.0 %");
    EXPECT_NEAR (mix.value, 0.4, 1e-6);
}

TEST_P (PluginParametersTest, MixValuesBeyondTheScaleShowWhatIsApplied)
{
    // A host that sends "Mix" a value outside 0..1 hears it held at the nearer end, and a NaN
    // changes nothing: the text it reads back says so. (VST3 hosts ask for the text of the value
    // they sent; VST2 hosts for the current one.)
    const std::vector<std::pair<std::string, std::string>> cases {
        { "-1", "0.0 %" }, { "10", "100.0 %" }, { "-inf", "0.0 %" }, { "inf", "100.0 %" }, { "nan", "40.0 %" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (findParameter (listParameters ({ "--set", "Mix=0.4", "--set-unchecked", "Mix=" + value }), "Mix").currentText, text)
            << "value " << value;
}

TEST_P (PluginParametersTest, ReportsNoLatencyAndTheSameTailOnEveryLayout)
{
    std::string firstTail;
    for (const auto* layout : { "2:2", "1:2", "1:1" })
    {
        const auto info = parseInfo (runOk ({ "--layout", layout, "--info" }).output);
        EXPECT_EQ (info.at ("latency-samples"), "0") << layout;

        // The reverb rings on for as long on any layout. (VST2 hosts cannot ask for a tail.)
        if (! module().isVst3)
            continue;
        EXPECT_GT (std::stod (info.at ("tail-seconds")), 0.0) << layout;
        if (firstTail.empty())
            firstTail = info.at ("tail-seconds");
        EXPECT_EQ (info.at ("tail-seconds"), firstTail) << layout;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginParametersTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
