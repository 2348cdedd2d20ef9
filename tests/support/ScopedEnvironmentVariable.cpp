/*
 * Swaps one environment variable in the constructor and restores it in the destructor.
 */
#include "tests/support/ScopedEnvironmentVariable.h"

#include <cstdlib>

namespace kelm::test
{

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variable, const char* value) : name (variable)
{
    // Copied before the change, since setenv may invalidate getenv's pointer; saved stays empty if
    // the variable was unset.
    if (const char* old = std::getenv (variable))
        saved = std::string (old);
    if (value != nullptr)
        ::setenv (variable, value, 1);
    else
        ::unsetenv (variable);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (saved)
        ::setenv (name.c_str(), saved->c_str(), 1);
    else
        ::unsetenv (name.c_str());
}

} // namespace kelm::test
