#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace kelm::test
{

/** A named pipe at a path, fed the content by a thread as soon as a reader opens it, then closed.
    To a reader it is a file that reports a size of 0 and grows while it is read: the case of a
    file that changed after its size was checked. A reader that stops early only ends the feed.
    The destructor ends the feed (whether or not anything opened the pipe) and removes the pipe;
    the reader must be done by then. */
class PipeFile
{
public:
    PipeFile (std::filesystem::path path, std::string content);
    ~PipeFile();

    PipeFile (const PipeFile&) = delete;
    PipeFile& operator= (const PipeFile&) = delete;

    const std::filesystem::path& getPath() const noexcept { return path; }

private:
    void feed();

    const std::filesystem::path path;
    const std::string content;
    std::atomic<bool> closing { false };
    std::thread feeder;
};

} // namespace kelm::test
