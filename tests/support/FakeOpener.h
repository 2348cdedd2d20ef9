#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelm::test
{

/** Points the desktop opener at a script that records its arguments (count, then one per line)
    in a file, for the life of the object, so that no test starts a real browser or viewer. */
class FakeOpener
{
public:
    FakeOpener();
    ~FakeOpener();

    FakeOpener (const FakeOpener&) = delete;
    FakeOpener& operator= (const FakeOpener&) = delete;

    std::filesystem::path recordFile() const { return folder / "arguments"; }
    const std::filesystem::path& getFolder() const { return folder; }

    /** The recorded arguments (without the count line), waiting up to five seconds for the
        detached opener; nothing when it never ran. */
    std::optional<std::vector<std::string>> waitForArguments() const;

    /** True when nothing was recorded within a short while. */
    bool staysIdle() const;

private:
    std::filesystem::path folder;
    std::optional<ScopedEnvironmentVariable> openerVariable; // set once the script is written
};

} // namespace kelm::test
