/*
 * Converts between WAV bytes and per-channel float vectors, and measures the result. Reading loads
 * the whole file, then walks its chunks until the first data chunk, which needs a format chunk
 * before it because the channel count decides how samples are split. Writing builds the complete
 * file in memory before opening the target. The byte helpers assemble values explicitly, so the
 * host's byte order does not matter. The measuring functions take the frame count from the first
 * channel and index the others with it.
 */
#include "tests/plugin/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kelm::test
{

namespace
{
constexpr std::uint16_t floatFormat = 3;
constexpr std::uint16_t extensibleFormat = 0xFFFE;

// Goes from the highest byte down: 80 BB 00 00 gives 0x0000BB80, or 48000. The cast to an unsigned
// byte keeps values from 0x80 up from being sign-extended over the rest. The caller must ensure
// that four bytes exist at the offset.
std::uint32_t readUint32 (const std::vector<char>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t> (bytes[offset + static_cast<std::size_t> (i)]);
    return value;
}

std::uint16_t readUint16 (const std::vector<char>& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t> (static_cast<std::uint8_t> (bytes[offset])
                                       | (static_cast<std::uint8_t> (bytes[offset + 1]) << 8));
}

void appendUint32 (std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<char> ((value >> (8 * i)) & 0xFF));
}

void appendUint16 (std::string& out, std::uint16_t value)
{
    out.push_back (static_cast<char> (value & 0xFF));
    out.push_back (static_cast<char> (value >> 8));
}

// Being noreturn lets readWavFile end in a call to it without returning a value.
[[noreturn]] void fail (const std::filesystem::path& file, const std::string& why)
{
    throw std::runtime_error (file.string() + ": " + why);
}
} // namespace

AudioData readWavFile (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    if (! stream)
        fail (file, "cannot be read");
    const std::vector<char> bytes { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };

    // The size test comes first, so the comparisons stay inside the buffer even for an empty file.
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        fail (file, "not a WAV file");

    AudioData audio;
    int numChannels = 0;
    bool haveFormat = false;

    for (std::size_t offset = 12; offset + 8 <= bytes.size();)
    {
        const std::string id (bytes.data() + offset, 4);
        const std::size_t size = readUint32 (bytes, offset + 4);
        const std::size_t body = offset + 8;
        if (body + size > bytes.size())
            fail (file, "chunk \"" + id + "\" runs past the end");

        if (id == "fmt ")
        {
            if (size < 16)
                fail (file, "short format chunk");
            auto format = readUint16 (bytes, body);
            numChannels = readUint16 (bytes, body + 2);
            audio.sampleRate = static_cast<int> (readUint32 (bytes, body + 4));
            const auto bitsPerSample = readUint16 (bytes, body + 14);
            // The tag lies at bytes 24 and 25 of the chunk, hence the minimum size of 26. A
            // shorter extensible chunk keeps its outer tag and is rejected below.
            if (format == extensibleFormat && size >= 26)
                format = readUint16 (bytes, body + 24); // the sub-format GUID starts with the format tag
            if (format != floatFormat || bitsPerSample != 32 || numChannels <= 0)
                fail (file, "not 32-bit floating point");
            haveFormat = true;
        }
        else if (id == "data")
        {
            // Without a format the channel count is still 0, and the division below would be by
            // zero.
            if (! haveFormat)
                fail (file, "data before format");
            // Rounds down, so a trailing partial frame is dropped: 20 bytes of stereo give 2
            // frames.
            const auto frames = size / (4 * static_cast<std::size_t> (numChannels));
            audio.channels.assign (static_cast<std::size_t> (numChannels), std::vector<float> (frames));
            for (std::size_t frame = 0; frame < frames; ++frame)
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    // Samples are interleaved by frame: in stereo, channel 1 of frame 3 starts 4 *
                    // (3 * 2 + 1) = 28 bytes into the body.
                    const auto sampleOffset =
                        body + 4 * (frame * static_cast<std::size_t> (numChannels) + static_cast<std::size_t> (channel));
                    const auto bits = readUint32 (bytes, sampleOffset);
                    float sample = 0.0f;
                    // Copies the bit pattern rather than converting the number: 0x3F800000 becomes
                    // 1.0.
                    std::memcpy (&sample, &bits, sizeof (sample));
                    audio.channels[static_cast<std::size_t> (channel)][frame] = sample;
                }
            return audio;
        }

        // A 5-byte chunk with its body at 20 is followed by the next header at 26.
        offset = body + size + (size & 1); // chunks are padded to even sizes
    }

    fail (file, "no data chunk");
}

void writeWavFile (const std::filesystem::path& file, const AudioData& audio)
{
    const auto numChannels = static_cast<std::uint16_t> (audio.getNumChannels());
    const auto frames = static_cast<std::uint32_t> (audio.getNumFrames());
    const std::uint32_t dataSize = frames * numChannels * 4u;

    std::string out;
    out += "RIFF";
    // Counts everything after this field: "WAVE", the format chunk and the data chunk with their
    // headers. 100 stereo frames hold 800 bytes, giving 836 here and a file of 844. Data sizes are
    // multiples of 4, so no padding byte is needed.
    appendUint32 (out, 4 + (8 + 16) + (8 + dataSize));
    out += "WAVEfmt ";
    appendUint32 (out, 16);
    appendUint16 (out, floatFormat);
    appendUint16 (out, numChannels);
    appendUint32 (out, static_cast<std::uint32_t> (audio.sampleRate));
    appendUint32 (out, static_cast<std::uint32_t> (audio.sampleRate) * numChannels * 4u);
    appendUint16 (out, static_cast<std::uint16_t> (numChannels * 4));
    appendUint16 (out, 32);
    out += "data";
    appendUint32 (out, dataSize);

    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (const auto& channel : audio.channels)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &channel[frame], sizeof (bits));
            appendUint32 (out, bits);
        }

    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream.write (out.data(), static_cast<std::streamsize> (out.size()));
    // A failed open leaves the stream in an error state too, so one check covers both.
    if (! stream)
        fail (file, "cannot be written");
}

double energyDecibels (const AudioData& audio, int firstFrame, int endFrame)
{
    // Clamping lets callers pass a range that reaches beyond the audio; frames outside it do not
    // count towards the mean.
    firstFrame = std::max (firstFrame, 0);
    endFrame = std::min (endFrame, audio.getNumFrames());
    double sum = 0.0;
    long count = 0;
    for (const auto& channel : audio.channels)
        for (int frame = firstFrame; frame < endFrame; ++frame)
        {
            const double sample = channel[static_cast<std::size_t> (frame)];
            sum += sample * sample;
            ++count;
        }
    // A constant 0.1 has a mean square of 0.01, which is -20 dB. An empty range also gives -400,
    // which avoids dividing by zero or taking the logarithm of 0.
    return count > 0 && sum > 0.0 ? 10.0 * std::log10 (sum / static_cast<double> (count)) : -400.0;
}

int lastNonZeroFrame (const AudioData& audio)
{
    int last = -1;
    // Each channel is searched backwards only as far as the latest frame found so far, since an
    // earlier one could not change the result.
    for (const auto& channel : audio.channels)
        for (int frame = audio.getNumFrames() - 1; frame > last; --frame)
            if (channel[static_cast<std::size_t> (frame)] != 0.0f)
            {
                last = frame;
                break;
            }
    return last;
}

bool isFinite (const AudioData& audio)
{
    return std::all_of (audio.channels.begin(), audio.channels.end(),
                        [] (const std::vector<float>& channel)
                        { return std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }); });
}

} // namespace kelm::test
