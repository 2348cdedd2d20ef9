#include "tools/plugin-host/Vst3ControllerView.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace kelm::pluginhost
{
namespace
{
using namespace Steinberg;

/** Releases a VST3 interface the caller holds one reference to. */
struct Releaser
{
    void operator() (FUnknown* object) const { object->release(); }
};

template <typename Interface>
using Held = std::unique_ptr<Interface, Releaser>;

template <typename Interface>
Held<Interface> queryInterface (FUnknown& object)
{
    Interface* result = nullptr;
    object.queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return Held<Interface> (result);
}

/** The module as the host process has already loaded it (a handle of our own, not a second
    copy). */
struct LoadedModule
{
    explicit LoadedModule (const std::filesystem::path& binary)
        : handle (dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD))
    {
        if (handle == nullptr)
            throw std::runtime_error (binary.string() + " is not loaded");
    }

    ~LoadedModule() { dlclose (handle); }

    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    void* handle;
};

std::string toUtf8 (const Vst::String128& text)
{
    Vst::String128 terminated {};
    std::copy (std::begin (text), std::end (text) - 1, std::begin (terminated));
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (terminated)))
        .toStdString();
}
} // namespace

std::vector<Vst3ParameterInfo> readVst3Parameters (Vst::IComponent& component, const std::filesystem::path& bundle)
{
    const auto binary = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    const LoadedModule module (binary);
    const auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (dlsym (module.handle, "GetPluginFactory"));

    if (getFactory == nullptr)
        throw std::runtime_error (binary.string() + " has no VST3 factory");

    const Held<IPluginFactory> factory (getFactory());
    TUID controllerId {};

    if (factory == nullptr || component.getControllerClassId (controllerId) != kResultOk)
        throw std::runtime_error (bundle.filename().string() + ": no edit controller class");

    Vst::IEditController* createdController = nullptr;
    factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&createdController));
    const Held<Vst::IEditController> controller (createdController);

    if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
        throw std::runtime_error (bundle.filename().string() + ": cannot make an edit controller");

    const auto controllerPoint = queryInterface<Vst::IConnectionPoint> (*controller);
    const auto componentPoint = queryInterface<Vst::IConnectionPoint> (component);

    if (controllerPoint == nullptr || componentPoint == nullptr)
    {
        controller->terminate();
        throw std::runtime_error (bundle.filename().string() + ": the edit controller cannot be connected");
    }

    // Only the controller learns of the component: the instance keeps its own controller.
    controllerPoint->connect (componentPoint.get());

    std::vector<Vst3ParameterInfo> result;

    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (index, info) != kResultOk)
            continue;

        Vst3ParameterInfo parameter;
        parameter.id = info.id;
        parameter.title = toUtf8 (info.title);
        parameter.stepCount = info.stepCount;
        parameter.canAutomate = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        parameter.isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;
        parameter.isBypass = (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
        parameter.isProgramChange = (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0;
        parameter.isReadOnly = (info.flags & Vst::ParameterInfo::kIsReadOnly) != 0;
        result.push_back (parameter);
    }

    controllerPoint->disconnect (componentPoint.get());
    controller->terminate();
    return result;
}

} // namespace kelm::pluginhost
