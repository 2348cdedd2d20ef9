// The parameters as the VST3 module's edit controller describes them to hosts: the ids that
// hosts store with their automation, and the flags that decide how hosts show a parameter.

#include "tests/plugin/PluginTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace kelm::test
{
namespace
{

/** One line of the host's --vst3-parameters output. */
struct Vst3Parameter
{
    unsigned long id = 0;
    std::string title;
    int stepCount = 0;
    std::string flags;

    bool operator== (const Vst3Parameter& other) const
    {
        return id == other.id && title == other.title && stepCount == other.stepCount && flags == other.flags;
    }
};

void PrintTo (const Vst3Parameter& parameter, std::ostream* stream)
{
    *stream << "{ " << parameter.id << ", \"" << parameter.title << "\", " << parameter.stepCount << ", \"" << parameter.flags
            << "\" }";
}

std::vector<Vst3Parameter> parseVst3Parameters (const std::string& output)
{
    std::vector<Vst3Parameter> parameters;
    std::istringstream lines (output);
    std::string line;

    while (std::getline (lines, line))
    {
        std::istringstream fields (line);
        std::string id, stepCount;
        Vst3Parameter parameter;

        if (! std::getline (fields, id, '\t') || ! std::getline (fields, parameter.title, '\t')
            || ! std::getline (fields, stepCount, '\t'))
            continue;

        std::getline (fields, parameter.flags, '\t');
        parameter.id = std::stoul (id);
        parameter.stepCount = std::stoi (stepCount);
        parameters.push_back (parameter);
    }

    return parameters;
}

class PluginVst3ParametersTest : public ::testing::Test
{
protected:
    /** The VST3 module's parameters after the arguments were applied. */
    std::vector<Vst3Parameter> vst3Parameters (const std::vector<std::string>& arguments = {}) const
    {
        std::vector<std::string> command { vst3Module().path.string() };
        command.insert (command.end(), arguments.begin(), arguments.end());
        command.push_back ("--vst3-parameters");
        const auto result = session.run (command);
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        return parseVst3Parameters (result.output);
    }

    std::vector<ListedParameter> listed (const PluginModule& module, const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> command { module.path.string() };
        command.insert (command.end(), arguments.begin(), arguments.end());
        command.push_back ("--list");
        const auto result = session.run (command);
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        return parseParameterList (result.output);
    }

    HostSession session;
};

// "Program" and "Mix" keep the numbers VST2 automation gives them (their indices), so a project
// that a host moves from the VST2 module to the VST3 one keeps its automation; JUCE's bypass
// follows them. "Program" is a list of its four names.
const std::vector<Vst3Parameter> expectedParameters {
    { 0, "Program", 3, "automate|list" },
    { 1, "Mix", 0, "automate" },
    { 2, "Bypass", 1, "automate|bypass" },
};

TEST_F (PluginVst3ParametersTest, IdsAreTheVst2IndicesAndProgramIsAList)
{
    EXPECT_THAT (vst3Parameters(), ::testing::ElementsAreArray (expectedParameters));
}

TEST_F (PluginVst3ParametersTest, PresetsInTheLibraryAddNoParameterAndMoveNoId)
{
    // With presets beside the Reset entry the wrapper reports several host programs, for which
    // JUCE's client would add a program-change parameter with an id of its own.
    session.writeUserPreset ("Cathedral");
    session.writeUserPreset ("Studio");

    EXPECT_THAT (vst3Parameters(), ::testing::ElementsAreArray (expectedParameters));
}

TEST_F (PluginVst3ParametersTest, AVst2StateInTheVst3ModuleKeepsEachValueUnderItsNumber)
{
    const auto vst2 = listed (
        vst2Module(), { "--set-text", "Program=Room", "--set", "Mix=0.25", "--state-out", session.file ("vst2.bin").string() });
    const std::vector<std::string> restore { "--state-in", session.file ("vst2.bin").string() };
    const auto vst3 = listed (vst3Module(), restore);
    const auto ids = vst3Parameters (restore);
    ASSERT_EQ (vst3.size(), ids.size());

    for (const auto& parameter : vst2)
    {
        const auto vst3Index = std::find_if (ids.begin(), ids.end(),
                                             [&] (const auto& p) { return p.id == (unsigned long) parameter.index; })
                               - ids.begin();
        ASSERT_LT (vst3Index, (std::ptrdiff_t) ids.size()) << "no VST3 parameter with the id " << parameter.index;

        const auto& restored = vst3[(std::size_t) vst3Index];
        EXPECT_EQ (restored.name, parameter.name) << "id " << parameter.index;
        EXPECT_EQ (restored.currentText, parameter.currentText) << parameter.name;
    }
    ASSERT_GE (vst2.size(), 2u);
    EXPECT_EQ (vst2[0].currentText, "Room");
    EXPECT_EQ (vst2[1].currentText, "25.0 %");
}

} // namespace
} // namespace kelm::test
