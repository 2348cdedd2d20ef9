// What each built module offers to the process that loads it, its format's entry points and
// nothing else, and what it takes from it. A host process holds many plug-ins; a symbol that one
// of them exports (a JUCE class, an inline function, a static of ours) can bind another plug-in's
// calls, built with another JUCE or another version of our code, to this module's copy.

#include "tests/plugin/ElfSymbols.h"
#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace kelm::test
{
namespace
{

/** The entry points a host looks up: the VST3 factory and the module hooks Linux hosts call, or
    the two names under which VST2 hosts find the plug-in's main function. */
std::vector<std::string> entryPoints (const PluginModule& module)
{
    if (module.isVst3)
        return { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    return { "VSTPluginMain", "main" };
}

/** The names of `names` that `others` lacks. */
std::vector<std::string> namesMissingFrom (const std::vector<std::string>& others, const std::vector<std::string>& names)
{
    std::vector<std::string> missing;
    for (const auto& name : names)
        if (std::find (others.begin(), others.end(), name) == others.end())
            missing.push_back (name);
    return missing;
}

/** A few of the names, for a readable failure: a module may export thousands. */
std::string firstNames (const std::vector<std::string>& names)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < std::min<std::size_t> (names.size(), 20); ++i)
        text << "\n  " << names[i];
    return text.str();
}

class ModuleExportsTest : public PluginModuleTest
{
};

TEST_P (ModuleExportsTest, ExportsOnlyItsFormatsEntryPoints)
{
    const auto exported = exportedSymbols (moduleBinary (module().path, module().isVst3));
    const auto expected = entryPoints (module());

    const auto missing = namesMissingFrom (exported, expected);
    const auto extras = namesMissingFrom (expected, exported);

    EXPECT_TRUE (missing.empty()) << "entry points not exported:" << firstNames (missing);
    EXPECT_TRUE (extras.empty()) << extras.size()
                                 << " symbols exported beyond the entry points, among them:" << firstNames (extras);
}

/** Names that mention FFTW, whatever the precision or the spelling of its library's file. */
std::vector<std::string> fftwNames (const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    std::copy_if (names.begin(), names.end(), std::back_inserter (found),
                  [] (const std::string& name) { return name.find ("fftw") != std::string::npos; });
    return found;
}

// FFTW's planner is not thread-safe. Other plug-ins and hosts in the same process plan through
// the system's FFTW, so the module carries a copy of its own that binds neither way.
TEST_P (ModuleExportsTest, UsesNoFftwOfTheProcess)
{
    const auto binary = moduleBinary (module().path, module().isVst3);

    EXPECT_TRUE (fftwNames (neededLibraries (binary)).empty()) << "loads" << firstNames (fftwNames (neededLibraries (binary)));
    EXPECT_TRUE (fftwNames (importedSymbols (binary)).empty()) << "imports" << firstNames (fftwNames (importedSymbols (binary)));
    EXPECT_TRUE (fftwNames (exportedSymbols (binary)).empty()) << "exports" << firstNames (fftwNames (exportedSymbols (binary)));
}

INSTANTIATE_TEST_SUITE_P (Modules, ModuleExportsTest, ::testing::ValuesIn (bothModules()), moduleName);

} // namespace
} // namespace kelm::test
