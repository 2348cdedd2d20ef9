#include "tests/support/PipeFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm::test
{

PipeFile::PipeFile (std::filesystem::path pipePath, std::string text) : path (std::move (pipePath)), content (std::move (text))
{
    std::filesystem::create_directories (path.parent_path());
    if (::mkfifo (path.c_str(), 0600) != 0)
        throw std::runtime_error ("cannot make the pipe " + path.string());
    feeder = std::thread ([this] { feed(); });
}

PipeFile::~PipeFile()
{
    closing = true;
    feeder.join();
    std::error_code ignored;
    std::filesystem::remove (path, ignored);
}

void PipeFile::feed()
{
    // A reader that stops early makes writes fail with EPIPE; the signal that comes with it is
    // kept from ending the test process.
    sigset_t brokenPipe;
    sigemptyset (&brokenPipe);
    sigaddset (&brokenPipe, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &brokenPipe, nullptr);

    // Waits for a reader without blocking, so that the destructor can end a pipe nobody opened.
    int pipe = -1;
    while (! closing && (pipe = ::open (path.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (pipe < 0)
        return;
    ::fcntl (pipe, F_SETFL, ::fcntl (pipe, F_GETFL) & ~O_NONBLOCK);

    std::size_t written = 0;
    while (! closing && written < content.size())
    {
        const auto result = ::write (pipe, content.data() + written, content.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<std::size_t> (result);
    }
    ::close (pipe);

    // Take any pending broken-pipe signal, so that it cannot reach the process later.
    const timespec noWait {};
    while (sigtimedwait (&brokenPipe, nullptr, &noWait) > 0)
    {
    }
}

} // namespace kelm::test
