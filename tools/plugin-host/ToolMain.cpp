/*
 * Runs a tool's body in one try block and maps exceptions to exit statuses; UsageError comes first
 * because the std::exception handler would catch it too.
 */
#include "tools/plugin-host/ToolMain.h"

#include <iostream>

namespace kelm::pluginhost
{

int runTool (const char* toolName, const char* helpHint, const std::function<int()>& body)
{
    try
    {
        return body();
    }
    catch (const UsageError& error)
    {
        std::cerr << toolName << ": " << error.what() << '\n' << helpHint << '\n';
        return exitBadArguments;
    }
    catch (const std::exception& error)
    {
        std::cerr << toolName << ": " << error.what() << '\n';
        return exitFailure;
    }
}

} // namespace kelm::pluginhost
