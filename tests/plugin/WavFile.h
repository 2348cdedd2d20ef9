#pragma once

#include <filesystem>
#include <vector>

namespace kelm::test
{

/** Audio as the end-to-end tests handle it: one vector of samples per channel, all of one
    length. */
struct AudioData
{
    int sampleRate = 48000;
    std::vector<std::vector<float>> channels;

    int getNumChannels() const { return static_cast<int> (channels.size()); }
    int getNumFrames() const { return channels.empty() ? 0 : static_cast<int> (channels.front().size()); }
};

/** Reads a WAV file of 32-bit floating-point samples (plain or extensible format), as the
    headless host writes them; throws std::runtime_error for anything else. */
AudioData readWavFile (const std::filesystem::path& file);

/** Writes the audio as a WAV file of 32-bit floating-point samples; throws std::runtime_error
    when it cannot. */
void writeWavFile (const std::filesystem::path& file, const AudioData& audio);

/** Mean power over every channel of the frames [firstFrame, endFrame), in dB relative to full
    scale; -400 for digital silence. */
double energyDecibels (const AudioData& audio, int firstFrame, int endFrame);

/** The index of the last frame in which any channel is not exactly 0, or -1 for silence. */
int lastNonZeroFrame (const AudioData& audio);

/** True when every sample is a finite number. */
bool isFinite (const AudioData& audio);

} // namespace kelm::test
