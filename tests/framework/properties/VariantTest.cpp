/*
 * Checks the value holder made by Variant::make: its text form, its byte form and the way back
 * from each. toString and toBytes write a value out, while fromString and fromBytes overwrite a
 * value whose type is already fixed, so a target of the wanted type has to be made first. Input
 * that cannot be parsed or has the wrong width throws, and Variant::get throws when the type asked
 * for is not the one held.
 */
#include "framework/properties/Variant.h"

#include "framework/properties/UILanguage.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace kelm
{
namespace
{

using Variant::Value;

// Takes ints so that bytes above 0x7F, such as 0xFE, can be listed without a narrowing error where
// char is signed; each is then cast down to one char.
std::vector<char> bytes (std::initializer_list<int> values)
{
    std::vector<char> result;
    for (int v : values)
        result.push_back (static_cast<char> (v));
    return result;
}

// Sends a value through its byte or text form into a fresh target. The target starts as T {}, so a
// form that carried nothing over would come back as zero or empty instead of the source value.
template <typename T>
T readBack (const Value& source, bool viaBytes)
{
    auto target = Variant::make (T {});
    if (viaBytes)
        target->fromBytes (source->toBytes());
    else
        target->fromString (source->toString());
    return Variant::get<T> (target);
}

TEST (VariantTest, TextForms)
{
    struct Case
    {
        Value value;
        std::string expected;
    };
    // Floating-point text has six decimals, so 1.0 / 3.0 gives "0.333333". An enum is written as
    // its number, and a juce::String has an empty text form whatever it holds.
    const Case cases[] = {
        { Variant::make (std::string ("Kelm Digital")), "Kelm Digital" },
        { Variant::make (-12), "-12" },
        { Variant::make (0), "0" },
        { Variant::make (4000000000u), "4000000000" },
        { Variant::make (true), "1" },
        { Variant::make (false), "0" },
        { Variant::make (0.1f), "0.100000" },
        { Variant::make (-2.5f), "-2.500000" },
        { Variant::make (1.0 / 3.0), "0.333333" },
        { Variant::make (editing::UILanguage::traditionalChinese), "6" },
        { Variant::make (juce::String ("never stored")), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value->toString(), c.expected);
}

TEST (VariantTest, ByteForms)
{
    struct Case
    {
        Value value;
        std::vector<char> expected;
    };
    // Numbers are laid out with the least significant byte first: 0x01020304 gives 4, 3, 2, 1, and
    // -2, which is 0xFFFFFFFE, gives FE FF FF FF. A string is just its characters, with no length
    // or terminator, so an empty one gives no bytes.
    const Case cases[] = {
        { Variant::make (std::string ("ab")), bytes ({ 'a', 'b' }) },
        { Variant::make (std::string()), {} },
        { Variant::make (0x01020304), bytes ({ 4, 3, 2, 1 }) },
        { Variant::make (-2), bytes ({ 0xFE, 0xFF, 0xFF, 0xFF }) },
        { Variant::make (0xA0B0C0D0u), bytes ({ 0xD0, 0xC0, 0xB0, 0xA0 }) },
        { Variant::make (true), bytes ({ 1 }) },
        { Variant::make (1.0f), bytes ({ 0, 0, 0x80, 0x3F }) },
        { Variant::make (1.0), bytes ({ 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }) },
        { Variant::make (editing::UILanguage::japanese), bytes ({ 7, 0, 0, 0 }) },
        { Variant::make (juce::String ("x")), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value->toBytes(), c.expected) << c.value->toString();
}

TEST (VariantTest, RoundTripsThroughTextAndBytes)
{
    for (const bool viaBytes : { false, true })
    {
        SCOPED_TRACE (viaBytes ? "bytes" : "text");
        EXPECT_EQ (readBack<std::string> (Variant::make (std::string ("\xC3\xA9t\xC3\xA9 \n 42")), viaBytes),
                   "\xC3\xA9t\xC3\xA9 \n 42");
        EXPECT_EQ (readBack<int> (Variant::make (std::numeric_limits<int>::min()), viaBytes), std::numeric_limits<int>::min());
        EXPECT_EQ (readBack<int> (Variant::make (-12), viaBytes), -12);
        // This is the top of the int range; the text of a larger value such as 4000000000 makes
        // fromString throw, as a later test shows.
        EXPECT_EQ (readBack<unsigned int> (Variant::make (2147483647u), viaBytes), 2147483647u);
        EXPECT_EQ (readBack<bool> (Variant::make (true), viaBytes), true);
        EXPECT_EQ (readBack<bool> (Variant::make (false), viaBytes), false);
        // -3.25 and 1024.5 are exact in binary and need fewer than six decimals, so they survive
        // the text form unchanged too.
        EXPECT_EQ (readBack<float> (Variant::make (-3.25f), viaBytes), -3.25f);
        EXPECT_EQ (readBack<double> (Variant::make (1024.5), viaBytes), 1024.5);
        EXPECT_EQ (readBack<editing::UILanguage> (Variant::make (editing::UILanguage::italian), viaBytes),
                   editing::UILanguage::italian);
    }
}

TEST (VariantTest, BytesKeepFullPrecisionWhereTextRoundsToSixDecimals)
{
    // Seven decimals are one more than the text keeps: it becomes "0.123457" and reads back as
    // another float, while the bytes return the same value.
    const float value = 0.1234567f;
    EXPECT_EQ (readBack<float> (Variant::make (value), true), value);
    EXPECT_FLOAT_EQ (readBack<float> (Variant::make (value), false), 0.123457f);
    // 1e-9 is written as "0.000000", so the text form loses it entirely.
    EXPECT_EQ (readBack<double> (Variant::make (1e-9), false), 0.0);
}

TEST (VariantTest, UnsignedValuesAboveTheIntRangeDoNotReadBackFromText)
{
    // toString can write 4000000000 for an unsigned value, but fromString refuses to read it, and
    // the 0 stays in place.
    auto value = Variant::make (0u);
    EXPECT_THROW (value->fromString ("4000000000"), std::out_of_range);
    EXPECT_EQ (Variant::get<unsigned int> (value), 0u);
}

TEST (VariantTest, ParsingFollowsTheStandardParsers)
{
    auto flag = Variant::make (false);
    // The text is parsed as a number and tested against zero, so "2" gives true.
    flag->fromString ("2");
    EXPECT_TRUE (Variant::get<bool> (flag));
    flag->fromString ("0");
    EXPECT_FALSE (Variant::get<bool> (flag));

    auto number = Variant::make (5);
    number->fromString (" 42abc"); // leading blanks skipped, trailing text ignored
    EXPECT_EQ (Variant::get<int> (number), 42);

    auto real = Variant::make (0.0f);
    real->fromString ("1e3");
    EXPECT_EQ (Variant::get<float> (real), 1000.0f);
}

TEST (VariantTest, ParseFailuresPassTheStandardExceptionsOnAndKeepTheValue)
{
    // The exception texts are the standard library's own.
    auto number = Variant::make (7);
    // The conversion has to finish before the value is assigned; otherwise the 7 would be lost
    // when it throws.
    EXPECT_THROW (number->fromString ("seven"), std::invalid_argument);
    EXPECT_EQ (Variant::get<int> (number), 7);

    EXPECT_THROW (number->fromString ("99999999999"), std::out_of_range);
    EXPECT_THROW (Variant::make (true)->fromString (""), std::invalid_argument);
    EXPECT_THROW (Variant::make (1.0f)->fromString ("x"), std::invalid_argument);
    EXPECT_THROW (Variant::make (1.0)->fromString ("1e999"), std::out_of_range);
    // An enum reads its number, not its language code, so "de" fails like any other text without
    // digits.
    EXPECT_THROW (Variant::make (editing::UILanguage::german)->fromString ("de"), std::invalid_argument);
}

TEST (VariantTest, JuceStringsIgnoreTextAndBytes)
{
    auto value = Variant::make (juce::String ("kept"));
    value->fromString ("other");
    value->fromBytes (bytes ({ 'x' }));
    EXPECT_EQ (Variant::get<juce::String> (value), juce::String ("kept"));
}

TEST (VariantTest, BytesOfAnotherWidthAreRefused)
{
    auto number = Variant::make (3);
    // The byte count must equal the width of the held type: 4 for int, 8 for double and 1 for
    // bool.
    EXPECT_THROW (number->fromBytes (bytes ({ 1, 2 })), std::invalid_argument);
    EXPECT_THROW (Variant::make (1.0)->fromBytes (bytes ({ 1, 2, 3, 4 })), std::invalid_argument);
    EXPECT_THROW (Variant::make (true)->fromBytes ({}), std::invalid_argument);
    EXPECT_EQ (Variant::get<int> (number), 3);

    auto flag = Variant::make (false);
    // A nonzero byte reads as true. Copying 0x02 straight into a bool's storage would leave
    // something that is not a valid bool value.
    flag->fromBytes (bytes ({ 0x02 }));
    EXPECT_TRUE (Variant::get<bool> (flag));
}

TEST (VariantTest, TypedReadOfAnotherTypeThrows)
{
    // Compares the message as well as the type, so that some other runtime_error cannot pass for a
    // type mismatch. FAIL is reached only when the read returned normally.
    const auto expectInvalidType = [] (auto read)
    {
        try
        {
            read();
            FAIL() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "Variant::get: Invalid type exception.");
        }
    };
    // Nothing is converted between related types: a double is not read as a float, and an enum and
    // its number stay distinct in both directions. The last two cases, a null value and a bare
    // base object, must give the same exception.
    expectInvalidType ([] { Variant::get<int> (Variant::make (1.0f)); });
    expectInvalidType ([] { Variant::get<float> (Variant::make (1.0)); });
    expectInvalidType ([] { Variant::get<int> (Variant::make (editing::UILanguage::german)); });
    expectInvalidType ([] { Variant::get<editing::UILanguage> (Variant::make (1)); });
    expectInvalidType ([] { Variant::get<std::string> (Value()); });
    expectInvalidType ([] { Variant::get<int> (std::make_shared<Variant::BaseVariantImpl>()); });
}

TEST (VariantTest, BaseValueHasNoForms)
{
    Variant::BaseVariantImpl base;
    base.fromString ("1");
    base.fromBytes (bytes ({ 1 }));
    EXPECT_EQ (base.toString(), "");
    EXPECT_TRUE (base.toBytes().empty());
}

TEST (VariantTest, TextLiteralsMakeStdStrings)
{
    // A text literal is held as a std::string rather than as a pointer, which is why the typed
    // read finds it.
    EXPECT_EQ (Variant::get<std::string> (Variant::make ("Hall")), "Hall");
}

} // namespace
} // namespace kelm
