/*
 * Each instance writes a shell script into a folder of its own and names it in an environment
 * variable for as long as the instance lives. The waiting methods then poll for the record file
 * that the script leaves behind.
 */
#include "tests/support/FakeOpener.h"

#include "platform/system/DesktopOpener.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace kelm::test
{

namespace fs = std::filesystem;

FakeOpener::FakeOpener()
{
    folder = fs::temp_directory_path()
             / ("kelm-opener-" + std::to_string (::getpid()) + "-"
                + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories (folder);

    const auto script = folder / "fake-opener";
    // The script writes under a temporary name and then renames it, so a poll that sees the record
    // file finds it complete. The stream is a temporary that closes at the end of this statement,
    // before anything can run the script.
    std::ofstream (script) << "#!/bin/sh\n"
                           << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                           << (folder / "arguments.tmp").string() << "'\n"
                           << "/bin/mv '" << (folder / "arguments.tmp").string() << "' '" << recordFile().string() << "'\n";
    fs::permissions (script, fs::perms::owner_all);

    openerVariable.emplace (platform::desktopOpenerVariable, script.c_str());
}

FakeOpener::~FakeOpener()
{
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all (folder, ignored);
}

std::optional<std::vector<std::string>> FakeOpener::waitForArguments() const
{
    for (int attempt = 0; attempt < 500 && ! fs::exists (recordFile()); ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (! fs::exists (recordFile()))
        return std::nullopt;

    std::ifstream input (recordFile());
    std::string line;
    std::getline (input, line);
    const auto count = std::stoi (line);
    std::vector<std::string> arguments;
    for (int i = 0; i < count && std::getline (input, line); ++i)
        arguments.push_back (line);
    return arguments;
}

bool FakeOpener::staysIdle() const
{
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    return ! fs::exists (recordFile());
}

} // namespace kelm::test
