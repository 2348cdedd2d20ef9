#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <string>
#include <vector>

namespace kelm::test
{

/** One plug-in of a loaded VST2 module (a dlopen handle), made through its entry point as a
    host makes it: opened and told the sample rate and block size, suspended and closed (which
    deletes it) at the end. The hosts of our own drive it through the dispatcher. */
class Vst2Effect
{
public:
    /** Throws std::runtime_error when the module has no entry point or makes no plug-in. The
        plug-in's calls to its host go to `host`; without one, the host answers only the
        version query. */
    Vst2Effect (void* library, float sampleRate, int blockSize, audioMasterCallback host = nullptr);
    ~Vst2Effect();

    Vst2Effect (const Vst2Effect&) = delete;
    Vst2Effect& operator= (const Vst2Effect&) = delete;

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* pointer = nullptr, float number = 0.0f);

    void setParameter (int index, float value);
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

private:
    AEffect* effect = nullptr;
    float rate;
    int blockSize;
};

} // namespace kelm::test
