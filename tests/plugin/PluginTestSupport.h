#pragma once

#include "tests/plugin/HostTool.h"
#include "tests/plugin/WavFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::test
{

/** The product's parameters as the tests expect them. */
inline const std::vector<std::string> programNames { "Plate", "Room", "Hall", "Lush hall" };

/** A test that runs once per built module (VST3 and VST2), each in a fresh HostSession. */
class PluginModuleTest : public ::testing::TestWithParam<PluginModule>
{
protected:
    const PluginModule& module() const { return GetParam(); }

    /** The host on this test's module with these arguments. */
    HostRun run (const std::vector<std::string>& arguments, const std::filesystem::path& hostExecutable = hostToolPath()) const;

    /** run, failing the test unless the host exits with 0. */
    HostRun runOk (const std::vector<std::string>& arguments) const;

    /** The parameters after the arguments were applied (--list is added). */
    std::vector<ListedParameter> listParameters (const std::vector<std::string>& arguments = {}) const;

    /** The parameter of that name in the list; fails the test (and gives an empty one) when
        there is none. */
    static ListedParameter findParameter (const std::vector<ListedParameter>& parameters, const std::string& name);

    /** Renders through the module and reads the result (--out is added). */
    AudioData render (const std::vector<std::string>& arguments) const;

    HostSession session;
};

/** Both modules, for INSTANTIATE_TEST_SUITE_P with ::testing::ValuesIn. */
std::vector<PluginModule> bothModules();

/** "VST3" / "VST2" as the parameterised tests' name suffix. */
std::string moduleName (const ::testing::TestParamInfo<PluginModule>& info);

/** Stereo white noise of uniform amplitude up to peak, after leadInFrames of silence, the same
    on every run. */
AudioData makeNoise (int numChannels, int leadInFrames, int noiseFrames, float peak, int sampleRate = 48000);

} // namespace kelm::test
