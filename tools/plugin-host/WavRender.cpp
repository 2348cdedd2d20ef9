/*
 * Makes or reads an audio clip, renders it through a plug-in host block by block and writes clips
 * to disk. An AudioClip is what passes between the steps: makeTestSignal or readAudioFile produces
 * one, renderClip turns it into another, and writeWavFile stores it. The functions share no state.
 * renderClip takes the sample rate from the clip and does not pass it to the host, so the caller
 * must have prepared the host at that rate.
 */
#include "tools/plugin-host/WavRender.h"

#include "tools/plugin-host/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace kelm::pluginhost
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A small generator of its own, so that the noise is the same with every standard library. */
class NoiseSource
{
public:
    /** Uniform in [-1, 1). */
    float next()
    {
        // Unsigned arithmetic wraps modulo 2^64, which this linear congruential step relies on.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 24 bits, as the low bits of such a generator repeat soonest. A value of 0
        // gives -1, 2^23 gives 0 and the largest, 2^24 - 1, stays just below 1.
        return (float) ((double) (state >> 40) / (double) (1ull << 24) * 2.0 - 1.0);
    }

private:
    // The fixed seed makes each new NoiseSource start the same sequence, which keeps the test
    // signals repeatable.
    std::uint64_t state = 0x853c49e6748fea9bull;
};

void addBurst (std::vector<float>& samples, double sampleRate)
{
    constexpr double burstSeconds = 0.02;
    constexpr float amplitude = 0.5f;
    NoiseSource noise;
    // 960 samples at 48000 Hz, or the whole clip when it is shorter.
    const auto length = std::min (samples.size(), (size_t) std::lround (burstSeconds * sampleRate));

    for (size_t i = 0; i < length; ++i)
        samples[i] = amplitude * noise.next();
}

/** Karplus-Strong strings: a noise-filled delay line of one period, averaged as it recirculates. */
void addPlucks (std::vector<float>& samples, double sampleRate)
{
    constexpr double notesHz[] = { 220.0, 261.63, 329.63, 440.0 };
    constexpr double noteSpacingSeconds = 0.25;
    constexpr float amplitude = 0.5f;
    constexpr float damping = 0.996f;
    NoiseSource noise;
    const auto spacing = (size_t) std::lround (noteSpacingSeconds * sampleRate);

    // At 48000 Hz the spacing is 12000 samples, so a clip of one second gets notes at 0, 12000,
    // 24000 and 36000; the fifth would start at its end.
    for (size_t note = 0; note * spacing < samples.size(); ++note)
    {
        // 220 Hz at 48000 Hz gives 218 samples. The notes repeat after the fourth, and the minimum
        // of 2 leaves the averaging below two different cells.
        const auto period = std::max<size_t> (2, (size_t) std::lround (sampleRate / notesHz[note % std::size (notesHz)]));
        std::vector<float> line (period);

        for (auto& sample : line)
            sample = amplitude * noise.next();

        // Each string rings on to the end of the clip and is added to those before it, so the sum
        // can exceed one string's amplitude.
        for (size_t i = note * spacing, position = 0; i < samples.size(); ++i, position = (position + 1) % period)
        {
            const auto next = line[(position + 1) % period];
            samples[i] += line[position];
            // The cell just played is replaced by the damped mean of itself and its neighbour: 0.4
            // and 0.2 become 0.2988. At the last cell the neighbour is cell 0, already renewed in
            // this pass.
            line[position] = damping * 0.5f * (line[position] + next);
        }
    }
}

void addSine (std::vector<float>& samples, double sampleRate)
{
    constexpr double frequencyHz = 440.0;
    constexpr float amplitude = 0.25f;

    // The phase is computed from the index each time, so rounding errors do not build up over a
    // long clip.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (2.0 * pi * frequencyHz * (double) i / sampleRate);
}
} // namespace

//==============================================================================
TestSignal testSignalFromName (const std::string& name)
{
    if (name == "impulse")
        return TestSignal::impulse;
    if (name == "burst")
        return TestSignal::burst;
    if (name == "pluck")
        return TestSignal::pluck;
    if (name == "sine")
        return TestSignal::sine;
    if (name == "silence")
        return TestSignal::silence;

    // The names must match exactly, including case; the list in this message has to follow the
    // comparisons above.
    throw std::invalid_argument ("no test signal \"" + name + "\"; there are impulse, burst, pluck, sine, silence");
}

AudioClip makeTestSignal (TestSignal signal, double sampleRate, int numChannels, double lengthSeconds)
{
    // The negated comparisons also reject NaN, for which a plain "<= 0" would be false. A length
    // of zero and zero channels are accepted.
    if (! (sampleRate > 0.0) || ! (lengthSeconds >= 0.0) || numChannels < 0)
        throw std::invalid_argument ("a test signal needs a positive rate, a length and a channel count");

    std::vector<float> samples ((size_t) std::lround (lengthSeconds * sampleRate), 0.0f);

    // There is no default case: a new enumerator without a case here would yield silence.
    switch (signal)
    {
        case TestSignal::impulse:
            if (! samples.empty())
                samples[0] = 1.0f;
            break;
        case TestSignal::burst: addBurst (samples, sampleRate); break;
        case TestSignal::pluck: addPlucks (samples, sampleRate); break;
        case TestSignal::sine: addSine (samples, sampleRate); break;
        case TestSignal::silence: break;
    }

    return { sampleRate, std::vector<std::vector<float>> ((size_t) numChannels, samples) };
}

//==============================================================================
AudioClip readAudioFile (const std::string& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::AudioFormatManager formats;
    // Until formats are registered the manager knows none, and createReaderFor would return null
    // for any file.
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw std::runtime_error ("cannot read audio from " + file.getFullPathName().toStdString());

    const auto numSamples = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, numSamples);

    if (reader->lengthInSamples > std::numeric_limits<int>::max() || ! reader->read (&buffer, 0, numSamples, 0, true, true))
        throw std::runtime_error ("cannot read audio from " + file.getFullPathName().toStdString());

    AudioClip clip { reader->sampleRate, {} };

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        clip.channels.emplace_back (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + numSamples);

    return clip;
}

void writeWavFile (const std::string& path, const AudioClip& clip)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto cannotWrite = [&file] { return std::runtime_error ("cannot write " + file.getFullPathName().toStdString()); };

    // Tested before the old file is deleted, so a clip without channels leaves that file in place.
    if (clip.getNumChannels() == 0)
        throw std::runtime_error ("no channels to write to " + file.getFullPathName().toStdString());

    // juce::FileOutputStream writes on at the end of an existing file, so the old one has to go
    // first.
    if (file.exists() && ! file.deleteFile())
        throw cannotWrite();

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        throw cannotWrite();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), clip.sampleRate, (unsigned int) clip.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        throw cannotWrite();

    // Must follow the null test: a failed createWriterFor leaves the stream with us, a successful
    // one makes the writer delete it, and keeping it here too would delete it twice.
    stream.release(); // the writer owns the stream now

    std::vector<const float*> channels;

    for (const auto& channel : clip.channels)
        channels.push_back (channel.data());

    // The sample count is that of the first channel, so the other channels must be at least as
    // long.
    if (! writer->writeFromFloatArrays (channels.data(), clip.getNumChannels(), clip.getNumSamples()))
        throw cannotWrite();
}

//==============================================================================
AudioClip renderClip (PluginHost& host, const AudioClip& input, const std::vector<int>& blockSizes, double tailSeconds,
                      const std::vector<TimedSetting>& settings, bool atRealTimePace)
{
    // Emptiness is tested first because min_element has nothing to point to in an empty list. A
    // block size of 0 would keep the loop below from advancing.
    if (blockSizes.empty() || *std::min_element (blockSizes.begin(), blockSizes.end()) <= 0 || ! (tailSeconds >= 0.0))
        throw std::invalid_argument ("rendering needs positive block sizes and a tail length");
    const int blockSize = *std::max_element (blockSizes.begin(), blockSizes.end());

    const auto numInputs = host.getNumInputChannels();
    const auto numOutputs = host.getNumOutputChannels();
    const auto inputLength = input.getNumSamples();
    const auto totalLength = inputLength + (int) std::lround (tailSeconds * input.sampleRate);
    // Stays a double, so a very large time can be compared with the length without overflowing an
    // int.
    const auto sampleOf = [&input] (const TimedSetting& setting) { return std::round (setting.seconds * input.sampleRate); };

    // Checks the settings before the first block, so a bad one throws before the plug-in is
    // changed. With 72000 samples at 48000 Hz, 1.5 s falls on sample 72000 and is refused.
    for (const auto& setting : settings)
        if (! (setting.seconds >= 0.0) || sampleOf (setting) >= totalLength)
            throw std::invalid_argument ("the setting of " + setting.name + " at " + std::to_string (setting.seconds)
                                         + " s lies outside the rendering");

    // Inputs and outputs share these buffers, hence the larger count; they hold the largest block
    // and are not resized, so the pointers taken below stay valid.
    std::vector<std::vector<float>> block ((size_t) std::max ({ numInputs, numOutputs, 1 }),
                                           std::vector<float> ((size_t) blockSize));
    std::vector<float*> blockChannels;

    for (auto& channel : block)
        blockChannels.push_back (channel.data());

    AudioClip output { input.sampleRate,
                       std::vector<std::vector<float>> ((size_t) numOutputs, std::vector<float> ((size_t) totalLength)) };

    size_t nextSize = 0;
    const auto began = std::chrono::steady_clock::now();

    for (int start = 0, length = 0; start < totalLength; start += length)
    {
        // Due times count from the start of the rendering, so sleep errors do not add up; a late
        // block goes out at once.
        if (atRealTimePace)
            std::this_thread::sleep_until (began
                                           + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                               std::chrono::duration<double> (start / input.sampleRate)));

        // Sizes 64 and 128 over 300 samples give blocks of 64, 128, 64 and 44.
        length = std::min (blockSizes[nextSize], totalLength - start);
        nextSize = (nextSize + 1) % blockSizes.size();

        // The block ranges do not overlap and leave no gap, so each setting is made once. One due
        // at sample 100 in a block from 64 to 191 takes effect from 64.
        for (const auto& setting : settings)
            if (const auto at = sampleOf (setting); at >= start && at < start + length)
                host.setParameter (setting.name, setting.value);

        for (size_t channel = 0; channel < block.size(); ++channel)
        {
            auto& samples = block[channel];
            // The previous block's output is still in here and would otherwise be fed back as
            // input; the zeros also supply the tail.
            std::fill (samples.begin(), samples.end(), 0.0f);

            if ((int) channel < numInputs && input.getNumChannels() > 0 && start < inputLength)
            {
                const auto& source = input.channels[std::min (channel, input.channels.size() - 1)];
                // Stops at the end of the input: with 100 input samples, a block of 128 from 64
                // gets 36 samples and then 92 zeros.
                std::copy (source.begin() + start, source.begin() + std::min (start + length, inputLength), samples.begin());
            }
        }

        host.processBlock (blockChannels.data(), (int) blockChannels.size(), length);

        // Output is stored at its block's own position, so any latency of the plug-in remains in
        // the result.
        for (int channel = 0; channel < numOutputs; ++channel)
            std::copy_n (block[(size_t) channel].begin(), length, output.channels[(size_t) channel].begin() + start);
    }

    return output;
}

} // namespace kelm::pluginhost
