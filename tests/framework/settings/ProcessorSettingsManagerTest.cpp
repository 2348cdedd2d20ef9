/*
 * Checks the settings manager's snapshots, undo and redo lists, A/B comparison, listeners, preset
 * folders and hooks for persistent settings. The byte helpers build the snapshot format by hand,
 * so captureState is compared with an independent layout and restoreState can be given damaged
 * input. Undo and the A/B switch are tested through their effect: a state is pushed before an
 * edit, and stepping back or switching must return both values and name. Each test starts from a
 * newly attached processor whose current preset is "Reset".
 */
#include "framework/settings/ProcessorSettingsManager.h"

#include "framework/processor/TypedProcessorParameter.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/streams/MemoryStream.h"
#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace kelm::test
{
namespace
{

using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first, whatever the byte order of the machine: 1000 with width 4 gives e8
// 03 00 00. The width may be at most 8, since a shift by 64 or more is undefined.
void appendLittleEndian (Bytes& bytes, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back (static_cast<unsigned char> ((value >> (8 * i)) & 0xff));
}

// The unsigned cast keeps the two's complement bits, so -1 becomes four ff bytes.
void appendInt (Bytes& bytes, std::int32_t value)
{
    appendLittleEndian (bytes, static_cast<std::uint32_t> (value), 4);
}

// Copies the bit pattern instead of converting the number: 1.0f is 3f800000 and is stored as 00 00
// 80 3f.
void appendFloat (Bytes& bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, 4);
    appendLittleEndian (bytes, bits, 4);
}

// The length counts bytes, not characters, and no terminating zero follows: "Hall" gives 04 00 00
// 00 48 61 6c 6c.
void appendText (Bytes& bytes, const std::string& text)
{
    appendInt (bytes, static_cast<std::int32_t> (text.size()));
    bytes.insert (bytes.end(), text.begin(), text.end());
}

// Copies everything from the first byte up to getSize, so bytes left over from an earlier, longer
// capture would be included.
Bytes contentOf (files::MemoryStream& stream)
{
    const auto* data = reinterpret_cast<const unsigned char*> (stream.getData());
    return Bytes (data, data + stream.getSize());
}

// Hands the stream over as it is after writing, without a rewind. The tests do the same with
// captured streams, and restoreState still finds the snapshot's beginning.
std::shared_ptr<files::MemoryStream> streamOf (const Bytes& bytes)
{
    auto stream = std::make_shared<files::MemoryStream>();
    stream->write (reinterpret_cast<const char*> (bytes.data()), static_cast<int> (bytes.size()));
    return stream;
}

/** 56 float parameters, as the engine has. */
class FiftySixParameters : public audio::BaseAudioProcessor
{
public:
    // The defaults are the indices 0 to 55, all inside the range 0 to 100, so no two parameters
    // have the same value.
    FiftySixParameters()
    {
        for (int index = 0; index < 56; ++index)
        {
            parameters[static_cast<std::size_t> (index)].setup ("P" + std::to_string (index), "", 0.0f, 100.0f,
                                                                static_cast<float> (index), 1, 0);
            addParameter (index, &parameters[static_cast<std::size_t> (index)]);
        }
    }

    std::string getName() override { return "Fifty Six"; }

private:
    // Stored in the object itself, so the addresses given to addParameter stay valid as long as
    // the processor exists.
    std::array<audio::TypedProcessorParameter<float>, 56> parameters;
};

class ProcessorSettingsManagerTest : public ::testing::Test
{
protected:
    // Comes before the processor so that the user and common data folders already point into
    // temporary ones when it is attached.
    TempDataFolders folders;
    ManagedFakeProcessor processor;
};

//==============================================================================
TEST_F (ProcessorSettingsManagerTest, AttachMakesResetCurrentAndCreatesNoFolder)
{
    EXPECT_EQ (processor.getProcessor(), &processor);
    // Index 0 is the "Reset" entry, which is current without any preset having been loaded.
    EXPECT_EQ (processor.getCurrentPresetIndex(), 0);
    EXPECT_EQ (processor.getCurrentPresetName(), "Reset");
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
    EXPECT_EQ (processor.getNumRedoStates(), 0u);

    const auto user = processor.getUserPresetFolder();
    EXPECT_EQ (user.getFullPathName().toStdString(),
               (folders.getUserDataFolder() / "Kelm Digital" / "Fake Processor" / "Presets").string());
    // Folders appear when something is saved into them, not for every instance a host loads.
    EXPECT_FALSE (std::filesystem::exists (folders.getUserDataFolder() / "Kelm Digital"));
    EXPECT_EQ (processor.getFactoryPresetFolder().getFullPathName().toStdString(),
               (folders.getCommonDataFolder() / "Kelm Digital" / "Fake Processor" / "Presets").string());
    EXPECT_FALSE (processor.getFactoryPresetFolder().exists());
}

TEST_F (ProcessorSettingsManagerTest, ProcessorNameBecomesOneFolderName)
{
    struct Colons : FakeProcessor
    {
        // A colon and a slash, neither of which can be part of a folder name on every platform.
        std::string getName() override { return "Ombrel: Dizez/2"; }
    };
    Managed<Colons> named;
    // Each of the two characters becomes one blank, so the colon and the blank after it leave two
    // in a row. The parent check below makes sure that the slash did not open another folder
    // level.
    EXPECT_EQ (named.getUserPresetFolder().getParentDirectory().getFileName(), "Ombrel  Dizez 2");
    EXPECT_EQ (named.getUserPresetFolder().getParentDirectory().getParentDirectory().getFileName(), "Kelm Digital");
}

TEST_F (ProcessorSettingsManagerTest, ListenersAreToldOfNamesUntilRemoved)
{
    NameEvents first (processor);
    std::vector<juce::String> second;
    // Writes into a vector outside itself, held by reference, so that vector has to outlive the
    // recorder.
    struct Recorder : ProcessorSettingsManager::Listener
    {
        std::vector<juce::String>& names;
        explicit Recorder (std::vector<juce::String>& n) : names (n) {}
        void presetNameChanged (const juce::String& name) override { names.push_back (name); }
    } recorder (second);

    // Beside the processor's own listener operations, the manager's are reached through its type.
    ProcessorSettingsManager& manager = processor;
    // Adding the same listener twice counts twice: "Plate" reaches it two times. A single removal
    // then takes out both entries, so it hears nothing of "Room".
    manager.addListener (&recorder);
    manager.addListener (&recorder);
    processor.setCurrentPresetName ("Plate");
    manager.removeListener (&recorder);
    processor.setCurrentPresetName ("Room");

    EXPECT_EQ (processor.getCurrentPresetName(), "Room");
    EXPECT_EQ (first.names, (std::vector<juce::String> { "Plate", "Room" }));
    EXPECT_EQ (second, (std::vector<juce::String> { "Plate", "Plate" }));
}

//==============================================================================
TEST_F (ProcessorSettingsManagerTest, SnapshotLayoutWithoutCustomData)
{
    // Leaves the five values listed below, which the snapshot must contain bit for bit.
    setNonDefaultValues (processor);
    processor.setCurrentPresetName ("Hall");

    auto stream = std::make_shared<files::MemoryStream>();
    EXPECT_TRUE (processor.captureState (stream));

    // A snapshot is a parameter count, an index and a float for each parameter, an eight-byte tag
    // and then the preset name with its length. Here that is 4 + 5 * 8 + 8 + 4 + 4 = 60 bytes.
    Bytes expected;
    appendInt (expected, 5);
    const float values[] = { -12.5f, 0.0f, 2.0f, 440.0f, 12.34f };
    for (int index = 0; index < 5; ++index)
    {
        appendInt (expected, index);
        appendFloat (expected, values[index]);
    }
    // The tag in front of the name. The same eight bytes stand there in the snapshot with custom
    // data below.
    for (unsigned char b : { 0x3e, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87 })
        expected.push_back (b);
    appendText (expected, "Hall");

    EXPECT_EQ (contentOf (*stream), expected);
}

TEST_F (ProcessorSettingsManagerTest, SnapshotSizeOfFiftySixParameters)
{
    Managed<FiftySixParameters> engine;
    engine.setCurrentPresetName ("Hall");
    auto stream = std::make_shared<files::MemoryStream>();
    engine.captureState (stream);
    // Count, pairs, tag, name length and the four letters of "Hall": 4 + 448 + 8 + 4 + 4 = 468
    // bytes. The processor has no custom data, so nothing else is added.
    EXPECT_EQ (stream->getSize(), 4 + 56 * 8 + 8 + 4 + 4);
}

TEST_F (ProcessorSettingsManagerTest, SnapshotLayoutWithCustomDataCarriesItTwice)
{
    ManagedCustomDataProcessor custom;
    custom.addCustomText ("ir", "abc");
    custom.setCurrentPresetName ("X");

    auto stream = std::make_shared<files::MemoryStream>();
    custom.captureState (stream);

    Bytes expected;
    appendInt (expected, 5);
    const float defaults[] = { 0.0f, 1.0f, 1.0f, 1000.0f, 50.0f };
    for (int index = 0; index < 5; ++index)
    {
        appendInt (expected, index);
        appendFloat (expected, defaults[index]);
    }
    for (unsigned char b : { 0xaf, 0xd0, 0x5d, 0x04, 0xeb, 0x05, 0xa0, 0x96 }) // the state block's tag
        expected.push_back (b);
    // Each copy is an entry count followed by name and content, both with their lengths. The two
    // copies follow each other directly, and only the first has a tag in front of it.
    for (int copy = 0; copy < 2; ++copy)
    {
        appendInt (expected, 1);
        appendText (expected, "ir");
        appendText (expected, "abc");
    }
    for (unsigned char b : { 0x3e, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87 })
        expected.push_back (b);
    appendText (expected, "X");

    EXPECT_EQ (contentOf (*stream), expected);

    // Clears the data and changes the name, so that both must come from the snapshot. The entry
    // has to come back once, although the stream holds it twice.
    custom.setCustomData ({});
    custom.setCurrentPresetName ("Other");
    EXPECT_TRUE (custom.restoreState (stream));
    EXPECT_EQ (custom.getCustomTexts(), (std::vector<std::pair<std::string, std::string>> { { "ir", "abc" } }));
    EXPECT_EQ (custom.getCurrentPresetName(), "X");
}

TEST_F (ProcessorSettingsManagerTest, RestoreBringsBackValuesAndNameAndNotifiesOnce)
{
    setNonDefaultValues (processor);
    processor.setCurrentPresetName ("Snap");
    auto snapshot = std::make_shared<files::MemoryStream>();
    processor.captureState (snapshot);
    const auto captured = parameterValues (processor);

    // The reset and the new name come before the recorders, so the lists below hold events of the
    // restore alone.
    processor.resetToDefaults();
    processor.setCurrentPresetName ("Changed");
    ProcessorEvents events (processor);
    NameEvents names (processor);

    EXPECT_TRUE (processor.restoreState (snapshot));
    EXPECT_EQ (parameterValues (processor), captured);
    // Unlike applying a preset document, a restore sends no gestures for single parameters and
    // leaves smooth updates on: one plain state event covers all values.
    EXPECT_EQ (events.events, (std::vector<std::string> { "state" }));
    EXPECT_EQ (names.names, (std::vector<juce::String> { "Snap" }));
}

TEST_F (ProcessorSettingsManagerTest, RestoreKeepsTheCurrentPresetIndex)
{
    auto snapshot = std::make_shared<files::MemoryStream>();
    // Captured while index 0 is current, so a snapshot that carried the index would bring back 0
    // at the end.
    processor.captureState (snapshot);
    ASSERT_TRUE (processor.savePreset (processor.getUserPresetFile ("Saved")));
    // Builds the list again with the saved file in it: "Reset" stays at index 0 and the saved
    // preset is at 1.
    processor.rebuildPresetList();
    processor.selectPreset (1);
    ASSERT_EQ (processor.getCurrentPresetIndex(), 1);
    processor.restoreState (snapshot);
    EXPECT_EQ (processor.getCurrentPresetIndex(), 1);
}

TEST_F (ProcessorSettingsManagerTest, RecapturingIntoALongerStreamStillRestoresTheNewState)
{
    auto stream = std::make_shared<files::MemoryStream>();
    // With this name of 43 bytes the snapshot takes 4 + 40 + 8 + 4 + 43 = 99 bytes; with "B" it
    // takes 57.
    processor.setCurrentPresetName ("A much longer preset name than the next one");
    processor.captureState (stream);
    const auto longSize = stream->getSize();

    setNonDefaultValues (processor);
    processor.setCurrentPresetName ("B");
    // Writes from the beginning of the stream again rather than appending, and leaves the last 42
    // bytes of the first snapshot in place.
    processor.captureState (stream);
    EXPECT_EQ (stream->getSize(), longSize); // not truncated
    const auto captured = parameterValues (processor);

    processor.resetToDefaults();
    processor.setCurrentPresetName ("C");
    EXPECT_TRUE (processor.restoreState (stream));
    EXPECT_EQ (parameterValues (processor), captured);
    // The stored length of 1 ends the name after "B", so the old bytes behind it are not read as
    // part of it.
    EXPECT_EQ (processor.getCurrentPresetName(), "B");
}

TEST_F (ProcessorSettingsManagerTest, RestoreRefusesWhatIsNoSnapshot)
{
    setNonDefaultValues (processor);
    processor.setCurrentPresetName ("Kept");
    const auto before = parameterValues (processor);
    ProcessorEvents events (processor);

    // One byte less than the 16 that a count of zero, a tag and a name length take together.
    Bytes fifteen (15, 0);
    // Claims 1000 parameters, which would need 8000 bytes, but has only 16 after the count. The
    // first pair is well formed and would set parameter 0 to 5, so the count has to be checked
    // against the size before any value is applied.
    Bytes countTooLarge;
    appendInt (countTooLarge, 1000);
    appendInt (countTooLarge, 0);
    appendFloat (countTooLarge, 5.0f);
    appendInt (countTooLarge, 0);
    appendInt (countTooLarge, 0);

    for (const auto& bytes : { Bytes {}, fifteen, countTooLarge })
    {
        EXPECT_FALSE (processor.restoreState (streamOf (bytes))) << bytes.size();
        EXPECT_EQ (parameterValues (processor), before);
        EXPECT_EQ (processor.getCurrentPresetName(), "Kept");
    }
    EXPECT_FALSE (processor.restoreState (nullptr));
    // Covers every refused stream and the null pointer: a refusal sends no event at all, not even
    // one for unchanged values.
    EXPECT_TRUE (events.events.empty());
}

TEST_F (ProcessorSettingsManagerTest, ForeignNameTagLeavesTheNameAlone)
{
    Bytes bytes;
    // A snapshot of one parameter is accepted although the processor has five.
    appendInt (bytes, 1);
    appendInt (bytes, 0);
    appendFloat (bytes, -6.0f);
    // Not the tag that marks a name, so the text after it must be ignored. The restore still
    // succeeds and the value in front of the tag is applied.
    appendLittleEndian (bytes, 0x1122334455667788ull, 8);
    appendText (bytes, "Stranger");

    processor.setCurrentPresetName ("Kept");
    NameEvents names (processor);
    EXPECT_TRUE (processor.restoreState (streamOf (bytes)));
    EXPECT_FLOAT_EQ (processor.getParameterValue (0), -6.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "Kept");
    EXPECT_TRUE (names.names.empty());
}

//==============================================================================
TEST_F (ProcessorSettingsManagerTest, UndoWithNothingToUndoLeavesBothLists)
{
    // Gives the lists exactly one step, which the first undo moves over to the redo side.
    processor.pushUndoState();
    processor.undo();
    ASSERT_EQ (processor.getNumRedoStates(), 1u);
    const auto values = parameterValues (processor);

    // If an undo on an empty list still stored the current state for redo, the redo count would
    // rise to 2 here.
    processor.undo();
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
    EXPECT_EQ (processor.getNumRedoStates(), 1u);
    EXPECT_EQ (parameterValues (processor), values);

    processor.redo();
    processor.redo(); // nothing left to redo
    // The first redo moved the step back, and the second found nothing and left the counts at 1
    // and 0.
    EXPECT_EQ (processor.getNumUndoStates(), 1u);
    EXPECT_EQ (processor.getNumRedoStates(), 0u);
}

TEST_F (ProcessorSettingsManagerTest, UndoRedoSequence)
{
    // The push records the state to return to, so it has to come before the edit; pushed
    // afterwards, an undo would bring back the edited value.
    processor.pushUndoState();
    processor.setParameterValue (FakeProcessor::gainIndex, -20.0f, nullptr, false);
    processor.setCurrentPresetName ("Edited");

    // The undo also stores the state it leaves, with -20 and "Edited", which is what the redo
    // after it restores.
    processor.undo();
    EXPECT_FLOAT_EQ (processor.getParameterValue (FakeProcessor::gainIndex), 0.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "Reset");

    processor.redo();
    EXPECT_FLOAT_EQ (processor.getParameterValue (FakeProcessor::gainIndex), -20.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "Edited");

    processor.undo();
    ASSERT_EQ (processor.getNumRedoStates(), 1u);
    processor.pushUndoState(); // a new edit forgets the redo branch
    EXPECT_EQ (processor.getNumRedoStates(), 0u);
    // With the redo list emptied by the push this does nothing, so gain stays at 0 instead of
    // returning to -20.
    processor.redo();
    EXPECT_FLOAT_EQ (processor.getParameterValue (FakeProcessor::gainIndex), 0.0f);
}

// Each snapshot holds every value: the lists keep the newest steps, and the oldest go.
TEST_F (ProcessorSettingsManagerTest, UndoAndRedoKeepTheNewestHundredSteps)
{
    constexpr int pushes = 150;
    constexpr auto cap = ProcessorSettingsManager::maximumUndoStates;
    // Step n pushes the state with the value of step n - 1 and then sets 100 * n, so the last edit
    // leaves 15000.
    for (int step = 1; step <= pushes; ++step)
    {
        processor.pushUndoState();
        processor.setParameterValue (FakeProcessor::frequencyIndex, 100.0f * static_cast<float> (step), nullptr, false);
    }
    ASSERT_EQ (processor.getNumUndoStates(), cap);

    for (std::size_t i = 0; i < cap; ++i)
        processor.undo();
    // The oldest kept step is the state before push 51, that is after step 50 (5000 Hz).
    EXPECT_EQ (processor.getParameterValue (FakeProcessor::frequencyIndex),
               100.0f * static_cast<float> (pushes - static_cast<int> (cap)));
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
    // Each undo put one state on the redo list, which therefore holds as many steps as the undo
    // list did.
    EXPECT_EQ (processor.getNumRedoStates(), cap);

    processor.undo(); // nothing older is left
    EXPECT_EQ (processor.getParameterValue (FakeProcessor::frequencyIndex),
               100.0f * static_cast<float> (pushes - static_cast<int> (cap)));

    for (std::size_t i = 0; i < cap; ++i)
        processor.redo();
    // The state after the last edit was not pushed by the loop. It is available because the first
    // undo stored it.
    EXPECT_EQ (processor.getParameterValue (FakeProcessor::frequencyIndex), 100.0f * static_cast<float> (pushes));
    EXPECT_EQ (processor.getNumUndoStates(), cap);
    EXPECT_EQ (processor.getNumRedoStates(), 0u);
}

TEST_F (ProcessorSettingsManagerTest, ThreePushesAndThreeUndosWalkBackEveryStep)
{
    const float steps[] = { -1.0f, -2.0f, -3.0f };
    for (float gain : steps)
    {
        processor.pushUndoState();
        processor.setParameterValue (FakeProcessor::gainIndex, gain, nullptr, false);
    }

    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        processor.undo();
        seen.push_back (processor.getParameterValue (FakeProcessor::gainIndex));
    }
    // The pushes recorded 0, -1 and -2, each the value before its edit, and they come back newest
    // first. -3 went to the redo list with the first undo, which is why the last redo below can
    // return to it.
    EXPECT_EQ (seen, (std::vector<float> { -2.0f, -1.0f, 0.0f }));
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
    EXPECT_EQ (processor.getNumRedoStates(), 3u);

    seen.clear();
    for (int i = 0; i < 3; ++i)
    {
        processor.redo();
        seen.push_back (processor.getParameterValue (FakeProcessor::gainIndex));
    }
    EXPECT_EQ (seen, (std::vector<float> { -1.0f, -2.0f, -3.0f }));
}

TEST_F (ProcessorSettingsManagerTest, SwapABStartsFromTheStateAtAttach)
{
    setNonDefaultValues (processor);
    processor.setCurrentPresetName ("B side");
    const auto bSide = parameterValues (processor);

    // Exchanges the active state with the alternate one, which has held the defaults and the name
    // "Reset" since the processor was attached. The edited state is kept as the new alternate.
    processor.swapAB();
    EXPECT_EQ (parameterValues (processor), (std::vector<float> { 0.0f, 1.0f, 1.0f, 1000.0f, 50.0f }));
    EXPECT_EQ (processor.getCurrentPresetName(), "Reset");

    processor.swapAB();
    EXPECT_EQ (parameterValues (processor), bSide);
    EXPECT_EQ (processor.getCurrentPresetName(), "B side");
    // Switching sets is not an edit, so neither swap leaves an undo step.
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
}

TEST_F (ProcessorSettingsManagerTest, AfterCopyToAlternateASwapChangesNothing)
{
    setNonDefaultValues (processor);
    // Both sets now hold the same values, so the next swap is invisible.
    processor.copyToAlternate();
    const auto values = parameterValues (processor);

    processor.swapAB();
    EXPECT_EQ (parameterValues (processor), values);
    // Changes only the set that is active now. The swap after it returns to the other set, which
    // still has the copied values, and shows that the copy did not link the two.
    processor.setParameterValue (FakeProcessor::gainIndex, 6.0f, nullptr, false);
    processor.swapAB();
    EXPECT_EQ (parameterValues (processor), values);
}

// Each set of the comparison keeps its own steps: undo after a switch takes back the last step
// made in the active set, never one of the other set's, whose values this set never held.
TEST_F (ProcessorSettingsManagerTest, EachABSetUndoesAndRedoesOnlyItsOwnSteps)
{
    // One edit as a user makes it: push first, then change, so every call adds exactly one step to
    // the active set.
    const auto setGain = [this] (float gain)
    {
        processor.pushUndoState();
        processor.setParameterValue (FakeProcessor::gainIndex, gain, nullptr, false);
    };
    const auto gain = [this] { return processor.getParameterValue (FakeProcessor::gainIndex); };

    setGain (-10.0f); // A: 0 -> -10
    setGain (-20.0f); // A: -10 -> -20
    // B has not been used yet and starts from the state at attach, with gain at 0 and no steps.
    processor.swapAB();
    setGain (-5.0f); // B: 0 -> -5
    // Only B's own step counts; the two made in A are put aside with A.
    EXPECT_EQ (processor.getNumUndoStates(), 1u);
    processor.swapAB();

    EXPECT_FLOAT_EQ (gain(), -20.0f);
    EXPECT_EQ (processor.getNumUndoStates(), 2u);
    processor.undo();
    EXPECT_FLOAT_EQ (gain(), -10.0f);
    EXPECT_EQ (processor.getNumRedoStates(), 1u);

    // B's redo list is its own and empty; its one step is still there to undo.
    processor.swapAB();
    EXPECT_FLOAT_EQ (gain(), -5.0f);
    EXPECT_EQ (processor.getNumRedoStates(), 0u);
    // A has a redo step waiting at this point. If the lists were shared, this call would change
    // B's gain.
    processor.redo();
    EXPECT_FLOAT_EQ (gain(), -5.0f);
    processor.undo();
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    processor.undo(); // nothing older in B
    EXPECT_FLOAT_EQ (gain(), 0.0f);

    // Back in A: its redo step and its older step are where A left them.
    processor.swapAB();
    EXPECT_FLOAT_EQ (gain(), -10.0f);
    processor.redo();
    EXPECT_FLOAT_EQ (gain(), -20.0f);
    // Two undos use up both of A's steps, from -20 over -10 to 0. B's -5 does not appear among
    // them.
    processor.undo();
    processor.undo();
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_EQ (processor.getNumUndoStates(), 0u);
}

// The switch and the copy are no steps, and tell the listeners that the active set's steps
// changed, so that the editor's undo and redo buttons follow.
TEST_F (ProcessorSettingsManagerTest, ListenersHearEveryChangeOfTheActiveSetsSteps)
{
    // Counts calls only. Recorder above does without undoHistoryChanged, so the base class has a
    // version of its own and a listener need not override it.
    struct HistoryEvents : ProcessorSettingsManager::Listener
    {
        void presetNameChanged (const juce::String&) override {}
        void undoHistoryChanged() override { ++count; }
        int count = 0;
    } events;
    // Named through the base class because the processor half has an addListener of its own.
    processor.ProcessorSettingsManager::addListener (&events);

    processor.pushUndoState();
    processor.undo();
    processor.redo();
    processor.undo(); // steps back to nothing, then nothing: one event for the real step only
    processor.undo();
    // One event each for the push, the first undo, the redo and the second undo. The last undo
    // finds an empty list and sends none.
    EXPECT_EQ (events.count, 4);

    processor.swapAB();
    EXPECT_EQ (events.count, 5);
    // The set left behind still has a redo step, but the count is that of the active set, which
    // has none.
    EXPECT_EQ (processor.getNumRedoStates(), 0u);
    processor.copyToAlternate();
    EXPECT_EQ (processor.getNumUndoStates(), 0u);

    // The listener is a local object and the processor lives on in the fixture until after the
    // test body, so it has to be taken off before it goes out of scope.
    processor.ProcessorSettingsManager::removeListener (&events);
}

//==============================================================================
/** An owner that keeps one persistent setting and describes its page, as the full reverb does. */
class OwnerWithSettings : public FakeProcessor, public ProcessorSettingsManager
{
public:
    // Used both for registering the setting and for its control on the page, which is how the two
    // are matched.
    static constexpr int latencyId = 8192;

    OwnerWithSettings() { setProcessor (this); }

    void registerSettings (PropertyNameList& settings) override { settings.emplace_back ("Latency", latencyId); }

    // Adds the heading first and the choice after it; the list order is the order of the page, and
    // the test below takes the last entry as the choice.
    void buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>& page) override
    {
        page.push_back (std::make_shared<HeaderRepresentation> ("Processing Settings"));
        page.push_back (std::make_shared<MultipleChoiceRepresentation<int>> (
            latencyId, "Processing latency (samples)",
            std::vector<std::pair<std::string, int>> { { "No latency", 0 }, { "512", 512 } }));
    }
};

// The fixture's processor overrides none of the three hooks, so the lists must stay empty, and
// notRead leaves the document to the usual reading.
TEST_F (ProcessorSettingsManagerTest, BaseHooksDeclareNothing)
{
    ProcessorSettingsManager& manager = processor;
    PropertyNameList settings;
    std::list<std::shared_ptr<BasePropertyRepresentation>> page;
    manager.registerSettings (settings);
    manager.buildSettingsPage (page);
    EXPECT_TRUE (settings.empty());
    EXPECT_TRUE (page.empty());
    EXPECT_EQ (manager.readPresetParameters (juce::XmlElement ("Preset")), ProcessorSettingsManager::PresetReading::notRead);
}

TEST_F (ProcessorSettingsManagerTest, PersistentSettingsAreDeclaredAndEditedThroughTheBase)
{
    OwnerWithSettings owner;
    // Goes to the processor base and from there sideways to the manager, as code that holds only a
    // processor would. This works because the object derives publicly from both; otherwise the
    // reference cast would throw std::bad_cast.
    auto& manager = dynamic_cast<ProcessorSettingsManager&> (static_cast<audio::BaseAudioProcessor&> (owner));

    PropertyNameList settings;
    manager.registerSettings (settings);
    ASSERT_EQ (settings, (PropertyNameList { { "Latency", 8192 } }));

    std::list<std::shared_ptr<BasePropertyRepresentation>> page;
    manager.buildSettingsPage (page);
    ASSERT_EQ (page.size(), 2u);
    // The cast gives null if the last entry is not a multiple choice, so the check after it must
    // stop the test before the pointer is used.
    auto choice = std::dynamic_pointer_cast<MultipleChoiceBase> (page.back());
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getPropertyId(), settings.front().second);

    // What the settings file stores by name is the processor's own property.
    owner.setProperty (choice->getPropertyId(), choice->makeValue (512), true);
    EXPECT_EQ (owner.getValue (8192, 0), 512);
    // The choice keeps no value of its own here: it is asked with the owner as argument and reads
    // the property from it.
    EXPECT_EQ (choice->getSelectedValue (owner), 512);
    EXPECT_EQ (owner.getProperty (8192)->toString(), "512");
}

} // namespace
} // namespace kelm::test
