// kelm-vst2-settings-order: sets a VST2 plug-in's values in one of the orders raw VST2 hosts use
// around its resume, and renders an impulse, as the first block after the resume, into a WAV file.
//
//   kelm-vst2-settings-order MODULE ORDER MODE BLOCK OUT_WAV
//
// The values are "Program" = "Room" and "Mix" = 40 %, set through setParameter. ORDER:
//   before-resume   set, then effMainsChanged (1): the values are there when the plug-in prepares
//   after-resume    effMainsChanged (1), then set
//   before-restart  effMainsChanged (1), a quarter of a second of silence, effMainsChanged (0),
//                   set, effMainsChanged (1) at the same rate and block size
//   after-restart   as before-restart, but set after the second effMainsChanged (1)
// MODE is offline (the host answers the plug-in's question for the process level with
// kVstProcessLevelOffline, as hosts do while they bounce, and renders as fast as it can),
// user-thread (the level of the host's user thread, 1, rendering as fast as it can: Audacity applies an effect so,
// on its interface thread) or real-time (kVstProcessLevelRealtime, and each block is handed over
// when its start is due, as an audio device asks for blocks). BLOCK is the block size, at 48 kHz; the impulse renders for half
// a second.

#include "tests/plugin/WavFile.h"
#include "tests/plugin/hosts/Vst2Effect.h"
#include "tools/plugin-host/ToolMain.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using kelm::test::AudioData;

constexpr int sampleRate = 48000;
constexpr int programIndex = 0;
constexpr int mixIndex = 1;
constexpr float roomProgram = 1.0f / 3.0f; // of "Plate", "Room", "Hall", "Lush hall"
constexpr float mixValue = 0.4f;
constexpr double impulseSeconds = 0.5;
constexpr double silenceSeconds = 0.25;

/** A host that renders in one mode: it answers the plug-in's question for the process level. */
class ProcessLevelHost : public kelm::test::Vst2Host
{
public:
    explicit ProcessLevelHost (VstIntPtr level) : processLevel (level) {}

    VstIntPtr answer (int opcode, int index, VstIntPtr value, void* pointer, float number) override
    {
        if (opcode == audioMasterGetCurrentProcessLevel)
            return processLevel;
        return Vst2Host::answer (opcode, index, value, pointer, number);
    }

private:
    const VstIntPtr processLevel;
};

int run (int argc, char** argv)
{
    const std::vector<std::string> orders { "before-resume", "after-resume", "before-restart", "after-restart" };
    const std::vector<std::string> modes { "offline", "user-thread", "real-time" };
    if (argc != 6 || std::find (orders.begin(), orders.end(), argv[2]) == orders.end()
        || std::find (modes.begin(), modes.end(), argv[3]) == modes.end() || std::stoi (argv[4]) <= 0)
        throw kelm::pluginhost::UsageError ("give the module, the order, the mode, the block size and the WAV file");
    const std::string order = argv[2];
    const std::string mode = argv[3];
    const bool offline = mode != "real-time"; // rendered as fast as it can
    const int blockSize = std::stoi (argv[4]);
    // The VST2 interface's "user thread" level is 1; our interface headers leave it unnamed.
    constexpr VstIntPtr userThreadLevel = 1;
    ProcessLevelHost host (mode == "offline"       ? VstIntPtr { kVstProcessLevelOffline }
                           : mode == "user-thread" ? userThreadLevel
                                                   : VstIntPtr { kVstProcessLevelRealtime });

    auto* library = ::dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load the module: ") + ::dlerror());
    {
        kelm::test::Vst2Effect effect (library, static_cast<float> (sampleRate), blockSize, &host);
        const auto setValues = [&effect]
        {
            effect.setParameter (programIndex, roomProgram);
            effect.setParameter (mixIndex, mixValue);
        };

        const bool restarts = order == "before-restart" || order == "after-restart";
        if (order == "before-resume")
            setValues();
        effect.dispatch (effMainsChanged, 0, 1);
        if (restarts)
        {
            effect.render (std::vector<float> (static_cast<std::size_t> (silenceSeconds * sampleRate)), ! offline);
            effect.dispatch (effMainsChanged, 0, 0);
            if (order == "before-restart")
                setValues();
            effect.dispatch (effMainsChanged, 0, 1);
        }
        if (order == "after-resume" || order == "after-restart")
            setValues();

        std::vector<float> impulse (static_cast<std::size_t> (impulseSeconds * sampleRate), 0.0f);
        impulse.front() = 1.0f;
        AudioData rendered;
        rendered.sampleRate = sampleRate;
        rendered.channels = effect.render (impulse, ! offline);
        kelm::test::writeWavFile (argv[5], rendered);
    }
    ::dlclose (library);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return kelm::pluginhost::runTool ("kelm-vst2-settings-order", "(kelm-vst2-settings-order MODULE ORDER MODE BLOCK OUT_WAV)",
                                      [&] { return run (argc, argv); });
}
