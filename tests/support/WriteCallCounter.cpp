#include "tests/support/WriteCallCounter.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelm::test
{
namespace
{
// The calling thread's write system calls so far, or -1 where the kernel does not say.
std::int64_t readThreadWriteCalls() noexcept
{
    const int file = ::open ("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;

    char text[1024];
    const auto length = ::read (file, text, sizeof (text) - 1);
    ::close (file);
    if (length <= 0)
        return -1;
    text[length] = '\0';

    const char* const line = std::strstr (text, "syscw:");
    return line != nullptr ? std::strtoll (line + std::strlen ("syscw:"), nullptr, 10) : -1;
}
} // namespace

WriteCallCounter::WriteCallCounter() noexcept : writesAtStart (readThreadWriteCalls()) {}

bool WriteCallCounter::isAvailable() noexcept
{
    // The sanitizers' runtimes write of their own on the thread (AddressSanitizer tests whether
    // memory is readable by writing it into a pipe, when a thread throws): there, nothing is
    // counted, and the plain build's runs do the counting.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return readThreadWriteCalls() >= 0;
#endif
}

std::int64_t WriteCallCounter::getWriteCount() const noexcept
{
    const std::int64_t writes = readThreadWriteCalls();
    return writes >= 0 && writesAtStart >= 0 ? writes - writesAtStart : 0;
}

} // namespace kelm::test
