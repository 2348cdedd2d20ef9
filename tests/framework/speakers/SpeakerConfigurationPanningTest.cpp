#include "framework/speakers/SpeakerConfiguration.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

// Channel order of the standard layouts used below.
constexpr int fiveOneCount = 6; // L R C LFE LS RS
constexpr int left = 0;
constexpr int right = 1;
constexpr int centre = 2;
constexpr int lfe = 3;
constexpr int leftSurround = 4;
constexpr int rightSurround = 5;

struct PanningCase
{
    std::string name;
    int channelCount;
    float gain;
    float pan[3];        // x, y, z in percent
    float divergence[3]; // x, y, z in percent
    std::vector<float> expected;
};

void PrintTo (const PanningCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpeakerPanningGainsTest : public ::testing::TestWithParam<PanningCase>
{
};

TEST_P (SpeakerPanningGainsTest, GivesEachSpeakerItsWindowGain)
{
    const auto& c = GetParam();
    const SpeakerConfiguration configuration (c.channelCount, 48000.0);
    const auto gains = configuration.getPanningGains (c.gain, c.pan[0], c.pan[1], c.pan[2], c.divergence[0], c.divergence[1],
                                                      c.divergence[2]);
    ASSERT_EQ (gains.size(), c.expected.size());
    for (std::size_t i = 0; i < gains.size(); ++i)
        EXPECT_NEAR (gains[i], c.expected[i], 1.0e-6f) << "speaker " << i;
}

TEST_P (SpeakerPanningGainsTest, FillsAVectorWithRoomWithoutAllocating)
{
    // The engine follows level and pan changes on the audio thread with these.
    const auto& c = GetParam();
    const SpeakerConfiguration configuration (c.channelCount, 48000.0);
    std::vector<float> gains (8, -1.0f);
    {
        const test::AllocationGuard guard;
        configuration.fillPanningGains (gains, c.gain, c.pan[0], c.pan[1], c.pan[2], c.divergence[0], c.divergence[1],
                                        c.divergence[2]);
        EXPECT_EQ (guard.getAllocationCount(), 0);
    }
    EXPECT_EQ (gains, configuration.getPanningGains (c.gain, c.pan[0], c.pan[1], c.pan[2], c.divergence[0], c.divergence[1],
                                                     c.divergence[2]));
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, SpeakerPanningGainsTest,
    ::testing::Values (
        // A lone speaker sees the whole axis (spacing 2): hard left/right or top pans keep the
        // front mono speaker at full gain; a full pan to the back (distance 2) silences it.
        PanningCase { "MonoHardPans", 1, 0.5f, { 100.0f, 0.0f, 100.0f }, { 0.0f, 0.0f, 0.0f }, { 0.5f } },
        PanningCase { "MonoFullyBack", 1, 0.5f, { 0.0f, -100.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f } },
        // Stereo: the spacing 2 dominates, so divergence 0 still gives both the full gain.
        PanningCase { "StereoCentre", 2, 1.0f, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f } },
        PanningCase { "StereoHardRight", 2, 1.0f, { 100.0f, 0.0f, 0.0f }, { 100.0f, 100.0f, 100.0f }, { 0.0f, 1.0f } },
        PanningCase { "StereoHalfRight", 2, 2.0f, { 50.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 1.0f, 2.0f } },
        // Both stereo speakers stand at the front: panning fully to the back leaves them silent.
        PanningCase { "StereoFullyBack", 2, 1.0f, { 0.0f, -100.0f, 0.0f }, { 100.0f, 0.0f, 0.0f }, { 0.0f, 0.0f } },
        // 5.1 with the default divergence 100: every speaker at full gain.
        PanningCase { "FiveOneDefaults",
                      fiveOneCount,
                      1.0f,
                      { 0.0f, 0.0f, 0.0f },
                      { 100.0f, 100.0f, 100.0f },
                      { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        // Left, centre and right share a line of spacing 1: divergence 0 focuses on the centre.
        PanningCase { "FiveOneFocusedCentre",
                      fiveOneCount,
                      1.0f,
                      { 0.0f, 0.0f, 0.0f },
                      { 0.0f, 0.0f, 0.0f },
                      { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        // Centre: gX = 1 + D / 100 - |P| / 100; left at distance 0.5, right beyond the window.
        PanningCase { "FiveOneHalfLeft",
                      fiveOneCount,
                      1.0f,
                      { -50.0f, 0.0f, 0.0f },
                      { 0.0f, 0.0f, 0.0f },
                      { 0.5f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f } },
        PanningCase { "FiveOneHalfLeftDiverged",
                      fiveOneCount,
                      1.0f,
                      { -50.0f, 0.0f, 0.0f },
                      { 30.0f, 0.0f, 0.0f },
                      { 0.8f, 0.0f, 0.8f, 1.0f, 1.0f, 0.5f } },
        // The LFE keeps the unpanned gain whatever the pans.
        PanningCase { "FiveOneFullyBack",
                      fiveOneCount,
                      0.7f,
                      { 0.0f, -100.0f, 0.0f },
                      { 100.0f, 0.0f, 0.0f },
                      { 0.0f, 0.0f, 0.0f, 0.7f, 0.7f, 0.7f } }),
    [] (const auto& info) { return info.param.name; });

TEST (SpeakerAxisPositionsTest, ListsTheFullRangeSpeakersOnTheSpeakersLine)
{
    const SpeakerConfiguration fiveOne (fiveOneCount, 48000.0);
    EXPECT_EQ (fiveOne.getAxisPositions (left, 0), (std::vector<float> { -1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (fiveOne.getAxisPositions (centre, 1), (std::vector<float> { 1.0f }));
    EXPECT_EQ (fiveOne.getAxisPositions (leftSurround, 1), (std::vector<float> { -1.0f, 1.0f }));
    // The LFE stands on the rear line but is never listed, not even on its own line.
    EXPECT_EQ (fiveOne.getAxisPositions (rightSurround, 0), (std::vector<float> { -1.0f, 1.0f }));
    EXPECT_EQ (fiveOne.getAxisPositions (lfe, 0), (std::vector<float> { -1.0f, 1.0f }));
    EXPECT_EQ (fiveOne.getAxisPositions (left, 2), (std::vector<float> { 0.0f }));
}

TEST (SpeakerAxisPositionsTest, RemovesDuplicatePositions)
{
    SpeakerConfiguration twoCentres (3, 48000.0); // L R C
    twoCentres.setSpeaker (1, SpeakerDescription::centre);
    EXPECT_EQ (twoCentres.getAxisPositions (0, 0), (std::vector<float> { -1.0f, 0.0f }));
}

TEST (SpeakerAxisPositionsTest, RejectsSpeakersAndAxesOutsideTheConfiguration)
{
    const SpeakerConfiguration stereo (2, 48000.0);
    EXPECT_THROW (stereo.getAxisPositions (2, 0), std::out_of_range);
    EXPECT_THROW (stereo.getAxisPositions (-1, 0), std::out_of_range);
    EXPECT_THROW (stereo.getAxisPositions (0, 3), std::out_of_range);
    EXPECT_THROW (stereo.getAxisGain (0, -1, 0.0f, 0.0f), std::out_of_range);
}

TEST (SpeakerAxisGainTest, TakesPanAndDivergenceAsFractions)
{
    const SpeakerConfiguration fiveOne (fiveOneCount, 48000.0);
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (centre, 0, 0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (centre, 0, 0.5f, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (centre, 0, -2.0f, 0.0f), 0.0f); // never negative
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (centre, 0, 0.0f, 1.0f), 1.0f);  // never above 1
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (left, 0, 0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (fiveOne.getAxisGain (left, 1, 0.0f, 0.0f), 1.0f); // spacing 2 front to rear
}

TEST (SpeakerPanningGainsTest, CopiesShareTheLayout)
{
    const SpeakerConfiguration fiveOne (fiveOneCount, 44100.0);
    SpeakerConfiguration copy;
    copy = fiveOne;
    EXPECT_EQ (copy, fiveOne);
    EXPECT_EQ (copy.getPanningGains (1.0f, -50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
               fiveOne.getPanningGains (1.0f, -50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
}

TEST (SpeakerPanningGainsTest, EmptyConfigurationGivesNoGains)
{
    EXPECT_TRUE (SpeakerConfiguration().getPanningGains (1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f).empty());
}

} // namespace
} // namespace kelm::audio
