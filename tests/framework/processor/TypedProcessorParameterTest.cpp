/*
 * Exercises the parameter template with float, int, bool and enumeration values. Set-up fixes
 * name, unit, range, default and text format; setValue then takes a float, converts it to the
 * stored type and raises a changed flag that clearChanged collects. getValue and getTypedValue
 * show the same stored value, once as a float and once in its own type. Texts come from decimals
 * and unit, from a list of choices, or from a caller's function that replaces the default.
 */
#include "framework/processor/TypedProcessorParameter.h"

#include "framework/properties/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <thread>

namespace kelm::audio::typed_processor_parameter_test
{
namespace
{

// The implicit numbers 0 to 3 match the positions in shapeNames, so index and enumerator can stand
// for each other. Reordering one list without the other would give shapes the wrong text.
enum class Shape : unsigned char
{
    square,
    triangle,
    saw,
    sine
};

const std::vector<std::string> shapeNames { "Square", "Triangle", "Saw", "Sine" };

TEST (TypedProcessorParameterTest, StartsAtTheInitialValues)
{
    TypedProcessorParameter<float> parameter;
    EXPECT_EQ (parameter.getName(), "");
    EXPECT_EQ (parameter.getUnit(), "");
    EXPECT_EQ (parameter.getScale(), ProcessorParameter::linearScale);
    EXPECT_EQ (parameter.getDecimals(), 0);
    EXPECT_FALSE (parameter.isDiscrete());
    EXPECT_FALSE (parameter.isMetaParameter());
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_FALSE (parameter.hasChanged());
    EXPECT_FALSE (parameter.isGestureOpen());
    EXPECT_FALSE (parameter.hasValueToText());
    EXPECT_EQ (parameter.getValue(), 0.0f);

    // With no set-up done, discreteness can only come from the template argument: bool and
    // enumerations count as discrete, plain int does not.
    EXPECT_FALSE (TypedProcessorParameter<int>().isDiscrete());
    EXPECT_TRUE (TypedProcessorParameter<bool>().isDiscrete());
    EXPECT_TRUE (TypedProcessorParameter<Shape>().isDiscrete());
}

TEST (TypedProcessorParameterTest, SetupStoresEverythingAndStartsAtTheDefault)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("Low Cut", "Hz", 20.0f, 20000.0f, 80.0f, 0, ProcessorParameter::logarithmicScale);

    EXPECT_EQ (parameter.getName(), "Low Cut");
    EXPECT_EQ (parameter.getUnit(), "Hz");
    float minimum = 0.0f, maximum = 0.0f;
    parameter.getRange (minimum, maximum);
    EXPECT_EQ (minimum, 20.0f);
    EXPECT_EQ (maximum, 20000.0f);
    EXPECT_EQ (parameter.getDefaultValue(), 80.0f);
    // Set-up already loads the default of 80 as the current value, so no separate setValue is
    // needed before the first read.
    EXPECT_EQ (parameter.getValue(), 80.0f);
    EXPECT_EQ (parameter.getScale(), ProcessorParameter::logarithmicScale);
}

TEST (TypedProcessorParameterTest, FloatValuesAreClamped)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("Dry Level", "dB", -70.0f, 12.0f, 0.0f, 1, 0);

    struct Case
    {
        float requested;
        float stored;
    };
    const Case cases[] = {
        { -100.0f, -70.0f },
        { 20.0f, 12.0f },
        { 3.25f, 3.25f },
        { -70.0f, -70.0f },
        { 12.0f, 12.0f },
        { -std::numeric_limits<float>::infinity(), -70.0f },
        { std::numeric_limits<float>::infinity(), 12.0f },
    };
    for (const auto& c : cases)
    {
        parameter.setValue (c.requested);
        EXPECT_EQ (parameter.getValue(), c.stored) << "requested " << c.requested;
        EXPECT_EQ (parameter.getTypedValue(), c.stored);
    }

    // Clamping does not replace NaN, so a float parameter stores it and code that reads one must
    // be ready for it. An integer parameter keeps its old value instead, as a later test shows.
    parameter.setValue (std::nanf (""));
    EXPECT_TRUE (std::isnan (parameter.getValue()));
}

TEST (TypedProcessorParameterTest, IntegerAndEnumerationValuesRoundHalfToEvenThenClamp)
{
    TypedProcessorParameter<int> integer;
    integer.setup ("Count", "", 0, 10, 5, 0, 0);
    TypedProcessorParameter<Shape> shape;
    shape.setChoices ("Shape", "", shapeNames, Shape::triangle);

    struct Case
    {
        float requested;
        int integerStored;
        Shape shapeStored;
    };
    // Ties go to the even neighbour: 2.5 gives 2, and 3.5 gives 4, which fits the integer's range
    // but is cut to 3, sine, for the shape. Limiting has to come before the narrowing to Shape,
    // because its unsigned char can hold neither 1e9 nor -5.
    const Case cases[] = {
        { 2.5f, 2, Shape::saw },     { 3.5f, 4, Shape::sine },    { 1.5f, 2, Shape::saw },    { 0.5f, 0, Shape::square },
        { 2.49f, 2, Shape::saw },    { 2.51f, 3, Shape::sine },   { 11.0f, 10, Shape::sine }, { 1e9f, 10, Shape::sine },
        { -0.6f, 0, Shape::square }, { -5.0f, 0, Shape::square },
    };
    for (const auto& c : cases)
    {
        integer.setValue (c.requested);
        shape.setValue (c.requested);
        EXPECT_EQ (integer.getTypedValue(), c.integerStored) << "requested " << c.requested;
        EXPECT_EQ (shape.getTypedValue(), c.shapeStored) << "requested " << c.requested;
        EXPECT_EQ (shape.getValue(), static_cast<float> (c.shapeStored));
    }
}

TEST (TypedProcessorParameterTest, NaNLeavesAnIntegerValueAlone)
{
    TypedProcessorParameter<int> integer;
    integer.setup ("Count", "", 0, 10, 5, 0, 0);
    integer.clearChanged();

    // NaN has no integer to round to, so the whole store is skipped: the default of 5 stays and
    // the changed flag is not raised.
    integer.setValue (std::nanf (""));

    EXPECT_EQ (integer.getTypedValue(), 5);
    EXPECT_FALSE (integer.hasChanged());
}

TEST (TypedProcessorParameterTest, BoolValuesRoundThenTestForNotZero)
{
    TypedProcessorParameter<bool> flag;
    flag.setup ("Freeze", "", false, true, false, 0, 0);

    struct Case
    {
        float requested;
        bool stored;
    };
    // After rounding, each non-zero result counts as true. 0.6 becomes 1 and is true, 0.5 is a tie
    // that goes to the even 0 and is false. -1 is true, which a clamp to the range 0 to 1
    // beforehand would have turned into false.
    const Case cases[] = {
        { 0.6f, true }, { 7.0f, true }, { 0.4f, false }, { -0.4f, false }, { 0.5f, false }, { 1.5f, true }, { -1.0f, true },
    };
    for (const auto& c : cases)
    {
        flag.setValue (c.requested);
        EXPECT_EQ (flag.getTypedValue(), c.stored) << "requested " << c.requested;
        // The stored value is a real bool, so a request of 7 or -1 reads back as exactly 1 and the
        // requested number is lost.
        EXPECT_EQ (flag.getValue(), c.stored ? 1.0f : 0.0f);
    }
}

TEST (TypedProcessorParameterTest, EveryStoreRaisesTheChangedFlagUntilCollected)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("Mix", "%", 0.0f, 100.0f, 100.0f, 1, 0);
    EXPECT_FALSE (parameter.hasChanged()); // set-up is no store

    parameter.setValue (100.0f); // same value still counts
    EXPECT_TRUE (parameter.hasChanged());
    // clearChanged lowers the flag and returns whether it was up, so a change is collected once
    // and a second call returns false.
    EXPECT_TRUE (parameter.clearChanged());
    EXPECT_FALSE (parameter.hasChanged());
    EXPECT_FALSE (parameter.clearChanged());

    parameter.setValue (500.0f); // clamped, but stored
    EXPECT_TRUE (parameter.clearChanged());
}

TEST (TypedProcessorParameterTest, ValuesSetFromAnotherThreadAreSeenWhole)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("Mix", "%", 0.0f, 100.0f, 0.0f, 1, 0);

    std::atomic<bool> done { false };
    std::thread writer (
        [&]
        {
            // i % 101 runs through the whole numbers 0 to 100, all within the range and so stored
            // unaltered. A fraction or an outside number seen by the reader would therefore be a
            // half-written value.
            for (int i = 1; i <= 10000; ++i)
                parameter.setValue (static_cast<float> (i % 101));
            done = true;
        });
    while (! done)
    {
        // Collecting the flag here while the writer raises it makes both threads write to it, so
        // the flag is shared under load as well as the value.
        parameter.clearChanged();
        const float seen = parameter.getValue();
        ASSERT_TRUE (seen == std::floor (seen) && seen >= 0.0f && seen <= 100.0f) << seen;
    }
    // Joining makes the writer's last store visible to the check below. That store is 1, since 99
    // * 101 is 9999 and 10000 leaves a remainder of 1.
    writer.join();

    EXPECT_EQ (parameter.getValue(), static_cast<float> (10000 % 101));
}

TEST (TypedProcessorParameterTest, ValueTextWithDecimalsAndUnit)
{
    TypedProcessorParameter<float> parameter;

    struct Case
    {
        int decimals;
        std::string unit;
        float value;
        std::string expected;
    };
    // The blank between number and unit is written even when the unit is empty, hence "5 " with a
    // trailing blank. Rounding can add a digit before the point: 999.96 with one decimal becomes
    // 1000.0.
    const Case cases[] = {
        { 1, "%", 37.34f, "37.3 %" },    { 0, "", 5.0f, "5 " },       { 2, "dB", -6.0f, "-6.00 dB" },
        { 0, "Hz", 1234.4f, "1234 Hz" }, { 3, "s", 0.1f, "0.100 s" }, { 1, "ms", 999.96f, "1000.0 ms" },
    };
    for (const auto& c : cases)
    {
        // The same parameter is set up again for each case, so a new set-up must fully replace the
        // earlier unit and number of decimals.
        parameter.setup ("P", c.unit, -100000.0f, 100000.0f, 0.0f, c.decimals, 0);
        EXPECT_EQ (parameter.getValueText (c.value), c.expected);
    }
}

TEST (TypedProcessorParameterTest, ValueToTextFunctionReplacesTheDefaultText)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("P", "dB", -10.0f, 10.0f, 0.0f, 1, 0);
    // The function supplies the complete text: neither the unit dB nor the decimal from set-up is
    // added to its result.
    parameter.setValueToText ([] (float value) { return value > 0.0f ? "up" : "down"; });

    EXPECT_TRUE (parameter.hasValueToText());
    EXPECT_EQ (parameter.getValueText (1.0f), "up");
    EXPECT_EQ (parameter.getValueText (-1.0f), "down");
}

TEST (TypedProcessorParameterTest, ChoiceText)
{
    struct Case
    {
        float value;
        std::string expected;
    };
    // The value is rounded to an index, ties to even, but unlike in setValue no clamp follows. So
    // -0.5 becomes 0 and is Square, while 3.6 becomes 4, one past the last name, and is Invalid.
    // NaN and 1e30 must be refused before any conversion to int, which would be undefined for
    // them.
    const Case cases[] = {
        { 1.6f, "Saw" },
        { 0.0f, "Square" },
        { 3.0f, "Sine" },
        { 2.5f, "Saw" },
        { 1.5f, "Saw" },
        { 0.5f, "Square" },
        { -0.5f, "Square" },
        { -1.0f, "Invalid" },
        { 4.0f, "Invalid" },
        { 3.6f, "Invalid" },
        { std::nanf (""), "Invalid" },
        { 1e30f, "Invalid" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (choiceText (shapeNames, c.value), c.expected) << "value " << c.value;

    // Without names no index is valid, so even 0 has no text.
    EXPECT_EQ (choiceText ({}, 0.0f), "Invalid");
}

TEST (TypedProcessorParameterTest, InvalidIsTranslatedWhenShown)
{
    TypedProcessorParameter<Shape> shape;
    shape.setChoices ("Shape", "", shapeNames, Shape::square);

    setTranslationHook ([] (const std::string& text) { return text == "Invalid" ? "Ung\xC3\xBCltig" : text; });
    // 9 lies past the last of the four names. The text is taken while the hook is active; once the
    // hook is cleared, the same call gives the plain word, so this fallback is looked up on each
    // call and not fixed at set-up.
    const auto shown = shape.getValueText (9.0f);
    setTranslationHook ({});

    EXPECT_EQ (shown, "Ung\xC3\xBCltig");
    EXPECT_EQ (shape.getValueText (9.0f), "Invalid");
}

TEST (TypedProcessorParameterTest, SetChoicesDefinesRangeDefaultAndText)
{
    TypedProcessorParameter<Shape> shape;
    // Four names give the range 0 to 3, ending at the last index and not at the count. The default
    // is passed as an enumerator, and saw reads back as 2 through the float interface.
    shape.setChoices ("Shape", "", shapeNames, Shape::saw);

    EXPECT_EQ (shape.getName(), "Shape");
    float minimum = -1.0f, maximum = -1.0f;
    shape.getRange (minimum, maximum);
    EXPECT_EQ (minimum, 0.0f);
    EXPECT_EQ (maximum, 3.0f);
    EXPECT_EQ (shape.getTypedDefaultValue(), Shape::saw);
    EXPECT_EQ (shape.getDefaultValue(), 2.0f);
    EXPECT_EQ (shape.getTypedValue(), Shape::saw);
    EXPECT_EQ (shape.getDecimals(), 0);
    EXPECT_EQ (shape.getValueText (1.0f), "Triangle");
}

TEST (TypedProcessorParameterTest, ChoiceListIsCopied)
{
    std::vector<std::string> names { "A", "B" };
    TypedProcessorParameter<int> parameter;
    parameter.setChoices ("P", "", names, 0);
    // Both changes to the caller's list come after setChoices. A parameter that kept a reference
    // would show the new name or read from an emptied vector.
    names[0] = "changed";
    names.clear();

    EXPECT_EQ (parameter.getValueText (0.0f), "A");
    EXPECT_EQ (parameter.getValueText (1.0f), "B");
}

TEST (TypedProcessorParameterTest, InfoDescribesTheParameter)
{
    TypedProcessorParameter<float> parameter;
    parameter.setup ("High Cut", "Hz", 1000.0f, 20000.0f, 8000.0f, 0, ProcessorParameter::logarithmicScale);
    // Both flags are set to the opposite of their starting values, false and true, so a record
    // that did not pick them up would fail.
    parameter.setMetaParameter (true);
    parameter.setAutomatable (false);

    const auto info = parameter.getInfo();
    EXPECT_EQ (info.name, "High Cut");
    EXPECT_EQ (info.unit, "Hz");
    EXPECT_EQ (info.minimum, 1000.0f);
    EXPECT_EQ (info.maximum, 20000.0f);
    EXPECT_EQ (info.defaultValue, 8000.0f);
    EXPECT_EQ (info.decimals, 0);
    // The record carries the scale as a plain number; 1 is what logarithmicScale from the set-up
    // turns into.
    EXPECT_EQ (info.scale, 1);
    EXPECT_FALSE (info.isDiscrete);
    EXPECT_TRUE (info.isValid);
    EXPECT_TRUE (info.isMetaParameter);
    EXPECT_FALSE (info.isAutomatable);
}

TEST (TypedProcessorParameterTest, MissingParameterRecord)
{
    // isValid being false is what marks a record without a parameter. An empty name would not be
    // enough, since a parameter before set-up has one too, and its decimals start at 0 where this
    // record has 2.
    const ParameterInfo missing;
    EXPECT_EQ (missing.name, "");
    EXPECT_EQ (missing.decimals, 2);
    EXPECT_FALSE (missing.isValid);
    EXPECT_TRUE (missing.isAutomatable);
    EXPECT_EQ (missing.minimum, 0.0f);
    EXPECT_EQ (missing.maximum, 0.0f);
}

} // namespace
} // namespace kelm::audio::typed_processor_parameter_test
