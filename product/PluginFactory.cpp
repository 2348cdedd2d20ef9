// The one entry through which the framework's plug-in clients (VST3, VST2) create instances,
// and the trigger of the module's static set-up.

#include "product/ModuleSetUp.h"
#include "product/OmbrelBasicWrapper.h"

namespace
{
/** Builds the module's static data, in the start-up order, before the module's first instance,
    and releases it at unload.

    A function-local static rather than an object at namespace scope: the module's namespace-scope
    objects are constructed in an unspecified order when the module loads, and the start-up
    reaches into the framework (the icon font goes through its font and XML code), whose own
    objects of that kind may not exist yet. Every format client makes its instances here, so the
    data exists before any instance, made on the thread that creates the first one (normally the
    module loader's). Being constructed after the module's other static objects, it is also
    destroyed before them at unload, while the framework is still whole. */
void setUpModule()
{
    static const kelm::ModuleSetUp moduleSetUp;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    setUpModule();
    return OmbrelBasicWrapper::createInstance().release();
}
