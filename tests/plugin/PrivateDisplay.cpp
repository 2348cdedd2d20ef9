/*
 * Starts an Xvfb process, learns its display number through a pipe and puts that number in
 * DISPLAY. The constructor returns only once the number has arrived whole, so clients can connect
 * from then on. The server field holds the child's process id until stop() has reaped it, and the
 * destructor relies on the same path.
 */
#include "tests/plugin/PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kelm::test
{

namespace
{
constexpr int startTimeoutMs = 10000;

std::string systemError (const std::string& what)
{
    return what + ": " + std::strerror (errno);
}
} // namespace

PrivateDisplay::PrivateDisplay()
{
    int pipeEnds[2] = { -1, -1 };
    if (::pipe (pipeEnds) != 0)
        throw std::runtime_error (systemError ("pipe"));

    // The server writes the display number it picked to the descriptor, then a newline.
    std::vector<std::string> command { "Xvfb",      "-displayfd", std::to_string (pipeEnds[1]), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& argument : command)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // The child inherits the write end. The parent closes its own copy straight after, so a server
    // that exits early ends the read at once.
    const int spawned = ::posix_spawnp (&server, "Xvfb", nullptr, nullptr, argv.data(), environ);
    ::close (pipeEnds[1]);
    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        throw std::runtime_error ("cannot start Xvfb: " + std::string (std::strerror (spawned)));
    }

    std::string number;
    pollfd readable { pipeEnds[0], POLLIN, 0 };
    while (number.empty() || number.back() != '\n')
    {
        char character = 0;
        // The timeout applies to each character, not to the whole number.
        if (::poll (&readable, 1, startTimeoutMs) <= 0 || ::read (pipeEnds[0], &character, 1) != 1)
            break;
        number += character;
    }
    ::close (pipeEnds[0]);

    // A throwing constructor runs no destructor, so the child is ended and reaped here.
    if (number.empty() || number.back() != '\n')
    {
        ::kill (server, SIGTERM);
        ::waitpid (server, nullptr, 0);
        throw std::runtime_error ("Xvfb did not start");
    }
    number.pop_back();

    display.emplace ("DISPLAY", (":" + number).c_str());
}

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

void PrivateDisplay::stop()
{
    if (server < 0)
        return;

    ::kill (server, SIGTERM);
    while (::waitpid (server, nullptr, 0) < 0 && errno == EINTR)
        continue;
    // Makes a later stop(), such as the destructor's, return at once.
    server = -1;
}

} // namespace kelm::test
