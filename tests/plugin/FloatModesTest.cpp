// A host's floating-point modes are its own: flush-to-zero and denormals-are-zero turn the
// subnormal numbers of its arithmetic into zeros, so a module that leaves them changed on the
// host's thread changes the host's results (a Python host's smallest float reads 0 after loading
// it). kelm-float-modes-host loads each module, makes every call a host makes, from the entry
// point to the unload, and reads the modes after each, from the process's own modes and from
// flushing already on.

#include "tests/plugin/ElfSymbols.h"
#include "tests/plugin/PluginTestSupport.h"

#include <string>

namespace kelm::test
{
namespace
{

class FloatModesTest : public PluginModuleTest
{
};

TEST_P (FloatModesTest, EveryCallLeavesTheHostThreadsModesAsTheyWere)
{
    const auto run = session.run ({ module().isVst3 ? "vst3" : "vst2", moduleBinary (module().path, module().isVst3).string() },
                                  KELM_FLOAT_MODES_HOST_PATH);
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    auto report = parseInfo (run.output);
    // Load, entry point, creation, prepare, blocks, state, release and unload, from each start.
    ASSERT_FALSE (report["calls checked"].empty()) << run.output;
    EXPECT_GE (std::stoi (report["calls checked"]), 2 * 16) << run.output;
    EXPECT_EQ (report["modes changed by"], "none");
}

INSTANTIATE_TEST_SUITE_P (Modules, FloatModesTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
