#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelm::test
{

/** The names of the symbols that a 64-bit ELF shared object defines and offers to other modules
    (its dynamic symbol table, global and weak definitions). Throws std::runtime_error when the
    file cannot be read or is not such an object. */
std::vector<std::string> exportedSymbols (const std::filesystem::path& sharedObject);

/** The names of the symbols that a 64-bit ELF shared object takes from other modules of the
    process (its dynamic symbol table's undefined entries). Throws as exportedSymbols. */
std::vector<std::string> importedSymbols (const std::filesystem::path& sharedObject);

/** The shared libraries that a 64-bit ELF shared object asks the loader for (DT_NEEDED), as
    named there. Throws as exportedSymbols. */
std::vector<std::string> neededLibraries (const std::filesystem::path& sharedObject);

/** The shared object inside a built module: the VST2 .so itself, or the one in a VST3 bundle. */
std::filesystem::path moduleBinary (const std::filesystem::path& module, bool isVst3);

} // namespace kelm::test
