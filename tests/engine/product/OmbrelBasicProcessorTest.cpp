/*
 * Checks the two-parameter product processor against the full engine inside it: "Program" and
 * "Mix" go in through the product's setters, state blocks, presets or program texts, and the tests
 * read back what the engine holds. A program fills the engine parameters from 4 up, compared with
 * a reference table, while "Mix" sets the dry and reverb levels and the mutes by a fixed law.
 * Further tests render audio to see when a program change lands, that it waits for no other thread
 * and that "Mix" automation allocates nothing. The fixture gives each test a fresh processor,
 * which starts as Hall at "Mix" 100.
 */
#include "engine/product/OmbrelBasicProcessor.h"

#include "engine/product/FactoryPrograms.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/streams/MemoryStream.h"
#include "tests/engine/product/FactoryProgramTable.h"
#include "tests/framework/threads/TestGate.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockingLockCounter.h"
#include "tests/support/PresetByteForms.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace kelm::audio::ombrel_basic_processor_test
{
namespace
{

namespace P = EngineParameter;
using Program = OmbrelBasicProcessor::ReverbProgram;

constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;
constexpr int mixIndex = OmbrelBasicProcessor::mixParameterIndex;

/** The value the engine holds after a program set value from its default: a change below half a
    unit of the parameter's last shown decimal is not applied. */
float heldValue (float value, const EngineParameterDefinition& definition)
{
    // With one decimal the threshold is 0.05: for a default of 0, a program's 0.04 leaves 0 and
    // its 0.06 is taken. The comparison is with the default, not with the value held before, so
    // the same result is expected whichever program came first.
    const float threshold = 0.5f * std::pow (10.0f, static_cast<float> (-definition.decimals));
    return std::abs (value - definition.defaultValue) <= threshold ? definition.defaultValue : value;
}

// The count is a plain int, so a test that renders on a second thread may read it just while that
// thread is held at a gate or after joining it. Tests take the counter off the processor again
// before it goes out of scope.
class ProcessorStateCounter : public BaseAudioProcessor::Listener
{
public:
    void processorStateChanged() override { ++count; }
    int count = 0;
};

class OmbrelBasicProcessorTest : public ::testing::Test
{
protected:
    // Reads the inner engine, not the product's own two parameters, so it shows what a setting
    // really led to.
    float engineValue (int index) { return processor->getEngine().getParameterValue (index); }

    void setMix (float value) { processor->setParameterValue (mixIndex, value, nullptr, true); }
    void setProgram (Program value) { processor->setParameterValue (programIndex, static_cast<float> (value), nullptr, true); }

    // A snapshot of every engine parameter. Compared with ==, two snapshots must agree exactly,
    // and a NaN in either makes them differ.
    std::vector<float> engineValues()
    {
        std::vector<float> values;
        for (int index = 0; index < P::registeredCount; ++index)
            values.push_back (engineValue (index));
        return values;
    }

    /** Engine parameters 4 to 55 hold the program's values of the table. */
    void expectProgramApplied (Program chosen)
    {
        // The table has one row per engine parameter and one column per program, so the enum's
        // value serves as the column.
        const auto column = static_cast<size_t> (chosen);
        // Parameters 0 to 3 are left out because "Mix" sets them, not the program.
        for (int index = 4; index < P::registeredCount; ++index)
        {
            const auto& row = test::factoryProgramTable[static_cast<size_t> (index)];
            SCOPED_TRACE (std::string (row.name) + " of program " + std::to_string (column));
            // Exact equality is right here: the values are handed over as they are, without
            // arithmetic.
            EXPECT_EQ (engineValue (index), heldValue (row.values[column], getEngineParameterDefinition (index)));
        }
    }

    // Declared before the processor, so the folders exist when it is built and are removed after
    // it is gone.
    test::TempDataFolders folders;
    std::unique_ptr<OmbrelBasicProcessor> processor = std::make_unique<OmbrelBasicProcessor>();
};

//==============================================================================
TEST_F (OmbrelBasicProcessorTest, ShowsProgramAndMix)
{
    ASSERT_EQ (processor->getNumParameters(), 2);

    const auto programInfo = processor->getParameterInfo (programIndex);
    EXPECT_EQ (programInfo.name, "Program");
    EXPECT_EQ (programInfo.unit, "");
    EXPECT_EQ (programInfo.minimum, 0.0f);
    EXPECT_EQ (programInfo.maximum, 3.0f);
    // 2 is Hall, the program of a new instance.
    EXPECT_EQ (programInfo.defaultValue, 2.0f);
    EXPECT_EQ (programInfo.decimals, 0);
    EXPECT_TRUE (programInfo.isDiscrete);
    EXPECT_TRUE (programInfo.isAutomatable);
    EXPECT_FALSE (programInfo.isMetaParameter);
    EXPECT_EQ (processor->getParameterText (programIndex, 0.0f), "Plate");
    EXPECT_EQ (processor->getParameterText (programIndex, 3.0f), "Lush hall");

    const auto mixInfo = processor->getParameterInfo (mixIndex);
    EXPECT_EQ (mixInfo.name, "Mix");
    EXPECT_EQ (mixInfo.unit, "%");
    EXPECT_EQ (mixInfo.minimum, 0.0f);
    EXPECT_EQ (mixInfo.maximum, 100.0f);
    EXPECT_EQ (mixInfo.defaultValue, 100.0f);
    EXPECT_EQ (mixInfo.decimals, 1);
    EXPECT_FALSE (mixInfo.isDiscrete);
    // Shown with the one decimal the parameter declares, so 37.26 is rounded to 37.3.
    EXPECT_EQ (processor->getParameterText (mixIndex, 37.26f), "37.3 %");

    EXPECT_EQ (processor->getName(), "Ombrel Dizez 2");
    // The same id is written into presets as "processor-id", so it has to stay as it is for saved
    // presets to match.
    EXPECT_EQ (processor->getProcessorId().toString(), "4e2b443b-430a-4853-97b505faaf7a52e7");
}

TEST_F (OmbrelBasicProcessorTest, NewInstanceIsHallAndSoundsAsItsMixSays)
{
    EXPECT_EQ (processor->getParameterValue (programIndex), 2.0f);
    EXPECT_EQ (processor->getParameterValue (mixIndex), 100.0f);
    expectProgramApplied (Program::hall);

    // The law for "Mix" 100, not the engine's defaults (which would be 3 dB louder).
    EXPECT_EQ (engineValue (P::dryMute), 1.0f);
    // -48 dB is the bottom of the level's range in the mix law, used together with the mute.
    EXPECT_EQ (engineValue (P::dryLevel), -48.0f);
    EXPECT_EQ (engineValue (P::reverbMute), 0.0f);
    EXPECT_EQ (engineValue (P::erMute), 0.0f);
    EXPECT_FLOAT_EQ (engineValue (P::reverbLevel), -3.0f);

    auto& engine = processor->getEngine();
    EXPECT_EQ (engine.getLatencyMode(), 0);
    // The fallback -1 tells a missing property from one that is set to 0.
    EXPECT_EQ (engine.getValue<int> (OmbrelProcessor::latencyPropertyId, -1), 0);
    // The four parameters the "Mix" law owns; programs pass over them.
    EXPECT_EQ (engine.getIgnoredParameters(), (std::set<int> { 0, 1, 2, 3 }));
}

//==============================================================================
struct MixCase
{
    // Expected engine values for one "Mix" setting. With x as the wet share, the dry level is 10
    // log10 (1 - x) and the reverb level 10 log10 (x) - 3. At 0.1 %, x = 0.001 gives -30 - 3 = -33
    // dB of reverb and about -0.004 dB of dry signal. At 0 % and 100 % one logarithm has no finite
    // value, so the floor and a mute take its place.
    float mix;
    float dryMute;
    float reverbMute;
    float erMute;
    double dryLevelDb;
    double reverbLevelDb;
};

class MixLawTest : public OmbrelBasicProcessorTest, public ::testing::WithParamInterface<MixCase>
{
};

TEST_P (MixLawTest, SetsTheEngineLevelsAndMutes)
{
    const auto& c = GetParam();

    // Start far from the target so that every level is applied (not held by the engine's
    // half-unit change threshold).
    setMix (c.mix == 50.0f ? 100.0f : 50.0f);
    // The mutes must match exactly, as they are either 0 or 1; the levels come out of a logarithm
    // in float and get a small tolerance.
    setMix (c.mix);

    EXPECT_EQ (engineValue (P::dryMute), c.dryMute);
    EXPECT_EQ (engineValue (P::reverbMute), c.reverbMute);
    EXPECT_EQ (engineValue (P::erMute), c.erMute);
    EXPECT_NEAR (engineValue (P::dryLevel), c.dryLevelDb, 1.0e-4);
    EXPECT_NEAR (engineValue (P::reverbLevel), c.reverbLevelDb, 1.0e-4);
}

// Levels: 20 log10 (sqrt (x)) = 10 log10 (x); the reverb's floor is -45 dB before its -3 dB.
INSTANTIATE_TEST_SUITE_P (Table, MixLawTest,
                          ::testing::Values (MixCase { 0.0f, 0, 1, 1, 0.0, -48.0 },
                                             MixCase { 0.1f, 0, 0, 0, 10.0 * std::log10 (0.999), -33.0 },
                                             MixCase { 50.0f, 0, 0, 0, 10.0 * std::log10 (0.5), 10.0 * std::log10 (0.5) - 3.0 },
                                             MixCase { 99.9f, 0, 0, 0, -30.0, 10.0 * std::log10 (0.999) - 3.0 },
                                             MixCase { 100.0f, 1, 0, 0, -48.0, -3.0 }));

TEST_F (OmbrelBasicProcessorTest, MixOutsideItsRangeUsesTheClampedValue)
{
    // Start inside the range, so that reaching 100 is a real change and not the default still
    // standing.
    setMix (50.0f);
    setMix (150.0f);
    EXPECT_EQ (processor->getParameterValue (mixIndex), 100.0f);
    EXPECT_EQ (engineValue (P::dryLevel), -48.0f);
    // Unclamped, 150 would also give the dry signal a share of 1 - 1.5 = -0.5, which has no
    // logarithm.
    EXPECT_FLOAT_EQ (engineValue (P::reverbLevel), -3.0f); // not 20 log10 (sqrt (1.5)) - 3

    // The lower end: no reverb at all, with the dry signal at unity gain.
    setMix (-20.0f);
    EXPECT_EQ (processor->getParameterValue (mixIndex), 0.0f);
    EXPECT_EQ (engineValue (P::dryLevel), 0.0f);
    EXPECT_EQ (engineValue (P::reverbLevel), -48.0f);
    EXPECT_EQ (engineValue (P::reverbMute), 1.0f);
}

// NaN compares false with both ends of a range, so clamping alone does not stop it; it has to be
// turned away before the parameter or any engine value is touched.
TEST_F (OmbrelBasicProcessorTest, NaNMixChangesNothing)
{
    setMix (30.0f);
    const auto before = engineValues();

    setMix (std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ (processor->getParameterValue (mixIndex), 30.0f);
    EXPECT_EQ (engineValues(), before);
}

//==============================================================================
TEST_F (OmbrelBasicProcessorTest, EveryProgramAppliesItsValues)
{
    // Each program from each other one: a program never keeps values of the one before.
    for (int from = 0; from < factoryProgramCount; ++from)
        for (int to = 0; to < factoryProgramCount; ++to)
        {
            // Choosing the same program twice has its own test,
            // ChoosingTheCurrentProgramAgainUndoesEngineEdits.
            if (from == to)
                continue;
            setProgram (static_cast<Program> (from));
            setProgram (static_cast<Program> (to));
            expectProgramApplied (static_cast<Program> (to));
        }
}

TEST_F (OmbrelBasicProcessorTest, ProgramsLeaveTheMixLawAlone)
{
    // A setting with both paths open, so a program that wrote its own levels or mutes would show
    // up in any of the four values.
    setMix (40.0f);
    const float dryLevel = engineValue (P::dryLevel);
    const float reverbLevel = engineValue (P::reverbLevel);

    for (int to = 0; to < factoryProgramCount; ++to)
    {
        setProgram (static_cast<Program> (to));
        EXPECT_EQ (engineValue (P::dryMute), 0.0f);
        EXPECT_EQ (engineValue (P::reverbMute), 0.0f);
        EXPECT_EQ (engineValue (P::dryLevel), dryLevel);
        EXPECT_EQ (engineValue (P::reverbLevel), reverbLevel);
    }
}

TEST_F (OmbrelBasicProcessorTest, ZeroMixStaysFullyDryWhenTheProgramChanges)
{
    setMix (0.0f);
    for (int to = 0; to < factoryProgramCount; ++to)
    {
        setProgram (static_cast<Program> (to));
        // The early reflections have a mute of their own; if a program opened it, they would be
        // heard although "Mix" is 0.
        EXPECT_EQ (engineValue (P::erMute), 1.0f);
        EXPECT_EQ (engineValue (P::reverbMute), 1.0f);
        EXPECT_EQ (engineValue (P::dryMute), 0.0f);
        EXPECT_EQ (engineValue (P::dryLevel), 0.0f);
    }
}

TEST_F (OmbrelBasicProcessorTest, ChoosingTheCurrentProgramAgainUndoesEngineEdits)
{
    setProgram (Program::plate);
    setMix (70.0f);
    // The four values of the "Mix" law, which must survive the second choice of the program.
    const auto mixLevels = std::vector<float> { engineValue (0), engineValue (1), engineValue (2), engineValue (3) };

    // Every parameter 4 to 55 moved to the other end of its range from the program's value.
    auto& engine = processor->getEngine();
    for (int index = 4; index < P::registeredCount; ++index)
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
        engine.getParameterRange (index, minimum, maximum);
        const float value = engineValue (index);
        // Takes the end further away. In a range of 0 to 100, a value of 30 goes to 100 and a
        // value of 80 to 0, so the change is too large for the engine's change threshold to
        // swallow.
        engine.setParameterValue (index, value - minimum > maximum - value ? minimum : maximum, nullptr, true);
        // A parameter that did not move would let the final check pass without proving anything.
        ASSERT_NE (engineValue (index), value) << index;
    }

    // The product's "Program" value does not change here, so the setter must not skip a value
    // equal to the current one.
    setProgram (Program::plate);

    expectProgramApplied (Program::plate);
    EXPECT_EQ ((std::vector<float> { engineValue (0), engineValue (1), engineValue (2), engineValue (3) }), mixLevels);
}

// The main thread plays the update worker by holding its claim, while a second thread renders and
// changes the program. Two gates fix the order: the audio thread makes its changes and opens the
// first, the main thread checks that nothing was applied, gives the claim back and opens the
// second, and the next block then applies the newest change.
TEST_F (OmbrelBasicProcessorTest, AProgramChangeOnTheRenderingThreadNeverWaitsForTheWorkersCopyAndLandsAtTheNextBlock)
{
    const SpeakerConfiguration stereo (2, 48000.0);
    processor->setMaximumBlockSize (256);
    ASSERT_TRUE (processor->prepare (stereo, stereo));
    const Signal32 input (2, 256, 0.1f);
    auto& engine = processor->getEngine();
    ProcessorStateCounter told;
    processor->addListener (&told);
    const auto hallValues = engineValues();

    // The update worker holds this claim while it copies the values for a rebuild.
    ASSERT_TRUE (engine.tryBeginParameterApplication());

    test::TestGate changed;
    test::TestGate released;
    // Starts at -1, so a count that was never taken cannot pass for 0 locks.
    std::int64_t lockCalls = -1;
    std::thread audio (
        [&]
        {
            // A block rendered while the claim is held: it has to get through without the claim.
            processor->process (input, false);
            {
                // Counts just the two program changes; the scope ends before the gates, which may
                // lock.
                const test::BlockingLockCounter locks;
                setProgram (Program::plate);
                setProgram (Program::room); // kept in place of the one before
                lockCalls = locks.getLockCount();
            }
            changed.open();
            // Keeps the audio thread still while the main thread reads the engine values, the lock
            // count and the listener's count.
            released.waitFor();
            processor->process (input, false);
        });

    const bool returned = changed.waitFor();
    EXPECT_TRUE (returned) << "the program change waited for the worker";
    // Without the signal the audio thread may still be inside the change, so its results must not
    // be read yet.
    if (returned)
    {
        EXPECT_EQ (lockCalls, 0);
        EXPECT_EQ (engineValues(), hallValues) << "applied while the worker copied the values";
        EXPECT_EQ (told.count, 0);
    }

    // The claim goes back before the gate opens; otherwise the next block could still find it
    // taken and leave the change waiting. Both steps also run when the wait failed, since the join
    // below needs the thread to finish.
    engine.endParameterApplication();
    released.open();
    audio.join();
    processor->removeListener (&told);

    expectProgramApplied (Program::room);
    EXPECT_EQ (told.count, 1) << "only the newest change lands";
}

TEST_F (OmbrelBasicProcessorTest, AProgramChangeLandsAtTheNextBlockOfflineAndWithinTheCadenceInRealTime)
{
    // Offline every block waits for what it posted: the program's early reflections render the
    // very next block. In real time the change waits for the next 0.1 s application, and the
    // rebuilt object then takes over (this render waits for the worker after every block, as
    // one that keeps up would have finished).
    const Signal32 input (2, 256, 0.1f);
    // Returns how many blocks pass before the one that brings the new early reflections: 0 is the
    // very next block, -1 means they did not come within 400 blocks, about 2.1 s.
    const auto landingBlock = [&input] (bool offline)
    {
        OmbrelBasicProcessor product;
        const SpeakerConfiguration stereo (2, 48000.0);
        product.setMaximumBlockSize (256);
        product.prepare (stereo, stereo);
        product.setNonRealtime (offline);
        auto& engine = product.getEngine();
        const auto render = [&]
        {
            product.process (input, false);
            if (! offline)
                engine.waitForRebuild();
        };

        // Hall's early reflections first.
        for (int block = 0; block < 200; ++block)
            render();

        product.setParameterValue (programIndex, static_cast<float> (Program::plate), nullptr, true);
        const auto hall = engine.getEarlyReflections();
        for (int block = 0; block < 400; ++block)
        {
            render();
            // A rebuild puts a new object in place of the old one, so a change of object marks the
            // landing.
            if (engine.getEarlyReflections() != hall)
                return block;
        }
        return -1;
    };

    // Offline no wait is added between the blocks, so a landing in block 0 shows that processing
    // itself waited for the rebuild.
    EXPECT_EQ (landingBlock (true), 0);
    const int realTime = landingBlock (false);
    // 0.1 s x 48000 / 256 = 18.75, rounded up to 19 blocks.
    const int cadenceBlocks = static_cast<int> (std::ceil (Reverberation::updateIntervalSeconds * 48000.0 / 256.0));
    EXPECT_GE (realTime, 0) << "the program's early reflections never arrived";
    // On top of the cadence, the blocks the rebuilt object may need to catch up before it takes
    // over.
    EXPECT_LE (realTime, cadenceBlocks + Reverberation::catchUpBlocksPerBlock);
}

TEST_F (OmbrelBasicProcessorTest, ProgramOutsideTheChoicesIsClamped)
{
    processor->setParameterValue (programIndex, 7.0f, nullptr, true);
    // 7 ends at 3, the last choice, and the engine gets the program of the clamped value.
    EXPECT_EQ (processor->getParameterValue (programIndex), 3.0f);
    expectProgramApplied (Program::lushHall);
}

TEST_F (OmbrelBasicProcessorTest, LoadingAProgramTellsListenersEvenWhenTheTextIsBroken)
{
    setProgram (Program::room);
    const auto before = engineValues();

    // Added after the program was set, so that change is not counted.
    ProcessorStateCounter counter;
    processor->addListener (&counter);

    processor->loadProgram ("this is not base 64 !");
    // Valid base 64 around XML that breaks off, so this one gets past the decoding and fails in
    // the parser.
    processor->loadProgram (juce::Base64::toBase64 ("<Preset><ParameterSettings").toStdString());
    processor->loadProgram ("");

    // One notification for each failed load, while the engine keeps every value.
    EXPECT_EQ (counter.count, 3);
    EXPECT_EQ (engineValues(), before);

    processor->loadProgram (getFactoryProgram (static_cast<int> (Program::hall)));
    EXPECT_EQ (counter.count, 4);
    expectProgramApplied (Program::hall);

    processor->removeListener (&counter);
}

TEST_F (OmbrelBasicProcessorTest, ProgramTextMayBeUtf16WithByteOrderMark)
{
    const auto document = juce::String::fromUTF8 (getFactoryProgramDocument (static_cast<int> (Program::plate)).c_str());
    juce::MemoryOutputStream utf16;
    // JUCE writes a short with its low byte first, so the mark becomes the bytes ff fe and the
    // text little-endian UTF-16.
    utf16.writeShort (static_cast<short> (0xfeff));
    // Writes one 16-bit unit per character, which is right for characters up to U+FFFF; a higher
    // one would need a surrogate pair.
    for (auto p = document.toUTF16(); ! p.isEmpty(); ++p)
        utf16.writeShort (static_cast<short> (*p));

    processor->loadProgram (juce::Base64::toBase64 (utf16.getData(), utf16.getDataSize()).toStdString());
    expectProgramApplied (Program::plate);
}

TEST_F (OmbrelBasicProcessorTest, ProgramTextIsJudgedAsAPresetFileIsJudged)
{
    const auto document = getFactoryProgramDocument (static_cast<int> (Program::plate));
    for (const auto& form : test::presetByteForms())
    {
        SCOPED_TRACE (form.what);
        // Back to Room for every form: one that is read shows as a change to Plate, and one that
        // is refused must leave Room's values as they are.
        setProgram (Program::room);
        const auto before = engineValues();

        const auto bytes = form.bytesOf (document);
        processor->loadProgram (juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString());
        if (form.read)
            expectProgramApplied (Program::plate);
        else
            EXPECT_EQ (engineValues(), before);
    }
}

//==============================================================================
TEST_F (OmbrelBasicProcessorTest, StateBlockHoldsOnlyProgramAndMix)
{
    setProgram (Program::room);
    setMix (30.0f);

    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (processor->writeState (stream));
    // A 4-byte count, then for each of the two parameters a 4-byte index and a 4-byte float: 20
    // bytes.
    ASSERT_EQ (stream->getSize(), 4 + 2 * 8);

    // Writing left the position at the end of the block.
    stream->setPosition (0);
    std::int32_t count = 0;
    std::int32_t index = 0;
    float value = 0.0f;
    stream->readValue (count);
    EXPECT_EQ (count, 2);
    stream->readValue (index);
    stream->readValue (value);
    EXPECT_EQ (index, 0);
    // Room is choice 1.
    EXPECT_EQ (value, 1.0f);
    stream->readValue (index);
    stream->readValue (value);
    EXPECT_EQ (index, 1);
    EXPECT_EQ (value, 30.0f);
}

TEST_F (OmbrelBasicProcessorTest, RestoredStateDerivesTheEngineFromProgramAndMix)
{
    setProgram (Program::room);
    setMix (30.0f);
    auto& engine = processor->getEngine();
    engine.setParameterValue (P::roomSize, 99.0f, nullptr, true); // not part of the product's state

    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (processor->writeState (stream));

    // A new instance stands at Hall and "Mix" 100, so both restored values differ from what it
    // starts with.
    OmbrelBasicProcessor restored;
    ProcessorStateCounter counter;
    restored.addListener (&counter);
    stream->setPosition (0);
    ASSERT_TRUE (restored.readState (stream));
    restored.removeListener (&counter);

    // At least one notification; how many a restore sends is left open.
    EXPECT_GE (counter.count, 1);
    EXPECT_EQ (restored.getParameterValue (programIndex), 1.0f);
    EXPECT_EQ (restored.getParameterValue (mixIndex), 30.0f);
    for (int index = 0; index < P::registeredCount; ++index)
    {
        // Everything must match the first processor except the room size edited by hand: it is not
        // saved, so the restored engine has Room's own value, column 1 of the table.
        const float expected = index == P::roomSize ? test::factoryProgramTable[P::roomSize].values[1] : engineValue (index);
        EXPECT_EQ (restored.getEngine().getParameterValue (index), expected) << index;
    }
}

TEST_F (OmbrelBasicProcessorTest, RestoredMixAboveItsRangeIsClamped)
{
    // A state block written by hand in the layout StateBlockHoldsOnlyProgramAndMix checks: the
    // count, then "Program" 2 and "Mix" 150.
    auto stream = std::make_shared<files::MemoryStream>();
    stream->writeValue<std::int32_t> (2);
    stream->writeValue<std::int32_t> (0);
    stream->writeValue<float> (2.0f);
    stream->writeValue<std::int32_t> (1);
    stream->writeValue<float> (150.0f);
    stream->setPosition (0);

    // Away from 100 first, so that the clamped value must come from the restored block.
    setMix (20.0f);
    ASSERT_TRUE (processor->readState (stream));
    EXPECT_EQ (processor->getParameterValue (mixIndex), 100.0f);
    EXPECT_EQ (engineValue (P::dryMute), 1.0f);
    EXPECT_EQ (engineValue (P::dryLevel), -48.0f);
    EXPECT_FLOAT_EQ (engineValue (P::reverbLevel), -3.0f);
}

TEST_F (OmbrelBasicProcessorTest, OwnPresetSetsProgramAndMix)
{
    setProgram (Program::lushHall);
    setMix (25.0f);
    const auto document = processor->createPresetXml ("Mine");

    const auto* settings = document->getChildByName ("ParameterSettings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("processor-id"), "4e2b443b-430a-4853-97b505faaf7a52e7");
    // One child for each product parameter; engine values are not stored.
    EXPECT_EQ (settings->getNumChildElements(), 2);

    // Both parameters are moved away, so the values found later can come only from the preset.
    setProgram (Program::plate);
    setMix (90.0f);
    ASSERT_TRUE (processor->applyPresetXml (*document));

    EXPECT_EQ (processor->getParameterValue (programIndex), 3.0f);
    EXPECT_EQ (processor->getParameterValue (mixIndex), 25.0f);
    expectProgramApplied (Program::lushHall);
    // "Mix" 25 leaves a dry share of 0.75, about -1.25 dB.
    EXPECT_NEAR (engineValue (P::dryLevel), 10.0 * std::log10 (0.75), 1.0e-4);
}

//==============================================================================
TEST_F (OmbrelBasicProcessorTest, EditorComesFromTheInstalledFactory)
{
    EXPECT_TRUE (processor->hasEditor());
    // Expects no factory to be installed yet. The setter is static and its factory serves all
    // instances, so a test that sets one has to clear it again.
    EXPECT_EQ (processor->createEditor(), nullptr);

    // The factory's result is handed on as it is; the token is never dereferenced.
    char token = 0;
    auto* const editor = reinterpret_cast<ProcessorUI*> (&token);
    OmbrelBasicProcessor* asked = nullptr;
    OmbrelBasicProcessor::setEditorFactory (
        [&] (OmbrelBasicProcessor& p)
        {
            asked = &p;
            return editor;
        });

    EXPECT_EQ (processor->createEditor(), editor);
    EXPECT_EQ (asked, processor.get());

    // The lambda refers to local variables of this test; left installed, it would be called after
    // they are gone.
    OmbrelBasicProcessor::setEditorFactory ({});
    EXPECT_EQ (processor->createEditor(), nullptr);
}

TEST_F (OmbrelBasicProcessorTest, PreparesTheEngineWithTheSameLayouts)
{
    const SpeakerConfiguration stereo (2, 48000.0);
    EXPECT_TRUE (processor->prepare (stereo, stereo));
    // The layout is read back once from the product and once from the engine, so both must have
    // been prepared.
    EXPECT_EQ (processor->getInputConfiguration().getNumSpeakers(), 2);
    EXPECT_EQ (processor->getEngine().getOutputConfiguration().getNumSpeakers(), 2);
    EXPECT_TRUE (processor->supportsDifferentLayouts());

    // Unequal sample rates cannot run: the engine's answer.
    EXPECT_FALSE (processor->prepare (stereo, SpeakerConfiguration (2, 44100.0)));
}

TEST_F (OmbrelBasicProcessorTest, AudioWritersGoToTheEngine)
{
    class CountingWriter : public BaseAudioWriter
    {
    public:
        void write (const Signal32&) override { ++blocks; }
        int blocks = 0;
    } writer;

    const SpeakerConfiguration stereo (2, 48000.0);
    processor->setMaximumBlockSize (256);
    ASSERT_TRUE (processor->prepare (stereo, stereo));
    processor->addAudioWriter (&writer);

    Signal32 input (2, 256, 0.1f);
    const auto output = processor->process (input, false);
    EXPECT_EQ (output.getNumChannels(), 2);
    EXPECT_EQ (output.getNumSamples(), 256);
    // One write for each processed block.
    EXPECT_EQ (writer.blocks, 1);

    // The processor outlives this local writer, so the writer has to be removed before the test
    // returns.
    processor->removeAudioWriter (&writer);
    processor->process (input, false);
    EXPECT_EQ (writer.blocks, 1);
}

TEST_F (OmbrelBasicProcessorTest, MixAutomationWhileRenderingAllocatesNothing)
{
    // Hosts send "Mix" automation on the audio thread, between or inside blocks.
    const SpeakerConfiguration stereo (2, 48000.0);
    processor->setMaximumBlockSize (256);
    ASSERT_TRUE (processor->prepare (stereo, stereo));
    const Signal32 input (2, 256, 0.1f);
    const auto renderSeconds = [&] (double seconds)
    {
        // The count is rounded down: 0.25 s gives 46 blocks, still about 0.245 s and so longer
        // than the 0.1 s between parameter applications.
        for (int block = 0; block < static_cast<int> (seconds * 48000.0 / 256.0); ++block)
            processor->process (input, false);
    };

    // The program's settings are applied and its early reflections rebuilt meanwhile: each block
    // comes once the update worker has finished what the one before posted.
    for (int block = 0; block < static_cast<int> (0.5 * 48000.0 / 256.0); ++block)
    {
        processor->process (input, false);
        processor->getEngine().waitForRebuild();
    }
    // Renders on without waiting, so that whatever the last rebuild still brings in is over before
    // the counting begins.
    renderSeconds (0.5);

    // The two ends of the range switch mutes as well as levels, so both are covered along with
    // ordinary values.
    for (const float mix : { 40.0f, 0.0f, 100.0f, 73.5f })
    {
        // Counts allocations of this thread alone, from the "Mix" change itself through the blocks
        // that take it up; work on the update worker is not included.
        const test::AllocationGuard guard;
        setMix (mix);
        renderSeconds (0.25);
        EXPECT_EQ (guard.getThreadAllocationCount(), 0) << "Mix " << mix;
    }
    // The last value, 73.5, leaves a dry share of 0.265, about -5.77 dB, which shows that the
    // automation really reached the engine.
    EXPECT_NEAR (engineValue (P::dryLevel), 20.0f * std::log10 (std::sqrt (0.265f)), 1.0e-4f);
}

} // namespace
} // namespace kelm::audio::ombrel_basic_processor_test
