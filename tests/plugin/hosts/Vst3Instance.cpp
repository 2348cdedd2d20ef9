#include "tests/plugin/hosts/ModuleInstances.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{
using namespace Steinberg;

/** A VST3 object's reference, given back when the pointer goes. */
struct ReleaseReference
{
    void operator() (FUnknown* object) const { object->release(); }
};
template <typename Interface>
using Reference = std::unique_ptr<Interface, ReleaseReference>;

template <typename Function>
Function findEntryPoint (void* library, const char* name)
{
    if (auto* address = ::dlsym (library, name))
        return reinterpret_cast<Function> (address);
    throw std::runtime_error (std::string ("the VST3 module has no ") + name);
}

void check (tresult result, const char* step)
{
    if (result != kResultOk)
        throw std::runtime_error (std::string ("the VST3 plug-in refused ") + step);
}

/** The module's entry and exit, as Linux hosts call them around every use of the factory. */
class ModuleEntered
{
public:
    explicit ModuleEntered (void* library) : exit (findEntryPoint<bool (*)()> (library, "ModuleExit"))
    {
        if (! findEntryPoint<bool (*) (void*)> (library, "ModuleEntry") (library))
            throw std::runtime_error ("the VST3 module's ModuleEntry failed");
    }
    ~ModuleEntered() { exit(); }
    ModuleEntered (const ModuleEntered&) = delete;
    ModuleEntered& operator= (const ModuleEntered&) = delete;

private:
    bool (*exit)();
};

/** One audio bus's buffers of the plug-in's channel count. */
struct BusBuffers
{
    BusBuffers (Vst::IComponent& component, Vst::BusDirection direction)
    {
        Vst::BusInfo info {};
        if (component.getBusCount (Vst::kAudio, direction) > 0
            && component.getBusInfo (Vst::kAudio, direction, 0, info) == kResultOk)
            samples.assign (static_cast<std::size_t> (info.channelCount), std::vector<float> (instanceBlockSize));
        for (auto& channel : samples)
            pointers.push_back (channel.data());
        buffers.numChannels = static_cast<int32> (samples.size());
        buffers.channelBuffers32 = pointers.data();
    }

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    Vst::AudioBusBuffers buffers;
};

void render (Vst::IComponent& component, Vst::IAudioProcessor& processor)
{
    BusBuffers inputs (component, Vst::kInput), outputs (component, Vst::kOutput);
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = instanceBlockSize;
    data.numInputs = inputs.buffers.numChannels > 0 ? 1 : 0;
    data.numOutputs = outputs.buffers.numChannels > 0 ? 1 : 0;
    data.inputs = &inputs.buffers;
    data.outputs = &outputs.buffers;
    for (int block = 0; block < instanceBlocks; ++block)
    {
        for (auto& channel : inputs.samples)
            channel[0] = block == 0 ? 1.0f : 0.0f;
        check (processor.process (data), "process");
    }
}
} // namespace

void runVst3Instance (void* library)
{
    const ModuleEntered entered (library);
    const Reference<IPluginFactory> factory (findEntryPoint<IPluginFactory* (*) ()> (library, "GetPluginFactory")());
    if (factory == nullptr)
        throw std::runtime_error ("the VST3 module gave no factory");

    PClassInfo info {};
    bool found = false;
    for (int32 index = 0; index < factory->countClasses() && ! found; ++index)
        found = factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
    if (! found)
        throw std::runtime_error ("the VST3 module offers no audio processor");

    void* object = nullptr;
    check (factory->createInstance (info.cid, Vst::IComponent_iid, &object), "to make its component");
    const Reference<Vst::IComponent> component (static_cast<Vst::IComponent*> (object));
    check (component->queryInterface (Vst::IAudioProcessor_iid, &object), "its audio processor");
    const Reference<Vst::IAudioProcessor> processor (static_cast<Vst::IAudioProcessor*> (object));

    check (component->initialize (nullptr), "initialize");
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, instanceBlockSize, instanceSampleRate };
    check (processor->setupProcessing (setup), "setupProcessing");
    check (component->setActive (true), "setActive (true)");
    processor->setProcessing (true);
    render (*component, *processor);
    processor->setProcessing (false);
    component->setActive (false);
    component->terminate();
}

} // namespace kelm::test
