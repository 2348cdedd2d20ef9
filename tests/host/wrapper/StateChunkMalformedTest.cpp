// Host chunks are outside input: projects get truncated, corrupted and edited. Every malformed
// chunk must be refused without a throw and leave the instance exactly as it was.

#include "host/wrapper/ProcessorWrapper.h"

#include "tests/support/MessageDelivery.h"
#include "tests/support/StateChunkBytes.h"
#include "tests/support/TestNoise.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

// One value per parameter: the good-chunk test compares the whole of values() with this vector, so
// its length must match FakeProcessor::parameterCount.
const std::vector<float> incoming { -40.0f, 0.0f, 0.0f, 50.0f, 99.0f };

// Ends right after a valid state block. The name cases append a broken name to it, so refusing
// them without a change shows that the values are not applied before the rest of the chunk has
// been checked.
ChunkBytes validHead()
{
    ChunkBytes chunk;
    chunk.header (testPluginCode).stateBlock (incoming);
    return chunk;
}

// Only the pointer to the description is kept, so it must be a string literal or outlive the case.
// SCOPED_TRACE prints it to tell which chunk failed.
struct MalformedChunk
{
    const char* description;
    std::vector<std::uint8_t> bytes;
};

// The cases work inwards through the format, from header to value count, values and name, with the
// parts before the broken one left valid so that the reader gets as far as the check in question.
// A case added here is picked up by both tests that loop over the list.
std::vector<MalformedChunk> malformedChunks()
{
    const auto code = testPluginCode;
    const auto nameTag = ProcessorWrapper::programNameTag;
    std::vector<MalformedChunk> chunks;

    chunks.push_back ({ "empty", {} });
    chunks.push_back ({ "4 bytes", ChunkBytes().u32 (0x4B454C4Du).bytes });
    chunks.push_back ({ "10 bytes", [&]
                        {
                            auto b = ChunkBytes().header (code).bytes;
                            b.resize (10);
                            return b;
                        }() });
    chunks.push_back ({ "header only", ChunkBytes().header (code).bytes });
    // The first word is that of the 4-byte case with its bytes reversed, so this also catches a
    // mix-up of byte order. The code and the block behind it are good.
    chunks.push_back ({ "foreign magic", ChunkBytes().u32 (0x4D4C454Bu).u32 (code).u32 (0x020201).stateBlock (incoming).bytes });
    chunks.push_back ({ "foreign code", ChunkBytes().header (0x41424344u).stateBlock (incoming).bytes });
    // The count must be held against the bytes left before anything is reserved or multiplied: 4 *
    // 0x7FFFFFFF cut to 32 bits is -4, which would pass a signed size check.
    chunks.push_back ({ "huge count", ChunkBytes().header (code).i32 (0x7FFFFFFF).i32 (0).f32 (1.0f).bytes });
    chunks.push_back ({ "negative count", ChunkBytes().header (code).i32 (-5).i32 (0).f32 (1.0f).bytes });
    chunks.push_back ({ "count beyond the values", ChunkBytes().header (code).i32 (6).i32 (0).f32 (-40.0f).bytes });
    // Losing 3 bytes leaves the last 4-byte float with a single byte, although the count still
    // promises it.
    chunks.push_back ({ "block cut inside a value", [&]
                        {
                            auto b = validHead().bytes;
                            b.resize (b.size() - 3);
                            return b;
                        }() });
    chunks.push_back ({ "huge name length", validHead().u64 (nameTag).u32 (0x7FFFFFF0u).text ("abc").bytes });
    // Read as a signed number this length is -16, which is less than the bytes left; the case
    // above stays positive when signed. Together they need an unsigned comparison without
    // overflow.
    chunks.push_back ({ "name length with the top bit", validHead().u64 (nameTag).u32 (0xFFFFFFF0u).text ("abc").bytes });
    chunks.push_back ({ "name cut short", validHead().u64 (nameTag).u32 (10).text ("Hall").bytes });
    chunks.push_back ({ "name length cut short", validHead().u64 (nameTag).raw ({ 4, 0 }).bytes });
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte, and 0xFF does not occur in
    // UTF-8 at all.
    chunks.push_back ({ "name not UTF-8", validHead().u64 (nameTag).u32 (3).raw ({ 0xC3, 0x28, 0xFF }).bytes });
    // These two bytes would decode to 0x3C, which fits in one byte; UTF-8 allows only the shortest
    // form.
    chunks.push_back ({ "name with an overlong form", validHead().u64 (nameTag).u32 (2).raw ({ 0xC0, 0xBC }).bytes });
    chunks.push_back ({ "name with a surrogate", validHead().u64 (nameTag).u32 (3).raw ({ 0xED, 0xA0, 0x80 }).bytes });
    chunks.push_back ({ "name past U+10FFFF", validHead().u64 (nameTag).u32 (4).raw ({ 0xF4, 0x90, 0x80, 0x80 }).bytes });
    // Seeds 1 to 4 give 64, 128, 192 and 256 bytes. Fixed seeds make a failure repeatable.
    for (unsigned seed = 1; seed <= 4; ++seed)
        chunks.push_back ({ "random bytes", TestNoise (seed).bytes (64 * seed) });
    // The good header carries the reader past the magic and code checks, so the noise is taken as
    // counts and values.
    chunks.push_back ({ "random bytes behind a good header", [&]
                        {
                            auto b = ChunkBytes().header (code).bytes;
                            const auto noise = TestNoise (99).bytes (200);
                            b.insert (b.end(), noise.begin(), noise.end());
                            return b;
                        }() });
    return chunks;
}

// Starts each test from a state that differs from the defaults and from the incoming values, so
// that both a reset and a partly applied chunk would show.
class StateChunkMalformedTest : public WrapperTest
{
protected:
    StateChunkMalformedTest()
    {
        processor->setParameterValue (FakeProcessor::gainIndex, -3.0f, nullptr, false);
        processor->setParameterValue (FakeProcessor::amountIndex, 12.0f, nullptr, false);
        processor->setCurrentPresetName ("Before");
        // The lambda reads the member at each call, so a test moves the wrapper's time by
        // assigning to clock, without waiting.
        wrapper->setMillisecondClock ([this] { return clock; });
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (int index = 0; index < FakeProcessor::parameterCount; ++index)
            result.push_back (processor->getParameterValue (index));
        return result;
    }

    std::shared_ptr<ManagedFakeProcessor> processor = std::make_shared<ManagedFakeProcessor>();
    // Must stay declared after processor, which its initialiser uses.
    std::unique_ptr<ProcessorWrapper> wrapper = makeWrapper (processor);
    std::uint32_t clock = 5000;
};

TEST_F (StateChunkMalformedTest, EveryMalformedChunkIsRefusedAndChangesNothing)
{
    const auto before = values();
    const ProcessorEventCounts events (*processor);

    for (const auto& chunk : malformedChunks())
    {
        SCOPED_TRACE (chunk.description);

        juce::MemoryInputStream input (chunk.bytes.data(), chunk.bytes.size(), false);
        // Starts as true so that a read that throws, and so assigns nothing, fails the next check
        // as well.
        bool accepted = true;
        EXPECT_NO_THROW (accepted = wrapper->readStateChunk (input));
        EXPECT_FALSE (accepted);

        // The same bytes again through the host's entry point. It returns no result, so the
        // refusal can only be seen from the unchanged values and name.
        EXPECT_NO_THROW (wrapper->setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size())));
        EXPECT_EQ (values(), before);
        EXPECT_EQ (processor->getCurrentPresetName(), "Before");
    }

    EXPECT_EQ (events.stateChanges, 0);
}

TEST_F (StateChunkMalformedTest, TheInstanceKeepsWorkingAfterARefusedChunk)
{
    const auto chunks = malformedChunks();
    for (const auto& chunk : chunks)
        wrapper->setStateInformation (chunk.bytes.data(), static_cast<int> (chunk.bytes.size()));

    // The input ramp is not silent, so a magnitude above zero shows that audio still gets through
    // after the whole run of refused chunks.
    wrapper->prepareToPlay (48000.0, 32);
    auto buffer = makeRampBuffer (2, 32, 0.5f);
    juce::MidiBuffer events;
    wrapper->processBlock (buffer, events);
    EXPECT_GT (buffer.getMagnitude (0, 32), 0.0f);

    // A good chunk is still read afterwards.
    ChunkBytes good = validHead();
    good.u64 (ProcessorWrapper::programNameTag).u32 (4).text ("Good");
    wrapper->setStateInformation (good.bytes.data(), static_cast<int> (good.bytes.size()));
    EXPECT_EQ (values(), incoming);
    EXPECT_EQ (processor->getCurrentPresetName(), "Good");
}

// The stamp is observed indirectly: a program change 100 ms after the restore adds no undo state,
// even though the restore itself was refused.
TEST_F (StateChunkMalformedTest, ARefusedChunkStillStampsTheRestoreTime)
{
    const auto foreign = ChunkBytes().header (0x41424344u).stateBlock (incoming).bytes;
    clock = 5000;
    wrapper->setStateInformation (foreign.data(), static_cast<int> (foreign.size()));

    clock = 5100;
    wrapper->setCurrentProgram (0);
    // Runs what the program change may have queued, so that an undo state added late would still
    // be counted.
    deliverQueuedMessages();
    EXPECT_EQ (processor->getNumUndoStates(), 0u);
}

TEST_F (StateChunkMalformedTest, NullDataOrNegativeSizesAreIgnored)
{
    const auto before = values();
    EXPECT_NO_THROW (wrapper->setStateInformation (nullptr, 100));
    const std::uint8_t byte = 0;
    // The size has to be tested while it is still signed: converted to an unsigned type, -1
    // becomes a huge length.
    EXPECT_NO_THROW (wrapper->setStateInformation (&byte, -1));
    EXPECT_EQ (values(), before);
}

// The state block in front of the damaged section is good, yet it must not be applied either. A
// set count of 0 shows that the processor is not even handed the custom data, so its own text
// survives.
TEST_F (StateChunkMalformedTest, ACorruptCustomDataSectionIsRefused)
{
    auto custom = std::make_shared<FakeProcessorWithCustomData>();
    custom->addCustomText ("Notes", "kept");
    auto customWrapper = makeWrapper (custom);

    // The custom-data tag, then an entry count that the bytes left cannot hold.
    auto chunk = ChunkBytes().header (pluginCode).stateBlock (incoming).u64 (audio::BaseAudioProcessor::customDataTag).i32 (1000).bytes;
    customWrapper->setStateInformation (chunk.data(), static_cast<int> (chunk.size()));

    EXPECT_FLOAT_EQ (custom->getParameterValue (FakeProcessor::gainIndex), 0.0f);
    EXPECT_EQ (custom->getSetCustomDataCount(), 0);
    ASSERT_EQ (custom->getCustomTexts().size(), 1u);
    EXPECT_EQ (custom->getCustomTexts()[0].second, "kept");
}

} // namespace
} // namespace kelm::test
