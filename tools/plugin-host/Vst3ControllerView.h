#pragma once

#include "tools/plugin-host/PluginHost.h"

#include <filesystem>
#include <memory>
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
std::vector<Vst3ParameterInfo> readVst3Parameters (Steinberg::Vst::IComponent& component, const std::filesystem::path& bundle);

/** The restart requests (IComponentHandler::restartComponent flags) that a loaded VST3
    plug-in's edit controller sends its host, seen through a second controller connected to
    `component` as readVst3Parameters connects one, with a component handler of its own. The
    plug-in sends them from its message thread (on Linux a thread of its own while no editor
    lends it the host's run loop): they arrive a while after their cause. Make, use and
    destroy it on the thread that made the instance. Throws std::runtime_error as
    readVst3Parameters does. */
class Vst3RestartWatch
{
public:
    Vst3RestartWatch (Steinberg::Vst::IComponent& component, const std::filesystem::path& bundle);
    ~Vst3RestartWatch();

    Vst3RestartWatch (const Vst3RestartWatch&) = delete;
    Vst3RestartWatch& operator= (const Vst3RestartWatch&) = delete;

    /** The flags of each request so far, oldest first. Any thread. */
    std::vector<int> getRestarts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** The editor view of a loaded VST3 plug-in, made through a second edit controller connected to
    `component` as readVst3Parameters connects one, and never attached to a window. The view is
    released before the controller. Throws std::runtime_error as readVst3Parameters does, and
    when the controller makes no editor view. */
std::unique_ptr<HiddenEditor> buildVst3HiddenEditor (Steinberg::Vst::IComponent& component, const std::filesystem::path& bundle);

} // namespace kelm::pluginhost
