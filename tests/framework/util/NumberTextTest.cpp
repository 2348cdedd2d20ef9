#include "framework/util/NumberText.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelm
{
namespace
{

struct NumberCase
{
    const char* text;
    std::optional<double> number;
};

// What a person types into a value box: the whole leading number, exponent and all, whatever
// follows it; nothing for a text that starts with no number.
TEST (NumberTextTest, ReadsTheWholeLeadingNumberOrNothing)
{
    const NumberCase cases[] = {
        { "40", 40.0 },
        { "40 %", 40.0 },
        { " 55.5%", 55.5 },
        { " +35.5 ", 35.5 },
        { "+ 7", 7.0 },
        { "-5", -5.0 },
        { "12,5", 12.5 },
        { ".5", 0.5 },
        { "-.25 dB", -0.25 },
        { "7.25 dB", 7.25 },
        { "1e9", 1e9 }, // not 1: the exponent belongs to the number
        { "1e2", 100.0 },
        { "5e1", 50.0 },
        { "1e-9", 1e-9 },
        { "2.5E+1 %", 25.0 },
        { "1,5e1", 15.0 },
        { "3e", 3.0 }, // an exponent without digits is no exponent
        { "3e+", 3.0 },
        { "40abc", 40.0 },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "abc", std::nullopt },
        { "%", std::nullopt },
        { "-", std::nullopt },
        { ".", std::nullopt },
        { "e5", std::nullopt },
        { "--5", std::nullopt },
        { "nan", std::nullopt }, // read as numbers by the C library, never typed as one
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "1e999", std::nullopt }, // beyond a double
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\"");
        EXPECT_EQ (readLeadingNumber (c.text), c.number);
    }
}

} // namespace
} // namespace kelm
