#pragma once

#include "tests/plugin/hosts/AfterHostCall.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <string>
#include <vector>

namespace kelm::test
{

/** The host side of a plug-in's calls (the audioMaster callback). The plug-in calls it on any of
    its threads, and on the host's threads inside the host's own calls, so an answer must be
    safe to give on several threads at once. This one answers the version alone, as a host that
    offers nothing else does. */
class Vst2Host
{
public:
    virtual ~Vst2Host() = default;
    virtual VstIntPtr answer (int opcode, int index, VstIntPtr value, void* pointer, float number);
};

/** One plug-in of a loaded VST2 module (a dlopen handle), made through its entry point as a
    host makes it: opened and told the sample rate and block size, suspended and closed (which
    deletes it) at the end. The hosts of our own drive it through the dispatcher. The plug-in's
    calls go to the given host (which must outlive it), or are answered as Vst2Host answers;
    afterCall, when given, hears of every call into the plug-in once it returns. */
class Vst2Effect
{
public:
    /** Throws std::runtime_error when the module has no entry point or makes no plug-in. */
    Vst2Effect (void* library, float sampleRate, int blockSize, Vst2Host* host = nullptr, AfterHostCall afterCall = {});
    ~Vst2Effect();

    Vst2Effect (const Vst2Effect&) = delete;
    Vst2Effect& operator= (const Vst2Effect&) = delete;

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* pointer = nullptr, float number = 0.0f);

    void setParameter (int index, float value);
    float parameter (int index);
    std::string parameterText (int index);

    /** The bank chunk (effGetChunk); throws when the plug-in gives none. */
    std::vector<char> chunk();
    void restore (std::vector<char> bytes);

    /** Renders blocks of the block size, with a unit impulse at the start of the first on every
        input; returns each output channel's samples. */
    std::vector<std::vector<float>> renderImpulse (int blocks);

    /** Renders `input` on every input, in blocks of the block size (the last may be shorter);
        returns each output channel's samples. With `atRealTimePace`, each block is handed over
        when its start is due, as an audio device asks for blocks; otherwise at once. */
    std::vector<std::vector<float>> render (const std::vector<float>& input, bool atRealTimePace = false);

    /** One block (processReplacing), on the caller's thread. */
    void process (float** inputs, float** outputs, int numFrames);

    /** The channels a block carries: the larger of the plug-in's input and output count. */
    int numChannels() const;

private:
    void called (const std::string& call) const;

    AEffect* effect = nullptr;
    float rate;
    int blockSize;
    AfterHostCall afterCall;
};

} // namespace kelm::test
