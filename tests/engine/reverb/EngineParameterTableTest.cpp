/*
 * Checks the reverb engine's parameter table against a second, independent copy of its 93 rows.
 * The row-wise tests run once per row and compare both the stored definition and the parameter
 * object built from it. The remaining tests cover the named index constants, the choice texts, and
 * what happens when a table is registered with a processor, in full or in part. The hand-written
 * rows are the reference throughout, so an intended change to a parameter has to be made here as
 * well as in the engine's own table.
 */
#include "engine/reverb/EngineParameterTable.h"

#include "framework/processor/BaseAudioProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

using Kind = EngineParameterKind;
// Short aliases for the last column of the table, which keep each row on one line. In the rows
// below, the logarithmic scale goes with the 20 to 20000 Hz frequencies; the modulation rate,
// though also in Hz, stays linear.
constexpr int linScale = ProcessorParameter::linearScale;
constexpr int logScale = ProcessorParameter::logarithmicScale;

/** The engine parameter table as the product defines it, written out row by row. Bool rows have
    range 0 to 1 and their default as 0 (Off) or 1 (On); enumeration rows their choice indices. */
const std::vector<EngineParameterDefinition>& expectedTable()
{
    // Columns are index, name, kind, unit, minimum, maximum, default, decimals, scale. They are
    // filled by position, and the three floats in a row, like the two integers at the end, would
    // compile just as well if swapped. Rows must stay sorted by index without gaps, because the
    // registration test uses an index directly as the position in this vector. For example, row 19
    // reads as 20 to 20000 Hz, default 20, no decimals, logarithmic. The vector is built on the
    // first call and lives until the program ends, so returning a reference is fine.
    static const std::vector<EngineParameterDefinition> table {
        { 0, "Dry Level", Kind::floatValue, "dB", -48.0f, 18.0f, 0.0f, 1, linScale },
        { 1, "Dry Mute", Kind::boolValue, "", 0.0f, 1.0f, 1.0f, 0, linScale },
        { 2, "Reverb Level", Kind::floatValue, "dB", -48.0f, 18.0f, 0.0f, 1, linScale },
        { 3, "Reverb Mute", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 4, "ER Boost", Kind::floatValue, "dB", -48.0f, 18.0f, 0.0f, 1, linScale },
        { 5, "ER Mute", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 6, "Algorithm", Kind::reverbAlgorithm, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 7, "EarlyReflectionsType", Kind::earlyReflectionsType, "", 0.0f, 14.0f, 12.0f, 0, linScale },
        { 8, "Reverb Time", Kind::floatValue, "s", 0.1f, 32.0f, 2.0f, 1, linScale },
        { 9, "Freeze", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 10, "Room Size", Kind::floatValue, "%", 0.0f, 100.0f, 40.0f, 1, linScale },
        { 11, "Pre-Delay", Kind::floatValue, "ms", 0.0f, 500.0f, 0.0f, 1, linScale },
        { 12, "Stereo Spread", Kind::floatValue, "%", 0.0f, 150.0f, 100.0f, 1, linScale },
        { 13, "Dispersion", Kind::floatValue, "%", 0.0f, 100.0f, 0.0f, 1, linScale },
        { 14, "Swirl", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 15, "Bloom", Kind::floatValue, "%", 25.0f, 200.0f, 100.0f, 1, linScale },
        { 16, "Modulation Rate", Kind::floatValue, "Hz", 0.1f, 5.0f, 1.0f, 1, linScale },
        { 17, "Modulation Depth", Kind::floatValue, "%", 0.0f, 100.0f, 0.0f, 1, linScale },
        { 18, "Decay Low Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 19, "Decay Low Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 20.0f, 0, logScale },
        { 20, "Decay Low Cut Slope", Kind::floatValue, "%/oct.", 10.0f, 99.0f, 50.0f, 1, linScale },
        { 21, "Decay Low Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 22, "Decay Low Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 200.0f, 0, logScale },
        { 23, "Decay Low Shelf Time", Kind::floatValue, "%", 50.0f, 200.0f, 100.0f, 1, linScale },
        { 24, "Decay Low Shelf Slope", Kind::floatValue, "%/oct.", 10.0f, 99.0f, 50.0f, 1, linScale },
        { 25, "Decay Peak Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 26, "Decay Peak Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 2000.0f, 0, logScale },
        { 27, "Decay Peak Time", Kind::floatValue, "%", 50.0f, 200.0f, 100.0f, 1, linScale },
        { 28, "Decay Peak BandWidth", Kind::floatValue, "oct.", 0.01f, 8.0f, 1.0f, 2, linScale },
        { 29, "Decay Peak Slope", Kind::floatValue, "%/oct.", 25.0f, 99.0f, 75.0f, 1, linScale },
        { 30, "Decay High Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 31, "Decay High Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 5000.0f, 0, logScale },
        { 32, "Decay High Shelf Time", Kind::floatValue, "%", 50.0f, 200.0f, 75.0f, 1, linScale },
        { 33, "Decay High Shelf Slope", Kind::floatValue, "%/oct.", 10.0f, 99.0f, 50.0f, 1, linScale },
        { 34, "Decay High Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 1.0f, 0, linScale },
        { 35, "Decay High Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 3500.0f, 0, logScale },
        { 36, "Decay High Cut Slope", Kind::floatValue, "%/oct.", 10.0f, 99.0f, 50.0f, 1, linScale },
        { 37, "EQ Low Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 38, "EQ Low Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 20.0f, 0, logScale },
        { 39, "EQ Low Cut Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 24.0f, 1, linScale },
        { 40, "EQ Low Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 41, "EQ Low Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 200.0f, 0, logScale },
        { 42, "EQ Low Shelf Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 43, "EQ Low Shelf Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 44, "EQ Peak Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 45, "EQ Peak Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 2000.0f, 0, logScale },
        { 46, "EQ Peak Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 47, "EQ Peak BandWidth", Kind::floatValue, "oct.", 0.01f, 8.0f, 1.0f, 2, linScale },
        { 48, "EQ Peak Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 49, "EQ High Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 50, "EQ High Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 2000.0f, 0, logScale },
        { 51, "EQ High Shelf Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 52, "EQ High Shelf Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 53, "EQ High Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 1.0f, 0, linScale },
        { 54, "EQ High Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 3500.0f, 0, logScale },
        { 55, "EQ High Cut Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 56, "In-EQ Low Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 57, "In-EQ Low Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 20.0f, 0, logScale },
        { 58, "In-EQ Low Cut Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 24.0f, 0, linScale },
        { 59, "In-EQ Low Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 60, "In-EQ Low Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 200.0f, 0, logScale },
        { 61, "In-EQ Low Shelf Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 62, "In-EQ Low Shelf Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 63, "In-EQ Peak Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 64, "In-EQ Peak Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 2000.0f, 0, logScale },
        { 65, "In-EQ Peak Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 66, "In-EQ Peak BandWidth", Kind::floatValue, "oct.", 0.01f, 8.0f, 1.0f, 2, linScale },
        { 67, "In-EQ Peak Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 68, "In-EQ High Shelf Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 69, "In-EQ High Shelf Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 2000.0f, 0, logScale },
        { 70, "In-EQ High Shelf Gain", Kind::floatValue, "dB", -12.0f, 12.0f, 0.0f, 1, linScale },
        { 71, "In-EQ High Shelf Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 72, "In-EQ High Cut Enable", Kind::boolValue, "", 0.0f, 1.0f, 0.0f, 0, linScale },
        { 73, "In-EQ High Cut Frequency", Kind::floatValue, "Hz", 20.0f, 20000.0f, 3500.0f, 0, logScale },
        { 74, "In-EQ High Cut Slope", Kind::floatValue, "dB/oct.", 3.0f, 48.0f, 12.0f, 1, linScale },
        { 75, "Dry Left/Right Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 76, "Dry Back/Front Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 77, "Dry Bottom/Top Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 78, "Dry Left/Right Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 79, "Dry Back/Front Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 80, "Dry Bottom/Top Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 81, "Reverb Left/Right Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 82, "Reverb Back/Front Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 83, "Reverb Bottom/Top Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 84, "Reverb Left/Right Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 85, "Reverb Back/Front Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 86, "Reverb Bottom/Top Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 87, "ER Left/Right Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 88, "ER Back/Front Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 89, "ER Bottom/Top Pan", Kind::floatValue, "%", -100.0f, 100.0f, 0.0f, 1, linScale },
        { 90, "ER Left/Right Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 91, "ER Back/Front Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale },
        { 92, "ER Bottom/Top Divergence", Kind::floatValue, "%", 0.0f, 100.0f, 100.0f, 1, linScale }
    };
    // Each caller gets the same vector, so the row tests and the registration test compare against
    // identical data.
    return table;
}

// A text's position is the parameter value that selects it: 0 is "Vivid Hall" and 1 is "Legacy
// Hall", matching the 0 to 1 range of row 6. Reordering the texts would change what a stored value
// means.
const std::vector<std::string> algorithmTexts { "Vivid Hall", "Legacy Hall" };

// Fifteen texts for the values 0 to 14 of row 7, again selected by position. Its default of 12
// therefore means "Wide (medium)", counting "Room" as 0.
const std::vector<std::string> earlyReflectionsTexts {
    "Room",       "Hall (near)",  "Hall (middle)", "Hall (far)",        "Chamber",
    "Mono plate", "Stereo plate", "Outdoor",       "Digital 1 (short)", "Digital 2 (long)",
    "Tiled",      "Wide (short)", "Wide (medium)", "Wide (long)",       "Reverse"
};

/** A processor that registers the engine's parameters 0 to 55 as the engine does. */
class EngineLikeProcessor : public BaseAudioProcessor
{
public:
    // The table is built with every index from 0 to 92, which is more than gets registered. Both
    // counts are one past the last index, hence the subtraction of 1 here and in the body.
    EngineLikeProcessor() : table (EngineParameterTable::indexRange (0, EngineParameter::totalCount - 1))
    {
        // The bounds are the first and last index to register, both included: with a registered
        // count of 56 the last one is 55. The table member is already constructed when this body
        // runs, so its parameters exist by the time they are registered.
        table.registerWith (*this, 0, EngineParameter::registeredCount - 1);
    }

    // Public so that tests can look behind the processor, both at indices that were not registered
    // and at the typed parameters that the processor reaches only by index and float value.
    EngineParameterTable table;
};

// Tells whether the object's dynamic type fits the kind. Casting a pointer gives null on a
// mismatch instead of throwing, so a wrong type becomes a plain false. A class derived from the
// expected one would also be accepted.
bool isOfKind (ProcessorParameter& parameter, Kind kind)
{
    // There is no default label, which lets a compiler warn when a new kind is added without a
    // case here.
    switch (kind)
    {
        // Bool parameters are matched by a class of their own, while the other kinds are told
        // apart by the value type of the typed parameter template.
        case Kind::boolValue: return dynamic_cast<BoolProcessorParameter*> (&parameter) != nullptr;
        case Kind::reverbAlgorithm: return dynamic_cast<TypedProcessorParameter<ReverbAlgorithm>*> (&parameter) != nullptr;
        case Kind::earlyReflectionsType:
            return dynamic_cast<TypedProcessorParameter<EarlyReflectionsType>*> (&parameter) != nullptr;
        case Kind::floatValue: return dynamic_cast<TypedProcessorParameter<float>*> (&parameter) != nullptr;
    }
    // Reached only when the kind matches none of the cases. Answering false makes a row with such
    // a kind fail its test rather than pass unchecked.
    return false;
}

// Empty fixture that exists to carry one table row per test. Both tests written on it run for each
// row, giving 2 x 93 = 186 separate results, so a failure points at a single parameter.
class EngineParameterRow : public ::testing::TestWithParam<EngineParameterDefinition>
{
};

TEST_P (EngineParameterRow, DefinitionMatchesTheTable)
{
    const auto& expected = GetParam();
    // The lookup goes by the index stored in the row, not by the row's position in the reference
    // vector.
    const auto& actual = getEngineParameterDefinition (expected.index);

    // Comparing the index as well catches a lookup that returns a neighbouring row. The checks are
    // non-fatal, so one run reports every column that differs.
    EXPECT_EQ (actual.index, expected.index);
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.kind, expected.kind);
    EXPECT_EQ (actual.unit, expected.unit);
    // The float comparisons allow a difference of a few units in the last place, which suits
    // limits such as 0.1 and 0.01 that have no exact binary form.
    EXPECT_FLOAT_EQ (actual.minimum, expected.minimum);
    EXPECT_FLOAT_EQ (actual.maximum, expected.maximum);
    EXPECT_FLOAT_EQ (actual.defaultValue, expected.defaultValue);
    EXPECT_EQ (actual.decimals, expected.decimals);
    EXPECT_EQ (actual.scale, expected.scale);
}

// Follows the same row one step further, from the definition to the parameter object made from it,
// so a column that is stored correctly but passed on wrongly is found here.
TEST_P (EngineParameterRow, BuiltParameterMatchesTheTable)
{
    const auto& expected = GetParam();
    // The table holds just this one parameter, and it is still addressed by its engine index: a
    // table built from { 92 } answers to 92, not to 0. Building each parameter alone also shows
    // that it does not depend on others being present.
    const EngineParameterTable table ({ expected.index });
    // The table is const, yet the reference it hands out is not, which is what isOfKind() needs.
    // Constness of the table therefore does not protect the parameters' values or names.
    auto& parameter = table.get (expected.index);

    EXPECT_TRUE (isOfKind (parameter, expected.kind));

    // From here on the row is compared with what the parameter reports about itself, rather than
    // with the definition.
    const auto info = parameter.getInfo();
    EXPECT_TRUE (info.isValid);
    EXPECT_EQ (info.name, expected.name);
    EXPECT_EQ (info.unit, expected.unit);
    EXPECT_FLOAT_EQ (info.minimum, expected.minimum);
    EXPECT_FLOAT_EQ (info.maximum, expected.maximum);
    EXPECT_FLOAT_EQ (info.defaultValue, expected.defaultValue);
    // The info holds the default, while this reads the current value. A new parameter has to start
    // at its default without anyone setting it.
    EXPECT_FLOAT_EQ (parameter.getValue(), expected.defaultValue);
    EXPECT_EQ (info.decimals, expected.decimals);
    EXPECT_EQ (info.scale, expected.scale);
    // Bool and enumeration parameters step between whole values and must report themselves as
    // discrete; only float parameters are continuous. Row 7 is discrete, for instance, and row 8
    // is not.
    EXPECT_EQ (info.isDiscrete, expected.kind != Kind::floatValue);
    // These two flags have no column in the table, because the same answer is expected for every
    // row.
    EXPECT_TRUE (info.isAutomatable);
    EXPECT_FALSE (info.isMetaParameter);
    // Taking on the default during construction must not count as a change. As this comes last, it
    // also shows that reading the info and the value does not raise the flag.
    EXPECT_FALSE (parameter.hasChanged());
}

// Tests are named after the index, such as "index12", because GoogleTest accepts only letters,
// digits and underscores here and the parameter names contain spaces, slashes and hyphens. The
// names must also be unique, so no index may appear twice in the reference table.
INSTANTIATE_TEST_SUITE_P (EngineParameterTableTest, EngineParameterRow, ::testing::ValuesIn (expectedTable()),
                          [] (const auto& info) { return "index" + std::to_string (info.param.index); });

// The row tests visit only the rows listed here, so an extra entry in the engine's table would
// escape them. Comparing the sizes closes that gap.
TEST (EngineParameterTableTest, DefinesExactlyTheIndicesOfTheTable)
{
    // Guards the reference table itself first. If it had lost a row, the comparisons below would
    // mean little, so the test stops.
    ASSERT_EQ (expectedTable().size(), 93u);
    EXPECT_EQ (getEngineParameterDefinitions().size(), 93u);
    EXPECT_EQ (EngineParameter::totalCount, 93);
    EXPECT_EQ (EngineParameter::registeredCount, 56);
    // The two nearest invalid indices, one below the first and one past the last. Both must throw
    // instead of being clamped to a neighbouring row.
    EXPECT_THROW (getEngineParameterDefinition (-1), std::out_of_range);
    EXPECT_THROW (getEngineParameterDefinition (93), std::out_of_range);
}

TEST (EngineParameterTableTest, NamedIndicesFollowTheTableInOrder)
{
    // The constants are listed in table order, so each must equal its position in this list. A
    // constant that is missing, doubled, swapped or shifted breaks that match, and a new parameter
    // must be entered at the place of its index.
    const std::vector<int> named { EngineParameter::dryLevel,
                                   EngineParameter::dryMute,
                                   EngineParameter::reverbLevel,
                                   EngineParameter::reverbMute,
                                   EngineParameter::erBoost,
                                   EngineParameter::erMute,
                                   EngineParameter::algorithm,
                                   EngineParameter::earlyReflectionsType,
                                   EngineParameter::reverbTime,
                                   EngineParameter::freeze,
                                   EngineParameter::roomSize,
                                   EngineParameter::preDelay,
                                   EngineParameter::stereoSpread,
                                   EngineParameter::dispersion,
                                   EngineParameter::swirl,
                                   EngineParameter::bloom,
                                   EngineParameter::modulationRate,
                                   EngineParameter::modulationDepth,
                                   EngineParameter::decayLowCutEnable,
                                   EngineParameter::decayLowCutFrequency,
                                   EngineParameter::decayLowCutSlope,
                                   EngineParameter::decayLowShelfEnable,
                                   EngineParameter::decayLowShelfFrequency,
                                   EngineParameter::decayLowShelfTime,
                                   EngineParameter::decayLowShelfSlope,
                                   EngineParameter::decayPeakEnable,
                                   EngineParameter::decayPeakFrequency,
                                   EngineParameter::decayPeakTime,
                                   EngineParameter::decayPeakBandWidth,
                                   EngineParameter::decayPeakSlope,
                                   EngineParameter::decayHighShelfEnable,
                                   EngineParameter::decayHighShelfFrequency,
                                   EngineParameter::decayHighShelfTime,
                                   EngineParameter::decayHighShelfSlope,
                                   EngineParameter::decayHighCutEnable,
                                   EngineParameter::decayHighCutFrequency,
                                   EngineParameter::decayHighCutSlope,
                                   EngineParameter::eqLowCutEnable,
                                   EngineParameter::eqLowCutFrequency,
                                   EngineParameter::eqLowCutSlope,
                                   EngineParameter::eqLowShelfEnable,
                                   EngineParameter::eqLowShelfFrequency,
                                   EngineParameter::eqLowShelfGain,
                                   EngineParameter::eqLowShelfSlope,
                                   EngineParameter::eqPeakEnable,
                                   EngineParameter::eqPeakFrequency,
                                   EngineParameter::eqPeakGain,
                                   EngineParameter::eqPeakBandWidth,
                                   EngineParameter::eqPeakSlope,
                                   EngineParameter::eqHighShelfEnable,
                                   EngineParameter::eqHighShelfFrequency,
                                   EngineParameter::eqHighShelfGain,
                                   EngineParameter::eqHighShelfSlope,
                                   EngineParameter::eqHighCutEnable,
                                   EngineParameter::eqHighCutFrequency,
                                   EngineParameter::eqHighCutSlope,
                                   EngineParameter::inEqLowCutEnable,
                                   EngineParameter::inEqLowCutFrequency,
                                   EngineParameter::inEqLowCutSlope,
                                   EngineParameter::inEqLowShelfEnable,
                                   EngineParameter::inEqLowShelfFrequency,
                                   EngineParameter::inEqLowShelfGain,
                                   EngineParameter::inEqLowShelfSlope,
                                   EngineParameter::inEqPeakEnable,
                                   EngineParameter::inEqPeakFrequency,
                                   EngineParameter::inEqPeakGain,
                                   EngineParameter::inEqPeakBandWidth,
                                   EngineParameter::inEqPeakSlope,
                                   EngineParameter::inEqHighShelfEnable,
                                   EngineParameter::inEqHighShelfFrequency,
                                   EngineParameter::inEqHighShelfGain,
                                   EngineParameter::inEqHighShelfSlope,
                                   EngineParameter::inEqHighCutEnable,
                                   EngineParameter::inEqHighCutFrequency,
                                   EngineParameter::inEqHighCutSlope,
                                   EngineParameter::dryLeftRightPan,
                                   EngineParameter::dryBackFrontPan,
                                   EngineParameter::dryBottomTopPan,
                                   EngineParameter::dryLeftRightDivergence,
                                   EngineParameter::dryBackFrontDivergence,
                                   EngineParameter::dryBottomTopDivergence,
                                   EngineParameter::reverbLeftRightPan,
                                   EngineParameter::reverbBackFrontPan,
                                   EngineParameter::reverbBottomTopPan,
                                   EngineParameter::reverbLeftRightDivergence,
                                   EngineParameter::reverbBackFrontDivergence,
                                   EngineParameter::reverbBottomTopDivergence,
                                   EngineParameter::erLeftRightPan,
                                   EngineParameter::erBackFrontPan,
                                   EngineParameter::erBottomTopPan,
                                   EngineParameter::erLeftRightDivergence,
                                   EngineParameter::erBackFrontDivergence,
                                   EngineParameter::erBottomTopDivergence };

    // Fatal, because with an entry missing or added in the middle, each later position would be
    // off and the loop would report a long run of misleading failures.
    ASSERT_EQ (named.size(), 93u);
    // The cast brings the unsigned position to the signed type of the constants, avoiding a
    // mixed-sign comparison.
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ (named[i], static_cast<int> (i));

    using namespace EngineParameter;
    // The loop proves only that the numbers run in order, not that a constant stands for the row
    // its name suggests. These samples from different groups tie a constant to the name in the
    // table.
    EXPECT_EQ (getEngineParameterDefinition (decayLowShelfTime).name, "Decay Low Shelf Time");
    EXPECT_EQ (getEngineParameterDefinition (eqLowShelfGain).name, "EQ Low Shelf Gain");
    EXPECT_EQ (getEngineParameterDefinition (inEqHighCutSlope).name, "In-EQ High Cut Slope");
    EXPECT_EQ (getEngineParameterDefinition (reverbLeftRightPan).name, "Reverb Left/Right Pan");
    EXPECT_EQ (getEngineParameterDefinition (erBottomTopDivergence).name, "ER Bottom/Top Divergence");
    // The equaliser groups share one layout, so a constant is also group start plus offset. In the
    // table the decay rows start at 18, EQ at 37 and In-EQ at 56, each 19 rows long. The same
    // offset, 14, leads to the high shelf gain at 37 + 14 = 51 and to the decay high shelf time at
    // 18 + 14 = 32, which is why it is named for both.
    EXPECT_EQ (eqFirst + highShelfGainOrTimeOffset, eqHighShelfGain);
    EXPECT_EQ (inEqFirst + peakBandWidthOffset, inEqPeakBandWidth);
    EXPECT_EQ (decayFirst + equaliserParameterCount, eqFirst);
    // The pan groups work the same way with six rows each, starting at 75, 81 and 87. The last
    // offset, 5, gives 87 + 5 = 92, the final index of the table.
    EXPECT_EQ (erPanFirst + bottomTopDivergenceOffset, erBottomTopDivergence);
    EXPECT_EQ (reverbPanFirst + panParameterCount, erPanFirst);
}

TEST (EngineParameterTableTest, EnumerationValuesAreTheirChoiceIndices)
{
    // Whole lists are compared, so the order and the number of texts count as much as the wording.
    EXPECT_EQ (getReverbAlgorithmChoices(), algorithmTexts);
    EXPECT_EQ (getEarlyReflectionsTypeChoices(), earlyReflectionsTexts);
    // A parameter stores its choice as a number, so an enumerator's value must equal the position
    // of its text. Inserting an enumerator in the middle would shift the later ones, and these
    // samples, two of them the last of their list, would notice.
    EXPECT_EQ (static_cast<int> (ReverbAlgorithm::legacyHall), 1);
    EXPECT_EQ (static_cast<int> (EarlyReflectionsType::wideMedium), 12);
    EXPECT_EQ (static_cast<int> (EarlyReflectionsType::digital2Long), 9);
    EXPECT_EQ (static_cast<int> (EarlyReflectionsType::reverse), 14);
}

//==============================================================================
TEST (EngineParameterTableTest, AnEngineRegistersZeroToFiftyFiveAtTheirDefaults)
{
    EngineLikeProcessor processor;

    // The registered indices start at 0 and have no gaps, so the count here is simply the last
    // index plus one.
    EXPECT_EQ (processor.getNumParameters(), 56);
    for (int index = 0; index < 56; ++index)
    {
        // Fatal, since the lookups below need the parameter to exist and the value lookup throws
        // for a missing one. The streamed index tells which one was absent.
        ASSERT_TRUE (processor.hasParameter (index)) << index;
        EXPECT_EQ (processor.getParameterInfo (index).name, expectedTable()[static_cast<std::size_t> (index)].name);
        EXPECT_FLOAT_EQ (processor.getParameterValue (index), expectedTable()[static_cast<std::size_t> (index)].defaultValue);
    }

    // "Dry Mute" starts on.
    EXPECT_EQ (processor.getParameterText (EngineParameter::dryMute, processor.getParameterValue (EngineParameter::dryMute)), "On");

    // The parameters beyond 55 exist inside the engine but are not reachable through it.
    EXPECT_TRUE (processor.table.contains (EngineParameter::inEqLowCutEnable));
    EXPECT_FALSE (processor.hasParameter (56));
    // A missing index is answered in two ways. Reading a value throws, as no float could signal
    // the absence, while asking for the info returns an object marked as not valid, which a caller
    // has to check.
    EXPECT_THROW (processor.getParameterValue (56), std::out_of_range);
    EXPECT_THROW (processor.getParameterValue (92), std::out_of_range);
    EXPECT_FALSE (processor.getParameterInfo (92).isValid);
}

TEST (EngineParameterTableTest, ChoiceParametersShowTheirChoiceTexts)
{
    EngineLikeProcessor processor;

    // The text is made from the value passed in, not from the parameter's current one, so each
    // choice can be tested without changing the processor's state.
    for (std::size_t i = 0; i < algorithmTexts.size(); ++i)
        EXPECT_EQ (processor.getParameterText (EngineParameter::algorithm, static_cast<float> (i)), algorithmTexts[i]);
    for (std::size_t i = 0; i < earlyReflectionsTexts.size(); ++i)
        EXPECT_EQ (processor.getParameterText (EngineParameter::earlyReflectionsType, static_cast<float> (i)),
                   earlyReflectionsTexts[i]);
    // Bool parameters have no choice list in the table, but still show words instead of numbers.
    EXPECT_EQ (processor.getParameterText (EngineParameter::freeze, 0.0f), "Off");
    EXPECT_EQ (processor.getParameterText (EngineParameter::freeze, 1.0f), "On");

    // Typed access turns the stored number back into an enumerator: the default of 12 becomes
    // wideMedium and the default of 0 becomes vividHall. This has to be read before the value is
    // changed below.
    EXPECT_EQ (processor.table.getEarlyReflectionsType().getTypedValue(), EarlyReflectionsType::wideMedium);
    EXPECT_EQ (processor.table.getAlgorithm().getTypedValue(), ReverbAlgorithm::vividHall);
    // The value is written through the processor and read back through the table. Seeing
    // legacyHall there shows that both work on the same parameter object, and that registering did
    // not make a separate copy.
    processor.setParameterValue (EngineParameter::algorithm, 1.0f, nullptr, false);
    EXPECT_EQ (processor.table.getAlgorithm().getTypedValue(), ReverbAlgorithm::legacyHall);
}

TEST (EngineParameterTableTest, ValueTextsShowEachParametersDecimals)
{
    EngineLikeProcessor processor;

    // The text is the number with the parameter's own count of decimals, a space and the unit. The
    // samples cover one, two and zero decimals: 24.0, 1.00 and 3500.
    EXPECT_EQ (processor.getParameterText (EngineParameter::eqLowCutSlope, 24.0f), "24.0 dB/oct.");
    EXPECT_EQ (processor.getParameterText (EngineParameter::decayLowCutSlope, 50.0f), "50.0 %/oct.");
    EXPECT_EQ (processor.getParameterText (EngineParameter::eqPeakBandWidth, 1.0f), "1.00 oct.");
    EXPECT_EQ (processor.getParameterText (EngineParameter::eqHighCutFrequency, 3500.0f), "3500 Hz");
    EXPECT_EQ (processor.getParameterText (EngineParameter::reverbTime, 2.0f), "2.0 s");

    // This slope has index 58, beyond the registered range, so it is asked directly from a small
    // table. Its row has 0 decimals where the EQ slope at index 39 has 1, so the same value of 24
    // shows as "24 dB/oct." here and as "24.0 dB/oct." above.
    const EngineParameterTable inputEqualiser ({ EngineParameter::inEqLowCutSlope });
    EXPECT_EQ (inputEqualiser.get (EngineParameter::inEqLowCutSlope).getValueText (24.0f), "24 dB/oct.");
}

TEST (EngineParameterTableTest, ASubProcessorBuildsItsOwnIndicesAndMayRenameThem)
{
    // A deliberately scattered selection, 4, 7, 8 and 10, to which the loop adds the six pan and
    // divergence parameters 87 to 92. That makes ten parameters with wide gaps between them.
    std::vector<int> indices { EngineParameter::erBoost, EngineParameter::earlyReflectionsType, EngineParameter::reverbTime,
                               EngineParameter::roomSize };
    for (int index = EngineParameter::erPanFirst; index < EngineParameter::totalCount; ++index)
        indices.push_back (index);

    EngineParameterTable table (indices);
    // The new names are set before registration and belong to this table's own parameters. The
    // shared definitions keep theirs, as other tables are built from them too.
    table.get (EngineParameter::erBoost).setName ("EarlyReflectionsLevel");
    table.get (EngineParameter::reverbTime).setName ("ReverbTime");

    BaseAudioProcessor processor;
    // Without bounds, everything the table holds is registered, each parameter under its engine
    // index.
    table.registerWith (processor);

    // Ten parameters are registered, but the count is the highest index plus one: 92 + 1 = 93.
    // Code that loops up to this count must ask hasParameter() first, because the gaps are counted
    // as well.
    EXPECT_EQ (processor.getNumParameters(), 93);
    EXPECT_FALSE (processor.hasParameter (EngineParameter::dryLevel));
    EXPECT_FALSE (processor.hasParameter (EngineParameter::freeze));
    EXPECT_EQ (processor.getParameterInfo (EngineParameter::erBoost).name, "EarlyReflectionsLevel");
    // Renaming must leave the rest of the parameter alone, so its range is still that of the
    // table. Exact comparison works because -48 has an exact float form.
    EXPECT_EQ (processor.getParameterInfo (EngineParameter::erBoost).minimum, -48.0f);
    EXPECT_EQ (processor.getParameterInfo (EngineParameter::reverbTime).name, "ReverbTime");
    EXPECT_EQ (processor.getParameterInfo (EngineParameter::erLeftRightDivergence).name, "ER Left/Right Divergence");
    EXPECT_FLOAT_EQ (processor.getParameterValue (EngineParameter::erBottomTopDivergence), 100.0f);
}

TEST (EngineParameterTableTest, TypedAccessRefusesMissingIndicesAndOtherKinds)
{
    // One bool and one float parameter, so that each typed getter can be tried once on its own
    // kind and once on the other.
    const EngineParameterTable table ({ EngineParameter::freeze, EngineParameter::bloom });

    EXPECT_FLOAT_EQ (table.getFloat (EngineParameter::bloom).getTypedValue(), 100.0f);
    EXPECT_FALSE (table.getBool (EngineParameter::freeze).getTypedValue());
    // Here the index is present but of another kind, which is a different error from a missing
    // index. As std::out_of_range derives from std::logic_error, a caller that wants to tell the
    // two apart has to catch std::out_of_range first.
    EXPECT_THROW (table.getFloat (EngineParameter::freeze), std::logic_error);
    EXPECT_THROW (table.getBool (EngineParameter::bloom), std::logic_error);
    EXPECT_THROW (table.get (EngineParameter::swirl), std::out_of_range);
    // The algorithm getter takes no index but looks for a fixed one, so it fails like any other
    // lookup when the table was built without it.
    EXPECT_THROW (table.getAlgorithm(), std::out_of_range);
    EXPECT_FALSE (table.contains (EngineParameter::swirl));
    // The number in the braces is an index, not a size. An unknown index is refused during
    // construction, so no table with a hole in it ever comes into being.
    EXPECT_THROW (EngineParameterTable ({ 93 }), std::out_of_range);
    EXPECT_THROW (EngineParameterTable ({ -1 }), std::out_of_range);
}

} // namespace
} // namespace kelm::audio
