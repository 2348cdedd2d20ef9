/*
 * Starts an executable with its standard output redirected into a pipe, collects that output until
 * the pipe closes, and then checks the exit status. An empty argument list is rejected before any
 * resource is created.
 */
#include "bench/support/ProbeProcess.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelm::bench
{

std::string runProbe (const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        throw std::invalid_argument ("no probe to run");

    int pipeEnds[2] = {};
    if (::pipe (pipeEnds) != 0)
        throw std::runtime_error ("no pipe for the probe " + arguments.front());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    // The pointers refer to the strings in arguments, which outlive the spawn, and posix_spawn
    // needs the null entry as the end mark.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn (&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);
    // Draining the pipe before waitpid matters: a child that fills the pipe would block while this
    // process waited for its exit.
    std::string output;
    char buffer[256];
    for (ssize_t count; (count = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        output.append (buffer, static_cast<std::size_t> (count));
    ::close (pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        throw std::runtime_error ("the probe " + arguments.front() + " failed");
    return output;
}

} // namespace kelm::bench
