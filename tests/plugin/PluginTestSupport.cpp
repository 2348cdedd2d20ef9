/*
 * Runs the host tool on the module under test and turns its output into values that tests can
 * check. Listing and rendering both go through runOk, which builds the command with run and
 * records a failure on a non-zero exit. Noise for input files is generated here too.
 */
#include "tests/plugin/PluginTestSupport.h"

#include "tests/support/TestNoise.h"

namespace kelm::test
{

HostRun PluginModuleTest::run (const std::vector<std::string>& arguments, const std::filesystem::path& hostExecutable) const
{
    std::vector<std::string> command { module().path.string() };
    command.insert (command.end(), arguments.begin(), arguments.end());
    return session.run (command, hostExecutable);
}

HostRun PluginModuleTest::runOk (const std::vector<std::string>& arguments) const
{
    auto result = run (arguments);
    // ASSERT_EQ needs a void function, so a failure is only recorded and the caller still gets the
    // result.
    EXPECT_EQ (result.exitCode, 0) << "host errors: " << result.errors;
    return result;
}

std::vector<ListedParameter> PluginModuleTest::listParameters (const std::vector<std::string>& arguments) const
{
    auto command = arguments;
    command.push_back ("--list");
    return parseParameterList (runOk (command).output);
}

ListedParameter PluginModuleTest::findParameter (const std::vector<ListedParameter>& parameters, const std::string& name)
{
    for (const auto& parameter : parameters)
        if (parameter.name == name)
            return parameter;
    ADD_FAILURE() << "no parameter \"" << name << "\"";
    return {};
}

AudioData PluginModuleTest::render (const std::vector<std::string>& arguments) const
{
    // Shared by all tests in the process, so several renders in one session write separate files.
    static int renderCount = 0;
    const auto output = session.file ("render-" + std::to_string (++renderCount) + ".wav");
    auto command = arguments;
    command.insert (command.end(), { "--out", output.string() });
    const auto result = runOk (command);
    // The failure is already recorded; a failed host may have left no file to read.
    if (result.exitCode != 0)
        return {};
    return readWavFile (output);
}

std::vector<PluginModule> bothModules()
{
    return { vst3Module(), vst2Module() };
}

std::string moduleName (const ::testing::TestParamInfo<PluginModule>& info)
{
    // GoogleTest requires these suffixes to be unique and alphanumeric or underscore.
    return info.param.label;
}

AudioData makeNoise (int numChannels, int leadInFrames, int noiseFrames, float peak, int sampleRate)
{
    // Reseeded on each call, so equal arguments give equal samples.
    TestNoise noise (20260101u);

    AudioData audio;
    audio.sampleRate = sampleRate;
    // For 48000 lead-in and 960 noise frames, each channel gets 48960 zeros, and the loop
    // overwrites the last 960.
    audio.channels.assign (static_cast<std::size_t> (numChannels),
                           std::vector<float> (static_cast<std::size_t> (leadInFrames + noiseFrames), 0.0f));
    // Channels take turns drawing from one generator, so they differ; swapping the loops would
    // change the signal.
    for (int frame = leadInFrames; frame < leadInFrames + noiseFrames; ++frame)
        for (auto& channel : audio.channels)
            channel[static_cast<std::size_t> (frame)] = noise.uniform (peak);
    return audio;
}

} // namespace kelm::test
