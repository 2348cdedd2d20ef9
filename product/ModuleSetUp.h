#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelm
{

/** One part of the module's static data: how it is made at module load and released at unload
    (an empty function where there is nothing to do). */
struct ModuleSetUpStep
{
    std::string name;
    std::function<void()> initialise;
    std::function<void()> release;
};

/** The module's static data in start-up order: the four factory programs; the owner of the
    shared look-and-feel (with the toolkit that makes it installed); the translation hook, empty;
    the global settings with the temporary folder; the empty signals and the vector library; the
    icon-font typeface; the
    processors' editor factories (last: editors need all of the above).

    Each step also creates the function-local statics its release uses, so that they outlive the
    module's set-up object (statics die in the reverse order of their construction). */
std::vector<ModuleSetUpStep> getModuleSetUpSteps();

/** Runs a list of start-up steps for the module's life: the constructor initialises them in
    order, the destructor releases them in reverse order.

    The module has exactly one, made by the first call of createPluginFilter (PluginFactory.cpp),
    through which every format client creates its instances, so the data exists before the first
    instance and until the module is unloaded. Nothing in the module is a namespace-scope object
    with dynamic initialisation: every static is a function-local one, made by a step or on first
    use.

    A step that throws is reported on the standard error stream and the next one runs (the host
    must never see an exception from loading a module); only steps that finished are released.
    Both leave the calling thread's floating-point modes as they found them: the thread is the
    host's.
    Threads: the thread that creates the module's first instance, and the module loader's thread
    at unload. */
class ModuleSetUp
{
public:
    explicit ModuleSetUp (std::vector<ModuleSetUpStep> steps = getModuleSetUpSteps());
    ~ModuleSetUp();

    ModuleSetUp (const ModuleSetUp&) = delete;
    ModuleSetUp& operator= (const ModuleSetUp&) = delete;

    /** The names of the steps that finished, in the order they ran. */
    std::vector<std::string> getInitialisedSteps() const;

private:
    std::vector<ModuleSetUpStep> initialised;
};

} // namespace kelm
