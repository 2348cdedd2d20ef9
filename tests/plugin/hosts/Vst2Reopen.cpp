// kelm-vst2-reopen: saves a VST2 plug-in's state and reopens it as a host reopens a project,
// through the module's own entry point, with the host's program and state calls in a given
// order, as Ardour and other hosts that store the program number beside the chunk make them.
//
//   kelm-vst2-reopen MODULE ORDER SAVED_WAV REOPENED_WAV
//
// The saved instance is set to "Room" at 50 % "Mix" (after an earlier state of "Plate" at 25 %,
// whose chunk it also keeps), its chunk is taken, and it renders an impulse into SAVED_WAV. A new
// instance then gets, in ORDER:
//   program-then-state      program 0, then the saved chunk (Ardour's reopen)
//   state-then-program      the saved chunk, then program 0 (a host's call right after it)
//   program-between-states  the earlier chunk, then, once the plug-in's guard against a program
//                           call right after a restore has passed, program 0 and the saved chunk
// after which the plug-in's message thread runs what is pending (the host's idle call, which
// JUCE-built plug-ins answer by running their messages on the caller's thread), and the new
// instance renders the impulse into REOPENED_WAV. Both are reset before they render, so that they
// start alike. Prints "saved: PROGRAM<TAB>MIX" and "reopened: PROGRAM<TAB>MIX" with the
// parameters' texts.

#include "tests/plugin/WavFile.h"
#include "tests/plugin/hosts/Vst2Effect.h"
#include "tools/plugin-host/ToolMain.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kelm::test::AudioData;

constexpr float sampleRate = 48000.0f;
constexpr int renderBlockSize = 512;
constexpr int renderBlocks = 141; // 1.5 s
constexpr int programIndex = 0;
constexpr int mixIndex = 1;
constexpr int programCount = 4; // "Plate", "Room", "Hall", "Lush hall"
// The plug-in ignores a program call within 200 ms of a restore.
constexpr int afterGuardMilliseconds = 300;

/** A plug-in of the module, started afresh from its current settings before it renders. */
class Instance : public kelm::test::Vst2Effect
{
public:
    explicit Instance (void* library) : Vst2Effect (library, sampleRate, renderBlockSize) {}

    /** Suspended and resumed: a fresh start from the current settings, as at playback. */
    void restart()
    {
        dispatch (effMainsChanged, 0, 0);
        dispatch (effMainsChanged, 0, 1);
    }

    AudioData render()
    {
        AudioData rendered;
        rendered.sampleRate = static_cast<int> (sampleRate);
        rendered.channels = renderImpulse (renderBlocks);
        return rendered;
    }
};

float programValue (int program)
{
    return static_cast<float> (program) / static_cast<float> (programCount - 1);
}

int run (int argc, char** argv)
{
    const std::vector<std::string> orders { "program-then-state", "state-then-program", "program-between-states" };
    if (argc != 5 || std::find (orders.begin(), orders.end(), argv[2]) == orders.end())
        throw kelm::pluginhost::UsageError ("give the module, the order of the calls and the two WAV files");
    const std::string order = argv[2];

    auto* library = ::dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load the module: ") + ::dlerror());

    std::vector<char> earlierChunk, savedChunk;
    {
        Instance saved (library);
        saved.setParameter (programIndex, programValue (0));
        saved.setParameter (mixIndex, 0.25f);
        earlierChunk = saved.chunk();
        saved.setParameter (programIndex, programValue (1));
        saved.setParameter (mixIndex, 0.5f);
        savedChunk = saved.chunk();

        saved.dispatch (effEditIdle);
        saved.restart();
        kelm::test::writeWavFile (argv[3], saved.render());
        std::cout << "saved: " << saved.parameterText (programIndex) << '\t' << saved.parameterText (mixIndex) << '\n';
    }
    {
        Instance reopened (library);
        if (order == "program-then-state")
        {
            reopened.dispatch (effSetProgram, 0, 0);
            reopened.restore (savedChunk);
        }
        else if (order == "state-then-program")
        {
            reopened.restore (savedChunk);
            reopened.dispatch (effSetProgram, 0, 0);
        }
        else
        {
            reopened.restore (earlierChunk);
            std::this_thread::sleep_for (std::chrono::milliseconds (afterGuardMilliseconds));
            reopened.dispatch (effSetProgram, 0, 0);
            reopened.restore (savedChunk);
        }

        reopened.dispatch (effEditIdle);
        reopened.restart();
        kelm::test::writeWavFile (argv[4], reopened.render());
        std::cout << "reopened: " << reopened.parameterText (programIndex) << '\t' << reopened.parameterText (mixIndex) << '\n';
    }
    ::dlclose (library);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return kelm::pluginhost::runTool ("kelm-vst2-reopen", "(kelm-vst2-reopen MODULE ORDER SAVED_WAV REOPENED_WAV)",
                                      [&] { return run (argc, argv); });
}
