#include "host/wrapper/FailureReport.h"

#include <cstdio>

namespace kelm
{

void reportFailure (const char* source, const char* operation, const char* what) noexcept
{
    std::fprintf (stderr, "%s: %s failed: %s\n", source, operation, what);
    std::fflush (stderr);
}

void reportFailure (const char* source, const char* operation, const std::string& item,
                    const char* what) noexcept
{
    std::fprintf (stderr, "%s: %s of \"%s\" failed: %s\n", source, operation, item.c_str(), what);
    std::fflush (stderr);
}

void reportFailure (const char* what) noexcept
{
    std::fputs (what, stderr);
    std::fflush (stderr);
}

} // namespace kelm
