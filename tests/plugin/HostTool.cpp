/*
 * Runs a plug-in host executable as a child process around a scratch folder and turns what it
 * prints into data that tests can check. A session first makes the folder and points the
 * environment at it. Each run then spawns the host with that environment, sends its output and
 * errors to numbered files, waits for the end and reads both back. The parsers are separate from
 * the session and take captured text apart into parameters or key-value pairs.
 */
#include "tests/plugin/HostTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. run() hands it to the child, which is how the
// session's variables reach the host.
extern char** environ;

namespace kelm::test
{

namespace
{
// A file that cannot be opened reads as empty text, unlike in HostSession::readBytes(), which
// throws.
std::string readTextFile (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);
    while (std::getline (stream, part, separator))
        parts.push_back (part);
    // getline() gives no empty part after a final separator, so it is added here: "a|b|" gives
    // "a", "b" and "". Without it, a parameter line whose last field is empty would count seven
    // fields and be skipped.
    if (! text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The posix_spawn functions return their error number instead of setting errno, so the result
// itself is what strerror() needs.
void check (int result, const char* what)
{
    if (result != 0)
        throw std::runtime_error (std::string (what) + ": " + std::strerror (result));
}
} // namespace

void PrintTo (const PluginModule& module, std::ostream* stream)
{
    *stream << module.label;
}

/** The built path, unless the environment names another build of the same thing. */
std::filesystem::path builtPath (const char* environmentVariable, const char* built)
{
    // A variable that is set but empty counts as unset.
    const auto* other = std::getenv (environmentVariable);
    return other != nullptr && *other != '\0' ? other : built;
}

PluginModule vst3Module()
{
    return { "VST3", builtPath ("KELM_TEST_VST3_MODULE", KELM_VST3_MODULE_PATH), true };
}

PluginModule vst2Module()
{
    return { "VST2", builtPath ("KELM_TEST_VST2_MODULE", KELM_VST2_MODULE_PATH), false };
}

std::filesystem::path hostToolPath()
{
    return KELM_PLUGIN_HOST_PATH;
}

//==============================================================================
std::vector<ListedParameter> parseParameterList (const std::string& output)
{
    std::vector<ListedParameter> parameters;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
    {
        const auto fields = split (line, '\t');
        // Lines with fewer than eight tab-separated fields are passed over as not being
        // parameters. In the others, stoi and stod throw when a numeric field does not begin with
        // a number.
        if (fields.size() < 8)
            continue;

        ListedParameter parameter;
        parameter.index = std::stoi (fields[0]);
        parameter.name = fields[1];
        parameter.currentText = fields[2];
        parameter.value = std::stod (fields[3]);
        parameter.defaultValue = std::stod (fields[4]);
        parameter.numSteps = std::stoi (fields[5]);
        parameter.label = fields[6];
        if (! fields[7].empty())
            parameter.stepTexts = split (fields[7], '|');
        parameters.push_back (parameter);
    }
    return parameters;
}

std::map<std::string, std::string> parseInfo (const std::string& output)
{
    std::map<std::string, std::string> info;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
    {
        // Only the first ": " divides the line, so "a: b: c" gives key "a" and value "b: c". A key
        // that occurs twice keeps its last value.
        const auto colon = line.find (": ");
        if (colon != std::string::npos)
            info[line.substr (0, colon)] = line.substr (colon + 2);
    }
    return info;
}

//==============================================================================
HostSession::HostSession()
{
    // mkdtemp() replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the folder's real path.
    auto pattern = (std::filesystem::temp_directory_path() / "kelm-plugin-test-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a scratch folder: " + std::string (std::strerror (errno)));
    root = pattern;
    std::filesystem::create_directories (root / "user");
    std::filesystem::create_directories (root / "common");

    environment.emplace_back ("KELM_USER_DATA_DIR", (root / "user").c_str());
    environment.emplace_back ("KELM_COMMON_DATA_DIR", (root / "common").c_str());
    environment.emplace_back ("LC_ALL", "en_US.UTF-8");
}

HostSession::~HostSession()
{
    // With an error_code, a failed removal is reported there instead of thrown; an exception
    // leaving a destructor would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

std::filesystem::path HostSession::file (const std::string& name) const
{
    return root / name;
}

std::filesystem::path HostSession::userPresetFolder() const
{
    return root / "user" / "Kelm Digital" / "Ombrel Dizez 2" / "Presets";
}

void HostSession::writeUserPreset (const std::string& name) const
{
    std::filesystem::create_directories (userPresetFolder());
    std::ofstream stream (userPresetFolder() / (name + ".xml"));
    stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Preset/>\r\n";
}

namespace
{
/** The child's wait status, after killing it when it has not ended by the deadline (if any). */
int waitForChild (pid_t child, std::chrono::seconds timeout, bool& timedOut)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Without a timeout waitpid() blocks until the child ends, and the deadline is not consulted:
    // waitpid() returns 0 only under WNOHANG.
    const int options = timeout > std::chrono::seconds::zero() ? WNOHANG : 0;
    int status = 0;
    for (;;)
    {
        const pid_t ended = ::waitpid (child, &status, options);
        if (ended == child)
            return status;
        // An interrupted wait is no failure; the loop simply waits again.
        if (ended < 0 && errno != EINTR)
            throw std::runtime_error ("waitpid: " + std::string (std::strerror (errno)));
        if (ended == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                timedOut = true;
                ::kill (child, SIGKILL);
                // The killed child must still be waited for, or it would remain as a zombie. This
                // call blocks, but SIGKILL cannot be caught or ignored. The pid cannot have passed
                // to another process in the meantime, since the child has not been reaped yet.
                return waitForChild (child, std::chrono::seconds::zero(), timedOut);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }
}
} // namespace

HostRun HostSession::run (const std::vector<std::string>& arguments, const std::filesystem::path& hostExecutable,
                          std::chrono::seconds timeout) const
{
    // Numbering keeps each run's files apart within the session: the first run writes run-1.out
    // and run-1.err.
    const auto number = std::to_string (++runCount);
    const auto outputFile = file ("run-" + number + ".out");
    const auto errorFile = file ("run-" + number + ".err");

    posix_spawn_file_actions_t actions;
    check (posix_spawn_file_actions_init (&actions), "posix_spawn_file_actions_init");
    // Files, unlike pipes, cannot fill up and stall the child while this process does nothing but
    // wait for it.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> command { hostExecutable.string() };
    command.insert (command.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `command`, which must stay unchanged until
    // posix_spawn() returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : command)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn (&child, command.front().c_str(), &actions, nullptr, argv.data(), environ);
    // Released before the result is checked, because check() throws when the spawn failed.
    posix_spawn_file_actions_destroy (&actions);
    check (spawned, "posix_spawn");

    HostRun result;
    const int status = waitForChild (child, timeout, result.timedOut);
    // WEXITSTATUS means something only after a normal exit; a child ended by a signal, a timeout's
    // kill included, gives -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.output = readTextFile (outputFile);
    result.errors = readTextFile (errorFile);
    // Tested first because a child killed at the deadline also counts as ended by a signal.
    if (result.timedOut)
        result.errors += "\n(killed after " + std::to_string (timeout.count()) + " s without an end)";
    else if (WIFSIGNALED (status))
        result.errors += "\n(killed by signal " + std::to_string (WTERMSIG (status)) + ")";
    return result;
}

std::filesystem::path HostSession::hostCopyNamed (const std::string& fileName) const
{
    const auto folder = root / "hosts";
    std::filesystem::create_directories (folder);
    const auto copy = folder / fileName;
    // An earlier copy is reused, as copy_file() would throw on an existing target.
    if (std::filesystem::exists (copy))
        return copy;
    std::filesystem::copy_file (hostToolPath(), copy);
    std::filesystem::permissions (copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return copy;
}

void HostSession::writeBytes (const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    std::ofstream stream (file (name), std::ios::binary | std::ios::trunc);
    stream.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    // This also catches a file that could not be opened, since the stream stays failed through
    // write().
    if (! stream)
        throw std::runtime_error ("cannot write " + file (name).string());
}

std::vector<std::uint8_t> HostSession::readBytes (const std::string& name) const
{
    std::ifstream stream (file (name), std::ios::binary);
    if (! stream)
        throw std::runtime_error ("cannot read " + file (name).string());
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

} // namespace kelm::test
