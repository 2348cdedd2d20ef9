#include "platform/system/DesktopOpener.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kelm::platform
{

namespace
{
bool isExecutableFile (const std::string& path)
{
    struct stat info
    {
    };
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

/** The full path of the program: itself when it contains a '/', else the first executable file
    of that name in the PATH folders. Empty when there is none. */
std::string findProgram (const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find ('/') != std::string::npos)
        return isExecutableFile (program) ? program : std::string();

    const char* searchPath = std::getenv ("PATH");
    const std::string folders = searchPath != nullptr && *searchPath != 0 ? searchPath : "/usr/local/bin:/usr/bin:/bin";

    std::string::size_type start = 0;
    while (start <= folders.size())
    {
        const auto end = std::min (folders.find (':', start), folders.size());
        const auto folder = folders.substr (start, end - start);
        // An empty entry would mean the working directory, which belongs to the host.
        if (! folder.empty() && folder.front() == '/')
            if (const auto candidate = folder + "/" + program; isExecutableFile (candidate))
                return candidate;
        start = end + 1;
    }
    return {};
}

std::string openerProgram()
{
    const char* replacement = std::getenv (desktopOpenerVariable);
    return replacement != nullptr && *replacement != 0 ? replacement : desktopOpenerProgram;
}

/** Starts the opener with one argument, without a shell and without waiting for it. The opener
    runs in a grandchild so that the system, not the host, adopts and reaps it; only the short-
    lived child is waited for. Between fork and exec the children make only async-signal-safe
    calls: everything they use is prepared here. */
bool startOpener (const std::string& argument)
{
    const auto executable = findProgram (openerProgram());
    if (executable.empty())
        return false;

    std::vector<char> programText (executable.begin(), executable.end());
    programText.push_back (0);
    std::vector<char> argumentText (argument.begin(), argument.end());
    argumentText.push_back (0);
    char* const arguments[] = { programText.data(), argumentText.data(), nullptr };

    const pid_t child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        const pid_t opener = ::fork();
        if (opener == 0)
        {
            // Its own session: signals meant for the host's terminal do not reach the viewer.
            ::setsid();
            ::execv (arguments[0], arguments);
            ::_exit (127);
        }
        ::_exit (opener < 0 ? 1 : 0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
    {
        if (errno == EINTR)
            continue;
        // A host that reaps every child itself (ECHILD) leaves the outcome unknown; the opener
        // was started all the same.
        return errno == ECHILD;
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

bool hasBlankOrControlCharacter (const std::string& text)
{
    for (const auto character : text)
    {
        const auto code = static_cast<unsigned char> (character);
        if (code <= 0x20 || code == 0x7f)
            return true;
    }
    return false;
}

bool startsWithIgnoringCase (const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::string::size_type i = 0; i < prefix.size(); ++i)
    {
        auto c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

bool isWebPageAddress (const std::string& address)
{
    if (hasBlankOrControlCharacter (address))
        return false;

    for (const std::string scheme : { "http://", "https://" })
        if (startsWithIgnoringCase (address, scheme) && address.size() > scheme.size())
            return true;
    return false;
}

bool openHelpFile (const std::string& helpFilePath, const std::string&)
{
    // Only full paths: a relative one would be resolved against the host's working directory,
    // and one starting with '-' could be read as an option.
    if (helpFilePath.empty() || helpFilePath.front() != '/')
        return false;
    return startOpener (helpFilePath);
}

bool openWebPage (const std::string& address)
{
    return isWebPageAddress (address) && startOpener (address);
}

} // namespace kelm::platform
