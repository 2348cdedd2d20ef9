// A VST2 host may re-prepare, restore or choose a program while blocks run on another thread,
// and may hold a lock of its own while it calls the plug-in, a lock its answers to the plug-in's
// calls take too. kelm-vst2-call-orders makes those calls through the module's entry point; each
// scenario must end on its own (no crash, no deadlock) with the values a host expects.

#include "tests/plugin/ElfSymbols.h"
#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kelm::test
{
namespace
{

struct CallOrderCase
{
    const char* scenario;
    int count;
    // Every line of the host's output that starts with "KEY: " must read "KEY: VALUE", and
    // there must be at least one.
    std::vector<std::pair<std::string, std::string>> expectedLines;
};

void PrintTo (const CallOrderCase& callOrder, std::ostream* stream)
{
    *stream << callOrder.scenario;
}

/** The values of the output's "KEY: VALUE" lines with this key. */
std::vector<std::string> valuesOf (const std::string& output, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines (output);
    const auto prefix = key + ": ";
    for (std::string line; std::getline (lines, line);)
        if (line.rfind (prefix, 0) == 0)
            values.push_back (line.substr (prefix.size()));
    return values;
}

// The host ends a scenario that makes no progress for 20 s (up to twice that) with a deadlock
// report; this is the safety net behind it, for a hang outside the scenario's steps.
constexpr auto hostTimeout = std::chrono::seconds (240);

class PluginHostCallOrderTest : public ::testing::TestWithParam<CallOrderCase>
{
protected:
    HostSession session;
};

TEST_P (PluginHostCallOrderTest, EndsWithTheHostsValues)
{
    const auto& callOrder = GetParam();
    const auto run = session.run (
        { callOrder.scenario, moduleBinary (vst2Module().path, false).string(), std::to_string (callOrder.count) },
        KELM_VST2_CALL_ORDERS_PATH, hostTimeout);
    ASSERT_FALSE (run.timedOut) << run.output << run.errors;
    ASSERT_EQ (run.exitCode, 0) << run.output << run.errors;

    for (const auto& [key, expected] : callOrder.expectedLines)
    {
        const auto values = valuesOf (run.output, key);
        EXPECT_FALSE (values.empty()) << "no \"" << key << "\" line in:\n" << run.output;
        for (const auto& value : values)
            EXPECT_EQ (value, expected) << key << "\n" << run.output;
    }
}

// Rates and block sizes announced while blocks run: the blocks render on, finite, and no block
// prepares beside the host's call. The race meets roughly one call in a hundred where it is
// open, so several hundred calls are made.
// Locks: the host's thread holds its lock while it announces a rate (a block waits for that lock
// in its time request) or selects a program and restores a chunk (the plug-in's message thread
// waits for it in its automation and gesture calls); every call returns.
// Programs: a program chosen from the host's thread is in force, in the parameters and the chunk,
// when the call returns; one asked for from inside a block is superseded by a restore after it.
// "Plate" at 25 % is the start or the restored state; program 0, "Reset", is "Hall" at 100 %.
INSTANTIATE_TEST_SUITE_P (
    Vst2, PluginHostCallOrderTest,
    ::testing::Values (
        CallOrderCase { "device-change", 200, { { "iterations", "200" }, { "non-finite samples", "0" } } },
        CallOrderCase { "rates-back-to-back", 300, { { "iterations", "300" }, { "non-finite samples", "0" } } },
        CallOrderCase { "rate-under-time-lock", 20, { { "rate calls returned", "20" }, { "non-finite samples", "0" } } },
        CallOrderCase { "restore-under-edit-lock", 20, { { "restores finished", "20" }, { "after", "Plate\t25.0 %" } } },
        CallOrderCase {
            "program-then-read",
            5,
            { { "before", "Plate\t25.0 %" }, { "after", "Hall\t100.0 %" }, { "values", "0.666667\t1" }, { "chunk", "Hall\t100.0 %" } } },
        CallOrderCase { "program-in-block", 3, { { "after", "Plate\t25.0 %" } } }),
    [] (const auto& info)
    {
        std::string name = info.param.scenario;
        name.erase (std::remove (name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace
} // namespace kelm::test
