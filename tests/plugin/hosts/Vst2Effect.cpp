/*
 * Loads one VST2 plug-in through its module's entry point and drives it as a host would, with
 * settings, parameters, state chunks and audio blocks. Most requests go through dispatch, which
 * forwards an opcode and then tells the observer by name. Calls in the other direction arrive at
 * answerPlugin, which finds the host through the effect's user field. The constructor leaves the
 * plug-in suspended, so callers send effMainsChanged with 1 before they render, and the object
 * must be gone before the module is unloaded.
 */
#include "tests/plugin/hosts/Vst2Effect.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace kelm::test
{
namespace
{
// The plug-in calls this before the host can say who it is (from its entry point): the default
// host answers until then.
VstIntPtr answerPlugin (AEffect* effect, int opcode, int index, VstIntPtr value, void* pointer, float number)
{
    if (effect != nullptr && effect->user != nullptr)
        return static_cast<Vst2Host*> (effect->user)->answer (opcode, index, value, pointer, number);
    return Vst2Host().answer (opcode, index, value, pointer, number);
}

// Names the call for the observer. An opcode outside the switch, such as effEditIdle, is reported
// as "dispatcher opcode" and its number.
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

// Overrides handle the opcodes they know and pass the rest here, where 0 tells the plug-in that
// the host does not support the request.
VstIntPtr Vst2Host::answer (int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

Vst2Effect::Vst2Effect (void* library, float sampleRate, int blockSizeToUse, Vst2Host* host, AfterHostCall afterCallToUse)
    : rate (sampleRate),
      blockSize (blockSizeToUse),
      afterCall (std::move (afterCallToUse))
{
    using MainFunction = AEffect* (*) (audioMasterCallback);
    auto main = reinterpret_cast<MainFunction> (::dlsym (library, "VSTPluginMain"));
    if (main == nullptr) // older modules offer only the old name, and hosts look for both
        main = reinterpret_cast<MainFunction> (::dlsym (library, "main"));
    if (main == nullptr)
        throw std::runtime_error ("the VST2 module has neither VSTPluginMain nor main");
    // During this call the plug-in may already ask for the host's version, before there is an
    // effect whose user field could name a host.
    effect = main (answerPlugin);
    if (effect == nullptr)
        throw std::runtime_error ("the VST2 module made no plug-in");
    // Set before effOpen, so that questions asked while opening reach the given host. A null host
    // leaves answerPlugin on the default answers.
    effect->user = host; // the field VST2 leaves to the host
    called ("VSTPluginMain");

    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
}

Vst2Effect::~Vst2Effect()
{
    // Suspending comes before closing, whether or not the caller ever resumed the plug-in.
    dispatch (effMainsChanged, 0, 0);
    dispatch (effClose); // deletes the plug-in
}

VstIntPtr Vst2Effect::dispatch (int opcode, int index, VstIntPtr value, void* pointer, float number)
{
    const auto result = effect->dispatcher (effect, opcode, index, value, pointer, number);
    // Uses only this object's members, because after effClose the effect no longer exists.
    called (opcodeName (opcode));
    return result;
}

void Vst2Effect::setParameter (int index, float value)
{
    effect->setParameter (effect, index, value);
    called ("setParameter");
}

float Vst2Effect::parameter (int index)
{
    return effect->getParameter (effect, index);
}

std::string Vst2Effect::parameterText (int index)
{
    // The zero fill keeps the text terminated, and the returned string ends at the first zero.
    std::vector<char> text (256, '\0');
    dispatch (effGetParamDisplay, index, 0, text.data());
    return text.data();
}

std::vector<char> Vst2Effect::chunk()
{
    void* data = nullptr;
    // The plug-in points data at memory of its own and returns the size, so the bytes are copied
    // out before another call can change them. Index 0 asks for the whole bank, and restore sends
    // the same index back.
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

void Vst2Effect::process (float** inputs, float** outputs, int numFrames)
{
    effect->processReplacing (effect, inputs, outputs, numFrames);
    called ("processReplacing");
}

int Vst2Effect::numChannels() const
{
    return std::max ({ effect->numInputs, effect->numOutputs, 1 });
}

std::vector<std::vector<float>> Vst2Effect::renderImpulse (int blocks)
{
    // The product is formed as an int, so it must fit one: 141 blocks of 512 give 72192 samples.
    std::vector<float> impulse (static_cast<std::size_t> (blocks * blockSize), 0.0f);
    // Zero blocks leave no first sample to set, and render then returns empty channels.
    if (! impulse.empty())
        impulse.front() = 1.0f;
    return render (impulse);
}

std::vector<std::vector<float>> Vst2Effect::render (const std::vector<float>& input, bool atRealTimePace)
{
    const auto numChannels = static_cast<std::size_t> (this->numChannels());
    // Both sides get the larger channel count, so a plug-in with one input and two outputs has two
    // buffers each way; only its real outputs are collected below.
    std::vector<std::vector<float>> inputs (numChannels, std::vector<float> (static_cast<std::size_t> (blockSize)));
    auto outputs = inputs;
    std::vector<float*> inputPointers, outputPointers;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        inputPointers.push_back (inputs[channel].data());
        outputPointers.push_back (outputs[channel].data());
    }

    std::vector<std::vector<float>> rendered (static_cast<std::size_t> (std::max (effect->numOutputs, 0)));
    const auto began = std::chrono::steady_clock::now();
    const auto total = static_cast<int> (input.size());
    // The block size must be positive, since it is what moves start forward.
    for (int start = 0; start < total; start += blockSize)
    {
        // With 1000 samples and blocks of 512, the lengths are 512 and 488.
        const int length = std::min (blockSize, total - start);
        // Each deadline counts from the beginning, so late wake-ups do not add up. At 48000 Hz the
        // block starting at 512 is due after about 10.7 ms.
        if (atRealTimePace)
            std::this_thread::sleep_until (began
                                           + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                               std::chrono::duration<double> (start / static_cast<double> (rate))));
        for (auto& channel : inputs)
            std::copy_n (input.begin() + start, length, channel.begin());
        process (inputPointers.data(), outputPointers.data(), length);
        for (std::size_t channel = 0; channel < rendered.size(); ++channel)
            rendered[channel].insert (rendered[channel].end(), outputs[channel].begin(), outputs[channel].begin() + length);
    }
    return rendered;
}

void Vst2Effect::called (const std::string& call) const
{
    if (afterCall)
        afterCall (call);
}

} // namespace kelm::test
