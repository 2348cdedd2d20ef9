// Other code in a host's process uses FFTW: other plug-ins, and some hosts. FFTW's planner is not
// thread-safe, so a module that planned through the process's FFTW while a neighbour plans would
// corrupt the heap. kelm-fftw-neighbour-host plans through the shared libfftw3f on a thread of its
// own without pause while it runs both modules through JUCE's hosting.

#include "tests/plugin/HostTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

TEST (FftwNeighbourTest, ModulesRunBesideAnotherFftwPlanner)
{
    const HostSession session;
    const auto run = session.run ({ "100", vst3Module().path.string(), vst2Module().path.string() }, KELM_FFTW_NEIGHBOUR_HOST_PATH);

    EXPECT_EQ (run.exitCode, 0) << run.errors;
    EXPECT_THAT (run.output, ::testing::StartsWith ("100 cycles, ")) << run.errors;
}

} // namespace
} // namespace kelm::test
