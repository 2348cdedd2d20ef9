// Hosts load and release a module many times in one process (a plug-in scan does, and so do hosts
// that unload plug-ins nobody uses). Whatever a module allocates while loaded, its instances, its
// statics, its FFTW planner state, must go with it when it unloads. kelm-module-cycles loads each
// module, renders through one instance and unloads it (dlclose), 200 times, and measures the heap.

#include "tests/plugin/ElfSymbols.h"
#include "tests/plugin/PluginTestSupport.h"

#include <string>

namespace kelm::test
{
namespace
{

constexpr int cycles = 200;
// The process's first-use allocations (the loader's and the C library's bookkeeping) grow for some
// cycles and then level off: some 1.8 KB a cycle over cycles 5 to 20, 0.3 KB over 20 to 200,
// nothing over 200 to 400. A leak keeps growing.
constexpr int warmUpCycles = 50;
constexpr double allowedGrowthPerCycle = 2048.0;

class ModuleUnloadTest : public PluginModuleTest
{
};

TEST_P (ModuleUnloadTest, LeavesNoHeapBehindWhenUnloaded)
{
    const auto run = session.run ({ module().isVst3 ? "vst3" : "vst2", moduleBinary (module().path, module().isVst3).string(),
                                    std::to_string (cycles), std::to_string (warmUpCycles) },
                                  KELM_MODULE_CYCLES_PATH);
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    auto report = parseInfo (run.output);
    // The module really left the process each time: otherwise nothing was measured.
    EXPECT_EQ (report["cycles still loaded"], "0");
    ASSERT_FALSE (report["heap growth per cycle"].empty()) << run.output;
    if (report["heap growth per cycle"].rfind ("unmeasured", 0) == 0)
        GTEST_SKIP() << "a sanitizer build: " << report["heap growth per cycle"];
    EXPECT_LT (std::stod (report["heap growth per cycle"]), allowedGrowthPerCycle) << "bytes per load and release";
}

INSTANTIATE_TEST_SUITE_P (Modules, ModuleUnloadTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
