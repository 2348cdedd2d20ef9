// The plug-in state a host keeps in its projects, through the built modules: round trips,
// the same chunk in both formats, and corrupted states.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/TestNoise.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelm::test
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr int sampleRate = 48000;

// The VST2-compatible VST3 state: the "VstW" header, the fxBank header, the plug-in's chunk,
// then JUCE's private-data trailer.
constexpr std::size_t vstwHeaderSize = 16;
constexpr std::size_t bankHeaderSize = 160;
constexpr std::size_t vst3ChunkOffset = vstwHeaderSize + bankHeaderSize;
constexpr std::size_t bankByteSizeOffset = vstwHeaderSize + 4;
constexpr std::size_t bankChunkSizeOffset = vstwHeaderSize + 156;
// At the very end: the trailer's 64-bit length, then its 15-character identifier.
constexpr std::size_t trailerLengthFromEnd = 8 + 15;

std::uint32_t bigEndianAt (const Bytes& bytes, std::size_t offset)
{
    return (std::uint32_t (bytes[offset]) << 24) | (std::uint32_t (bytes[offset + 1]) << 16)
           | (std::uint32_t (bytes[offset + 2]) << 8) | std::uint32_t (bytes[offset + 3]);
}

void putBigEndian (Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (24 - 8 * i));
}

void putLittleEndian (Bytes& bytes, std::size_t offset, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));
}

Bytes littleEndian (std::uint32_t value)
{
    Bytes bytes (4);
    putLittleEndian (bytes, 0, value, 4);
    return bytes;
}

Bytes littleEndianFloat (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return littleEndian (bits);
}

Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

Bytes slice (const Bytes& bytes, std::size_t begin, std::size_t end)
{
    return { bytes.begin() + static_cast<std::ptrdiff_t> (begin), bytes.begin() + static_cast<std::ptrdiff_t> (end) };
}

/** The VST3 state with its chunk replaced. The bank's data is the chunk and JUCE's trailer; its
    sizes follow the new chunk. */
Bytes withChunk (const Bytes& vst3State, std::size_t oldChunkSize, const Bytes& chunk)
{
    auto state = concat (
        { slice (vst3State, 0, vst3ChunkOffset), chunk, slice (vst3State, vst3ChunkOffset + oldChunkSize, vst3State.size()) });
    const auto dataSize = static_cast<std::uint32_t> (state.size() - vst3ChunkOffset);
    putBigEndian (state, bankByteSizeOffset, static_cast<std::uint32_t> (bankHeaderSize - 8) + dataSize);
    putBigEndian (state, bankChunkSizeOffset, dataSize);
    return state;
}

/** Every setting a test gives the plug-in before it saves a state. */
const std::vector<std::string> roomAtQuarterMix { "--set-text", "Program=Room", "--set", "Mix=0.25" };

/** Saves the state of a new instance of the module set with the arguments. */
Bytes saveState (const HostSession& session, const PluginModule& module, const std::vector<std::string>& settings)
{
    auto command = std::vector<std::string> { module.path.string() };
    command.insert (command.end(), settings.begin(), settings.end());
    command.insert (command.end(), { "--state-out", session.file ("saved.bin").string() });
    const auto result = session.run (command);
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    return session.readBytes ("saved.bin");
}

/** "Program" and "Mix" of a new instance of the module given the state. */
std::pair<std::string, std::string> restoredSettings (const HostSession& session, const PluginModule& module, const Bytes& state)
{
    session.writeBytes ("restore.bin", state);
    const auto result = session.run ({ module.path.string(), "--state-in", session.file ("restore.bin").string(), "--list" });
    EXPECT_EQ (result.exitCode, 0) << result.errors;

    std::pair<std::string, std::string> settings;
    for (const auto& parameter : parseParameterList (result.output))
    {
        if (parameter.name == "Program")
            settings.first = parameter.currentText;
        else if (parameter.name == "Mix")
            settings.second = parameter.currentText;
    }
    return settings;
}

std::pair<std::string, std::string> settingsOf (const std::string& program, const std::string& mix)
{
    return { program, mix };
}

/** A new instance of the module given the state still plays: a burst comes back as finite,
    audible sound. */
void expectWorksAfter (const HostSession& session, const PluginModule& module, const Bytes& state, const std::string& what)
{
    session.writeBytes ("restore.bin", state);
    const auto output = session.file ("after-state.wav");
    const auto result = session.run ({ module.path.string(), "--state-in", session.file ("restore.bin").string(), "--signal",
                                       "burst", "--length", "0.2", "--out", output.string() });
    ASSERT_EQ (result.exitCode, 0) << what << ": " << result.errors;

    const auto audio = readWavFile (output);
    EXPECT_TRUE (isFinite (audio)) << what;
    EXPECT_GT (energyDecibels (audio, 0, audio.getNumFrames()), -90.0) << what;
}

class PluginStateTest : public PluginModuleTest
{
};

//==============================================================================
/** Short-time levels of a burst's response: the first 20 ms (the dry signal and the first
    reflections, which depend on "Mix" and repeat exactly from run to run) and a window of the
    late tail (which depends on the program; the late reverb's noise differs from run to run,
    so only its level is compared). */
struct ResponseProfile
{
    double onsetDb = 0.0;
    double tailDb = 0.0;

    static constexpr double onsetToleranceDb = 0.1;
    static constexpr double tailToleranceDb = 3.0;

    static ResponseProfile of (const AudioData& output, int onsetFrame)
    {
        const auto ms = [] (int milliseconds) { return milliseconds * sampleRate / 1000; };
        return { energyDecibels (output, onsetFrame, onsetFrame + ms (20)),
                 energyDecibels (output, onsetFrame + ms (270), onsetFrame + ms (520)) };
    }

    bool matches (const ResponseProfile& other) const
    {
        return std::abs (onsetDb - other.onsetDb) <= onsetToleranceDb && std::abs (tailDb - other.tailDb) <= tailToleranceDb;
    }
};

std::ostream& operator<< (std::ostream& stream, const ResponseProfile& profile)
{
    return stream << "onset " << profile.onsetDb << " dB, tail " << profile.tailDb << " dB";
}

TEST_P (PluginStateTest, ARestoredStateGivesTheSameSettingsAndSound)
{
    // A second of silence first, so that the engine has taken up every change before the burst.
    const int onset = sampleRate;
    writeWavFile (session.file ("burst.wav"), makeNoise (2, onset, sampleRate / 50, 0.5f, sampleRate));
    const std::vector<std::string> playBurst { "--in",        session.file ("burst.wav").string(), "--tail", "0.6",
                                               "--state-out", session.file ("state.bin").string() };

    auto setAndSave = roomAtQuarterMix;
    setAndSave.insert (setAndSave.end(), playBurst.begin(), playBurst.end());
    const auto original = ResponseProfile::of (render (setAndSave), onset);
    const auto state = session.readBytes ("state.bin");

    auto restoreAndPlay = std::vector<std::string> { "--state-in", session.file ("state.bin").string() };
    restoreAndPlay.insert (restoreAndPlay.end(), playBurst.begin(), playBurst.end() - 2);
    const auto restored = ResponseProfile::of (render (restoreAndPlay), onset);
    const auto untouched = ResponseProfile::of (render (std::vector<std::string> (playBurst.begin(), playBurst.end() - 2)), onset);

    EXPECT_EQ (restoredSettings (session, module(), state), settingsOf ("Room", "25.0 %"));
    EXPECT_TRUE (restored.matches (original)) << "restored: " << restored << "; saved: " << original;
    EXPECT_FALSE (untouched.matches (original)) << "the comparison cannot tell settings apart";
}

TEST_P (PluginStateTest, EveryProgramSurvivesARoundTrip)
{
    for (const auto& program : programNames)
    {
        const auto state = saveState (session, module(), { "--set-text", "Program=" + program, "--set", "Mix=0.6" });
        EXPECT_EQ (restoredSettings (session, module(), state), settingsOf (program, "60.0 %"));
    }
}

TEST_P (PluginStateTest, MalformedStatesLeaveTheInstanceAsItWas)
{
    // The malformed chunks are made from a valid one for "Room" at 25 %: anything that applied
    // part of them would move the instance away from its start, "Hall" at 100 %.
    const auto valid = saveState (session, vst2Module(), roomAtQuarterMix);
    ASSERT_GE (valid.size(), 44u);
    const std::size_t nameLengthOffset = 40;

    const Bytes randomBytes = TestNoise (7).bytes (256);

    auto hugeCount = valid;
    putLittleEndian (hugeCount, 12, 0x7FFFFFFF, 4);
    auto negativeCount = valid;
    putLittleEndian (negativeCount, 12, 0xFFFFFFFB, 4);
    auto hugeNameLength = valid;
    putLittleEndian (hugeNameLength, nameLengthOffset, 0x7FFFFFF0, 4);
    auto foreignMagic = valid;
    foreignMagic[0] = 'X';
    auto foreignCode = valid;
    foreignCode[4] = '3';

    const std::vector<std::pair<std::string, Bytes>> cases {
        { "empty", {} },
        { "4 bytes", slice (valid, 0, 4) },
        { "10 bytes", slice (valid, 0, 10) },
        { "foreign magic", foreignMagic },
        { "foreign plug-in code", foreignCode },
        { "huge count", hugeCount },
        { "negative count", negativeCount },
        { "state block cut short", slice (valid, 0, 28) },
        { "huge name length", hugeNameLength },
        { "random bytes", randomBytes },
    };

    // A VST3 host hands over the chunk inside its VST2-compatible state; the raw chunk is tried
    // too (JUCE's VST3 client passes on what has no such header).
    const auto vst3State = module().isVst3 ? saveState (session, module(), roomAtQuarterMix) : Bytes();

    for (const auto& [name, chunk] : cases)
    {
        std::vector<std::pair<std::string, Bytes>> forms { { name, chunk } };
        if (module().isVst3)
            forms.emplace_back (name + " in a VST3 state", withChunk (vst3State, valid.size(), chunk));

        for (const auto& [what, state] : forms)
        {
            EXPECT_EQ (restoredSettings (session, module(), state), settingsOf ("Hall", "100.0 %")) << what;
            expectWorksAfter (session, module(), state, what);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginStateTest, ::testing::ValuesIn (bothModules()), moduleName);

//==============================================================================
/** The two modules side by side. */
class PluginStateFormatsTest : public ::testing::Test
{
protected:
    HostSession session;
};

TEST_F (PluginStateFormatsTest, TheVst3StateCarriesTheVst2Chunk)
{
    const auto vst2Chunk = saveState (session, vst2Module(), roomAtQuarterMix);
    const auto vst3State = saveState (session, vst3Module(), roomAtQuarterMix);
    ASSERT_GT (vst3State.size(), vst3ChunkOffset + vst2Chunk.size());

    EXPECT_EQ (bigEndianAt (vst3State, 0), 0x56737457u);                                          // "VstW"
    EXPECT_EQ (bigEndianAt (vst3State, vstwHeaderSize), 0x43636E4Bu);                             // "CcnK"
    EXPECT_EQ (bigEndianAt (vst3State, vstwHeaderSize + 8), 0x46424368u);                         // "FBCh": opaque chunk
    EXPECT_EQ (bigEndianAt (vst3State, vstwHeaderSize + 16), 0x4F4D4232u);                        // the VST2 id, "OMB2"
    EXPECT_EQ (bigEndianAt (vst3State, vstwHeaderSize + 20), 0x020201u);                          // version 2.2.1
    EXPECT_EQ (bigEndianAt (vst3State, bankChunkSizeOffset), vst3State.size() - vst3ChunkOffset); // with JUCE's trailer
    EXPECT_EQ (slice (vst3State, vst3ChunkOffset, vst3ChunkOffset + vst2Chunk.size()), vst2Chunk);
}

TEST_F (PluginStateFormatsTest, TheChunkHoldsHeaderAndBothValues)
{
    const auto chunk = saveState (session, vst2Module(), roomAtQuarterMix);
    ASSERT_GE (chunk.size(), 44u);

    const auto expectedStart = concat ({
        { 0x4D, 0x4C, 0x45, 0x4B }, // magic, "MLEK" on disk
        { 0x32, 0x42, 0x4D, 0x4F }, // plug-in code "OMB2"
        { 0x01, 0x02, 0x02, 0x00 }, // version 2.2.1
        littleEndian (2),           // parameter count
        littleEndian (0),
        littleEndianFloat (1.0f), // "Program": Room
        littleEndian (1),
        littleEndianFloat (25.0f),                          // "Mix": 25 %
        { 0x3F, 0x47, 0x43, 0x09, 0x4A, 0xAF, 0x04, 0x87 }, // program-name tag
    });
    EXPECT_EQ (slice (chunk, 0, 40), expectedStart);

    const auto nameLength = slice (chunk, 40, 44);
    EXPECT_EQ (nameLength, littleEndian (static_cast<std::uint32_t> (chunk.size() - 44)));
}

TEST_F (PluginStateFormatsTest, EachModuleReadsTheOthersState)
{
    // Hosts load VST2 projects of the product with the VST3 module; the VST3 module reads the
    // bare chunk, and the VST2 module the chunk inside a VST3 state.
    const auto vst2Chunk = saveState (session, vst2Module(), roomAtQuarterMix);
    const auto vst3State = saveState (session, vst3Module(), roomAtQuarterMix);
    const auto innerChunk = slice (vst3State, vst3ChunkOffset, vst3ChunkOffset + vst2Chunk.size());

    EXPECT_EQ (restoredSettings (session, vst3Module(), vst2Chunk), settingsOf ("Room", "25.0 %"));
    EXPECT_EQ (restoredSettings (session, vst2Module(), innerChunk), settingsOf ("Room", "25.0 %"));
}

TEST_F (PluginStateFormatsTest, AVst3StateWithACorruptTrailerKeepsItsChunk)
{
    // JUCE trusts the trailer's length; a corrupt one must neither crash the host nor cost the
    // user the plug-in's own settings, which sit intact before it.
    const auto state = saveState (session, vst3Module(), roomAtQuarterMix);
    ASSERT_GT (state.size(), trailerLengthFromEnd);
    const auto lengthOffset = state.size() - trailerLengthFromEnd;

    const std::vector<std::uint64_t> corruptLengths { 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFF00ull, 0x100000000ull,
                                                      static_cast<std::uint64_t> (state.size()) };
    for (const auto length : corruptLengths)
    {
        auto mutated = state;
        putLittleEndian (mutated, lengthOffset, length, 8);
        const auto what = "trailer length " + std::to_string (length);

        EXPECT_EQ (restoredSettings (session, vst3Module(), mutated), settingsOf ("Room", "25.0 %")) << what;
        expectWorksAfter (session, vst3Module(), mutated, what);
    }
}

} // namespace
} // namespace kelm::test
