#pragma once

#include <functional>
#include <stdexcept>

namespace kelm::pluginhost
{

/** Exit statuses that the command-line tools share. */
constexpr int exitBadArguments = 1;
constexpr int exitFailure = 2;

/** Arguments a tool cannot use; its text says what is wrong with them. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Runs a command-line tool's body and turns what it throws into a message on the standard
    error stream and an exit status: for a UsageError "<toolName>: <text>" and the helpHint line,
    exitBadArguments; for any other exception "<toolName>: <text>", exitFailure. Otherwise the
    body's own status. The tool's main thread. */
int runTool (const char* toolName, const char* helpHint, const std::function<int()>& body);

} // namespace kelm::pluginhost
