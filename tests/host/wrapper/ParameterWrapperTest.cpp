/*
 * Checks how a parameter wrapper shows a processor's parameter to a host: values on a scale of 0
 * to 1 in place of real units, texts, step counts, and the begin, value and end calls of a
 * gesture. Value tests set one side and read the other. Gesture tests change the processor and
 * look at what a listener on the wrapper recorded. Where host calls are expected,
 * deliverQueuedMessages has to run first, because they wait in the message queue until then.
 */
#include "host/wrapper/ParameterWrapper.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::test
{
namespace
{

/** Records what reaches the host through one parameter. */
class HostParameterListener : public juce::AudioProcessorParameter::Listener
{
public:
    // The value arrives on the 0 to 1 scale. The index is dropped, since the tests attach this
    // listener to one parameter only.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    // True for a begin and false for an end, so a complete gesture leaves { true, false }.
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

class ParameterWrapperTest : public ::testing::Test
{
protected:
    // Makes one wrapper per parameter in index order, so that a position in the vector is the
    // parameter's index.
    ParameterWrapperTest()
    {
        for (int index = 0; index < FakeProcessor::parameterCount; ++index)
            wrappers.push_back (std::make_unique<ParameterWrapper> (processor, index));
    }

    // Relies on the order set up by the constructor and does not check the range: index must lie
    // between 0 and parameterCount - 1.
    ParameterWrapper& wrapper (int index) { return *wrappers[static_cast<std::size_t> (index)]; }

    // The host hears of gestures from the message thread: the test thread is that thread.
    juce::ScopedJuceInitialiser_GUI gui;
    // Members are destroyed in reverse order: the wrappers first, then this reference to the
    // processor, and the JUCE initialiser last, so that the message system outlives both.
    std::shared_ptr<FakeProcessor> processor = std::make_shared<FakeProcessor>();
    std::vector<std::unique_ptr<ParameterWrapper>> wrappers;
};

// One pair that is checked in both directions: a value in the parameter's own unit and its place
// on the 0 to 1 scale.
struct NormalisationCase
{
    int index;
    float value;
    float normalised;
};

TEST_F (ParameterWrapperTest, NormalisesBothWaysOnLinearLogarithmicChoiceAndBoolScales)
{
    // Gain runs from -70 to 12, a span of 82, so -29 lies at (-29 + 70) / 82 = 41 / 82 = 0.5.
    // Frequency covers three decades from 20 to 20000, so a value lies at log10 (value / 20) / 3.
    // The three modes lie at 0, 0.5 and 1.
    const NormalisationCase cases[] = {
        { FakeProcessor::gainIndex, -70.0f, 0.0f },
        { FakeProcessor::gainIndex, 12.0f, 1.0f },
        { FakeProcessor::gainIndex, -29.0f, 0.5f },
        { FakeProcessor::amountIndex, 25.0f, 0.25f },
        { FakeProcessor::frequencyIndex, 20.0f, 0.0f },
        { FakeProcessor::frequencyIndex, 20000.0f, 1.0f },
        { FakeProcessor::frequencyIndex, std::pow (10.0f, 0.5f * (std::log10 (20.0f) + std::log10 (20000.0f))), 0.5f },
        { FakeProcessor::frequencyIndex, 632.455532f, std::log10 (632.455532f / 20.0f) / 3.0f },
        { FakeProcessor::modeIndex, 0.0f, 0.0f },
        { FakeProcessor::modeIndex, 1.0f, 0.5f },
        { FakeProcessor::modeIndex, 2.0f, 1.0f },
        { FakeProcessor::enabledIndex, 0.0f, 0.0f },
        { FakeProcessor::enabledIndex, 1.0f, 1.0f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << testCase.index << " value " << testCase.value);
        EXPECT_NEAR (wrapper (testCase.index).toNormalised (testCase.value), testCase.normalised, 1e-5f);
        // The allowed error grows with the value, because float rounding does too: 0.0001 for
        // values up to 1, but 2 at 20000.
        EXPECT_NEAR (wrapper (testCase.index).fromNormalised (testCase.normalised), testCase.value,
                     1e-4f * std::max (1.0f, std::abs (testCase.value)));
    }
}

TEST_F (ParameterWrapperTest, LogarithmicMidpointIsTheGeometricMean)
{
    // 20 Hz to 20 kHz: 0.5 is 10 to the power 2.5 times 20 / 10, i.e. sqrt (20 x 20000).
    EXPECT_NEAR (wrapper (FakeProcessor::frequencyIndex).fromNormalised (0.5f), 632.456f, 0.01f);
}

TEST_F (ParameterWrapperTest, ValueAndDefaultAreNormalisedProcessorValues)
{
    processor->setParameterValue (FakeProcessor::amountIndex, 75.0f, nullptr, false);
    EXPECT_FLOAT_EQ (wrapper (FakeProcessor::amountIndex).getValue(), 0.75f);
    // The default does not follow the 75 just set: it stays at 50 of 100. Frequency's default of
    // 1000 gives log10 (50) / 3, about 0.566, and gain's gives 70 / 82, which is 0 dB on a scale
    // that starts at -70.
    EXPECT_FLOAT_EQ (wrapper (FakeProcessor::amountIndex).getDefaultValue(), 0.5f);
    EXPECT_NEAR (wrapper (FakeProcessor::frequencyIndex).getDefaultValue(), std::log10 (1000.0f / 20.0f) / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ (wrapper (FakeProcessor::gainIndex).getDefaultValue(), 70.0f / 82.0f);
}

TEST_F (ParameterWrapperTest, HostValuesReachTheProcessorWithChoicesRoundingHalvesToEven)
{
    // A known start, so that the step to gamma below is a real change.
    wrapper (FakeProcessor::modeIndex).setValue (0.0f);
    ASSERT_EQ (processor->mode.getTypedValue(), FakeMode::alpha);

    // 0.75 is 1.5, which rounds to 2; 0.25 is 0.5, which rounds to 0 and changes nothing.
    wrapper (FakeProcessor::modeIndex).setValue (0.75f);
    EXPECT_EQ (processor->mode.getTypedValue(), FakeMode::gamma);
    // Back to alpha, the choice that 0.25 has to keep. If halves were rounded up, 0.5 would become
    // 1 and select the middle choice.
    wrapper (FakeProcessor::modeIndex).setValue (0.0f);
    wrapper (FakeProcessor::modeIndex).setValue (0.25f);
    EXPECT_EQ (processor->mode.getTypedValue(), FakeMode::alpha);

    wrapper (FakeProcessor::frequencyIndex).setValue (1.0f);
    EXPECT_FLOAT_EQ (processor->frequency.getTypedValue(), 20000.0f);
}

TEST_F (ParameterWrapperTest, StepsNamesUnitsAndFlags)
{
    EXPECT_EQ (wrapper (FakeProcessor::modeIndex).getNumSteps(), 3);
    EXPECT_EQ (wrapper (FakeProcessor::enabledIndex).getNumSteps(), 2);
    // A parameter without steps reports the largest signed 32-bit number, which is JUCE's default
    // step count.
    EXPECT_EQ (wrapper (FakeProcessor::gainIndex).getNumSteps(), 0x7FFFFFFF);
    EXPECT_TRUE (wrapper (FakeProcessor::modeIndex).isDiscrete());
    EXPECT_FALSE (wrapper (FakeProcessor::frequencyIndex).isDiscrete());

    EXPECT_EQ (wrapper (FakeProcessor::frequencyIndex).getName (100), "Frequency");
    EXPECT_EQ (wrapper (FakeProcessor::frequencyIndex).getName (4), "Freq");
    // A length of 0 leaves nothing of a name, whereas getText takes 0 as no limit.
    EXPECT_EQ (wrapper (FakeProcessor::frequencyIndex).getName (0), "");
    EXPECT_EQ (wrapper (FakeProcessor::frequencyIndex).getLabel(), "Hz");
    EXPECT_TRUE (wrapper (FakeProcessor::gainIndex).isAutomatable());
    EXPECT_FALSE (wrapper (FakeProcessor::gainIndex).isMetaParameter());
}

TEST_F (ParameterWrapperTest, TextsComeFromTheProcessorAndAreCutToTheAskedLength)
{
    EXPECT_EQ (wrapper (FakeProcessor::modeIndex).getText (1.0f, 0), "Gamma");
    EXPECT_EQ (wrapper (FakeProcessor::modeIndex).getText (1.0f, 3), "Gam");
    // The text shows the real value with the parameter's own number of decimals: 0.25 of 0 to 100
    // has two, 0.5 of the gain range has one.
    EXPECT_EQ (wrapper (FakeProcessor::amountIndex).getText (0.25f, 0), "25.00 %");
    EXPECT_EQ (wrapper (FakeProcessor::gainIndex).getText (0.5f, 100), "-29.0 dB");
}

TEST_F (ParameterWrapperTest, TextsOfHostValuesBeyondTheScaleShowWhatSettingThemApplies)
{
    // VST3 hosts ask for the text of any value they hold, also one outside 0..1 or a NaN; the
    // text is that of the value the parameter takes when the host sets it.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        int index;
        float normalised;
        const char* text;
    };
    // A value beyond the scale goes to the nearer end before it becomes text: amount at 10.0 reads
    // "100.00 %", not "1000.00 %". The infinities follow the same rule.
    const Case cases[] = {
        { FakeProcessor::amountIndex, -1.0f, "0.00 %" },      { FakeProcessor::amountIndex, 10.0f, "100.00 %" },
        { FakeProcessor::amountIndex, infinity, "100.00 %" }, { FakeProcessor::amountIndex, -infinity, "0.00 %" },
        { FakeProcessor::amountIndex, nan, "40.00 %" }, // a NaN changes nothing
        { FakeProcessor::gainIndex, -0.5f, "-70.0 dB" },      { FakeProcessor::frequencyIndex, -1.0f, "20 Hz" },
        { FakeProcessor::frequencyIndex, 2.0f, "20000 Hz" },  { FakeProcessor::modeIndex, -1.0f, "Alpha" },
        { FakeProcessor::modeIndex, 7.0f, "Gamma" },          { FakeProcessor::modeIndex, nan, "Beta" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.index) + " at " + std::to_string (c.normalised));
        // Both values are set anew for each case, because setValue below moves them. They are also
        // what the NaN rows expect: 40.00 % and, for choice 1, "Beta".
        processor->setParameterValue (FakeProcessor::amountIndex, 40.0f, nullptr, false);
        processor->setParameterValue (FakeProcessor::modeIndex, 1.0f, nullptr, false);
        auto& parameter = wrapper (c.index);
        // Asked for before the value is set, and again below from the value the parameter then
        // has. If the two differed, the host would show one value and apply another.
        EXPECT_EQ (parameter.getText (c.normalised, 0).toStdString(), c.text);

        parameter.setValue (c.normalised);
        EXPECT_EQ (parameter.getText (parameter.getValue(), 0).toStdString(), c.text);
    }
}

// A text as a user may type it and the 0 to 1 value expected from it.
struct TextCase
{
    int index;
    const char* text;
    float normalised;
};

TEST_F (ParameterWrapperTest, ValueForTextFindsChoicesByTextAndNumbersByTheirLeadingNumber)
{
    // For a mode, a number is the choice's index: "2" is the last of three, so 1.0. "5e1" is 50
    // and gives 0.5; stopping at the e would give 0.05. The comma in "12,5" is a decimal sign, so
    // 12.5 of 100 is 0.125. "2e3 Hz" gives log10 (2000 / 20) / 3 = 2 / 3. "1e300" is too large for
    // a float and still has to end at 1.
    const TextCase cases[] = {
        { FakeProcessor::modeIndex, "Gamma", 1.0f },  // a choice's text, not 0
        { FakeProcessor::modeIndex, " beta ", 0.5f }, // any case, blanks around
        { FakeProcessor::modeIndex, "2", 1.0f },      // a number still works
        { FakeProcessor::enabledIndex, "On", 1.0f },
        { FakeProcessor::enabledIndex, "Off", 0.0f },
        { FakeProcessor::amountIndex, "37.5 %", 0.375f },
        { FakeProcessor::gainIndex, "-29 dB", 0.5f },
        { FakeProcessor::gainIndex, "100", 1.0f },    // beyond the range: kept within 0..1
        { FakeProcessor::frequencyIndex, "0", 0.0f }, // log10 (0) would be -infinity
        { FakeProcessor::frequencyIndex, "20000 Hz", 1.0f },
        { FakeProcessor::amountIndex, "5e1", 0.5f }, // the whole number, as the editor's box reads it
        { FakeProcessor::amountIndex, "1e2 %", 1.0f },
        { FakeProcessor::amountIndex, "1e9", 1.0f },
        { FakeProcessor::amountIndex, "1e-9", 0.0f },
        { FakeProcessor::amountIndex, "12,5", 0.125f },
        { FakeProcessor::frequencyIndex, "2e3 Hz", 2.0f / 3.0f },
        { FakeProcessor::frequencyIndex, "1e300", 1.0f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.text);
        EXPECT_NEAR (wrapper (testCase.index).getValueForText (testCase.text), testCase.normalised, 1e-6f);
    }
}

// A text without a number keeps the value the parameter has: read as 0 it would turn an amount
// such as "Mix" fully dry.
TEST_F (ParameterWrapperTest, ValueForTextWithoutANumberIsTheCurrentValue)
{
    // 40 of 100 and choice 1 of 0 to 2 are the values to fall back on: 0.4 and 0.5. Neither is the
    // lower end, so a text read as 0 would be noticed.
    processor->setParameterValue (FakeProcessor::amountIndex, 40.0f, nullptr, false);
    processor->setParameterValue (FakeProcessor::modeIndex, 1.0f, nullptr, false);
    // "nan" counts as a text without a number here, although C's strtod would accept it.
    const TextCase cases[] = {
        { FakeProcessor::modeIndex, "Delta", 0.5f }, // no choice of that name
        { FakeProcessor::amountIndex, "abc", 0.4f }, { FakeProcessor::amountIndex, "", 0.4f },
        { FakeProcessor::amountIndex, "%", 0.4f },   { FakeProcessor::amountIndex, "nan", 0.4f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.text);
        EXPECT_NEAR (wrapper (testCase.index).getValueForText (testCase.text), testCase.normalised, 1e-6f);
    }
}

/** A processor whose "Amount" reaches 100 % per input channel, as a layout-dependent range. */
class LayoutDependentProcessor : public FakeProcessor
{
public:
    // Sets the range anew on each call, before the base class prepares: one speaker gives 0 to 100
    // and two give 0 to 200, while the default stays at 50.
    bool prepare (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output) override
    {
        amount.setup ("Amount", "%", 0.0f, 100.0f * static_cast<float> (input.getNumSpeakers()), 50.0f, 2,
                      audio::ProcessorParameter::linearScale);
        return FakeProcessor::prepare (input, output);
    }
};

TEST (ParameterWrapperLayout, ANewLayoutRefreshesTheRange)
{
    auto processor = std::make_shared<LayoutDependentProcessor>();
    processor->prepare (audio::SpeakerConfiguration (1, 48000.0), audio::SpeakerConfiguration (1, 48000.0));
    ParameterWrapper amount (processor, FakeProcessor::amountIndex);
    EXPECT_FLOAT_EQ (amount.toNormalised (50.0f), 0.5f);

    // The wrapper is not made again, so it has to take up the new range by itself: 50 of 200 is
    // 0.25, where a range kept from its construction would still give 0.5.
    processor->prepare (audio::SpeakerConfiguration (2, 48000.0), audio::SpeakerConfiguration (2, 48000.0));
    EXPECT_FLOAT_EQ (amount.toNormalised (50.0f), 0.25f);
    EXPECT_FLOAT_EQ (amount.fromNormalised (1.0f), 200.0f);
}

//==============================================================================
class ParameterGestureTest : public ParameterWrapperTest
{
protected:
    ParameterGestureTest() { wrapper (FakeProcessor::amountIndex).addListener (&host); }
    // The destructor body runs before host is destroyed, and the wrappers belong to the base class
    // and live longer. Without the removal, the wrapper would be left with a pointer to a dead
    // listener.
    ~ParameterGestureTest() override { wrapper (FakeProcessor::amountIndex).removeListener (&host); }

    HostParameterListener host;
};

TEST_F (ParameterGestureTest, ChangesInsideAGestureReachTheHost)
{
    // Without an open gesture the value would not be passed on, so the test stops here if the
    // begin is refused.
    ASSERT_TRUE (processor->beginParameterGesture (FakeProcessor::amountIndex));
    processor->setParameterValue (FakeProcessor::amountIndex, 80.0f, nullptr, true);
    processor->endParameterGesture (FakeProcessor::amountIndex);
    deliverQueuedMessages();

    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_FLOAT_EQ (host.values[0], 0.8f);
}

TEST_F (ParameterGestureTest, ChangesOutsideAGestureAndTheHostsOwnAreNotSentBack)
{
    processor->setParameterValue (FakeProcessor::amountIndex, 80.0f, nullptr, true);
    wrapper (FakeProcessor::amountIndex).setValue (0.1f);

    EXPECT_TRUE (host.values.empty());
    EXPECT_TRUE (host.gestures.empty());
    // Not echoing the host's value does not mean ignoring it: 0.1 of 100 is 10, which replaces the
    // 80.
    EXPECT_FLOAT_EQ (processor->amount.getTypedValue(), 10.0f);
}

TEST_F (ParameterGestureTest, GestureChangesFromTheProcessorItselfOrOtherParametersAreNotSent)
{
    processor->beginParameterGesture (FakeProcessor::amountIndex);
    // The third argument names the source of the change. With the processor itself as the source,
    // the value is not passed on, even inside an open gesture.
    processor->setParameterValue (FakeProcessor::amountIndex, 60.0f, processor.get(), true);
    processor->setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, true);
    processor->endParameterGesture (FakeProcessor::amountIndex);
    deliverQueuedMessages();

    EXPECT_TRUE (host.values.empty());
    // The begin and the end are still reported, although no value came between them.
    EXPECT_EQ (host.gestures.size(), 2u);
}

TEST_F (ParameterGestureTest, ValuesSetAsGesturesReachTheHostButUnappliedOnesOnlyOpenAndClose)
{
    // One call makes a whole gesture: begin, value and end.
    processor->setParameterValueAsGesture (FakeProcessor::amountIndex, 20.0f);
    deliverQueuedMessages();
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_FLOAT_EQ (host.values[0], 0.2f);

    // Less than half a unit of the second decimal: not applied, no value sent.
    processor->setParameterValueAsGesture (FakeProcessor::amountIndex, 20.004f);
    deliverQueuedMessages();
    // At two decimals 20.004 is 20.00, which the parameter already holds. The count of values
    // stays at one, while the begins and ends grow to two pairs.
    EXPECT_EQ (host.values.size(), 1u);
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false, true, false }));
}

// The thread that changes a value may hold locks of ours (a preset loaded by a host's program
// call holds the settings lock), and a host may take a lock of its own in its callbacks while it
// waits for ours: the host hears of changes from the message thread only, in their order.
TEST_F (ParameterGestureTest, GesturesMadeOnAnotherThreadReachTheHostFromTheMessageThread)
{
    std::thread other ([this] { processor->setParameterValueAsGesture (FakeProcessor::amountIndex, 30.0f); });
    // Joined before the checks, so that the change is complete: the empty lists then show that the
    // calls wait in the queue, not that the thread was still at work.
    other.join();
    EXPECT_TRUE (host.gestures.empty());
    EXPECT_TRUE (host.values.empty());

    deliverQueuedMessages();
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_FLOAT_EQ (host.values[0], 0.3f);
}

TEST_F (ParameterGestureTest, HostAutomationOnTheAudioThreadAllocatesNothing)
{
    // Every parameter wrapper listens to the processor; a host change runs all of them.
    wrapper (FakeProcessor::amountIndex).setValue (0.3f);

    // Counting starts after a first setValue, so memory that is taken once, on first use, does not
    // count.
    const AllocationGuard guard;
    // The values run from 0.0 to 0.9 and start over, so each differs from the one before it and
    // none of the calls is a mere repeat.
    for (int step = 0; step < 100; ++step)
        wrapper (FakeProcessor::amountIndex).setValue (static_cast<float> (step % 10) / 10.0f);

    EXPECT_EQ (guard.getAllocationCount(), 0);
}

} // namespace
} // namespace kelm::test
