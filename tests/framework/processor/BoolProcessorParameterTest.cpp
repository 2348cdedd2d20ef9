/*
 * Checks that a bool parameter set up from a name, a unit and a default behaves as a two-position
 * switch with the texts Off and On. The value is read back both typed and as a float, and the
 * second test wraps the set-up call in a translation hook.
 */
#include "framework/processor/BoolProcessorParameter.h"

#include "framework/properties/Translation.h"

#include <gtest/gtest.h>

namespace kelm::audio
{
namespace
{

TEST (BoolProcessorParameterTest, SetupGivesAnOffOnSwitch)
{
    BoolProcessorParameter parameter;
    parameter.setup ("Freeze", "", true);

    EXPECT_TRUE (parameter.getTypedValue());
    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (parameter.getDefaultValue(), 1.0f);
    float minimum = -1.0f, maximum = -1.0f;
    parameter.getRange (minimum, maximum);
    EXPECT_EQ (minimum, 0.0f);
    EXPECT_EQ (maximum, 1.0f);
    EXPECT_TRUE (parameter.isDiscrete());
    EXPECT_EQ (parameter.getDecimals(), 0);
    EXPECT_EQ (parameter.getValueText (1.0f), "On");
    EXPECT_EQ (parameter.getValueText (0.0f), "Off");
    // 2 lies above the maximum of 1 and names neither choice; the text is not clamped to On.
    EXPECT_EQ (parameter.getValueText (2.0f), "Invalid");
}

TEST (BoolProcessorParameterTest, ChoiceNamesAreTranslatedAtSetup)
{
    setTranslationHook ([] (const std::string& text)
                        { return text == "On"    ? std::string ("Ein")
                                 : text == "Off" ? std::string ("Aus")
                                                 : text; });
    BoolProcessorParameter parameter;
    parameter.setup ("Dry Mute", "", false);
    // Clearing the hook before the texts are read separates translation at set-up from translation
    // on display, and keeps the German names out of later tests.
    setTranslationHook ({});

    // The names were fixed when the parameter was set up.
    EXPECT_EQ (parameter.getValueText (1.0f), "Ein");
    EXPECT_EQ (parameter.getValueText (0.0f), "Aus");
    EXPECT_FALSE (parameter.getTypedValue());
}

} // namespace
} // namespace kelm::audio
