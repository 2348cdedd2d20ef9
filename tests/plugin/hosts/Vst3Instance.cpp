/*
 * Drives one VST3 audio plug-in through a whole host session: module entry, factory, creation,
 * setup, a rendered impulse, a state round trip and shutdown. runVst3Instance fixes the order,
 * noteCall reports calls that have returned, and check turns a refusal into an exception.
 * Ownership follows scope: references are released in reverse order of declaration, and
 * ModuleEntered, declared first, leaves the module last. StateStream and BusBuffers are host
 * memory that the plug-in reads and writes during the calls they are passed to.
 */
#include "tests/plugin/hosts/ModuleInstances.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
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
// Takes over a reference that was already counted for the caller and adds none. A null pointer is
// never released.
template <typename Interface>
using Reference = std::unique_ptr<Interface, ReleaseReference>;

// The cast cannot check the signature, so Function must match what the module really exports.
template <typename Function>
Function findEntryPoint (void* library, const char* name)
{
    if (auto* address = ::dlsym (library, name))
        return reinterpret_cast<Function> (address);
    throw std::runtime_error (std::string ("the VST3 module has no ") + name);
}

// Every code but kResultOk throws, with the step in the message, as in "the VST3 plug-in refused
// setupProcessing".
void check (tresult result, const char* step)
{
    if (result != kResultOk)
        throw std::runtime_error (std::string ("the VST3 plug-in refused ") + step);
}

/** Tells the observer, when there is one, of a call that has returned. */
void noteCall (const AfterHostCall& afterCall, const std::string& call)
{
    if (afterCall)
        afterCall (call);
}

/** The module's entry and exit, as Linux hosts call them around every use of the factory. */
class ModuleEntered
{
public:
    // ModuleExit is looked up first, so a module without it is turned away before ModuleEntry has
    // run. When ModuleEntry returns false the constructor throws, the destructor does not run, and
    // ModuleExit is not called.
    ModuleEntered (void* library, const AfterHostCall& afterCallToUse)
        : exit (findEntryPoint<bool (*)()> (library, "ModuleExit")),
          afterCall (afterCallToUse)
    {
        const bool entered = findEntryPoint<bool (*) (void*)> (library, "ModuleEntry") (library);
        noteCall (afterCall, "ModuleEntry");
        if (! entered)
            throw std::runtime_error ("the VST3 module's ModuleEntry failed");
    }
    ~ModuleEntered()
    {
        exit();
        noteCall (afterCall, "ModuleExit");
    }
    ModuleEntered (const ModuleEntered&) = delete;
    ModuleEntered& operator= (const ModuleEntered&) = delete;

private:
    bool (*exit)();
    // Held by reference, so the observer must outlive this object, whose destructor still reports
    // ModuleExit.
    const AfterHostCall& afterCall;
};

/** A host's memory stream for a component's state: written by getState, then read from its start
    by setState. Lives on the host's stack, so it counts no references. */
class StateStream : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        // One address serves both identifiers, because IBStream derives from FUnknown alone.
        if (std::memcmp (iid, IBStream_iid, sizeof (TUID)) == 0 || std::memcmp (iid, FUnknown_iid, sizeof (TUID)) == 0)
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads stop at the end: with 10 bytes stored and position 8, a request for 4 copies 2 and
        // still succeeds, so the plug-in learns of the end from the count. A negative request
        // copies nothing.
        const auto count = std::min<std::size_t> (static_cast<std::size_t> (std::max (numBytes, 0)), bytes.size() - position);
        std::memcpy (buffer, bytes.data() + position, count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto count = static_cast<std::size_t> (std::max (numBytes, 0));
        // Grows but never shrinks: with 10 bytes stored, writing 4 at position 8 makes 12, while
        // writing 4 at position 2 overwrites and keeps the tail.
        bytes.resize (std::max (bytes.size(), position + count));
        std::memcpy (bytes.data() + position, buffer, count);
        position += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = static_cast<int32> (count);
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // A mode other than current or end counts from the start. With 10 bytes stored, kIBSeekEnd
        // and -4 lead to position 6.
        const auto base = mode == kIBSeekCur   ? static_cast<int64> (position)
                          : mode == kIBSeekEnd ? static_cast<int64> (bytes.size())
                                               : 0;
        // The end itself is a valid target; anything outside the data is refused and the position
        // stays put.
        if (base + offset < 0 || base + offset > static_cast<int64> (bytes.size()))
            return kInvalidArgument;
        position = static_cast<std::size_t> (base + offset);
        if (result != nullptr)
            *result = static_cast<int64> (position);
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        if (result == nullptr)
            return kInvalidArgument;
        *result = static_cast<int64> (position);
        return kResultOk;
    }

    void rewind() { position = 0; }
    bool empty() const { return bytes.empty(); }

private:
    std::vector<char> bytes;
    // Never beyond bytes.size(), which read relies on when it subtracts the two.
    std::size_t position = 0;
};

/** One audio bus's buffers of the plug-in's channel count. */
struct BusBuffers
{
    // Covers only the first bus of the direction. Without one, samples stays empty and numChannels
    // is 0, which render takes to mean no bus.
    BusBuffers (Vst::IComponent& component, Vst::BusDirection direction)
    {
        Vst::BusInfo info {};
        if (component.getBusCount (Vst::kAudio, direction) > 0
            && component.getBusInfo (Vst::kAudio, direction, 0, info) == kResultOk)
            samples.assign (static_cast<std::size_t> (info.channelCount), std::vector<float> (instanceBlockSize));
        // Addresses are taken once samples has its final size. The buffers point into this
        // object's own vectors, so it is used where it was built.
        for (auto& channel : samples)
            pointers.push_back (channel.data());
        buffers.numChannels = static_cast<int32> (samples.size());
        buffers.channelBuffers32 = pointers.data();
    }

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    Vst::AudioBusBuffers buffers;
};

void render (Vst::IComponent& component, Vst::IAudioProcessor& processor, const AfterHostCall& afterCall)
{
    BusBuffers inputs (component, Vst::kInput), outputs (component, Vst::kOutput);
    Vst::ProcessData data;
    // Mode, sample size and block length must agree with the ProcessSetup given to
    // setupProcessing.
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = instanceBlockSize;
    data.numInputs = inputs.buffers.numChannels > 0 ? 1 : 0;
    data.numOutputs = outputs.buffers.numChannels > 0 ? 1 : 0;
    data.inputs = &inputs.buffers;
    data.outputs = &outputs.buffers;
    for (int block = 0; block < instanceBlocks; ++block)
    {
        // Only the first sample ever changes: block 0 sets it to 1, later blocks put it back to 0,
        // and the rest keep their initial zeros.
        for (auto& channel : inputs.samples)
            channel[0] = block == 0 ? 1.0f : 0.0f;
        const auto result = processor.process (data);
        noteCall (afterCall, "process");
        check (result, "process");
    }
}
} // namespace

void runVst3Instance (void* library, const AfterHostCall& afterCall)
{
    const ModuleEntered entered (library, afterCall);
    const Reference<IPluginFactory> factory (findEntryPoint<IPluginFactory* (*) ()> (library, "GetPluginFactory")());
    noteCall (afterCall, "GetPluginFactory");
    if (factory == nullptr)
        throw std::runtime_error ("the VST3 module gave no factory");

    PClassInfo info {};
    bool found = false;
    // Stops at the first match, before another getClassInfo could overwrite info, whose cid is
    // needed to create the instance.
    for (int32 index = 0; index < factory->countClasses() && ! found; ++index)
        found = factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
    if (! found)
        throw std::runtime_error ("the VST3 module offers no audio processor");

    // Each call is checked once the observer has heard of it: a refused call returns too.
    const auto call = [&afterCall] (tresult result, const char* name)
    {
        noteCall (afterCall, name);
        check (result, name);
    };

    void* object = nullptr;
    call (factory->createInstance (info.cid, Vst::IComponent_iid, &object), "createInstance");
    const Reference<Vst::IComponent> component (static_cast<Vst::IComponent*> (object));
    // The processor is a second interface with its own reference. The variable can be reused
    // because component already holds the first pointer.
    check (component->queryInterface (Vst::IAudioProcessor_iid, &object), "its audio processor");
    const Reference<Vst::IAudioProcessor> processor (static_cast<Vst::IAudioProcessor*> (object));

    call (component->initialize (nullptr), "initialize");
    // Setup has to precede activation, as VST3 allows setupProcessing only while the component is
    // inactive.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, instanceBlockSize, instanceSampleRate };
    call (processor->setupProcessing (setup), "setupProcessing");
    call (component->setActive (true), "setActive (true)");
    // The result is not checked, since plug-ins may leave setProcessing unimplemented and return
    // an error code for it.
    processor->setProcessing (true);
    noteCall (afterCall, "setProcessing (true)");
    render (*component, *processor, afterCall);
    processor->setProcessing (false);
    noteCall (afterCall, "setProcessing (false)");

    StateStream state;
    call (component->getState (&state), "getState");
    if (state.empty())
        throw std::runtime_error ("the VST3 plug-in wrote no state");
    // getState left the position after the last byte written, so without this setState could read
    // from the end and get nothing.
    state.rewind();
    call (component->setState (&state), "setState");

    // Shutdown mirrors the start: processing is already off, then the component is deactivated and
    // terminated before its references are released.
    component->setActive (false);
    noteCall (afterCall, "setActive (false)");
    component->terminate();
    noteCall (afterCall, "terminate");
}

} // namespace kelm::test
