#pragma once

#include <string>
#include <vector>

namespace kelm::pluginhost
{

class PluginHost;

/** Audio held in plain vectors: one vector of samples per channel, all of one length. */
struct AudioClip
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int getNumChannels() const { return (int) channels.size(); }
    int getNumSamples() const { return channels.empty() ? 0 : (int) channels.front().size(); }
};

/** The built-in test signals. */
enum class TestSignal
{
    impulse, // one full-scale sample, then silence
    burst,   // 20 ms of white noise at half scale, then silence
    pluck,   // plucked strings at half scale: A3, C4, E4, A4, one every 250 ms
    sine,    // 440 Hz at a quarter of full scale
    silence
};

/** The signal called `name` ("impulse", "burst", "pluck", "sine", "silence"); throws
    std::invalid_argument for any other name. */
TestSignal testSignalFromName (const std::string& name);

/** A test signal of `lengthSeconds`, the same on every channel, and the same on every run. */
AudioClip makeTestSignal (TestSignal signal, double sampleRate, int numChannels, double lengthSeconds);

/** Reads a WAV or AIFF file; throws std::runtime_error when it cannot. */
AudioClip readAudioFile (const std::string& path);

/** Writes a 32-bit floating-point WAV file, replacing any file there; throws
    std::runtime_error when it cannot. */
void writeWavFile (const std::string& path, const AudioClip& clip);

/** A parameter set while rendering, as a host plays automation. */
struct TimedSetting
{
    double seconds = 0.0; // from the start of the rendering
    std::string name;     // name and value as PluginHost::setParameter takes them
    std::string value;
};

/** Renders `input` and then `tailSeconds` of silence through a prepared host, in blocks of the
    sizes in `blockSizes` taken in turn, from the first again after the last (the last block may
    be shorter). The clip's channels feed the plug-in's
    inputs in order; when the clip has fewer, its last channel feeds the remaining inputs. Each
    of `settings` is made before the block that holds its time, in the order given. The result
    has one channel per plug-in output. Throws std::invalid_argument for a setting whose time
    lies outside the rendering. With `atRealTimePace`, each block is handed over when its start
    is due, as an audio device asks for blocks (the plug-in's own threads then have the time
    they have in real use); otherwise as fast as the plug-in renders. */
AudioClip renderClip (PluginHost& host, const AudioClip& input, const std::vector<int>& blockSizes, double tailSeconds,
                      const std::vector<TimedSetting>& settings = {}, bool atRealTimePace = false);

} // namespace kelm::pluginhost
