/*
 * Makes a second edit controller for a loaded VST3 plug-in and uses it to list parameters, build
 * an editor view or record restart requests. ConnectedController does the shared work: it finds
 * the loaded module, has its factory create the controller and connects that to the caller's
 * component. readVst3Parameters keeps the controller for one call, while the hidden editor and the
 * restart watch own theirs for as long as they live. Teardown depends on member order, as what
 * uses the controller must go before it and what the controller points to must go after it.
 */
#include "tools/plugin-host/Vst3ControllerView.h"

#include <juce_core/juce_core.h>

// The SDK's interfaces have virtual functions but no virtual destructor, since their objects end
// through release().
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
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

// Takes over a reference the caller already owns and adds none; a null pointer is allowed, as
// unique_ptr then skips the Releaser.
template <typename Interface>
using Held = std::unique_ptr<Interface, Releaser>;

template <typename Interface>
Held<Interface> queryInterface (FUnknown& object)
{
    // Starts as null and the result code is not looked at, so callers must test the returned
    // pointer to learn whether the interface exists.
    Interface* result = nullptr;
    object.queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return Held<Interface> (result);
}

/** The module as the host process has already loaded it (a handle of our own, not a second
    copy). */
struct LoadedModule
{
    // RTLD_NOLOAD yields a handle only when the binary is already in the process, and null
    // otherwise. A successful call still adds to the library's reference count, which the
    // destructor's dlclose gives back.
    explicit LoadedModule (const std::filesystem::path& binary) : handle (dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD))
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
    // Copies 127 of the 128 units and leaves the last one zero, so a title that fills the array
    // without a terminator cannot make juce::String read past its end.
    Vst::String128 terminated {};
    std::copy (std::begin (text), std::end (text) - 1, std::begin (terminated));
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (terminated)))
        .toStdString();
}
/** A second edit controller of the plug-in, made from the module's factory and connected to
    `component` as a host connects the controller it made; the instance keeps its own. Only the
    controller learns of the component. Disconnected and terminated with the object. */
class ConnectedController
{
public:
    ConnectedController (Vst::IComponent& component, const std::filesystem::path& bundle)
    {
        // For a bundle named Hall.vst3 this gives Hall.vst3/Contents/x86_64-linux/Hall.so.
        const auto binary = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
        // This handle closes when the constructor ends, so the controller's code stays loaded only
        // through the host's own load, which must outlast this object.
        const LoadedModule module (binary);
        const auto getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (dlsym (module.handle, "GetPluginFactory"));

        if (getFactory == nullptr)
            throw std::runtime_error (binary.string() + " has no VST3 factory");

        const Held<IPluginFactory> factory (getFactory());
        TUID controllerId {};

        if (factory == nullptr || component.getControllerClassId (controllerId) != kResultOk)
            throw std::runtime_error (bundle.filename().string() + ": no edit controller class");

        // The result code of createInstance is not used: a pointer still null after the call is
        // what marks failure.
        Vst::IEditController* createdController = nullptr;
        factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&createdController));
        controller.reset (createdController);

        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            throw std::runtime_error (bundle.filename().string() + ": cannot make an edit controller");

        controllerPoint = queryInterface<Vst::IConnectionPoint> (*controller);
        componentPoint = queryInterface<Vst::IConnectionPoint> (component);

        if (controllerPoint == nullptr || componentPoint == nullptr)
        {
            // The destructor does not run when the constructor throws, so the initialised
            // controller must be terminated by hand here; the Held members then release their
            // references.
            controller->terminate();
            throw std::runtime_error (bundle.filename().string() + ": the edit controller cannot be connected");
        }

        // The matching connect call on componentPoint is left out, so the component is not handed
        // a second peer beside the controller of its own instance.
        controllerPoint->connect (componentPoint.get());
    }

    ~ConnectedController()
    {
        // The handler is cleared first because it may be a RestartRecorder that is about to go.
        // Disconnecting comes before terminate, and the references are released after this body,
        // the controller's last because it is declared first.
        controller->setComponentHandler (nullptr);
        controllerPoint->disconnect (componentPoint.get());
        controller->terminate();
    }

    ConnectedController (const ConnectedController&) = delete;
    ConnectedController& operator= (const ConnectedController&) = delete;

    Vst::IEditController& get() const { return *controller; }

private:
    Held<Vst::IEditController> controller;
    Held<Vst::IConnectionPoint> controllerPoint, componentPoint;
};

/** A host's component handler that keeps the restart requests; it lives as long as its owner,
    whatever the references taken. The plug-in may send them from a message thread of its own. */
class RestartRecorder : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        // Hands out the object without counting a reference; a request for any other interface
        // gets a null pointer and kNoInterface.
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    // The constant 1 means nothing is counted and release never deletes, so the owner must keep
    // the recorder alive while a controller holds it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Edits are accepted and dropped: nothing passes them on to the component or to the host's
    // instance.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // The sender may be on another thread than the reader in getRestarts, so both take this
        // lock.
        const std::lock_guard<std::mutex> lock (mutex);
        restarts.push_back (flags);
        return kResultOk;
    }

    std::vector<int> getRestarts() const
    {
        // Returns a copy made under the lock, so a caller can walk through it while new requests
        // arrive.
        const std::lock_guard<std::mutex> lock (mutex);
        return restarts;
    }

private:
    mutable std::mutex mutex;
    std::vector<int> restarts;
};

// Keeps the view together with the controller that made it. When no view comes back the
// constructor throws, and the finished controller member still disconnects and terminates itself.
class Vst3HiddenEditor : public HiddenEditor
{
public:
    Vst3HiddenEditor (Vst::IComponent& component, const std::filesystem::path& bundle) : controller (component, bundle)
    {
        view.reset (controller.get().createView (Vst::ViewType::kEditor));

        if (view == nullptr)
            throw std::runtime_error (bundle.filename().string() + ": the edit controller makes no editor view");
    }

private:
    ConnectedController controller;
    Held<IPlugView> view; // released before the controller that made it
};
} // namespace

std::vector<Vst3ParameterInfo> readVst3Parameters (Vst::IComponent& component, const std::filesystem::path& bundle)
{
    // Lives for this call only; the result holds copies, so nothing in it refers to the controller
    // afterwards.
    const ConnectedController controller (component, bundle);
    std::vector<Vst3ParameterInfo> result;

    for (int32 index = 0; index < controller.get().getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};

        // A parameter the controller fails to describe is skipped, so positions in the result can
        // differ from the controller's indices; identify parameters by id.
        if (controller.get().getParameterInfo (index, info) != kResultOk)
            continue;

        Vst3ParameterInfo parameter;
        parameter.id = info.id;
        parameter.title = toUtf8 (info.title);
        parameter.stepCount = info.stepCount;
        // Each flag is one bit tested on its own: flags holding kCanAutomate and kIsBypass set
        // those two fields and leave the other three false.
        parameter.canAutomate = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        parameter.isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;
        parameter.isBypass = (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
        parameter.isProgramChange = (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0;
        parameter.isReadOnly = (info.flags & Vst::ParameterInfo::kIsReadOnly) != 0;
        result.push_back (parameter);
    }

    return result;
}

std::unique_ptr<HiddenEditor> buildVst3HiddenEditor (Vst::IComponent& component, const std::filesystem::path& bundle)
{
    return std::make_unique<Vst3HiddenEditor> (component, bundle);
}

//==============================================================================
struct Vst3RestartWatch::Impl
{
    Impl (Vst::IComponent& component, const std::filesystem::path& bundle) : controller (component, bundle)
    {
        // Set after the controller is connected, so requests sent while it was being connected are
        // not recorded.
        controller.get().setComponentHandler (&recorder);
    }

    RestartRecorder recorder; // outlives the controller, which holds it
    ConnectedController controller;
};

Vst3RestartWatch::Vst3RestartWatch (Vst::IComponent& component, const std::filesystem::path& bundle)
    : impl (std::make_unique<Impl> (component, bundle))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Vst3RestartWatch::~Vst3RestartWatch() = default;

std::vector<int> Vst3RestartWatch::getRestarts() const
{
    return impl->recorder.getRestarts();
}

} // namespace kelm::pluginhost
