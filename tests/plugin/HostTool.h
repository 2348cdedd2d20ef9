#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kelm::test
{

/** One of the built plug-in modules. */
struct PluginModule
{
    std::string label;          // "VST3" or "VST2", also the test-name suffix
    std::filesystem::path path; // the .vst3 bundle or the VST2 .so
    bool isVst3 = false;
};

/** gtest's printer: the label, not the bytes. */
void PrintTo (const PluginModule& module, std::ostream* stream);

/** The modules of this build; KELM_TEST_VST3_MODULE and KELM_TEST_VST2_MODULE point the tests at
    another build of them (a sanitizer build, loaded with its runtime preloaded). */
PluginModule vst3Module();
PluginModule vst2Module();

/** The headless host, kelm-plugin-host, as built. */
std::filesystem::path hostToolPath();

/** What one run of the host printed, and how it ended. */
struct HostRun
{
    int exitCode = -1;     // the host's exit status; -1 when it did not exit normally (a crash)
    bool timedOut = false; // killed when it had not ended within the run's time
    std::string output;
    std::string errors;
};

/** Exit status of the host when the plug-in refuses the channel layout. */
inline constexpr int layoutRefusedExitCode = 3;

/** One line of the host's --list output. */
struct ListedParameter
{
    int index = 0;
    std::string name;
    std::string currentText;
    double value = 0.0;
    double defaultValue = 0.0;
    int numSteps = 0;
    std::string label;
    std::vector<std::string> stepTexts;
};

std::vector<ListedParameter> parseParameterList (const std::string& output);

/** The "key: value" lines of the host's --info output. */
std::map<std::string, std::string> parseInfo (const std::string& output);

/** A scratch folder for one test, with the plug-in's per-user and common data folders inside it
    (the environment points the host processes there, so no test touches the real home) and
    an English locale. Runs the host as a child process, as a host application would load the
    plug-in. One at a time: the environment is process-wide. */
class HostSession
{
public:
    HostSession();
    ~HostSession();

    HostSession (const HostSession&) = delete;
    HostSession& operator= (const HostSession&) = delete;

    /** A path inside the scratch folder. */
    std::filesystem::path file (const std::string& name) const;

    /** Where the plug-in looks for the user's presets. */
    std::filesystem::path userPresetFolder() const;

    /** Puts an empty preset of this name into the user's preset folder. */
    void writeUserPreset (const std::string& name) const;

    /** Runs the host (or a copy of it) with these arguments and waits for it; with a timeout,
        for that long at most, after which the host is killed (a hang fails the test instead of
        hanging it). */
    HostRun run (const std::vector<std::string>& arguments, const std::filesystem::path& hostExecutable = hostToolPath(),
                 std::chrono::seconds timeout = std::chrono::seconds::zero()) const;

    /** A copy of the host under another file name (not a link: the host's own path is read
        through /proc/self/exe, which resolves links). */
    std::filesystem::path hostCopyNamed (const std::string& fileName) const;

    void writeBytes (const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> readBytes (const std::string& name) const;

private:
    std::filesystem::path root;
    std::list<ScopedEnvironmentVariable> environment; // set once the folders exist
    mutable int runCount = 0;
};

} // namespace kelm::test
