/*
 * Checks SpeakerDescription against rows of expected values: types 1 to 21, then several numbers
 * outside that range that must all give one undefined description. The parameterised suite
 * compares every row with translation switched off. The other tests switch on a hook that puts
 * text in angle brackets, which shows which names pass through translation and at what moment.
 * That hook outlives the description it was set for, so the tests share a fixture that clears it.
 */
#include "framework/speakers/SpeakerDescription.h"

#include "framework/properties/Translation.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace kelm::audio
{
namespace
{

struct ExpectedSpeaker
{
    int type;
    const char* shortName;
    const char* longName;
    // Listener-relative directions: x runs from -1 (left) to 1 (right), y from -1 (rear) to 1
    // (front), and z is 1 for the top speakers.
    float x, y, z;
    // Zero or less means no limit. Only LFE has one, 120 Hz.
    float bandLimitHz;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpectedSpeaker. Without it a failing row is printed as raw bytes.
void PrintTo (const ExpectedSpeaker& speaker, std::ostream* os)
{
    *os << "type " << speaker.type << " (" << speaker.shortName << ")";
}

constexpr ExpectedSpeaker knownSpeakers[] = {
    { 1, "M", "Mono", 0.0f, 1.0f, 0.0f, -1.0f },
    { 2, "L", "Left", -1.0f, 1.0f, 0.0f, -1.0f },
    { 3, "R", "Right", 1.0f, 1.0f, 0.0f, -1.0f },
    { 4, "C", "Center", 0.0f, 1.0f, 0.0f, -1.0f },
    { 5, "LFE", "Low frequency effects", 0.0f, -1.0f, 0.0f, 120.0f },
    { 6, "LS", "Left surround", -1.0f, -1.0f, 0.0f, -1.0f },
    { 7, "RS", "Right surround", 1.0f, -1.0f, 0.0f, -1.0f },
    { 8, "LC", "Left of center", -0.5f, 1.0f, 0.0f, -1.0f },
    { 9, "RC", "Right of center", 0.5f, 1.0f, 0.0f, -1.0f },
    { 10, "S", "Surround", 0.0f, -1.0f, 0.0f, -1.0f },
    { 11, "SL", "Side left", -1.0f, 0.0f, 0.0f, -1.0f },
    { 12, "SR", "Side right", 1.0f, 0.0f, 0.0f, -1.0f },
    { 13, "TM", "Top middle", 0.0f, 0.0f, 1.0f, -1.0f },
    { 14, "TFL", "Top front left", -1.0f, 1.0f, 1.0f, -1.0f },
    { 15, "TFC", "Top front center", 0.0f, 1.0f, 1.0f, -1.0f },
    { 16, "TFR", "Top front right", 1.0f, 1.0f, 1.0f, -1.0f },
    { 17, "TRL", "Top rear left", -1.0f, -1.0f, 1.0f, -1.0f },
    { 18, "TRC", "Top rear center", 0.0f, -1.0f, 1.0f, -1.0f },
    { 19, "TRR", "Top rear right", 1.0f, -1.0f, 1.0f, -1.0f },
    { 20, "TSL", "Top side left", -1.0f, 0.0f, 1.0f, -1.0f },
    { 21, "TSR", "Top side right", 1.0f, 0.0f, 1.0f, -1.0f },
};

// Has to be constexpr because the constexpr array below is built from its results.
constexpr ExpectedSpeaker undefinedSpeaker (int type)
{
    return { type, "N/A", "Undefined", 0.0f, 0.0f, 0.0f, -1.0f };
}

// 0 and 22 are the direct neighbours of the known range 1 to 21, and INT_MIN and INT_MAX are the
// ends of int.
constexpr ExpectedSpeaker unknownSpeakers[] = {
    undefinedSpeaker (0),  undefinedSpeaker (-1),      undefinedSpeaker (22),
    undefinedSpeaker (62), undefinedSpeaker (INT_MIN), undefinedSpeaker (INT_MAX),
};

// Descriptions translate their long names, so every test starts without a hook and leaves none.
class WithoutTranslationHook : public ::testing::Test
{
protected:
    void SetUp() override { setTranslationHook ({}); }
    void TearDown() override { setTranslationHook ({}); }

    // Turns "Left" into "<Left>". The lambda captures nothing, so it stays valid after this
    // function returns.
    static void installBracketingHook()
    {
        setTranslationHook ([] (const std::string& text) { return "<" + text + ">"; });
    }
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class SpeakerTableTest : public WithoutTranslationHook, public ::testing::WithParamInterface<ExpectedSpeaker>
{
};

TEST_P (SpeakerTableTest, DescriptionMatchesTable)
{
    const auto& expected = GetParam();
    const SpeakerDescription description (expected.type);

    EXPECT_EQ (description.getType(), expected.type);
    EXPECT_EQ (description.getShortName(), expected.shortName);
    EXPECT_EQ (description.getLongName(), expected.longName);
    // Exact comparison of floats works here because 0, 0.5, 1 and 120 have exact binary
    // representations.
    EXPECT_EQ (description.getPosition().x, expected.x);
    EXPECT_EQ (description.getPosition().y, expected.y);
    EXPECT_EQ (description.getPosition().z, expected.z);
    EXPECT_EQ (description.getBandLimitHz(), expected.bandLimitHz);
    EXPECT_EQ (description.isFullRange(), expected.bandLimitHz <= 0.0f);
}

INSTANTIATE_TEST_SUITE_P (KnownTypes, SpeakerTableTest, ::testing::ValuesIn (knownSpeakers));
INSTANTIATE_TEST_SUITE_P (UnknownTypes, SpeakerTableTest, ::testing::ValuesIn (unknownSpeakers));

using SpeakerDescriptionTest = WithoutTranslationHook;

// The hook has to be in place before each description is constructed, since the long name is
// settled at that point.
TEST_F (SpeakerDescriptionTest, KnownLongNamesAreTranslatedShortNamesNever)
{
    installBracketingHook();

    for (const auto& expected : knownSpeakers)
    {
        const SpeakerDescription description (expected.type);
        EXPECT_EQ (description.getLongName(), "<" + std::string (expected.longName) + ">") << "type " << expected.type;
        EXPECT_EQ (description.getShortName(), expected.shortName) << "type " << expected.type;
    }
}

TEST_F (SpeakerDescriptionTest, UnknownTypeIsNotTranslated)
{
    installBracketingHook();

    for (const auto& expected : unknownSpeakers)
    {
        const SpeakerDescription description (expected.type);
        EXPECT_EQ (description.getLongName(), "Undefined") << "type " << expected.type;
        EXPECT_EQ (description.getShortName(), "N/A") << "type " << expected.type;
    }
}

// Two descriptions of one type, made on either side of the hook's installation, differ only in
// their long names.
TEST_F (SpeakerDescriptionTest, KeepsTheLanguageOfWhenItWasMade)
{
    const SpeakerDescription before (SpeakerDescription::left);
    installBracketingHook();
    const SpeakerDescription after (SpeakerDescription::left);

    EXPECT_EQ (before.getLongName(), "Left");
    EXPECT_EQ (after.getLongName(), "<Left>");
}

} // namespace
} // namespace kelm::audio
