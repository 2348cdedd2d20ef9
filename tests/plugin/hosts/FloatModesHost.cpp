// kelm-float-modes-host: checks that a module leaves its host's floating-point modes alone. A host's
// arithmetic depends on them (flush-to-zero and denormals-are-zero turn its subnormal numbers into
// zeros), so a plug-in may change them only for the time of its own call. The host loads the
// module, runs one plug-in through the calls a host makes (entry point, creation, prepare,
// processing, state, release, exit) and unloads it, reading the thread's SSE control register
// (MXCSR, its status flags aside) and x87 control word after each call. It does so from two
// starting modes: the process's own, and flush-to-zero and denormals-are-zero on, as a host that
// sets them for itself has them.
//
//   kelm-float-modes-host vst2|vst3 SHARED_OBJECT
//
// Prints "calls checked: <n>" and "modes changed by: none", or, for each starting mode that did
// not hold, the first call after which the modes differed and the values before and after.

#include "tests/plugin/hosts/ModuleInstances.h"
#include "tools/plugin-host/ToolMain.h"

#include <dlfcn.h>
#include <fenv.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace kelm::test;

// The MXCSR's six sticky exception flags: any arithmetic raises them, the host's own too.
constexpr unsigned int sseStatusFlags = 0x3fu;
constexpr unsigned int flushToZero = 0x8000u;
constexpr unsigned int denormalsAreZero = 0x0040u;

struct FloatModes
{
    unsigned int sseControl = 0;
    unsigned int x87Control = 0;

    bool operator== (const FloatModes& other) const { return sseControl == other.sseControl && x87Control == other.x87Control; }
    bool operator!= (const FloatModes& other) const { return ! (*this == other); }
};

FloatModes readModes()
{
    fenv_t environment;
    fegetenv (&environment);
    return { environment.__mxcsr & ~sseStatusFlags, environment.__control_word };
}

void setModes (const FloatModes& modes)
{
    fenv_t environment;
    fegetenv (&environment);
    environment.__mxcsr = modes.sseControl;
    environment.__control_word = static_cast<unsigned short> (modes.x87Control);
    fesetenv (&environment);
}

std::string describe (const FloatModes& modes)
{
    char text[64];
    std::snprintf (text, sizeof (text), "MXCSR 0x%04x, x87 0x%04x", modes.sseControl, modes.x87Control);
    return text;
}

struct StartingModes
{
    std::string name;
    FloatModes modes;
};

/** Runs the module from the starting modes; returns the first call that left them changed, with
    the values, or nothing when every call kept them. */
std::string runFrom (const StartingModes& start, const std::string& path, bool isVst3, int& callsChecked)
{
    setModes (start.modes);
    std::string changedBy;
    const auto checkCall = [&] (const std::string& call)
    {
        ++callsChecked;
        const auto now = readModes();
        if (now != start.modes && changedBy.empty())
            changedBy = call + " (from " + start.name + ": " + describe (start.modes) + " -> " + describe (now) + ")";
    };

    auto* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load the module: ") + ::dlerror());
    checkCall ("dlopen");
    try
    {
        isVst3 ? runVst3Instance (library, checkCall) : runVst2Instance (library, checkCall);
    }
    catch (...)
    {
        ::dlclose (library);
        throw;
    }
    ::dlclose (library);
    checkCall ("dlclose");
    return changedBy;
}

int run (int argc, char** argv)
{
    if (argc != 3 || (std::string (argv[1]) != "vst2" && std::string (argv[1]) != "vst3"))
        throw kelm::pluginhost::UsageError ("give the format and the module's shared object");
    const bool isVst3 = std::string (argv[1]) == "vst3";
    const std::string path = argv[2];

    const auto processModes = readModes();
    const std::vector<StartingModes> starts {
        { "the process's modes", processModes },
        { "flushing on", { processModes.sseControl | flushToZero | denormalsAreZero, processModes.x87Control } },
    };

    int callsChecked = 0;
    std::string changedBy;
    for (const auto& start : starts)
    {
        const auto changed = runFrom (start, path, isVst3, callsChecked);
        if (! changed.empty())
            changedBy += (changedBy.empty() ? "" : "; ") + changed;
    }

    std::cout << "calls checked: " << callsChecked << '\n';
    std::cout << "modes changed by: " << (changedBy.empty() ? "none" : changedBy) << '\n';
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return kelm::pluginhost::runTool ("kelm-float-modes-host", "Usage: kelm-float-modes-host vst2|vst3 SHARED_OBJECT",
                                      [&] { return run (argc, argv); });
}
