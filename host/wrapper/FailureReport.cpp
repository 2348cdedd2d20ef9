#include "host/wrapper/FailureReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kelm
{

void reportFailure (const char* source, const char* operation, const char* what) noexcept
{
    std::fprintf (stderr, "%s: %s failed: %s\n", source, operation, what);
    std::fflush (stderr);
}

void reportFailure (const char* source, const char* operation, const std::string& item, const char* what) noexcept
{
    std::fprintf (stderr, "%s: %s of \"%s\" failed: %s\n", source, operation, item.c_str(), what);
    std::fflush (stderr);
}

void reportFailure (const char* what) noexcept
{
    std::fputs (what, stderr);
    std::fflush (stderr);
}

void PendingFailure::note (const char* what) noexcept
{
    // Taking the record first keeps a second writer (or a text being read out) untouched.
    int expected = empty;
    if (! state.compare_exchange_strong (expected, writing, std::memory_order_acquire))
        return;

    const char* const source = what != nullptr ? what : "";
    const std::size_t length = ::strnlen (source, capacity - 1);
    std::copy_n (source, length, text.data());
    text[length] = '\0';
    state.store (full, std::memory_order_release);
}

bool PendingFailure::writeOut() noexcept
{
    if (state.load (std::memory_order_acquire) != full)
        return false;

    // Copied out first, so that the record is free again before the slow write.
    const std::array<char, capacity> waiting = text;
    state.store (empty, std::memory_order_release);
    reportFailure (waiting.data());
    return true;
}

} // namespace kelm
