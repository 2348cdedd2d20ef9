#include "platform/system/HostProcess.h"

#include <unistd.h>

#include <vector>

namespace kelm::platform
{

std::string getHostExecutablePath()
{
    // readlink does not say whether it truncated, so grow the buffer until the path fits.
    for (size_t capacity = 256; capacity <= 65536; capacity *= 2)
    {
        std::vector<char> buffer (capacity);
        const auto length = readlink ("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<size_t> (length) < buffer.size())
            return std::string (buffer.data(), static_cast<size_t> (length));
    }
    return {};
}

std::string getHostExecutableName()
{
    const auto path = getHostExecutablePath();
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

} // namespace kelm::platform
