#include "tests/plugin/hosts/ModuleInstances.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kelm::test
{
namespace
{
VstIntPtr answerPlugin (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}
} // namespace

void runVst2Instance (void* library)
{
    using MainFunction = AEffect* (*) (audioMasterCallback);
    auto main = reinterpret_cast<MainFunction> (::dlsym (library, "VSTPluginMain"));
    if (main == nullptr) // older modules offer only the old name, and hosts look for both
        main = reinterpret_cast<MainFunction> (::dlsym (library, "main"));
    if (main == nullptr)
        throw std::runtime_error ("the VST2 module has neither VSTPluginMain nor main");
    auto* effect = main (answerPlugin);
    if (effect == nullptr)
        throw std::runtime_error ("the VST2 module made no plug-in");

    const auto dispatch = [effect] (int opcode, VstIntPtr value = 0, float number = 0.0f)
    { return effect->dispatcher (effect, opcode, 0, value, nullptr, number); };
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, static_cast<float> (instanceSampleRate));
    dispatch (effSetBlockSize, instanceBlockSize);
    dispatch (effMainsChanged, 1);

    const auto numChannels = static_cast<std::size_t> (std::max ({ effect->numInputs, effect->numOutputs, 1 }));
    std::vector<std::vector<float>> inputs (numChannels, std::vector<float> (instanceBlockSize));
    auto outputs = inputs;
    std::vector<float*> inputPointers, outputPointers;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        inputPointers.push_back (inputs[channel].data());
        outputPointers.push_back (outputs[channel].data());
        inputs[channel][0] = 1.0f;
    }
    for (int block = 0; block < instanceBlocks; ++block)
    {
        effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), instanceBlockSize);
        for (auto& input : inputs)
            input[0] = 0.0f;
    }

    dispatch (effMainsChanged, 0);
    dispatch (effClose); // deletes the plug-in
}

} // namespace kelm::test
