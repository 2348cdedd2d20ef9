#include "engine/reverb/EarlyReflections.h"

#include "engine/reverb/BaseLateReverb.h"
#include "engine/reverb/EngineParameterTable.h"
#include "engine/reverb/RandomReverb.h"
#include "platform/vector/AlignedMemory.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace kelm::audio
{
namespace
{

static_assert (! std::is_copy_constructible_v<EarlyReflections> && ! std::is_copy_assignable_v<EarlyReflections>);

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

//==============================================================================
// The patterns as the product defines them, typed in again so that the expected arrivals do not
// come from the code under test: time (ms), level (dB), pan, spread; raised-cosine flag.
struct Record
{
    double timeMs, levelDb, pan, spread;
};

struct PatternData
{
    std::vector<Record> records;
    bool raisedCosine;
};

const std::vector<PatternData>& patternTable()
{
    static const std::vector<PatternData> table {
        { { { 0, 18, 1, 1 },
            { 3, 12, -0.9, 1 },
            { 6, 15, 0.9, 1.5 },
            { 9, 9, -0.9, 1.5 },
            { 12, 6, 0.9, 2 },
            { 15, 0, -0.9, 2 },
            { 18, 2, 0.9, 2.5 },
            { 21, -4, -0.9, 2.5 },
            { 24, 0, 0.9, 2.5 },
            { 27, -6, -0.9, 2.5 } },
          false },
        { { { 0, 0, 1, 1 },
            { 3, 6, -0.8, 1 },
            { 6, 15, 0.9, 2 },
            { 9, 9, -0.9, 2 },
            { 12, 9, 0.9, 2 },
            { 15, 3, -0.9, 2 },
            { 18, 6, 0.9, 2 },
            { 21, 0, -0.9, 2 },
            { 24, 3, 0.9, 2 },
            { 27, -3, -0.9, 2 } },
          false },
        { { { 0, -6, 1, 1 },
            { 3, -12, -0.8, 1 },
            { 6, 6, 0.9, 1.5 },
            { 9, 0, -0.8, 1.5 },
            { 12, 12, 0.9, 2 },
            { 15, 6, -0.9, 2 },
            { 18, 6, 0.9, 2 },
            { 21, 0, -0.9, 2 },
            { 24, 0, 0.9, 2 },
            { 27, -6, -0.9, 2 } },
          false },
        { { { 0, -9, 1, 1 },
            { 3, -15, -0.8, 1 },
            { 6, -3, 0.9, 1.5 },
            { 9, -9, -0.8, 1.5 },
            { 12, 3, 0.9, 2 },
            { 15, -3, -0.9, 2 },
            { 18, 9, 0.9, 2 },
            { 21, 3, -0.9, 2 },
            { 24, 12, 0.9, 2 },
            { 27, 6, -0.9, 2 },
            { 30, 6, -0.9, 2 },
            { 33, 0, -0.9, 2 } },
          false },
        { { { 0, 21, 1, 1 },
            { 3, 15, -0.9, 1 },
            { 6, 18, 0.9, 1.5 },
            { 9, 12, -0.9, 1.5 },
            { 12, 6, 0.8, 2 },
            { 15, 0, -0.8, 2 },
            { 18, 0, 0.7, 2 },
            { 21, -6, -0.7, 2 },
            { 24, -3, 0.6, 2 },
            { 27, -9, -0.6, 2 } },
          false },
        { { { 0, 18, 0, 2 },
            { 3, 15, 0, 4 },
            { 6, 3, 0, 8 },
            { 9, 0, 0, 8 },
            { 12, -6, 0, 8 },
            { 15, -6, 0, 8 },
            { 18, -6, 0, 8 },
            { 21, -6, 0, 8 },
            { 24, -6, 0, 8 },
            { 27, -6, 0, 8 },
            { 30, -6, 0, 8 } },
          false },
        { { { 0, 18, 1, 2 },
            { 3, 15, -1, 4 },
            { 6, 3, 1, 8 },
            { 9, 0, -1, 8 },
            { 12, -6, 1, 8 },
            { 15, -6, -1, 8 },
            { 18, -6, 1, 8 },
            { 21, -6, -1, 8 },
            { 24, -6, 1, 8 },
            { 27, -6, -1, 8 },
            { 30, -6, 1, 8 } },
          false },
        { { { 3, 15, 0.8, 1 },
            { 4.8, 6, -0.9, 1.2 },
            { 7.1, 4, 0.8, 2 },
            { 12.2, 6, -0.8, 2 },
            { 17.7, 13, 0.2, 2.5 },
            { 24, 3, -0.8, 3 },
            { 30, 5, -0.7, 3 },
            { 42, 8, 0.4, 4 } },
          false },
        { { { 2.5, -15, 1, 2.5 },
            { 5, 3, 1, 2.5 },
            { 7.5, -18, -1, 2.5 },
            { 10, 0, -1, 2.5 },
            { 12.5, -6, 1, 2.5 },
            { 15, 12, 1, 2.5 },
            { 17.5, -15, -1, 2.5 },
            { 20, 3, -1, 2.5 },
            { 22.5, -15, 1, 2.5 },
            { 25, 3, 1, 2.5 },
            { 27.5, -18, -1, 2.5 },
            { 30, 0, -1, 2.5 } },
          false },
        { { { 2.5, -15, 1, 2.5 },   { 5, 3, 1, 2.5 },      { 7.5, -18, -1, 2.5 }, { 10, 0, -1, 2.5 },     { 12.5, -6, 1, 2.5 },
            { 15, 12, 1, 2.5 },     { 17.5, -9, -1, 2.5 }, { 20, 9, -1, 2.5 },    { 22.5, -9, 1, 2.5 },   { 25, 9, 1, 2.5 },
            { 27.5, -12, -1, 2.5 }, { 30, 6, -1, 2.5 },    { 32.5, -15, 1, 2.5 }, { 35, 3, 1, 2.5 },      { 37.5, -15, -1, 2.5 },
            { 40, 3, -1, 2.5 },     { 42.5, -15, 1, 2.5 }, { 45, -3, 1, 2.5 },    { 47.5, -12, -1, 2.5 }, { 50, -6, -1, 2.5 } },
          false },
        { { { 3, 12, 1, 2 },
            { 6, 6, -1, 2.1 },
            { 9, 8, 1, 2.2 },
            { 12, 3, -1, 2.3 },
            { 15, 6, 1, 2.4 },
            { 18, 0, -1, 2.5 },
            { 21, 3, 1, 2.6 },
            { 24, -3, -1, 2.7 },
            { 27, 0, 1, 2.8 },
            { 30, -6, -1, 2.9 },
            { 33, -3, 1, 3 },
            { 36, -9, -1, 3.1 } },
          false },
        { { { 3, 12, 1, 2 }, { 6, 6, -1, 2 }, { 9, 3, 1, 2 }, { 12, -3, -1, 2 }, { 15, -3, 1, 2 }, { 18, -9, -1, 2 } }, true },
        { { { 3, 0, 1, 2 }, { 6, 0, -1, 2 }, { 9, 12, 1, 2 }, { 12, 0, -1, 2 }, { 15, -6, 1, 2 }, { 18, -6, -1, 2 } }, true },
        { { { 3, 0, 1, 2 },
            { 6, 0, -1, 2 },
            { 9, 9, 1, 2 },
            { 12, 6, -1, 2 },
            { 15, 2, 1, 2 },
            { 18, 0, -1, 2 },
            { 21, -4, 1, 2 },
            { 24, -10, -1, 2 } },
          true },
        { { { 3, -12, 1, 2 },
            { 6, -12, -1, 2 },
            { 9, -6, 1, 2 },
            { 12, -6, -1, 2 },
            { 15, 0, 1, 2 },
            { 18, 0, -1, 2 },
            { 21, 6, 1, 2 },
            { 24, 6, -1, 2 },
            { 27, 12, 1, 2 },
            { 30, 12, -1, 2 } },
          true },
    };
    return table;
}

/** Where the first reflection of one input-to-output path must start: the earliest record whose
    pan law lets anything through, and how far into its burst the first audible sample may lie. */
struct Arrival
{
    int startSample = -1; // -1: no reflection reaches this path
    int tolerance = 0;
};

Arrival expectedFirstArrival (const PatternData& pattern, double roomSizePercent, int numInputs,
                              const SpeakerDescription::Position& in, const SpeakerDescription::Position& out)
{
    const double b = roomSizePercent / 100.0 * 4.0 + 1.0;
    const double burstSeconds = 0.003 * b;
    const double attackSeconds = burstSeconds / 10.0;
    const double g = 3.0 * pattern.records[1].timeMs;
    const double frontBack = std::abs (static_cast<double> (out.y) - in.y);
    const double extraDelayMs = frontBack * 0.5 * g * b;
    const double distance = std::max (frontBack, std::abs (static_cast<double> (out.x) - in.x));

    Arrival arrival;
    for (const auto& record : pattern.records)
    {
        if ((1.0 + (1.0 - distance) * record.pan) / numInputs < 1.0e-9)
            continue; // the pan sends this reflection only to the other side
        const int start = static_cast<int> ((b * record.timeMs + extraDelayMs) * 0.001 * sampleRate);
        if (arrival.startSample < 0 || start < arrival.startSample)
        {
            const int attack = pattern.raisedCosine ? 0 : static_cast<int> (record.spread * attackSeconds * sampleRate);
            arrival = { start, attack + static_cast<int> (burstSeconds * record.spread * sampleRate) / 4 };
        }
    }
    return arrival;
}

/** The first sample louder than 60 dB below the channel's peak; -1 for a silent channel. */
int firstSignificantSample (const std::vector<float>& samples)
{
    const double threshold = test::peakLevel (samples) * 1.0e-3;
    for (std::size_t n = 0; n < samples.size(); ++n)
        if (std::abs (samples[n]) > threshold && threshold > 0.0)
            return static_cast<int> (n);
    return -1;
}

double energy (const std::vector<float>& samples, int start, int end)
{
    double sum = 0.0;
    for (int n = start; n < end; ++n)
        sum += static_cast<double> (samples[static_cast<std::size_t> (n)]) * samples[static_cast<std::size_t> (n)];
    return sum;
}

/** The amplitude envelope that the reflections of one path lay over their noise, sample by
    sample, in double precision: per record the burst's window times its amplitude. */
std::vector<double> expectedEnvelope (const PatternData& pattern, double roomSizePercent, int numInputs,
                                      const SpeakerDescription::Position& in, const SpeakerDescription::Position& out, int length,
                                      double gain = 1.0, double reverbTimeSeconds = 2.0)
{
    const double pi = 3.14159265358979323846;
    const double b = roomSizePercent / 100.0 * 4.0 + 1.0;
    const double c = 0.003 * b;
    const double d = c / 10.0;
    const double g = 3.0 * pattern.records[1].timeMs;
    double t = 0.0;
    for (const auto& record : pattern.records)
        t = std::max (t, record.timeMs);
    const double decayPerMs = std::pow (1000.0, -1.0 / (reverbTimeSeconds * 1000.0))
                              * std::pow (1.0 / std::max (gain, 0.063), 1.0 / (t * b));
    const double frontBack = std::abs (static_cast<double> (out.y) - in.y);
    const double h = frontBack * 0.5;
    const double distance = std::max (frontBack, std::abs (static_cast<double> (out.x) - in.x));

    std::vector<double> envelope (static_cast<std::size_t> (length), 0.0);
    const auto add = [&] (int n, double value)
    {
        if (n >= 0 && n < length)
            envelope[static_cast<std::size_t> (n)] += value;
    };
    for (const auto& record : pattern.records)
    {
        const double amplitude = std::pow (decayPerMs, b * record.timeMs) * 0.01 * std::pow (10.0, record.levelDb / 20.0)
                                 * std::pow (10.0, -6.0 * h / 20.0) * gain
                                 * std::sqrt (std::max (0.0, (1.0 + (1.0 - distance) * record.pan) / numInputs)) * 0.5;
        const int start = static_cast<int> ((b * record.timeMs + h * g * b) * 0.001 * sampleRate);
        const int q = static_cast<int> (c * record.spread * sampleRate);
        if (pattern.raisedCosine)
        {
            for (int j = 0; j < q; ++j)
                add (start + j, (0.5 - 0.5 * std::cos (2.0 * pi * j / q)) * amplitude);
            continue;
        }
        const int attack = static_cast<int> (record.spread * d * sampleRate);
        for (int j = 0; j < attack; ++j)
            add (start + j, std::pow (10.0, -1.2 + 1.2 * j / attack) * amplitude);
        for (int j = 0; j < q; ++j)
            add (start + attack + j, std::pow (10.0, -1.2 * j / q) * amplitude);
    }
    return envelope;
}

/** The energy that noise of the given variance under the envelope has over [start, end). */
double expectedEnergy (const std::vector<double>& envelope, double noiseVariance, int start, int end)
{
    double sum = 0.0;
    for (int n = start; n < std::min (end, static_cast<int> (envelope.size())); ++n)
        sum += envelope[static_cast<std::size_t> (n)] * envelope[static_cast<std::size_t> (n)];
    return sum * noiseVariance;
}

/** The variance of unit Gaussian noise after the late reverb's equaliser filter (as long as the
    builder makes it at 48 kHz: the power of two nearest to fs / 25). */
double colouredNoiseVariance (const BaseLateReverb& late)
{
    const auto eq = test::channelSamples (late.getEqImpulseResponse (1, 2048), 0);
    return energy (eq, 0, static_cast<int> (eq.size()));
}

//==============================================================================
/** A late reverb that contributes nothing of its own (as "Legacy Hall" does), so that the
    rendered impulse holds only the reflections; its equaliser is the real one of the base. */
class SilentLateReverb : public BaseLateReverb
{
public:
    int onsetLength = 0;

    int getImpulseResponseLength() override { return onsetLength; }

    std::vector<Signal32> buildImpulseResponse (const std::vector<Signal32>& noise) override
    {
        std::vector<Signal32> silence;
        for (const auto& block : noise)
            silence.emplace_back (block.getNumChannels(), block.getNumSamples(), 0.0f);
        return silence;
    }
};

SpeakerConfiguration layout (int channels)
{
    return SpeakerConfiguration (channels, sampleRate);
}

void setValue (BaseAudioProcessor& processor, int index, float value)
{
    processor.setParameterValue (index, value, nullptr, false);
}

/** Early reflections of one pattern and room size on a late reverb prepared for the layouts. */
void build (EarlyReflections& reflections, BaseLateReverb& late, const SpeakerConfiguration& input,
            const SpeakerConfiguration& output, int type, float roomSize, float boostDb = 0.0f)
{
    late.prepare (input, output);
    reflections.setLateReverb (&late);
    setValue (reflections, EngineParameter::earlyReflectionsType, static_cast<float> (type));
    setValue (reflections, EngineParameter::roomSize, roomSize);
    setValue (reflections, EngineParameter::erBoost, boostDb);
    ASSERT_TRUE (reflections.prepare (input, output));
}

/** Renders input through the reflections in blocks of the given sizes (cycled), joined. */
Signal32 render (EarlyReflections& reflections, const Signal32& input, const std::vector<int>& blockSizes)
{
    std::vector<Signal32> blocks;
    int position = 0;
    for (std::size_t b = 0; position < input.getNumSamples(); ++b)
    {
        const int size = std::min (blockSizes[b % blockSizes.size()], input.getNumSamples() - position);
        blocks.push_back (reflections.process (input.getRange (position, size), false));
        position += size;
    }
    return test::concatenate (blocks);
}

/** The impulse response from the given inputs (an impulse on each) over the object's length. */
Signal32 renderImpulse (EarlyReflections& reflections, int numInputs, const std::vector<int>& impulseChannels)
{
    Signal32 input (numInputs, reflections.getLength() + blockSize, 0.0f);
    for (const int channel : impulseChannels)
        input.getWritePointer (channel)[0] = 1.0f;
    return render (reflections, input, { blockSize });
}

::testing::AssertionResult allFinite (const Signal32& signal)
{
    for (int c = 0; c < signal.getNumChannels(); ++c)
        for (int n = 0; n < signal.getNumSamples(); ++n)
            if (! std::isfinite (signal.getReadPointer (c)[n]))
                return ::testing::AssertionFailure()
                       << "channel " << c << " sample " << n << " is " << signal.getReadPointer (c)[n];
    return ::testing::AssertionSuccess();
}

//==============================================================================
// Arrival times and sides: every pattern at three room sizes, left input on a stereo output.
// The left output (same position) takes the records the pan sends forward, the right output
// (opposite side) those it sends across; each output's first reflection must start where the
// pattern's times, stretched by the room, put the earliest record that reaches it.

struct ArrivalCase
{
    int type;
    float roomSize;
};

class EarlyReflectionsArrivalTest : public ::testing::TestWithParam<ArrivalCase>
{
};

TEST_P (EarlyReflectionsArrivalTest, FirstReflectionOfEachSideArrivesAtThePatternTime)
{
    const auto [type, roomSize] = GetParam();
    SilentLateReverb late;
    EarlyReflections reflections;
    build (reflections, late, layout (2), layout (2), type, roomSize);

    const Signal32 response = renderImpulse (reflections, 2, { 0 });
    ASSERT_EQ (response.getNumChannels(), 2);
    ASSERT_TRUE (allFinite (response));

    const auto& pattern = patternTable()[static_cast<std::size_t> (type)];
    const auto stereo = layout (2);
    for (int out = 0; out < 2; ++out)
    {
        const Arrival expected = expectedFirstArrival (pattern, roomSize, 2, stereo.getSpeakerDescription (0).getPosition(),
                                                       stereo.getSpeakerDescription (out).getPosition());
        const int measured = firstSignificantSample (test::channelSamples (response, out));
        SCOPED_TRACE ("output " + std::to_string (out));
        ASSERT_GE (expected.startSample, 0);
        EXPECT_GE (measured, expected.startSample - 1);
        EXPECT_LE (measured, expected.startSample + expected.tolerance);

        // The side's level: the energy its records' amplitudes (after the pan law) lay over the
        // coloured noise, within 3 dB (a wrong pan law moves the sides apart by far more).
        const auto samples = test::channelSamples (response, out);
        const int end = static_cast<int> (samples.size());
        const auto envelope = expectedEnvelope (pattern, roomSize, 2, stereo.getSpeakerDescription (0).getPosition(),
                                                stereo.getSpeakerDescription (out).getPosition(), end);
        const double ratio = energy (samples, 0, end) / expectedEnergy (envelope, colouredNoiseVariance (late), 0, end);
        EXPECT_GT (ratio, 0.5);
        EXPECT_LT (ratio, 2.0);
    }
}

std::vector<ArrivalCase> allPatternsAndSizes()
{
    std::vector<ArrivalCase> cases;
    for (int type = 0; type < 15; ++type)
        for (const float roomSize : { 0.0f, 40.0f, 100.0f })
            cases.push_back ({ type, roomSize });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (AllPatterns, EarlyReflectionsArrivalTest, ::testing::ValuesIn (allPatternsAndSizes()),
                          [] (const ::testing::TestParamInfo<ArrivalCase>& info) {
                              return "Type" + std::to_string (info.param.type) + "Room"
                                     + std::to_string (static_cast<int> (info.param.roomSize));
                          });

// A mono input on a 5.1 output: the centre hears it at its own position (D = 0), left and right
// one step aside (D = 1: the pans have no effect), the rear speakers through the front/back rule
// (delayed by g x b ms, 6 dB down, D = 2: the pan +1 records drop out), and the LFE gets nothing.
TEST (EarlyReflectionsTest, MonoInputOnSurroundOutputFollowsPositions)
{
    for (const float roomSize : { 0.0f, 100.0f })
    {
        SCOPED_TRACE ("room size " + std::to_string (roomSize));
        const int type = static_cast<int> (EarlyReflectionsType::wideMedium);
        SilentLateReverb late;
        EarlyReflections reflections;
        const auto mono = layout (1);
        const auto surround = layout (6);
        build (reflections, late, mono, surround, type, roomSize);

        const Signal32 response = renderImpulse (reflections, 1, { 0 });
        ASSERT_EQ (response.getNumChannels(), 6);
        EXPECT_TRUE (test::isSilentChannel (response, 3)); // LFE

        for (const int out : { 0, 1, 2, 4, 5 })
        {
            SCOPED_TRACE ("output " + std::to_string (out));
            const Arrival expected = expectedFirstArrival (patternTable()[static_cast<std::size_t> (type)], roomSize, 1,
                                                           mono.getSpeakerDescription (0).getPosition(),
                                                           surround.getSpeakerDescription (out).getPosition());
            const int measured = firstSignificantSample (test::channelSamples (response, out));
            EXPECT_GE (measured, expected.startSample - 1);
            EXPECT_LE (measured, expected.startSample + expected.tolerance);
        }

        // Levels: each output's energy is what the pattern's amplitudes, the pan law of its
        // distance and the front/back attenuation lay over the coloured noise.
        const double variance = colouredNoiseVariance (late);
        for (const int out : { 0, 1, 2, 4, 5 })
        {
            SCOPED_TRACE ("energy of output " + std::to_string (out));
            const auto samples = test::channelSamples (response, out);
            const auto envelope = expectedEnvelope (
                patternTable()[static_cast<std::size_t> (type)], roomSize, 1, mono.getSpeakerDescription (0).getPosition(),
                surround.getSpeakerDescription (out).getPosition(), static_cast<int> (samples.size()));
            const int end = static_cast<int> (samples.size());
            const double ratio = energy (samples, 0, end) / expectedEnergy (envelope, variance, 0, end);
            // Within 3 dB: a burst holds only a few dozen independent samples of the low-passed
            // noise, while a wrong pan law or front/back rule is off by 6 dB or more.
            EXPECT_GT (ratio, 0.5);
            EXPECT_LT (ratio, 2.0);
        }
    }
}

//==============================================================================
// "ER Boost" raises the level by its gain at the first reflection and fades that gain out
// along the pattern, so the last reflection keeps its level; below -24 dB the fade is
// limited (the gain is taken as at least 0.063 there).

struct BoostCase
{
    float boostDb;
};

class EarlyReflectionsBoostTest : public ::testing::TestWithParam<BoostCase>
{
};

TEST_P (EarlyReflectionsBoostTest, ScalesFirstReflectionAndFadesTowardsTheLast)
{
    const float boostDb = GetParam().boostDb;
    // "Outdoor" at room size 0: the first burst (3 ms) ends before the second (4.8 ms) starts,
    // and the last (42 ms) starts after the one before it (30 ms) has ended.
    const int type = static_cast<int> (EarlyReflectionsType::outdoor);
    const auto stereo = layout (2);

    SilentLateReverb lateFlat, lateBoosted;
    EarlyReflections flat, boosted;
    build (flat, lateFlat, stereo, stereo, type, 0.0f, 0.0f);
    build (boosted, lateBoosted, stereo, stereo, type, 0.0f, boostDb);
    ASSERT_EQ (flat.getLength(), boosted.getLength());

    const auto reference = test::channelSamples (renderImpulse (flat, 2, { 0 }), 0);
    const auto measured = test::channelSamples (renderImpulse (boosted, 2, { 0 }), 0);

    const double gain = std::pow (10.0, boostDb / 20.0);
    const double fadeBase = 1.0 / std::max (gain, 0.063);
    const auto ratio = [&] (int start, int end)
    { return std::sqrt (energy (measured, start, end) / energy (reference, start, end)); };

    const int firstStart = static_cast<int> (3.0 * 0.001 * sampleRate);
    const int secondStart = static_cast<int> (4.8 * 0.001 * sampleRate);
    EXPECT_NEAR (ratio (firstStart, secondStart) / (gain * std::pow (fadeBase, 3.0 / 42.0)), 1.0, 2.0e-3);

    const int lastStart = static_cast<int> (42.0 * 0.001 * sampleRate);
    const int lastEnd = lastStart + static_cast<int> (4 * 0.0003 * sampleRate) + static_cast<int> (4 * 0.003 * sampleRate);
    EXPECT_NEAR (ratio (lastStart, lastEnd) / (gain * fadeBase), 1.0, 2.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Boosts, EarlyReflectionsBoostTest,
                          ::testing::Values (BoostCase { 12.0f }, BoostCase { -12.0f }, BoostCase { -48.0f }, BoostCase { 18.0f }));

//==============================================================================
// Every speaker keeps its earliest reflections: the colouring filter's history is full for the
// first output speaker as for the others. "Room" puts its first reflection at 0 ms; up to the
// second one (3 ms) every output must carry the energy that the first burst's envelope lays over
// the coloured noise.

struct LayoutCase
{
    int inputs;
    int outputs;
};

class EarlyReflectionsEarliestTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (EarlyReflectionsEarliestTest, EverySpeakerKeepsItsEarliestReflection)
{
    const auto [inputs, outputs] = GetParam();
    SilentLateReverb late;
    EarlyReflections reflections;
    build (reflections, late, layout (inputs), layout (outputs), static_cast<int> (EarlyReflectionsType::room), 0.0f);

    // An impulse on every input; with stereo in and out the crossed paths of the first record
    // (pan +1) are silent, so each output's first burst comes from its own side only.
    std::vector<int> impulses;
    for (int k = 0; k < inputs; ++k)
        impulses.push_back (k);
    const Signal32 response = renderImpulse (reflections, inputs, impulses);

    const int region = static_cast<int> (0.003 * sampleRate); // up to the second reflection
    const double variance = colouredNoiseVariance (late);
    const auto inputLayout = layout (inputs);
    const auto outputLayout = layout (outputs);
    for (int out = 0; out < outputs; ++out)
    {
        SCOPED_TRACE ("output " + std::to_string (out));
        double expected = 0.0;
        for (int k = 0; k < inputs; ++k)
            expected += expectedEnergy (expectedEnvelope (patternTable()[0], 0.0, inputs,
                                                          inputLayout.getSpeakerDescription (k).getPosition(),
                                                          outputLayout.getSpeakerDescription (out).getPosition(), region),
                                        variance, 0, region);
        ASSERT_GT (expected, 0.0);
        // Within 6 dB (one short burst of low-passed noise varies that much); an output that
        // starts from an empty filter history is some 30 dB down here.
        const double measured = energy (test::channelSamples (response, out), 0, region);
        EXPECT_GT (measured, expected * 0.25);
        EXPECT_LT (measured, expected * 4.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, EarlyReflectionsEarliestTest,
                          ::testing::Values (LayoutCase { 1, 2 }, LayoutCase { 2, 2 }, LayoutCase { 1, 3 }));

//==============================================================================
// With "Vivid Hall" the filter also carries the onset of the tail: the response is at least the
// tail's five hops long and holds energy after the last reflection has ended, where a silent late
// reverb leaves nothing.
TEST (EarlyReflectionsTest, CarriesTheVividHallOnset)
{
    const auto stereo = layout (2);
    RandomReverb vivid;
    vivid.setNoiseSeed (1u);
    EarlyReflections withTail;
    build (withTail, vivid, stereo, stereo, static_cast<int> (EarlyReflectionsType::wideMedium), 40.0f);

    SilentLateReverb silent;
    EarlyReflections withoutTail;
    build (withoutTail, silent, stereo, stereo, static_cast<int> (EarlyReflectionsType::wideMedium), 40.0f);

    EXPECT_EQ (withTail.getLength(), std::max (vivid.getImpulseResponseLength(), withoutTail.getLength()));
    ASSERT_GT (withTail.getLength(), withoutTail.getLength() + 1000);

    const Signal32 tailResponse = renderImpulse (withTail, 2, { 0, 1 });
    ASSERT_TRUE (allFinite (tailResponse));
    const Signal32 plainResponse = renderImpulse (withoutTail, 2, { 0, 1 });
    const int reflectionsEnd = withoutTail.getLength();
    for (int out = 0; out < 2; ++out)
    {
        SCOPED_TRACE ("output " + std::to_string (out));
        const auto tail = test::channelSamples (tailResponse, out);
        const auto plain = test::channelSamples (plainResponse, out);
        const double reflectionsRms = test::rmsLevel (plain, 0, reflectionsEnd);
        EXPECT_LT (test::rmsLevel (plain, reflectionsEnd, withTail.getLength() - reflectionsEnd), reflectionsRms * 1.0e-5);
        EXPECT_GT (test::rmsLevel (tail, reflectionsEnd, withTail.getLength() - reflectionsEnd), reflectionsRms * 1.0e-2);
    }
}

//==============================================================================
// Rendering.

TEST (EarlyReflectionsTest, SplitAndWholeBlocksGiveTheSameOutput)
{
    const auto stereo = layout (2);
    RandomReverb vivid;
    vivid.setNoiseSeed (3u);
    EarlyReflections whole, split;
    build (whole, vivid, stereo, stereo, static_cast<int> (EarlyReflectionsType::hallNear), 60.0f);
    build (split, vivid, stereo, stereo, static_cast<int> (EarlyReflectionsType::hallNear), 60.0f);

    const Signal32 input = test::makeGaussianNoise (2, 3 * whole.getLength(), 0.3f, 7u);
    const Signal32 once = render (whole, input, { input.getNumSamples() });
    const Signal32 pieces = render (split, input, { 64, 1000, 37, 512, 4096, 1 });
    ASSERT_TRUE (allFinite (once));
    ASSERT_EQ (once.getNumChannels(), 2);
    ASSERT_EQ (pieces.getNumSamples(), once.getNumSamples());

    double peak = 0.0, difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < once.getNumSamples(); ++n)
        {
            peak = std::max (peak, static_cast<double> (std::abs (once.getReadPointer (c)[n])));
            difference = std::max (difference,
                                   static_cast<double> (std::abs (once.getReadPointer (c)[n] - pieces.getReadPointer (c)[n])));
        }
    ASSERT_GT (peak, 0.0);
    EXPECT_LT (difference, peak * 1.0e-5);
}

TEST (EarlyReflectionsTest, BypassAndWrongChannelCountGiveSilenceAndLeaveTheStreamAlone)
{
    const auto stereo = layout (2);
    SilentLateReverb late;
    EarlyReflections reference, bypassed;
    build (reference, late, stereo, stereo, static_cast<int> (EarlyReflectionsType::room), 0.0f);
    build (bypassed, late, layout (2), stereo, static_cast<int> (EarlyReflectionsType::room), 0.0f);

    Signal32 impulse (2, blockSize, 0.0f);
    impulse.getWritePointer (0)[0] = 1.0f;
    const Signal32 silence (2, blockSize, 0.0f);

    reference.process (impulse, false);
    const Signal32 expected = reference.process (silence, false);

    bypassed.process (impulse, false);
    const Signal32 skipped = bypassed.process (test::makeGaussianNoise (2, 100, 0.3f, 1u), true);
    EXPECT_EQ (skipped.getNumChannels(), 2);
    EXPECT_EQ (skipped.getNumSamples(), 100);
    EXPECT_TRUE (test::isSilentChannel (skipped, 0));
    EXPECT_TRUE (test::isSilentChannel (skipped, 1));

    // A block of another channel count than the build's is answered the same way.
    const Signal32 mono = bypassed.process (test::makeGaussianNoise (1, 100, 0.3f, 2u), false);
    EXPECT_EQ (mono.getNumChannels(), 2);
    EXPECT_TRUE (test::isSilentChannel (mono, 0));

    const Signal32 continued = bypassed.process (silence, false);
    ASSERT_GT (test::peakLevel (test::channelSamples (expected, 0)), 0.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (test::channelSamples (continued, c), test::channelSamples (expected, c));
}

TEST (EarlyReflectionsTest, PrimedHistoryContinuesTheStream)
{
    const auto stereo = layout (2);
    SilentLateReverb late;
    EarlyReflections played, primed;
    build (played, late, stereo, stereo, static_cast<int> (EarlyReflectionsType::tiled), 40.0f);
    build (primed, late, stereo, stereo, static_cast<int> (EarlyReflectionsType::tiled), 40.0f);

    const Signal32 before = test::makeGaussianNoise (2, 3000, 0.3f, 11u);
    const Signal32 after = test::makeGaussianNoise (2, 700, 0.3f, 12u);
    played.process (before, false);
    const Signal32 expected = played.process (after, false);

    primed.process (test::makeGaussianNoise (2, 500, 0.3f, 13u), false); // history that priming must replace
    primed.primeHistory (before);
    const Signal32 measured = primed.process (after, false);

    for (int c = 0; c < 2; ++c)
    {
        const auto e = test::channelSamples (expected, c);
        const auto m = test::channelSamples (measured, c);
        const double peak = test::peakLevel (e);
        ASSERT_GT (peak, 0.0);
        for (std::size_t n = 0; n < e.size(); ++n)
            ASSERT_NEAR (m[n], e[n], peak * 1.0e-5) << "channel " << c << " sample " << n;
    }
}

TEST (EarlyReflectionsTest, ProcessAllocatesNothingInSteadyState)
{
    const auto stereo = layout (2);
    SilentLateReverb late;
    EarlyReflections reflections;
    reflections.setMaximumBlockSize (blockSize);
    build (reflections, late, stereo, stereo, static_cast<int> (EarlyReflectionsType::digital2Long), 100.0f);

    const Signal32 input = test::makeGaussianNoise (2, blockSize, 0.3f, 5u);
    // Warm up past the longest partition so that every queue has reached its steady length.
    const int warmUpBlocks = 4 * reflections.getLength() / blockSize + 8;
    for (int b = 0; b < warmUpBlocks; ++b)
        reflections.process (input, false);

    const auto before = platform::getAlignedAllocationCount();
    for (int b = 0; b < 200; ++b)
        reflections.process (input, false);
    reflections.process (input, true);
    reflections.process (input, false);
    EXPECT_EQ (platform::getAlignedAllocationCount(), before);
}

//==============================================================================
// Preparation.

TEST (EarlyReflectionsTest, PrepareRefusesMismatchedOrEmptyLayouts)
{
    SilentLateReverb late;
    EarlyReflections reflections;
    reflections.setLateReverb (&late);

    EXPECT_FALSE (reflections.prepare (SpeakerConfiguration (2, 44100.0), layout (2)));
    EXPECT_FALSE (reflections.prepare (layout (0), layout (2)));
    EXPECT_FALSE (reflections.prepare (layout (2), layout (0)));
    EXPECT_EQ (reflections.getLength(), 0);

    // Nothing built: a block gives silence of the output shape it knows (none).
    const Signal32 output = reflections.process (test::makeGaussianNoise (2, 32, 0.3f, 1u), false);
    EXPECT_EQ (output.getNumChannels(), 0);
}

TEST (EarlyReflectionsTest, WithoutLateReverbBuildsTheReflectionsAlone)
{
    EarlyReflections reflections;
    setValue (reflections, EngineParameter::earlyReflectionsType, static_cast<float> (EarlyReflectionsType::room));
    setValue (reflections, EngineParameter::roomSize, 0.0f);
    ASSERT_TRUE (reflections.prepare (layout (2), layout (2)));

    // Longest path of "Room" at room size 0: (27 + 9) ms + 2.5 x 3.3 ms of burst.
    EXPECT_EQ (reflections.getLength(), static_cast<int> ((0.036f + 0.0033f * 2.5f) * sampleRate) + 1);
    const Signal32 response = renderImpulse (reflections, 2, { 0 });
    EXPECT_TRUE (allFinite (response));
    EXPECT_GT (test::peakLevel (test::channelSamples (response, 0)), 0.0);
}

TEST (EarlyReflectionsTest, PrepareClearsTheChangedFlags)
{
    SilentLateReverb late;
    EarlyReflections reflections;
    setValue (reflections, EngineParameter::roomSize, 77.0f);
    setValue (reflections, EngineParameter::erLeftRightPan, 0.0f);
    EXPECT_TRUE (reflections.anyParameterChanged (0, EngineParameter::totalCount - 1));
    build (reflections, late, layout (2), layout (2), 3, 77.0f);
    EXPECT_FALSE (reflections.anyParameterChanged (0, EngineParameter::totalCount - 1));
}

TEST (EarlyReflectionsTest, RegistersItsParametersUnderEngineIndices)
{
    EarlyReflections reflections;
    EXPECT_EQ (reflections.getParameterInfo (EngineParameter::erBoost).name, "EarlyReflectionsLevel");
    EXPECT_EQ (reflections.getParameterInfo (EngineParameter::reverbTime).name, "ReverbTime");
    EXPECT_EQ (reflections.getParameterInfo (EngineParameter::roomSize).name, "Room Size");
    EXPECT_EQ (reflections.getParameterInfo (EngineParameter::earlyReflectionsType).name, "EarlyReflectionsType");
    for (int index = EngineParameter::erPanFirst; index < EngineParameter::erPanFirst + EngineParameter::panParameterCount; ++index)
        EXPECT_TRUE (reflections.hasParameter (index));
    EXPECT_FALSE (reflections.hasParameter (EngineParameter::dryLevel));
    EXPECT_FALSE (reflections.hasParameter (EngineParameter::freeze));
    EXPECT_EQ (reflections.getParameterValue (EngineParameter::earlyReflectionsType), 12.0f);
}

} // namespace
} // namespace kelm::audio
