/*
 * Covers two things a host does with a wrapper: saving and restoring its state as a chunk of
 * bytes, and choosing programs, which are the processor's presets. The chunk tests mostly build
 * bytes by hand, to compare with saveState() or to feed to restore(). The program tests run on
 * preset files written in advance and a clock they set themselves, because a restore holds back
 * program changes for a short time. A change from a host thread is complete when the call returns;
 * one from inside a block goes through the message queue.
 */
#include "host/wrapper/ProcessorWrapper.h"

#include "tests/support/BlockingNameListener.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/StateChunkBytes.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace kelm::test
{
namespace
{

/** Counts preset-name notifications of a settings manager (the editor header listens so). */
class PresetNameListener : public ProcessorSettingsManager::Listener
{
public:
    // Keeps repeats, so comparing with a list of one name also proves there was one call.
    void presetNameChanged (const juce::String& name) override { names.add (name); }
    juce::StringArray names;
};

/** The Fake processor's values in index order. */
std::vector<float> valuesOf (FakeProcessor& processor)
{
    std::vector<float> values;
    for (int index = 0; index < FakeProcessor::parameterCount; ++index)
        values.push_back (processor.getParameterValue (index));
    return values;
}

void setValues (FakeProcessor& processor, const std::vector<float>& values)
{
    for (int index = 0; index < static_cast<int> (values.size()); ++index)
        processor.setParameterValue (index, values[static_cast<std::size_t> (index)], nullptr, false);
}

class StateChunkTest : public WrapperTest
{
protected:
    std::vector<std::uint8_t> saveState()
    {
        juce::MemoryBlock block;
        wrapper->getStateInformation (block);
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }

    void restore (const std::vector<std::uint8_t>& bytes)
    {
        wrapper->setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
    }

    std::shared_ptr<ManagedFakeProcessor> processor = std::make_shared<ManagedFakeProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper = makeWrapper (processor);
    // One value per parameter in index order. All five are exact in a float, so restored values
    // can be compared without a tolerance.
    const std::vector<float> known { -12.5f, 0.0f, 2.0f, 440.0f, 33.25f };
};

TEST_F (StateChunkTest, WritesTheChunkByteForByte)
{
    setValues (*processor, known);
    processor->setCurrentPresetName (juce::String (juce::CharPointer_UTF8 ("Hall\xC3\xA9")));

    ChunkBytes expected;
    // A header of 12 bytes, a state block of 4 + 5 x 8 = 44, then 8 bytes that introduce the name,
    // its length and its text: 74 for this name. The 8 bytes are 0x8704AF4A0943473F, lowest byte
    // first. The length counts UTF-8 bytes, not characters: four letters and two bytes for the
    // accented one make 6.
    expected.raw ({ 0x4D, 0x4C, 0x45, 0x4B, 0x32, 0x42, 0x4D, 0x4F, 0x01, 0x02, 0x02, 0x00 })
        .stateBlock (known)
        .raw ({ 0x3F, 0x47, 0x43, 0x09, 0x4A, 0xAF, 0x04, 0x87 })
        .u32 (6)
        .text ("Hall\xC3\xA9");

    EXPECT_EQ (saveState(), expected.bytes);
    EXPECT_EQ (expected.bytes.size(), 12u + 4u + 5u * 8u + 8u + 4u + 6u);
}

TEST_F (StateChunkTest, AnEmptyProgramNameWritesAZeroLength)
{
    processor->setCurrentPresetName ({});
    const auto bytes = saveState();
    // 12 + 44 + 12 = 68 bytes: the part that introduces the name is written even when no text
    // follows. ASSERT, because the next line reads the last four.
    ASSERT_EQ (bytes.size(), 12u + 44u + 12u);
    EXPECT_EQ (std::vector<std::uint8_t> (bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t> { 0, 0, 0, 0 }));
}

TEST_F (StateChunkTest, ARestoreSetsTheParametersAndTheProgramNameAndTellsListenersOnce)
{
    setValues (*processor, known);
    processor->setCurrentPresetName ("Saved");
    const auto chunk = saveState();

    // Differs from known in each of the five, so no parameter can match without being restored.
    setValues (*processor, { 0.0f, 1.0f, 0.0f, 1000.0f, 50.0f });
    processor->setCurrentPresetName ("Other");
    const int presetIndex = processor->getCurrentPresetIndex();
    PresetNameListener header;
    processor->ProcessorSettingsManager::addListener (&header);
    // Made after the changes above, to count those of the restore. Five parameters are set, yet
    // one state change is expected.
    const ProcessorEventCounts events (*processor);

    restore (chunk);

    EXPECT_EQ (valuesOf (*processor), known);
    EXPECT_EQ (processor->getCurrentPresetName(), "Saved");
    EXPECT_EQ (header.names, juce::StringArray ("Saved"));
    EXPECT_EQ (events.stateChanges, 1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), presetIndex);
    processor->ProcessorSettingsManager::removeListener (&header);
}

TEST_F (StateChunkTest, ReadsTheLegacyNameForm)
{
    ChunkBytes legacy;
    // Here the value before the name is lower by one, no length follows, and the name ends at a
    // zero byte. The 0xAA behind it must not reach the name.
    legacy.header (pluginCode).stateBlock (known).u64 (0x8704AF4A0943473Eull).text ("Old Hall").raw ({ 0, 0xAA });
    restore (legacy.bytes);
    EXPECT_EQ (valuesOf (*processor), known);
    EXPECT_EQ (processor->getCurrentPresetName(), "Old Hall");

    // The end of the data also ends the name; bytes that are not UTF-8 are one character each.
    ChunkBytes unterminated;
    // 0xE9 alone is not valid UTF-8, so it is taken as the character with that number, which the
    // expected string spells as C3 A9.
    unterminated.header (pluginCode).stateBlock (known).u64 (0x8704AF4A0943473Eull).raw ({ 'H', 'a', 'l', 'l', 0xE9 });
    restore (unterminated.bytes);
    EXPECT_EQ (processor->getCurrentPresetName(), juce::String (juce::CharPointer_UTF8 ("Hall\xC3\xA9")));
}

TEST_F (StateChunkTest, AChunkEndingAfterTheStateBlockSetsNoName)
{
    processor->setCurrentPresetName ("Kept");
    ChunkBytes noName;
    noName.header (pluginCode).stateBlock (known);
    restore (noName.bytes);

    EXPECT_EQ (valuesOf (*processor), known);
    EXPECT_EQ (processor->getCurrentPresetName(), "Kept");
}

TEST_F (StateChunkTest, AChunkOfAnotherVersionIsRead)
{
    ChunkBytes older;
    older.header (pluginCode, 0x00010000u).stateBlock (known).u64 (0x8704AF4A0943473Full).u32 (1).text ("X");
    restore (older.bytes);
    EXPECT_EQ (valuesOf (*processor), known);
    EXPECT_EQ (processor->getCurrentPresetName(), "X");
}

TEST_F (StateChunkTest, AProcessorWithoutSettingsManagerRoundTripsItsValues)
{
    auto plain = std::make_shared<FakeProcessor>();
    auto plainWrapper = makeWrapper (plain);
    setValues (*plain, known);

    juce::MemoryBlock block;
    plainWrapper->getStateInformation (block);
    EXPECT_EQ (block.getSize(), 12u + 44u + 12u); // no name

    setValues (*plain, { 0.0f, 1.0f, 1.0f, 1000.0f, 50.0f });
    plainWrapper->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (valuesOf (*plain), known);
}

//==============================================================================
class HostProgramTest : public StateChunkTest
{
protected:
    // The base class has already made a processor and a wrapper, but before these preset files
    // existed. Both are replaced once the files are there, so that the preset list and the program
    // count include them.
    HostProgramTest()
    {
        // Two factory presets, written from the processor's own documents.
        const auto factoryFolder =
            juce::File (juce::String (folders.getCommonDataFolder().string())).getChildFile ("Kelm Digital/Fake Processor/Presets");
        factoryFolder.createDirectory();

        auto source = std::make_shared<ManagedFakeProcessor>();
        source->setParameterValue (FakeProcessor::amountIndex, 10.0f, nullptr, false);
        source->createPresetXml ({})->writeTo (factoryFolder.getChildFile ("Alpha.xml"));
        source->setParameterValue (FakeProcessor::amountIndex, 90.0f, nullptr, false);
        source->createPresetXml ({})->writeTo (factoryFolder.getChildFile ("Beta.xml"));

        processor = std::make_shared<ManagedFakeProcessor>();
        wrapper = makeWrapper (processor);
        // The member is read at each call, so a test moves time by assigning to clock.
        wrapper->setMillisecondClock ([this] { return clock; });
    }

    /** The host's program change, and the message thread's turn that carries it out. */
    void changeProgram (int index)
    {
        wrapper->setCurrentProgram (index);
        deliverQueuedMessages();
    }

    std::uint32_t clock = 100000;
};

TEST_F (HostProgramTest, ProgramsAreThePresetList)
{
    ASSERT_EQ (wrapper->getNumPrograms(), 3);
    EXPECT_EQ (wrapper->getProgramName (0), processor->getPresetName (0));
    EXPECT_EQ (wrapper->getProgramName (1), "Alpha");
    EXPECT_EQ (wrapper->getProgramName (2), "Beta");
    EXPECT_EQ (wrapper->getProgramName (-1), "");
    EXPECT_EQ (wrapper->getProgramName (3), "");

    changeProgram (2);
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (processor->amount.getTypedValue(), 90.0f);
    EXPECT_EQ (processor->getNumUndoStates(), 1u);

    changeProgram (7);
    changeProgram (-1);
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
}

TEST_F (HostProgramTest, TheProgramCountStaysFixedWhenTheListGrows)
{
    const auto userFolder = processor->getUserPresetFolder();
    ASSERT_TRUE (userFolder.createDirectory());
    processor->createPresetXml ({})->writeTo (userFolder.getChildFile ("Gamma.xml"));
    processor->rebuildPresetList();
    ASSERT_EQ (processor->getNumPresets(), 4);

    // The count was fixed before the list grew, and the names follow it: index 3 gives an empty
    // name although there is now a fourth preset.
    EXPECT_EQ (wrapper->getNumPrograms(), 3);
    EXPECT_EQ (wrapper->getProgramName (3), "");

    // A preset the host does not know is reported as the last one it knows.
    processor->selectPreset (3);
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
    // The request leaves preset 3 selected; it is not pulled down to the 2 that is reported to the
    // host.
    changeProgram (3);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 3);
}

TEST_F (HostProgramTest, RenamingTheCurrentProgramRenamesTheEntryWithoutTellingTheHeader)
{
    changeProgram (1);
    PresetNameListener header;
    processor->ProcessorSettingsManager::addListener (&header);

    wrapper->changeProgramName (1, "Renamed");
    wrapper->changeProgramName (9, "Ignored");

    EXPECT_EQ (wrapper->getProgramName (1), "Renamed");
    EXPECT_EQ (processor->getCurrentPresetName(), "Renamed");
    EXPECT_TRUE (header.names.isEmpty());
    processor->ProcessorSettingsManager::removeListener (&header);
}

TEST_F (HostProgramTest, AProgramChangeSoonAfterARestoreIsIgnored)
{
    const auto chunk = saveState();

    clock = 100000;
    restore (chunk);

    // 150 ms after the restore the change is dropped and leaves no undo state; 250 ms after it,
    // the change goes through. The dropped attempt does not start a new wait, since the second
    // comes just 100 ms later.
    clock = 100150;
    changeProgram (2);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 0);
    EXPECT_EQ (processor->getNumUndoStates(), 0u);

    clock = 100250;
    changeProgram (2);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 2);
    EXPECT_EQ (processor->getNumUndoStates(), 1u);
}

TEST_F (HostProgramTest, TheGuardWorksAcrossAWrapOfTheCounterAndAfterARefusedChunk)
{
    // The elapsed time has to carry across the wrap: 16 ms up to 0 and 0xA0 = 160 after it make
    // 176. The 13 foreign bytes are refused, yet the attempt starts the wait all the same.
    clock = 0xFFFFFFF0u;
    const std::vector<std::uint8_t> foreign { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    restore (foreign);

    clock = 0x000000A0u; // 176 ms later
    changeProgram (1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 0);

    clock = 0x000000E0u; // 240 ms later
    changeProgram (1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 1);
}

TEST_F (HostProgramTest, ProgramChangesBeforeAnyRestoreAreNotHeldBack)
{
    clock = 50; // a counter this small would look like "just restored" against 0
    changeProgram (1);
    EXPECT_EQ (processor->getCurrentPresetIndex(), 1);
}

// A host that chooses a program and then reads the parameters or the state gets the new one:
// the call returns once the preset is applied, waiting for the editor that holds the manager.
TEST_F (HostProgramTest, AProgramChangeFromAHostThreadIsCarriedOutBeforeItReturns)
{
    BlockingNameListener header;
    processor->ProcessorSettingsManager::addListener (&header);
    std::thread editor ([this] { processor->setCurrentPresetName ("Busy"); });
    // Waits until the editor thread stands inside the listener, and so holds the manager, before
    // the host thread is started.
    header.waitUntilEntered();

    // launch::async gives the change a thread of its own; a deferred one would not run before its
    // result was asked for, and wait_for would not report ready.
    auto change = std::async (std::launch::async, [this] { wrapper->setCurrentProgram (2); });
    // The release has to come before the join: the editor thread is blocked in the listener until
    // then.
    header.release();
    editor.join();
    ASSERT_EQ (change.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    processor->ProcessorSettingsManager::removeListener (&header);

    // No queued messages are delivered in this test, so the change has to be complete by the
    // call's return.
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (processor->amount.getTypedValue(), 90.0f);
}

// A program change made from inside a block must not wait or read a file there: the message
// thread carries it out.
TEST_F (HostProgramTest, AProgramChangeFromInsideABlockIsCarriedOutOnTheMessageThread)
{
    wrapper->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer events;
    processor->duringBlock = [this] { wrapper->setCurrentProgram (2); };
    wrapper->processBlock (buffer, events);
    processor->duringBlock = nullptr;
    // The block has ended and the old program still stands; the change waits in the queue until
    // the messages are delivered below.
    EXPECT_EQ (wrapper->getCurrentProgram(), 0);

    deliverQueuedMessages();
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (processor->amount.getTypedValue(), 90.0f);
}

TEST_F (StateChunkTest, AProcessorWithoutSettingsManagerHasNoPrograms)
{
    auto plainWrapper = makeWrapper (std::make_shared<FakeProcessor>());
    EXPECT_EQ (plainWrapper->getNumPrograms(), 0);
    EXPECT_EQ (plainWrapper->getCurrentProgram(), 0);
    EXPECT_EQ (plainWrapper->getProgramName (0), "");
    // There is no result to compare: without presets both calls just have to return normally.
    plainWrapper->setCurrentProgram (0);
    plainWrapper->changeProgramName (0, "x");
}

} // namespace
} // namespace kelm::test
