#include "tests/plugin/hosts/Vst2Effect.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelm::test
{
namespace
{
VstIntPtr answerPlugin (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::string opcodeName (int opcode)
{
    switch (opcode)
    {
        case effOpen: return "effOpen";
        case effClose: return "effClose";
        case effSetSampleRate: return "effSetSampleRate";
        case effSetBlockSize: return "effSetBlockSize";
        case effMainsChanged: return "effMainsChanged";
        case effGetParamDisplay: return "effGetParamDisplay";
        case effGetChunk: return "effGetChunk";
        case effSetChunk: return "effSetChunk";
        default: return "dispatcher opcode " + std::to_string (opcode);
    }
}
} // namespace

Vst2Effect::Vst2Effect (void* library, float sampleRate, int blockSizeToUse, AfterHostCall afterCallToUse)
    : blockSize (blockSizeToUse),
      afterCall (std::move (afterCallToUse))
{
    using MainFunction = AEffect* (*) (audioMasterCallback);
    auto main = reinterpret_cast<MainFunction> (::dlsym (library, "VSTPluginMain"));
    if (main == nullptr) // older modules offer only the old name, and hosts look for both
        main = reinterpret_cast<MainFunction> (::dlsym (library, "main"));
    if (main == nullptr)
        throw std::runtime_error ("the VST2 module has neither VSTPluginMain nor main");
    effect = main (answerPlugin);
    if (effect == nullptr)
        throw std::runtime_error ("the VST2 module made no plug-in");
    called ("VSTPluginMain");

    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
}

Vst2Effect::~Vst2Effect()
{
    dispatch (effMainsChanged, 0, 0);
    dispatch (effClose); // deletes the plug-in
}

VstIntPtr Vst2Effect::dispatch (int opcode, int index, VstIntPtr value, void* pointer, float number)
{
    const auto result = effect->dispatcher (effect, opcode, index, value, pointer, number);
    called (opcodeName (opcode));
    return result;
}

void Vst2Effect::setParameter (int index, float value)
{
    effect->setParameter (effect, index, value);
    called ("setParameter");
}

std::string Vst2Effect::parameterText (int index)
{
    std::vector<char> text (256, '\0');
    dispatch (effGetParamDisplay, index, 0, text.data());
    return text.data();
}

std::vector<char> Vst2Effect::chunk()
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        throw std::runtime_error ("the plug-in gave no chunk");
    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

void Vst2Effect::restore (std::vector<char> bytes)
{
    dispatch (effSetChunk, 0, static_cast<VstIntPtr> (bytes.size()), bytes.data());
}

std::vector<std::vector<float>> Vst2Effect::renderImpulse (int blocks)
{
    const auto numChannels = static_cast<std::size_t> (std::max ({ effect->numInputs, effect->numOutputs, 1 }));
    std::vector<std::vector<float>> inputs (numChannels, std::vector<float> (static_cast<std::size_t> (blockSize)));
    auto outputs = inputs;
    std::vector<float*> inputPointers, outputPointers;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        inputPointers.push_back (inputs[channel].data());
        outputPointers.push_back (outputs[channel].data());
        inputs[channel][0] = 1.0f;
    }

    std::vector<std::vector<float>> rendered (static_cast<std::size_t> (std::max (effect->numOutputs, 0)));
    for (int block = 0; block < blocks; ++block)
    {
        effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), blockSize);
        called ("processReplacing");
        for (auto& input : inputs)
            input[0] = 0.0f;
        for (std::size_t channel = 0; channel < rendered.size(); ++channel)
            rendered[channel].insert (rendered[channel].end(), outputs[channel].begin(), outputs[channel].end());
    }
    return rendered;
}

void Vst2Effect::called (const std::string& call) const
{
    if (afterCall)
        afterCall (call);
}

} // namespace kelm::test
