#pragma once

#include "tools/plugin-host/PluginHost.h"

#include <filesystem>
#include <vector>

namespace Steinberg::Vst
{
class IComponent;
}

namespace kelm::pluginhost
{

/** The parameters of a loaded VST3 plug-in as its own edit controller lists them to hosts, with
    the ids and flags that JUCE's hosting classes keep to themselves.

    Makes a second edit controller from the module's factory and connects it to `component`, as
    a host connects the controller it made; the instance itself is not changed. Call it on the
    thread that made the instance. Throws std::runtime_error when the module or its controller
    cannot be reached. */
std::vector<Vst3ParameterInfo> readVst3Parameters (Steinberg::Vst::IComponent& component,
                                                   const std::filesystem::path& bundle);

} // namespace kelm::pluginhost
