// A render starts with the values in force when the host resets the processor: a program or
// setting chosen just before the reset sounds as one chosen long before, with everything it
// calls for (the late reverb it chooses and its output filter, the early reflections, the
// Dispersion all-pass, pre-delay, gains): offline from the first sample, in real time from the
// first sample for the gains and once the update worker has built the rest.

#include "engine/product/FactoryPrograms.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/engine/product/ProcessorRig.h"
#include "tests/support/NoiseSignals.h"
#include "tests/support/SignalAssertions.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kelm::audio::render_start_test
{
namespace
{

namespace P = EngineParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int programIndex = OmbrelBasicProcessor::programParameterIndex;
constexpr int mixIndex = OmbrelBasicProcessor::mixParameterIndex;

/** What the host sets: a program and "Mix" on the product, or engine values on the full
    processor. */
struct StartCase
{
    std::string name;
    bool product;
    std::vector<std::pair<int, float>> values;
};

std::vector<StartCase> startCases()
{
    std::vector<StartCase> cases;
    for (int program = 0; program < factoryProgramCount; ++program)
        cases.push_back ({ "program " + std::to_string (program),
                           true,
                           { { programIndex, static_cast<float> (program) }, { mixIndex, 60.0f } } });
    // Everything the engine builds or derives from a value, away from its defaults at once.
    cases.push_back ({ "full processor, Legacy Hall",
                       false,
                       { { P::algorithm, 1.0f },
                         { P::dispersion, 40.0f },
                         { P::preDelay, 20.0f },
                         { P::roomSize, 80.0f },
                         { P::reverbTime, 3.5f },
                         { P::earlyReflectionsType, 4.0f },
                         { P::eqFirst + P::highCutEnableOffset, 1.0f },
                         { P::eqFirst + P::highCutFrequencyOffset, 3000.0f },
                         { P::reverbLevel, -6.0f },
                         { P::dryMute, 0.0f },
                         { P::dryLevel, -10.0f } } });
    cases.push_back ({ "full processor, Vivid Hall",
                       false,
                       { { P::dispersion, 70.0f },
                         { P::preDelay, 35.0f },
                         { P::swirl, 60.0f },
                         { P::bloom, 20.0f },
                         { P::reverbTime, 1.2f },
                         { P::decayFirst + P::highShelfEnableOffset, 1.0f },
                         { P::eqFirst + P::lowCutEnableOffset, 1.0f },
                         { P::eqFirst + P::lowCutFrequencyOffset, 300.0f },
                         { P::stereoSpread, 50.0f },
                         { P::dryMute, 0.0f } } });
    return cases;
}

/** A processor of the case's kind with a fixed tail noise, prepared for stereo. */
struct Rig : test::ProcessorRig
{
    Rig (const StartCase& testCase, bool offline) : ProcessorRig (testCase.product), testCase (testCase)
    {
        engine().getVividHall().setNoiseSeed (5u);
        processor().setNonRealtime (offline);
        processor().setMaximumBlockSize (blockSize);
    }

    void prepare()
    {
        ASSERT_TRUE (processor().prepare (SpeakerConfiguration (2, sampleRate), SpeakerConfiguration (2, sampleRate)));
    }

    void setCaseValues()
    {
        for (const auto& [index, value] : testCase.values)
            processor().setParameterValue (index, value, nullptr, true);
    }

    /** The input in blocks; each block's posted rebuild is waited for, so that the work the
        update worker does lands at the same block however fast it is. */
    Signal32 render (const Signal32& input)
    {
        Signal32 output (2, input.getNumSamples(), 0.0f);
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int count = std::min (blockSize, input.getNumSamples() - start);
            output.copyFrom (start, processor().process (input.getRange (start, count), false), 0, count);
            engine().waitForRebuild();
        }
        return output;
    }

    const StartCase& testCase;
};

Signal32 impulseAfter (int leadSamples, int length)
{
    Signal32 signal (2, leadSamples + length, 0.0f);
    signal.getWritePointer (0)[leadSamples] = 1.0f;
    signal.getWritePointer (1)[leadSamples] = 0.5f;
    return signal;
}

// Offline, what was set before the reset shapes the first block from its first sample. In real
// time the first block applies it at once: the gains from the first sample, and whatever must
// be built is posted to the update worker then and there, so that it is heard a few blocks
// later (here each block waits for the worker, as one that keeps up would have finished).
TEST (RenderStartTest, ValuesSetBeforeAResetSoundFromTheFirstBlock)
{
    // Both processors play the same music first; one was set long before, the other is set
    // just before the host resets it. From the reset on, both render the impulse alike.
    const Signal32 music = test::makeNoise (2, static_cast<int> (0.6 * sampleRate), 0.3f, 4u);
    constexpr int realTimeLead = 8 * blockSize;

    const test::TempDataFolders folders;
    for (const bool offline : { false, true })
        for (const auto& testCase : startCases())
        {
            SCOPED_TRACE (testCase.name + (offline ? ", offline" : ", real time"));
            const Signal32 input = impulseAfter (offline ? 0 : realTimeLead, static_cast<int> (2.0 * sampleRate));
            const Signal32 atOnce = impulseAfter (0, blockSize);

            Rig setLongBefore (testCase, offline);
            setLongBefore.setCaseValues();
            ASSERT_NO_FATAL_FAILURE (setLongBefore.prepare());
            setLongBefore.render (music);
            setLongBefore.processor().reset();
            const Signal32 expected = setLongBefore.render (input);
            setLongBefore.processor().reset();
            const Signal32 expectedFirst = setLongBefore.render (atOnce);

            Rig setJustBefore (testCase, offline);
            ASSERT_NO_FATAL_FAILURE (setJustBefore.prepare());
            setJustBefore.render (music);
            setJustBefore.setCaseValues();
            setJustBefore.processor().reset();
            const Signal32 actual = setJustBefore.render (input);

            // In real time the late reverb's own periodic updates keep the phase they had before
            // the reset, which leaves differences far below the tail (-60 dB of the peak).
            EXPECT_TRUE (test::matchesWithin (actual, expected, offline ? 1.0e-5f : 1.0e-3f, 0.01f));

            // The first sample carries the dry gain (the early reflections come later): set from
            // other values just before the reset, it is the one set long before.
            for (const auto& [index, value] : testCase.values)
                setJustBefore.processor().setParameterValue (index, value == 0.0f ? 1.0f : 0.0f, nullptr, true);
            setJustBefore.processor().reset();
            setJustBefore.render (music);
            setJustBefore.setCaseValues();
            setJustBefore.processor().reset();
            const Signal32 first = setJustBefore.render (atOnce);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (first.getReadPointer (channel)[0], expectedFirst.getReadPointer (channel)[0], 1.0e-3f);
        }
}

} // namespace
} // namespace kelm::audio::render_start_test
