// kelm-module-cycles: loads a module, runs one plug-in through it and unloads it again (dlclose),
// cycle after cycle in one process, as hosts do when they scan, and reports how far the heap grew.
// JUCE's VST3 hosting never unloads a module, so this host drives the modules' own entry points
// (VSTPluginMain; ModuleEntry, GetPluginFactory and ModuleExit) itself.
//
//   kelm-module-cycles vst2|vst3 SHARED_OBJECT CYCLES WARM_UP
//
// Prints "cycles still loaded: <n>" (cycles after which dlclose left the module in the process)
// and "heap growth per cycle: <bytes>", the bytes in use after the last cycle less those after the
// warm-up cycles, over the cycles between ("unmeasured" under a sanitizer).

#include "tests/plugin/hosts/ModuleInstances.h"
#include "tools/plugin-host/ToolMain.h"

#include <dlfcn.h>
#include <malloc.h>

#include <iostream>
#include <stdexcept>
#include <string>

// Present when a sanitizer's allocator stands in for malloc's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__ ((weak));

namespace
{
using namespace kelm::test;

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

/** Loads the module, runs one plug-in and unloads it; true when the module left the process. */
bool runCycle (const std::string& path, bool isVst3)
{
    auto* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load the module: ") + ::dlerror());
    try
    {
        isVst3 ? runVst3Instance (library) : runVst2Instance (library);
    }
    catch (...)
    {
        ::dlclose (library);
        throw;
    }
    ::dlclose (library);

    auto* stillLoaded = ::dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (stillLoaded != nullptr)
        ::dlclose (stillLoaded);
    return stillLoaded == nullptr;
}

int run (int argc, char** argv)
{
    if (argc != 5 || (std::string (argv[1]) != "vst2" && std::string (argv[1]) != "vst3"))
        throw kelm::pluginhost::UsageError ("give the format, the module's shared object and the numbers of cycles");
    const bool isVst3 = std::string (argv[1]) == "vst3";
    const std::string path = argv[2];
    const int cycles = std::stoi (argv[3]);
    const int warmUp = std::stoi (argv[4]);
    if (warmUp < 0 || cycles <= warmUp)
        throw kelm::pluginhost::UsageError ("there must be more cycles than warm-up cycles");

    // Every thread allocates from the one arena that mallinfo2 counts, the plug-in's threads too.
    mallopt (M_ARENA_MAX, 1);

    int cyclesStillLoaded = 0;
    std::size_t heapAfterWarmUp = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (cycle == warmUp)
            heapAfterWarmUp = heapInUse();
        if (! runCycle (path, isVst3))
            ++cyclesStillLoaded;
    }
    const auto growth = static_cast<double> (heapInUse()) - static_cast<double> (heapAfterWarmUp);

    std::cout << "cycles still loaded: " << cyclesStillLoaded << '\n';
    // A sanitizer's allocator counts other things (the C library's exit-handler blocks, which
    // its runtime's own handlers keep from being reused, grow by some 10 KB a cycle there), and
    // LeakSanitizer checks such a build for lost blocks anyway.
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        std::cout << "heap growth per cycle: unmeasured under a sanitizer\n";
    else
        std::cout << "heap growth per cycle: " << growth / (cycles - warmUp) << '\n';
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return kelm::pluginhost::runTool ("kelm-module-cycles", "Usage: kelm-module-cycles vst2|vst3 SHARED_OBJECT CYCLES WARM_UP",
                                      [&] { return run (argc, argv); });
}
