#pragma once

#include <optional>
#include <string>

namespace kelm::test
{

/** Sets an environment variable for the life of the object and puts the old value back (or
    unsets it again). The environment is process-wide: one thread, and no two objects for the
    same variable that end out of order. A null value unsets the variable. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const char* value);
    ~ScopedEnvironmentVariable();

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> saved;
};

} // namespace kelm::test
