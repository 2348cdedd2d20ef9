/*
 * Exercises a speaker configuration as a value: a sample rate plus one type and one description
 * per channel. Default layouts fill the channels by count, setSpeaker then replaces single ones,
 * and rejected arguments must leave everything as it was. Equality looks at rate and types but not
 * at descriptions, so many tests check the descriptions separately through the fixture's helpers.
 * Descriptions are shared between copies and take their translated long name when they are made,
 * which is why the translation hook, state shared by the whole process, is reset around each test.
 */
#include "framework/speakers/SpeakerConfiguration.h"

#include "framework/properties/Translation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

// Long names are translated, so every test starts without a hook and leaves none.
class SpeakerConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override { setTranslationHook ({}); }
    void TearDown() override { setTranslationHook ({}); }

    // Builds a new configuration on each call, so tests can change one and compare it with a fresh
    // one.
    static SpeakerConfiguration stereo (double sampleRate = 48000.0) { return { 2, sampleRate }; }

    /** The short names of all speakers, separated by blanks. */
    static std::string shortNames (const SpeakerConfiguration& configuration)
    {
        std::string names;
        for (int i = 0; i < configuration.getNumSpeakers(); ++i)
            names += (i == 0 ? "" : " ") + configuration.getSpeakerDescription (i).getShortName();
        return names;
    }

    /** Every channel's description must be the one of its type. */
    static void expectDescriptionsFollowTypes (const SpeakerConfiguration& configuration)
    {
        for (int i = 0; i < configuration.getNumSpeakers(); ++i)
            EXPECT_EQ (configuration.getSpeakerDescription (i).getType(), configuration.getSpeakerType (i)) << "channel " << i;
    }
};

TEST_F (SpeakerConfigurationTest, StartsEmptyAtRateZero)
{
    const SpeakerConfiguration configuration;

    EXPECT_EQ (configuration.getNumSpeakers(), 0);
    EXPECT_TRUE (configuration.getSpeakerTypes().empty());
    EXPECT_EQ (configuration.getSampleRate(), 0.0);
    EXPECT_FALSE (configuration.isStereo());
}

//==================================================================================================
struct LayoutCase
{
    int channelCount;
    // Numeric speaker types in channel order; the short names below must follow the same order.
    std::vector<int> types;
    const char* shortNames;
};

TEST_F (SpeakerConfigurationTest, DefaultLayoutForEveryChannelCount)
{
    const std::vector<int> elevenUndefined (11, 0);
    // From 5 channels up, each even count is the odd one before it with the LFE (type 5) inserted
    // as the fourth channel: 5 gives L R C LS RS, 6 gives L R C LFE LS RS. Four channels have
    // surrounds but no centre. For 11 and 12 the count is kept, but each channel gets type 0.
    const LayoutCase cases[] = {
        { 0, {}, "" },
        { 1, { 1 }, "M" },
        { 2, { 2, 3 }, "L R" },
        { 3, { 2, 3, 4 }, "L R C" },
        { 4, { 2, 3, 6, 7 }, "L R LS RS" },
        { 5, { 2, 3, 4, 6, 7 }, "L R C LS RS" },
        { 6, { 2, 3, 4, 5, 6, 7 }, "L R C LFE LS RS" },
        { 7, { 2, 3, 4, 6, 7, 11, 12 }, "L R C LS RS SL SR" },
        { 8, { 2, 3, 4, 5, 6, 7, 11, 12 }, "L R C LFE LS RS SL SR" },
        { 9, { 2, 3, 4, 6, 7, 11, 12, 20, 21 }, "L R C LS RS SL SR TSL TSR" },
        { 10, { 2, 3, 4, 5, 6, 7, 11, 12, 20, 21 }, "L R C LFE LS RS SL SR TSL TSR" },
        { 11, elevenUndefined, "N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A" },
        { 12, std::vector<int> (12, 0), "N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (c.channelCount));
        SpeakerConfiguration configuration;
        configuration.setDefaultLayout (c.channelCount);

        EXPECT_EQ (configuration.getNumSpeakers(), c.channelCount);
        EXPECT_EQ (configuration.getSpeakerTypes(), c.types);
        EXPECT_EQ (shortNames (configuration), c.shortNames);
        expectDescriptionsFollowTypes (configuration);
    }
}

TEST_F (SpeakerConfigurationTest, SixChannelsCarryTheLfeFourth)
{
    const SpeakerConfiguration configuration (6, 48000.0);

    const auto& lfe = configuration.getSpeakerDescription (3);
    EXPECT_EQ (lfe.getBandLimitHz(), 120.0f);
    EXPECT_EQ (lfe.getLongName(), "Low frequency effects");
    EXPECT_FALSE (lfe.isFullRange());
    // The band limit belongs to the LFE alone; the channels around it stay full range.
    for (const int other : { 0, 1, 2, 4, 5 })
        EXPECT_TRUE (configuration.getSpeakerDescription (other).isFullRange()) << "channel " << other;
}

TEST_F (SpeakerConfigurationTest, ElevenChannelsAreAllUndefined)
{
    const SpeakerConfiguration configuration (11, 44100.0);

    ASSERT_EQ (configuration.getNumSpeakers(), 11);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (configuration.getSpeakerType (i), 0);
        EXPECT_EQ (configuration.getSpeakerDescription (i).getShortName(), "N/A");
        EXPECT_EQ (configuration.getSpeakerDescription (i).getLongName(), "Undefined");
    }
}

TEST_F (SpeakerConfigurationTest, DefaultLayoutReplacesThePreviousOneAndKeepsTheRate)
{
    struct Case
    {
        int from, to;
        const char* shortNames;
    };
    const Case cases[] = {
        { 2, 11, "N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A N/A" }, // no L R left over in front
        { 8, 2, "L R" },
        { 4, 5, "L R C LS RS" }, // not L R LS RS with a C appended
        { 6, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + " -> " + std::to_string (c.to));
        SpeakerConfiguration configuration (c.from, 96000.0);
        // Changes channel 0 first, so a type surviving from the old configuration would show up in
        // the new layout.
        configuration.setSpeaker (0, SpeakerDescription::topMiddle);
        configuration.setDefaultLayout (c.to);

        EXPECT_EQ (shortNames (configuration), c.shortNames);
        // Covers types and rate in one step. The descriptions need the check that follows, because
        // equality ignores them.
        EXPECT_EQ (configuration, SpeakerConfiguration (c.to, 96000.0));
        expectDescriptionsFollowTypes (configuration);
    }
}

TEST_F (SpeakerConfigurationTest, NegativeChannelCountIsRefusedAndChangesNothing)
{
    // The two ends of the negative range.
    for (const int count : { -1, INT_MIN })
    {
        auto configuration = stereo();
        // The count must be checked before the old layout is cleared; otherwise the throw would
        // leave an emptied configuration behind.
        EXPECT_THROW (configuration.setDefaultLayout (count), std::invalid_argument) << count;
        EXPECT_EQ (configuration, stereo());
        EXPECT_EQ (shortNames (configuration), "L R");
    }
    EXPECT_THROW (SpeakerConfiguration (-2, 48000.0), std::invalid_argument);
}

TEST_F (SpeakerConfigurationTest, ChannelCountAndRateConstructorMatchesTheSteps)
{
    SpeakerConfiguration stepByStep;
    stepByStep.setDefaultLayout (5);
    stepByStep.setSampleRate (88200.0);

    const SpeakerConfiguration made (5, 88200.0);
    EXPECT_EQ (made, stepByStep);
    EXPECT_EQ (made.getSampleRate(), 88200.0);
}

//==================================================================================================
TEST_F (SpeakerConfigurationTest, EqualityComparesRatesAndTypesOnly)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    auto reordered = stereo();
    reordered.setSpeaker (0, SpeakerDescription::right);
    reordered.setSpeaker (1, SpeakerDescription::left);
    auto retyped = stereo();
    // Equality must not compare description objects, or this rewritten channel would make two
    // identical layouts differ.
    retyped.setSpeaker (1, SpeakerDescription::right); // same type as before, new description

    struct Case
    {
        const char* what;
        SpeakerConfiguration a, b;
        bool equal;
    };
    // Braces with two values mean channel count and rate, and empty braces a default
    // configuration. Two empty configurations are equal only if their rates match too, and a
    // shorter list must not pass as equal because its beginning matches.
    const Case cases[] = {
        { "same types and rate", stereo(), stereo(), true },
        { "two empty configurations", {}, {}, true },
        { "type rewritten with its own value", retyped, stereo(), true },
        { "44100 against 48000", stereo (44100.0), stereo (48000.0), false },
        { "empty at different rates", { 0, 0.0 }, { 0, 48000.0 }, false },
        { "same types in another order", reordered, stereo(), false },
        { "one list a prefix of the other", { 2, 48000.0 }, { 3, 48000.0 }, false },
        { "mono against stereo", { 1, 48000.0 }, { 2, 48000.0 }, false },
        { "both rates NaN", stereo (nan), stereo (nan), false },
        { "one rate NaN", stereo (nan), stereo(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.a == c.b, c.equal);
        // Comparing in both directions catches a prefix test that looks at the left list only, and
        // != must be the exact opposite of ==, also for NaN rates.
        EXPECT_EQ (c.b == c.a, c.equal);
        EXPECT_EQ (c.a != c.b, ! c.equal);
    }
}

TEST_F (SpeakerConfigurationTest, NanRateIsNotEqualEvenToItself)
{
    const auto configuration = stereo (std::numeric_limits<double>::quiet_NaN());
    // NaN differs from itself, so a shortcut returning true when both operands are the same object
    // would break this rule.
    EXPECT_FALSE (configuration == configuration);
}

TEST_F (SpeakerConfigurationTest, DescriptionsMadeInAnotherLanguageDoNotAffectEquality)
{
    const auto before = stereo();
    setTranslationHook ([] (const std::string& text) { return "xx " + text; });
    const auto after = stereo();

    // Makes sure the hook really changed the second set of names, "Left" against "xx Left";
    // without that difference the equality below would prove nothing.
    ASSERT_NE (before.getSpeakerDescription (0).getLongName(), after.getSpeakerDescription (0).getLongName());
    EXPECT_EQ (before, after);
}

//==================================================================================================
TEST_F (SpeakerConfigurationTest, StereoIsExactlyLeftAndRight)
{
    struct Case
    {
        std::vector<int> types;
        bool stereo;
    };
    // Order does not matter, so { 3, 2 } counts as stereo, but both types must be present exactly
    // once and nothing else: { 2, 2 } lacks a right speaker, and { 2, 3, 4 } has one channel too
    // many.
    const Case cases[] = {
        { { 2, 3 }, true },  { { 3, 2 }, true },     { { 2, 2 }, false },    { { 3, 3 }, false },
        { { 2, 0 }, false }, { { 1, 1 }, false },    { { 8, 9 }, false },    { { 2 }, false },
        { {}, false },       { { 2, 3, 4 }, false }, { { 2, 3, 5 }, false }, { { 3, 2, 2 }, false },
    };

    for (const auto& c : cases)
    {
        SpeakerConfiguration configuration;
        // Creates the right number of channels first, because setSpeaker replaces existing
        // channels and throws for an index beyond them. The loop then overwrites each default
        // type.
        configuration.setDefaultLayout (static_cast<int> (c.types.size()));
        for (int i = 0; i < static_cast<int> (c.types.size()); ++i)
            configuration.setSpeaker (i, c.types[static_cast<std::size_t> (i)]);

        EXPECT_EQ (configuration.isStereo(), c.stereo) << "types " << ::testing::PrintToString (c.types);
    }
}

//==================================================================================================
TEST_F (SpeakerConfigurationTest, SetSpeakerChangesOneChannel)
{
    auto configuration = stereo();
    // Remembered by address, to show later that channel 0 kept the same description object and was
    // not given an equal new one.
    const auto* leftBefore = &configuration.getSpeakerDescription (0);

    configuration.setSpeaker (1, SpeakerDescription::rightSurround);

    EXPECT_EQ (configuration.getSpeakerTypes(), (std::vector<int> { 2, 7 }));
    EXPECT_EQ (configuration.getSpeakerDescription (1).getShortName(), "RS");
    EXPECT_EQ (configuration.getSpeakerDescription (1).getLongName(), "Right surround");
    EXPECT_FALSE (configuration.isStereo());
    EXPECT_EQ (&configuration.getSpeakerDescription (0), leftBefore);
    EXPECT_EQ (configuration.getSampleRate(), 48000.0);
}

TEST_F (SpeakerConfigurationTest, SetSpeakerStoresUnknownTypesAsGiven)
{
    // 0 is the undefined type, 22 lies one above the highest type in the default layouts, and -3
    // is negative. The number is kept as given and not turned into 0; only the short name falls
    // back to N/A.
    for (const int type : { 0, 22, -3 })
    {
        auto configuration = stereo();
        configuration.setSpeaker (0, type);

        EXPECT_EQ (configuration.getSpeakerType (0), type);
        EXPECT_EQ (configuration.getSpeakerDescription (0).getType(), type);
        EXPECT_EQ (configuration.getSpeakerDescription (0).getShortName(), "N/A");
    }
}

TEST_F (SpeakerConfigurationTest, IndexOutsideTheChannelsThrowsAndChangesNothing)
{
    for (const int channels : { 0, 2 })
    {
        // The channel count itself is the first index past the end. With 0 channels that makes
        // index 0 invalid as well.
        for (const int index : { -1, channels, channels + 1, INT_MIN, INT_MAX })
        {
            SCOPED_TRACE (std::to_string (channels) + " channels, index " + std::to_string (index));
            SpeakerConfiguration configuration (channels, 48000.0);
            const auto before = configuration;

            EXPECT_THROW (configuration.setSpeaker (index, SpeakerDescription::centre), std::out_of_range);
            EXPECT_THROW (configuration.getSpeakerType (index), std::out_of_range);
            EXPECT_THROW (configuration.getSpeakerDescription (index), std::out_of_range);
            EXPECT_EQ (configuration, before);
            // Types and descriptions must stay in step after a refused call, which the equality
            // check alone would not reveal.
            expectDescriptionsFollowTypes (configuration);
        }
    }
}

//==================================================================================================
TEST_F (SpeakerConfigurationTest, CopiesShareDescriptionsButChangeAlone)
{
    auto original = SpeakerConfiguration (6, 44100.0);
    auto copied = original;
    SpeakerConfiguration assigned;
    assigned = original;

    // The copy constructor and the assignment must both share: equal addresses mean that no
    // description was duplicated.
    for (const auto* copy : { &copied, &assigned })
    {
        EXPECT_EQ (*copy, original);
        for (int i = 0; i < original.getNumSpeakers(); ++i)
            EXPECT_EQ (&copy->getSpeakerDescription (i), &original.getSpeakerDescription (i)) << "channel " << i;
    }

    // Has to give the copy another description instead of writing into the shared one; otherwise
    // channel 3 of the original would turn from LFE into a centre too.
    copied.setSpeaker (3, SpeakerDescription::centre);
    assigned.setSampleRate (48000.0);

    EXPECT_EQ (original.getSpeakerType (3), SpeakerDescription::lowFrequencyEffects);
    EXPECT_EQ (original.getSpeakerDescription (3).getShortName(), "LFE");
    EXPECT_EQ (original.getSampleRate(), 44100.0);
}

TEST_F (SpeakerConfigurationTest, CopyKeepsDescriptionsAliveAfterTheOriginalIsGone)
{
    SpeakerConfiguration copy;
    {
        // The inner scope destroys the original before the copy is read, so the copy must share
        // ownership of the descriptions and not just point at them.
        const SpeakerConfiguration original (3, 48000.0);
        copy = original;
    }
    EXPECT_EQ (copy.getSpeakerDescription (2).getLongName(), "Center");
}

TEST_F (SpeakerConfigurationTest, UpdateSpeakerDescriptionsMakesNewOnesForTheSameTypes)
{
    auto configuration = SpeakerConfiguration (2, 48000.0);
    // Departs from the default layout on purpose: an update that rebuilt the default for two
    // channels would bring back Right instead of the LFE.
    configuration.setSpeaker (1, SpeakerDescription::lowFrequencyEffects);
    const auto earlierCopy = configuration;

    // Setting the hook does not touch descriptions that already exist; the names change only with
    // the update call after it.
    setTranslationHook ([] (const std::string& text) { return "xx " + text; });
    configuration.updateSpeakerDescriptions();

    ASSERT_EQ (configuration.getNumSpeakers(), 2);
    expectDescriptionsFollowTypes (configuration);
    EXPECT_EQ (configuration.getSpeakerDescription (0).getLongName(), "xx Left");
    EXPECT_EQ (configuration.getSpeakerDescription (1).getLongName(), "xx Low frequency effects");
    // The earlier copy still keeps the old description alive, so its address cannot have been
    // reused for the new one.
    EXPECT_NE (&configuration.getSpeakerDescription (1), &earlierCopy.getSpeakerDescription (1));

    // The copy made before still shows the descriptions of its time.
    EXPECT_EQ (earlierCopy.getSpeakerDescription (0).getLongName(), "Left");
    // Only descriptions were replaced; types and rate are unchanged, so the two remain equal.
    EXPECT_EQ (earlierCopy, configuration);
}

} // namespace
} // namespace kelm::audio
