/*
 * Exercises the reverb processor from outside: its identity, editor factory, destruction, latency
 * setting, and the reading of older state blocks and presets. The conversion tests share one path:
 * legacyValues() supplies an older set, legacyStateBlock() or presetDocument() wraps it,
 * readState() or applyPresetXml() takes it in, and expectConverted() compares the engine with
 * convertedValues(). Tests of refused input instead edit some values first, take a snapshot with
 * values() and demand the same snapshot afterwards. The two maps therefore have to change together
 * whenever a conversion rule changes.
 */
#include "engine/product/OmbrelProcessor.h"

#include "engine/reverb/EngineParameterTable.h"
#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/streams/MemoryStream.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

namespace P = EngineParameter;

/** Old id -> value of a complete older parameter set; every value differs from the others and
    lies inside the range of the parameter it becomes. */
std::map<int, float> legacyValues()
{
    // Ids 0 to 22 make 23 entries, fewer than the 26 pairs of a state block, so legacyStateBlock()
    // has to pad. Tests copy this map and erase or overwrite one entry to build a special case.
    return {
        { 0, -6.0f },    // Dry Level
        { 1, -4.0f },    // Reverb Level
        { 2, 3.5f },     // Reverb Time
        { 3, 80.0f },    // Decay Low Shelf Time
        { 4, 250.0f },   // Decay Low Shelf Frequency
        { 5, 10000.0f }, // Decay High Shelf Frequency / 0.7
        { 6, 20.0f },    // Pre-Delay
        { 7, 60.0f },    // Room Size
        { 8, 120.0f },   // Stereo Spread
        { 9, 2.5f },     // Modulation Rate
        { 10, 30.0f },   // Modulation Depth
        { 11, 3.0f },    // ER Boost
        { 12, 5.0f },    // EarlyReflectionsType
        { 13, 80.0f },   // EQ Low Cut Frequency
        { 14, 18.0f },   // EQ Low Cut Slope
        { 15, 300.0f },  // EQ Low Shelf Frequency
        { 16, -4.5f },   // EQ Low Shelf Gain
        { 17, 9.0f },    // EQ Low Shelf Slope
        { 18, 6000.0f }, // EQ High Shelf Frequency
        { 19, 2.5f },    // EQ High Shelf Gain
        { 20, 15.0f },   // EQ High Shelf Slope
        { 21, 9000.0f }, // EQ High Cut Frequency
        { 22, 30.0f },   // EQ High Cut Slope
    };
}

/** Engine index -> value that the conversion of legacyValues () gives. */
std::map<int, float> convertedValues()
{
    // 31 entries from 23 old ones: the eight extra are the algorithm, the six enable switches and
    // the decay high shelf time, which have no old id of their own. The high shelf frequency is
    // scaled, 10000 * 0.7 = 7000; the other old values arrive unchanged.
    return {
        { P::algorithm, 1.0f },
        { P::dryLevel, -6.0f },
        { P::reverbLevel, -4.0f },
        { P::reverbTime, 3.5f },
        { P::decayLowShelfEnable, 1.0f },
        { P::decayLowShelfTime, 80.0f },
        { P::decayLowShelfFrequency, 250.0f },
        { P::decayHighShelfEnable, 1.0f },
        { P::decayHighShelfTime, 50.0f },
        { P::decayHighShelfFrequency, 10000.0f * 0.7f },
        { P::preDelay, 20.0f },
        { P::roomSize, 60.0f },
        { P::stereoSpread, 120.0f },
        { P::modulationRate, 2.5f },
        { P::modulationDepth, 30.0f },
        { P::erBoost, 3.0f },
        { P::earlyReflectionsType, 5.0f },
        { P::eqLowCutEnable, 1.0f },
        { P::eqLowCutFrequency, 80.0f },
        { P::eqLowCutSlope, 18.0f },
        { P::eqLowShelfEnable, 1.0f },
        { P::eqLowShelfFrequency, 300.0f },
        { P::eqLowShelfGain, -4.5f },
        { P::eqLowShelfSlope, 9.0f },
        { P::eqHighShelfEnable, 1.0f },
        { P::eqHighShelfFrequency, 6000.0f },
        { P::eqHighShelfGain, 2.5f },
        { P::eqHighShelfSlope, 15.0f },
        { P::eqHighCutEnable, 1.0f },
        { P::eqHighCutFrequency, 9000.0f },
        { P::eqHighCutSlope, 30.0f },
    };
}

/** An older state block: int32 26, then 26 (int32 id, float32 value) pairs. */
std::shared_ptr<files::MemoryStream> legacyStateBlock (const std::map<int, float>& values)
{
    auto stream = std::make_shared<files::MemoryStream>();
    // The count is fixed at the full number of pairs, even when the map is short. A test that
    // erases an id thus gets a block of correct length whose only defect is the absent id.
    stream->writeValue<std::int32_t> (OmbrelProcessor::legacyParameterCount);
    int written = 0;
    for (const auto& [id, value] : values)
    {
        // Keeps the number of pairs equal to the count already written, should a larger map be
        // passed.
        if (written == OmbrelProcessor::legacyParameterCount)
            break;
        stream->writeValue<std::int32_t> (id);
        stream->writeValue<float> (value);
        ++written;
    }
    // Fills up to the count with ids from 40 on: the complete map has 23 entries, so 40, 41 and 42
    // are added; with one id erased, 43 follows as well.
    for (int id = 40; written < OmbrelProcessor::legacyParameterCount; ++id, ++written)
    {
        stream->writeValue<std::int32_t> (id); // ids above 22 are ignored
        stream->writeValue<float> (1.0f);
    }
    // Writing leaves the position at the end, so without this a reader would find no data.
    stream->setPosition (0);
    return stream;
}

/** A preset document with one "Parameter" per entry; id 1 carries the name given. */
std::unique_ptr<juce::XmlElement> presetDocument (const std::map<int, float>& values, const juce::String& nameOfId1)
{
    auto root = std::make_unique<juce::XmlElement> ("Preset");
    auto* settings = root->createNewChildElement ("ParameterSettings");
    for (const auto& [id, value] : values)
    {
        auto* parameter = settings->createNewChildElement ("Parameter");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("unit", "");
        parameter->setAttribute ("value", static_cast<double> (value));
        // The name of id 1 is what differs between the older and the current presets in these
        // tests. The other names are placeholders such as "P7", so a conversion that succeeds here
        // can't depend on them.
        parameter->setAttribute ("name", id == 1 ? nameOfId1 : juce::String ("P") + juce::String (id));
    }
    root->createNewChildElement ("CustomData");
    return root;
}

// Gives each test a fresh processor at its defaults, along with helpers to snapshot, edit and
// compare its parameters.
class OmbrelProcessorTest : public ::testing::Test
{
protected:
    // Snapshot of all registered parameters in index order. Two snapshots are compared for exact
    // equality, which suits tests where nothing may be written at all.
    std::vector<float> values()
    {
        std::vector<float> result;
        for (int index = 0; index < P::registeredCount; ++index)
            result.push_back (processor->getParameterValue (index));
        return result;
    }

    // Checks the engine against convertedValues(), skipping the indices in leftAlone, which the
    // caller has to check itself. Parameters outside that map are not looked at.
    void expectConverted (const std::set<int>& leftAlone = {})
    {
        for (const auto& [index, value] : convertedValues())
        {
            if (leftAlone.count (index) == 0)
            {
                EXPECT_FLOAT_EQ (processor->getParameterValue (index), value) << getEngineParameterDefinition (index).name;
            }
        }
    }

    /** Some values away from their defaults, so that a reset would show. */
    void editSomeValues()
    {
        // Room size and reverb time also occur in the older set, with 60 and 3.5, so a partial
        // conversion would show here. Peak gain and swirl do not occur in it, so they reveal a
        // reset.
        processor->setParameterValue (P::roomSize, 77.0f, nullptr, true);
        processor->setParameterValue (P::reverbTime, 5.0f, nullptr, true);
        processor->setParameterValue (P::eqPeakGain, 4.0f, nullptr, true);
        processor->setParameterValue (P::swirl, -30.0f, nullptr, true);
    }

    // Declared before the processor, so the folders exist when it is constructed and are still
    // there while it is destroyed.
    test::TempDataFolders folders;
    std::unique_ptr<OmbrelProcessor> processor = std::make_unique<OmbrelProcessor>();
};

//==============================================================================
TEST_F (OmbrelProcessorTest, IsTheEngineWithItsIdentity)
{
    EXPECT_EQ (processor->getNumParameters(), 56);
    EXPECT_EQ (processor->getName(), "Ombrel 2");
    EXPECT_EQ (processor->getProcessorId().toString(), "f7b6dc38-01f9-4cf9-90d43e47b3913e80");
    EXPECT_EQ (processor->getProcessor(), processor.get());
    // The -1 is not a valid latency, so a result of 0 can't be mistaken for the fallback argument.
    EXPECT_EQ (processor->getValue<int> (OmbrelProcessor::latencyPropertyId, -1), 0);
    EXPECT_EQ (processor->getLatencyMode(), 0);
}

TEST_F (OmbrelProcessorTest, EditorComesFromTheInstalledFactory)
{
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->createEditor(), nullptr);

    char token = 0; // never dereferenced
    // Only the address counts: it gives a distinctive pointer to compare with, without building a
    // real editor.
    auto* const editor = reinterpret_cast<ProcessorUI*> (&token);
    // The factory is set on the class, not on one processor. The lambda returns the token only
    // when it is handed this very processor, so the check below covers the argument as well as the
    // result.
    OmbrelProcessor::setEditorFactory ([&] (OmbrelProcessor& p) { return &p == processor.get() ? editor : nullptr; });
    EXPECT_EQ (processor->createEditor(), editor);
    // The installed lambda refers to locals of this test, so it has to be removed before they go
    // out of scope. An empty factory brings back the null result seen at the start.
    OmbrelProcessor::setEditorFactory ({});
    EXPECT_EQ (processor->createEditor(), nullptr);
}

TEST_F (OmbrelProcessorTest, DeletingThroughTheSettingsManagerBaseIsComplete)
{
    // A virtual destructor is what makes this complete; the sanitizer runs also flag a partial destruction.
    static_assert (std::has_virtual_destructor_v<ProcessorSettingsManager>);
    // Moving leaves the fixture's pointer null, so the processor is destroyed once, through the
    // base pointer, and not again with the fixture.
    std::unique_ptr<ProcessorSettingsManager> manager = std::move (processor);
    manager.reset();
}

TEST_F (OmbrelProcessorTest, DestroyingItWhileTheUpdateWorkerRebuildsIsSafe)
{
    // The update worker reads the processor's values while it rebuilds: the processor stops it
    // before its own parts go, not only once the engine's part is destroyed.
    const SpeakerConfiguration stereo (2, 48000.0);
    const Signal32 silence (2, 64, 0.0f);
    // Whether the worker is mid-build at destruction depends on thread timing, so one pass proves
    // little; repeating with a new processor makes an overlap likely.
    for (int round = 0; round < 100; ++round)
    {
        auto engine = std::make_unique<OmbrelProcessor>();
        engine->setMaximumBlockSize (64);
        ASSERT_TRUE (engine->prepare (stereo, stereo));
        // Changes made after prepare() are what give the worker something to rebuild. The loop
        // below processes 80 * 64 = 5120 samples, a little more than the 4800 that make 0.1 s at
        // 48 kHz.
        engine->setParameterValue (P::dispersion, 40.0f + static_cast<float> (round), nullptr, true);
        engine->setParameterValue (P::roomSize, 30.0f + static_cast<float> (round), nullptr, true);

        // Just past the first application of the changes (0.1 s of audio), which posts the
        // rebuild: the worker is building when the processor goes.
        for (int block = 0; block < 80; ++block)
            engine->process (silence, false);
        // Destroys the processor straight after the last block, with no wait for the worker. Any
        // pause here would let the rebuild finish and the test would lose its purpose.
        engine.reset();
    }
}

//==============================================================================
TEST_F (OmbrelProcessorTest, LatencySettingSwitchesTheEngine)
{
    processor->setValue (OmbrelProcessor::latencyPropertyId, 1024, true);
    EXPECT_EQ (processor->getLatencyMode(), 1024);
    // The setting has to reach the engine, not just the stored property, so the reported latency
    // is checked too, on the way up and back to 0.
    EXPECT_EQ (processor->getLatency().blockLatency, 1024);

    processor->setValue (OmbrelProcessor::latencyPropertyId, 0, true);
    EXPECT_EQ (processor->getLatencyMode(), 0);
    EXPECT_EQ (processor->getLatency().blockLatency, 0);
}

// Collects the integer property changes it is told of, as pairs of id and value. Values of other
// types are passed over, so a notification carrying a string leaves no entry.
class PropertyRecorder : public PropertyContainer::Listener
{
public:
    void propertyChanged (int propertyId, const Variant::Value& value) override
    {
        if (const auto* number = Variant::getImpl<int> (value.get()))
            told.emplace_back (propertyId, number->getValue());
    }
    std::vector<std::pair<int, int>> told;
};

TEST_F (OmbrelProcessorTest, LatencyOtherThanTheFourChoicesIsRefused)
{
    // Starts from 512 rather than the initial 0, so that falling back to the default would be
    // noticed as well as accepting the refused value.
    processor->setValue (OmbrelProcessor::latencyPropertyId, 512, true);

    PropertyRecorder recorder;
    processor->addListener (&recorder);

    // Covers small numbers, a near miss (513), a valid size with the wrong sign (-512) and the
    // next power of two above the largest choice (4096).
    for (int refused : { 1, 100, 513, -512, 4096 })
    {
        processor->setValue (OmbrelProcessor::latencyPropertyId, refused, true);
        EXPECT_EQ (processor->getLatencyMode(), 512) << refused;
        EXPECT_EQ (processor->getValue<int> (OmbrelProcessor::latencyPropertyId, -1), 512) << refused;
    }

    // A value of another type is refused as well.
    processor->setValue (OmbrelProcessor::latencyPropertyId, std::string ("2048"));
    EXPECT_EQ (processor->getLatencyMode(), 512);
    EXPECT_EQ (processor->getValue<int> (OmbrelProcessor::latencyPropertyId, -1), 512);

    // The recorder is a local while the processor belongs to the fixture and outlives it, so it
    // must be taken off the listener list before the test ends.
    processor->removeListener (&recorder);

    // Listeners learn the value that holds, not the refused one.
    for (const auto& [id, value] : recorder.told)
        EXPECT_EQ (value, 512) << id;
}

TEST_F (OmbrelProcessorTest, DeclaresItsLatencySetting)
{
    PropertyNameList settings;
    processor->registerSettings (settings);
    ASSERT_EQ (settings.size(), 1u);
    EXPECT_EQ (settings.front().first, "Latency");
    // The number is spelled out instead of using the constant, so a changed property id fails
    // here.
    EXPECT_EQ (settings.front().second, 8192);

    std::list<std::shared_ptr<BasePropertyRepresentation>> page;
    processor->buildSettingsPage (page);
    ASSERT_EQ (page.size(), 2u);

    EXPECT_EQ (page.front()->getType(), BasePropertyRepresentation::headerKind);
    EXPECT_EQ (page.front()->getName(), "Processing Settings");

    // Points into an element owned by page, so it is valid only as long as page keeps that
    // element.
    const auto* choice = dynamic_cast<const MultipleChoiceBase*> (page.back().get());
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getPropertyId(), 8192);
    EXPECT_EQ (choice->getName(), "Processing latency (samples)");
    const MultipleChoiceBase::Choices expected { { "No latency", 0 }, { "512", 512 }, { "1024", 1024 }, { "2048", 2048 } };
    EXPECT_EQ (choice->getChoices(), expected);
    EXPECT_EQ (choice->getSelectedValue (*processor), 0);
}

//==============================================================================
TEST_F (OmbrelProcessorTest, OlderStateBlockIsConverted)
{
    ASSERT_TRUE (processor->readState (legacyStateBlock (legacyValues())));
    expectConverted();
}

TEST_F (OmbrelProcessorTest, ConversionLeavesIgnoredLevelsAlone)
{
    processor->setIgnoredParameters ({ P::dryLevel, P::reverbLevel });
    // Both levels differ from the older set's -6 and -4, so a conversion that wrote them would be
    // seen. Setting them directly still works although they are on the ignored list.
    processor->setParameterValue (P::dryLevel, -10.0f, nullptr, true);
    processor->setParameterValue (P::reverbLevel, -12.0f, nullptr, true);

    ASSERT_TRUE (processor->readState (legacyStateBlock (legacyValues())));

    expectConverted ({ P::dryLevel, P::reverbLevel });
    EXPECT_EQ (processor->getParameterValue (P::dryLevel), -10.0f);
    EXPECT_EQ (processor->getParameterValue (P::reverbLevel), -12.0f);
}

TEST_F (OmbrelProcessorTest, DecayLowShelfIsEnabledUnlessTheOldTimeIsExactly100)
{
    // 99.9 shows that there is no tolerance around 100. The order matters too: the first pass
    // switches the shelf off, so the second proves that a conversion switches it on again. The
    // time itself is taken over in all three cases.
    for (const float oldTime : { 100.0f, 99.9f, 150.0f })
    {
        auto old = legacyValues();
        old[3] = oldTime;
        ASSERT_TRUE (processor->readState (legacyStateBlock (old)));
        EXPECT_EQ (processor->getParameterValue (P::decayLowShelfEnable), oldTime == 100.0f ? 0.0f : 1.0f) << oldTime;
        EXPECT_FLOAT_EQ (processor->getParameterValue (P::decayLowShelfTime), oldTime);
    }
}

struct EarlyReflectionsCase
{
    float oldValue;
    float expected; // -1: unchanged
};

// Joins the fixture with a table of cases, so each row runs as its own test with a fresh
// processor.
class LegacyEarlyReflectionsTest : public OmbrelProcessorTest, public ::testing::WithParamInterface<EarlyReflectionsCase>
{
};

TEST_P (LegacyEarlyReflectionsTest, MapsTheOldPattern)
{
    const auto& c = GetParam();
    // 13 is not a result of any row in the table, so finding it afterwards means that the
    // conversion left the parameter alone. The block as a whole must still be accepted.
    processor->setParameterValue (P::earlyReflectionsType, 13.0f, nullptr, true);

    auto old = legacyValues();
    old[12] = c.oldValue;
    ASSERT_TRUE (processor->readState (legacyStateBlock (old)));

    EXPECT_EQ (processor->getParameterValue (P::earlyReflectionsType), c.expected < 0.0f ? 13.0f : c.expected);
}

// Old 0 and 1 give 0, old 2 and 3 give 2, and the sampled 4, 7 and 10 stay as they are. Fractions
// probe the edges: 1.4 still gives 0, while 10.6 leaves the parameter unchanged, so it isn't cut
// down to 10 first.
INSTANTIATE_TEST_SUITE_P (Table, LegacyEarlyReflectionsTest,
                          ::testing::Values (EarlyReflectionsCase { 0.0f, 0.0f }, EarlyReflectionsCase { 1.0f, 0.0f },
                                             EarlyReflectionsCase { 1.4f, 0.0f }, EarlyReflectionsCase { 2.0f, 2.0f },
                                             EarlyReflectionsCase { 2.5f, 2.0f }, EarlyReflectionsCase { 3.0f, 2.0f },
                                             EarlyReflectionsCase { 4.0f, 4.0f }, EarlyReflectionsCase { 7.0f, 7.0f },
                                             EarlyReflectionsCase { 10.0f, 10.0f }, EarlyReflectionsCase { 10.6f, -1.0f },
                                             EarlyReflectionsCase { 14.0f, -1.0f }, EarlyReflectionsCase { -1.0f, -1.0f }));

TEST_F (OmbrelProcessorTest, OlderStateBlockLackingAnIdChangesNothing)
{
    editSomeValues();
    const auto before = values();

    // Takes the first id, the last and two between, so a reader that checks only the ends would
    // fail. Since values() must match after each pass, the converter may write nothing until it
    // knows that the set is complete.
    for (int missing : { 0, 5, 12, 22 })
    {
        auto old = legacyValues();
        old.erase (missing);
        EXPECT_FALSE (processor->readState (legacyStateBlock (old))) << missing;
        EXPECT_EQ (values(), before) << missing;
    }
}

TEST_F (OmbrelProcessorTest, OlderStateBlockCutShortChangesNothing)
{
    editSomeValues();
    const auto before = values();

    const auto full = legacyStateBlock (legacyValues());
    // 2 bytes end inside the count, 4 right after it, and 100 after 12 whole pairs, as 4 + 12 * 8
    // = 100. The last, 211, lacks one byte of the final value; that pair is mere padding with id
    // 42, yet the block is still refused.
    for (const int length : { 2, 4, 100, 4 + 26 * 8 - 1 })
    {
        auto cut = std::make_shared<files::MemoryStream>();
        cut->write (full->getData(), length);
        cut->setPosition (0);
        EXPECT_FALSE (processor->readState (cut)) << length;
        EXPECT_EQ (values(), before) << length;
    }
}

TEST_F (OmbrelProcessorTest, OtherStateBlocksGoToTheStandardReader)
{
    OmbrelProcessor source;
    source.setParameterValue (P::roomSize, 12.0f, nullptr, true);
    // A converted block would give algorithm 1, so reading back 0 shows that this one did not go
    // through the conversion.
    source.setParameterValue (P::algorithm, 0.0f, nullptr, true);
    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (source.writeState (stream));
    stream->setPosition (0);

    ASSERT_TRUE (processor->readState (stream));
    EXPECT_EQ (processor->getParameterValue (P::roomSize), 12.0f);
    EXPECT_EQ (processor->getParameterValue (P::algorithm), 0.0f);
}

//==============================================================================
TEST_F (OmbrelProcessorTest, PresetOfTheOlderSetIsConverted)
{
    // "ReverbLevel" without a space on id 1 marks the older set; the next test uses "Reverb Level"
    // to get the current reading.
    const auto document = presetDocument (legacyValues(), "ReverbLevel");
    ASSERT_TRUE (processor->applyPresetXml (*document));
    expectConverted();

    // Parameters the older set does not carry are at their defaults (the document was applied
    // as a whole, after the reset).
    EXPECT_EQ (processor->getParameterValue (P::swirl), getEngineParameterDefinition (P::swirl).defaultValue);
}

TEST_F (OmbrelProcessorTest, PresetWithCurrentNamesIsReadByCurrentIds)
{
    // Two entries would be far too few for a conversion, which needs the whole older set, so
    // success already shows that the current ids were used. A document need not list all
    // parameters in that case.
    const auto document = presetDocument ({ { 1, 0.0f }, { P::roomSize, 33.0f } }, "Reverb Level");
    ASSERT_TRUE (processor->applyPresetXml (*document));
    EXPECT_EQ (processor->getParameterValue (P::roomSize), 33.0f);
    EXPECT_EQ (processor->getParameterValue (P::algorithm), 0.0f);
}

TEST_F (OmbrelProcessorTest, PresetOfTheOlderSetThatCannotBeConvertedIsRejectedWhole)
{
    editSomeValues();
    const auto before = values();

    auto old = legacyValues();
    // The name on id 1 still marks the document as older, so it is the absent id 17 alone that
    // makes the conversion fail.
    old.erase (17);
    const auto document = presetDocument (old, "ReverbLevel");
    EXPECT_FALSE (processor->applyPresetXml (*document)); // applied nothing, so no success

    // Neither converted in part nor read by today's ids (old id 7 would set "EarlyReflectionsType").
    EXPECT_EQ (values(), before);
}

} // namespace
} // namespace kelm::audio
