/*
 * Checks BaseAudioProcessor through its public calls: parameter table, change threshold,
 * listeners, gestures, prepare, state streams and parameter batches. Small processors defined here
 * or taken from the support headers supply parameters with known ranges, and a RecordingListener
 * collects the callbacks, so a test compares both the stored value and the events it caused. State
 * tests build byte vectors with the append helpers and valueBlock, hand them to readState through
 * streamOf, and look at written streams through contentOf. Listeners are registered by pointer and
 * are mostly declared after the processor, so a test has to remove them before they are destroyed.
 */
#include "framework/processor/BaseAudioProcessor.h"

#include "framework/processor/BoolProcessorParameter.h"
#include "framework/processor/TypedProcessorParameter.h"
#include "framework/streams/MemoryStream.h"
#include "tests/support/FakeProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::audio
{
namespace
{

// The order gives the values 0 to 3 and has to match the list of names passed to setChoices. Saw
// is therefore 2, the number the reset test expects and the one that 1.6 rounds to in the text
// test.
enum class Shape
{
    square,
    triangle,
    saw,
    sine
};

/** Six parameters of every type and several decimals:
    0 "Level" float 0..100 % (1 decimal), 1 "Fine" float -10..10 (2 decimals),
    2 "Steps" int 0..3 (0 decimals), 3 "Gain" float -70..12 dB (1 decimal),
    4 "Toggle" bool (default off), 5 "Shape" enumeration of four choices (default "Saw"). */
class SmallProcessor : public BaseAudioProcessor
{
public:
    // Unscoped, so that the names convert to the int indices the processor calls take. The values
    // run from 0 to 5; several tests rely on 6 being the first index outside the table, so a new
    // parameter here means changing them too.
    enum
    {
        levelIndex,
        fineIndex,
        stepsIndex,
        gainIndex,
        toggleIndex,
        shapeIndex
    };

    // Sets up each parameter and then enters its address under its index. Later calls by index act
    // on these same member objects: setting index 3, for example, raises the changed flag of gain.
    SmallProcessor()
    {
        level.setup ("Level", "%", 0.0f, 100.0f, 50.0f, 1, ProcessorParameter::linearScale);
        fine.setup ("Fine", "", -10.0f, 10.0f, 1.0f, 2, ProcessorParameter::linearScale);
        steps.setup ("Steps", "", 0, 3, 2, 0, ProcessorParameter::linearScale);
        gain.setup ("Gain", "dB", -70.0f, 12.0f, 0.0f, 1, ProcessorParameter::linearScale);
        toggle.setup ("Toggle", "", false);
        shape.setChoices ("Shape", "", { "Square", "Triangle", "Saw", "Sine" }, Shape::saw);

        addParameter (levelIndex, &level);
        addParameter (fineIndex, &fine);
        addParameter (stepsIndex, &steps);
        addParameter (gainIndex, &gain);
        addParameter (toggleIndex, &toggle);
        addParameter (shapeIndex, &shape);
    }

    // Public, so that tests can look at or clear the flags of a single parameter directly, past
    // the index calls of the processor.
    TypedProcessorParameter<float> level;
    TypedProcessorParameter<float> fine;
    TypedProcessorParameter<int> steps;
    TypedProcessorParameter<float> gain;
    BoolProcessorParameter toggle;
    TypedProcessorParameter<Shape> shape;
};

/** Two float parameters at 0.5 and -3, 1 decimal each. */
class TwoParameterProcessor : public BaseAudioProcessor
{
public:
    // Both defaults have exact float patterns, 0.5 being 0x3f000000 and -3 being 0xc0400000, which
    // lets the byte test compare whole streams. A written state of this processor takes 4 + 2 * 8
    // = 20 bytes.
    TwoParameterProcessor()
    {
        first.setup ("First", "", -10.0f, 10.0f, 0.5f, 1, ProcessorParameter::linearScale);
        second.setup ("Second", "", -10.0f, 10.0f, -3.0f, 1, ProcessorParameter::linearScale);
        addParameter (0, &first);
        addParameter (1, &second);
    }

    TypedProcessorParameter<float> first;
    TypedProcessorParameter<float> second;
};

// One received callback. Callbacks that carry no index, value or source leave the defaults in
// place, so a "state" event has index -1, value 0 and a null source. The source is compared as an
// address and not dereferenced.
struct Event
{
    std::string what;
    int index = -1;
    float value = 0.0f;
    const void* source = nullptr;
};

// Appends an Event per callback in the order of arrival. The vector has no lock, so use it where
// notifications come on the test's own thread; the threaded test has a listener of its own with
// atomic counters.
class RecordingListener : public BaseAudioProcessor::Listener
{
public:
    void parameterChanged (int index, float value, const void* source) override
    {
        events.push_back ({ "changed", index, value, source });
    }
    void parameterGestureBegan (int index) override { events.push_back ({ "began", index }); }
    void parameterGestureEnded (int index) override { events.push_back ({ "ended", index }); }
    void processorStateChanged() override { events.push_back ({ "state" }); }
    // Keeps copies, because the references are arguments of this one call and the test compares
    // them after prepare has returned. A later notification overwrites them.
    void ioConfigurationChanged (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override
    {
        events.push_back ({ "io" });
        lastInput = input;
        lastOutput = output;
    }

    // Reduces the events to their kinds, so that a whole sequence can be compared in one
    // expectation. Index, value and source are dropped and need checks of their own.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& event : events)
            result.push_back (event.what);
        return result;
    }

    std::vector<Event> events;
    SpeakerConfiguration lastInput;
    SpeakerConfiguration lastOutput;
};

using Names = std::vector<std::string>;

// Copies getSize() bytes from the start of the data, whatever the read position is, and does not
// move that position. The bytes become unsigned so that values above 0x7f compare equal to
// literals such as 0xc0.
std::vector<unsigned char> contentOf (files::MemoryStream& stream)
{
    const auto* data = reinterpret_cast<const unsigned char*> (stream.getData());
    return { data, data + stream.getSize() };
}

// Writing leaves the position behind the last byte, so it is set back to 0; otherwise readState
// would begin at the end and find nothing. An empty vector gives a stream without content, which
// the "empty" malformed case uses.
std::shared_ptr<files::MemoryStream> streamOf (const std::vector<unsigned char>& bytes)
{
    auto stream = std::make_shared<files::MemoryStream>();
    stream->write (reinterpret_cast<const char*> (bytes.data()), static_cast<int> (bytes.size()));
    stream->setPosition (0);
    return stream;
}

// Writes the low byte first, independent of the machine's own byte order: 2 becomes 02 00 00 00.
// The shift works on the unsigned value, so -1 gives four ff bytes without shifting a negative
// number.
void appendInt32 (std::vector<unsigned char>& bytes, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back (static_cast<unsigned char> (static_cast<std::uint32_t> (value) >> (8 * i)));
}

// Carries the bit pattern over instead of converting the number: 0.5 has the bits 0x3f000000 and
// is appended as 00 00 00 3f. memcpy does this without reading a float through an integer pointer.
void appendFloat (std::vector<unsigned char>& bytes, float value)
{
    std::int32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    appendInt32 (bytes, bits);
}

// Low byte first like appendInt32, but over eight bytes: 0x0102 would give 02 01 and six zeros.
void appendUInt64 (std::vector<unsigned char>& bytes, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back (static_cast<unsigned char> (value >> (8 * i)));
}

// A byte count followed by the bytes, with no terminator: "abc" takes 4 + 3 = 7 bytes, and an
// empty text is just four zero bytes. Since the length is explicit, zero bytes inside a text do
// not end it.
void appendText (std::vector<unsigned char>& bytes, const std::string& text)
{
    appendInt32 (bytes, static_cast<std::int32_t> (text.size()));
    bytes.insert (bytes.end(), text.begin(), text.end());
}

/** A block of (index, value) entries with a matching count. */
std::vector<unsigned char> valueBlock (const std::vector<std::pair<int, float>>& entries)
{
    std::vector<unsigned char> bytes;
    // The count comes from the list, so it fits the entries and the block is 4 + 8 * n bytes long,
    // 20 for two entries. A test that needs a wrong count patches the bytes afterwards.
    appendInt32 (bytes, static_cast<std::int32_t> (entries.size()));
    for (const auto& [index, value] : entries)
    {
        appendInt32 (bytes, index);
        appendFloat (bytes, value);
    }
    return bytes;
}

//==============================================================================
TEST (BaseAudioProcessorTest, StartsWithTheBaseDefaults)
{
    BaseAudioProcessor processor;
    EXPECT_EQ (processor.getNumParameters(), 0);
    // The block size reads -1 until setMaximumBlockSize supplies one, as with the 512 further
    // down.
    EXPECT_EQ (processor.getMaximumBlockSize(), -1);
    EXPECT_TRUE (processor.isSmoothUpdate());
    EXPECT_EQ (processor.getNumInputBuses(), 1);
    EXPECT_EQ (processor.getNumOutputBuses(), 1);
    EXPECT_FALSE (processor.supportsDifferentLayouts());
    EXPECT_EQ (processor.getName(), "");
    EXPECT_EQ (processor.getProcessorId(), Guid());
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_EQ (processor.getInputConfiguration().getNumSpeakers(), 0);
    EXPECT_EQ (processor.getOutputConfiguration().getSampleRate(), 0.0);

    const auto latency = processor.getLatency();
    EXPECT_EQ (latency.blockLatency, 0);
    EXPECT_EQ (latency.additionalLatency, 0);
    EXPECT_EQ (latency.rateRatio, 1.0);

    processor.setMaximumBlockSize (512);
    EXPECT_EQ (processor.getMaximumBlockSize(), 512);
    processor.setSmoothUpdate (false);
    EXPECT_FALSE (processor.isSmoothUpdate());
}

//==============================================================================
struct ThresholdCase
{
    // Becomes the last part of the test name through the lambda at the instantiation, so it has to
    // be unique in the list and made of letters, digits or underscores.
    const char* label;
    int index;
    // Must be a value the parameter holds exactly, since the test asserts that it reads back
    // unchanged. It may equal the default: the set call then changes nothing, but the value is
    // already right.
    float start;
    float requested;
    bool applied;
    // Can differ from both start and request: a request of 2.6 on Steps is applied and stored as
    // 3.
    float stored;
};

class ChangeThreshold : public ::testing::TestWithParam<ThresholdCase>
{
};

// A change has to exceed half a unit of the last shown decimal. Fine shows two decimals, so the
// limit is 0.005: from 1.0, a request of 1.004 is dropped, while 1.006 is applied and kept as
// 1.006, not rounded to 1.01.
TEST_P (ChangeThreshold, AppliesOnlyChangesAboveHalfAUnitOfTheLastShownDecimal)
{
    const auto& c = GetParam();
    SmallProcessor processor;
    processor.setParameterValue (c.index, c.start, nullptr, false);
    ASSERT_EQ (processor.getParameterValue (c.index), c.start);
    // Setting the start value can raise a changed flag itself, as when Level goes from its default
    // 50 to 40. Without this clearing, anyParameterChanged would be true even for a request that
    // was refused.
    for (ProcessorParameter* parameter : std::initializer_list<ProcessorParameter*> {
             &processor.level, &processor.fine, &processor.steps, &processor.gain, &processor.toggle, &processor.shape })
        parameter->clearChanged();

    // Registered after the start value was set, so the event count covers the one call under test.
    RecordingListener listener;
    processor.addListener (&listener);
    processor.setParameterValue (c.index, c.requested, nullptr, true);

    EXPECT_EQ (processor.getParameterValue (c.index), c.stored);
    // Value, flag and event have to agree: a refused request leaves no changed flag and reaches no
    // listener.
    EXPECT_EQ (processor.anyParameterChanged (0, 5), c.applied);
    EXPECT_EQ (listener.events.size(), c.applied ? 1u : 0u);
    processor.removeListener (&listener);
}

// The limit is measured on the request before rounding. 2.5 lies exactly 0.5 from 2, which is not
// above the limit, so Steps stays at 2, although 2.6 is applied. A NaN difference is not greater
// than any limit, so NaN leaves the old value alone.
INSTANTIATE_TEST_SUITE_P (
    BaseAudioProcessorTest, ChangeThreshold,
    ::testing::Values (ThresholdCase { "twoDecimalsBelowHalfAHundredth", SmallProcessor::fineIndex, 1.0f, 1.004f, false, 1.0f },
                       ThresholdCase { "twoDecimalsAboveHalfAHundredth", SmallProcessor::fineIndex, 1.0f, 1.006f, true, 1.006f },
                       ThresholdCase { "twoDecimalsDownwards", SmallProcessor::fineIndex, 1.0f, 0.994f, true, 0.994f },
                       ThresholdCase { "oneDecimalBelowHalfATenth", SmallProcessor::levelIndex, 40.0f, 40.04f, false, 40.0f },
                       ThresholdCase { "oneDecimalAboveHalfATenth", SmallProcessor::levelIndex, 40.0f, 40.06f, true, 40.06f },
                       ThresholdCase { "zeroDecimalsExactlyHalfIsNotAbove", SmallProcessor::stepsIndex, 2.0f, 2.5f, false, 2.0f },
                       ThresholdCase { "zeroDecimalsAboveHalfRounds", SmallProcessor::stepsIndex, 2.0f, 2.6f, true, 3.0f },
                       ThresholdCase { "nanIsNeverApplied", SmallProcessor::fineIndex, 1.0f,
                                       std::numeric_limits<float>::quiet_NaN(), false, 1.0f },
                       ThresholdCase { "boolNeedsMoreThanHalf", SmallProcessor::toggleIndex, 0.0f, 0.5f, false, 0.0f },
                       ThresholdCase { "boolAboveHalfSwitchesOn", SmallProcessor::toggleIndex, 0.0f, 0.6f, true, 1.0f }),
    [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
struct StoreCase
{
    const char* label;
    int index;
    // Has to lie further from the parameter's default than its threshold, because the test expects
    // exactly one event. A request of 2 for Steps or Shape would match the default and send none.
    float requested;
    float stored;
};

class StoreByType : public ::testing::TestWithParam<StoreCase>
{
};

// The stored value and the announced one may differ: a request of 20 for Gain is stored as 12,
// while the listener receives 20. A listener that needs the effective value has to read it back
// from the processor.
TEST_P (StoreByType, ClampsAndRoundsByTypeWhileListenersHearTheRequestedValue)
{
    const auto& c = GetParam();
    SmallProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    // Used for its address alone, which identifies the caller; the listener must get back the same
    // pointer.
    const int source = 0;
    processor.setParameterValue (c.index, c.requested, &source, true);

    EXPECT_EQ (processor.getParameterValue (c.index), c.stored);
    ASSERT_EQ (listener.events.size(), 1u);
    EXPECT_EQ (listener.events[0].what, "changed");
    EXPECT_EQ (listener.events[0].index, c.index);
    EXPECT_EQ (listener.events[0].value, c.requested);
    EXPECT_EQ (listener.events[0].source, &source);
    processor.removeListener (&listener);
}

// Int and enumeration values round halves to the even neighbour and are then limited to the range.
// 0.5 becomes 0 rather than 1; 3.5 becomes 4, which the range 0..3 cuts to 3. For the bool, 7 and
// 0.6 both read back as 1.
INSTANTIATE_TEST_SUITE_P (BaseAudioProcessorTest, StoreByType,
                          ::testing::Values (StoreCase { "floatBelowMinimum", SmallProcessor::gainIndex, -100.0f, -70.0f },
                                             StoreCase { "floatAboveMaximum", SmallProcessor::gainIndex, 20.0f, 12.0f },
                                             StoreCase { "floatInside", SmallProcessor::gainIndex, 3.25f, 3.25f },
                                             StoreCase { "intHalfRoundsToEven", SmallProcessor::stepsIndex, 0.5f, 0.0f },
                                             StoreCase { "intRoundsToFourThenClamps", SmallProcessor::stepsIndex, 3.5f, 3.0f },
                                             StoreCase { "intAboveMaximum", SmallProcessor::stepsIndex, 9.0f, 3.0f },
                                             StoreCase { "intBelowMinimum", SmallProcessor::stepsIndex, -4.0f, 0.0f },
                                             StoreCase { "enumHalfRoundsToEven", SmallProcessor::shapeIndex, 0.5f, 0.0f },
                                             StoreCase { "enumRoundsUp", SmallProcessor::shapeIndex, 0.6f, 1.0f },
                                             StoreCase { "enumAboveMaximum", SmallProcessor::shapeIndex, 7.0f, 3.0f },
                                             StoreCase { "boolSeven", SmallProcessor::toggleIndex, 7.0f, 1.0f },
                                             StoreCase { "boolPointSix", SmallProcessor::toggleIndex, 0.6f, 1.0f }),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (BaseAudioProcessorTest, WithoutNotifyTheValueChangesSilently)
{
    SmallProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    processor.setParameterValue (SmallProcessor::gainIndex, -6.0f, nullptr, false);

    EXPECT_EQ (processor.getParameterValue (SmallProcessor::gainIndex), -6.0f);
    // Turning notification off silences the listeners but not the flag, so code that polls
    // hasChanged still learns of the new value.
    EXPECT_TRUE (processor.gain.hasChanged());
    EXPECT_TRUE (listener.events.empty());
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, ClampToParameterRangeUsesTheParameterRange)
{
    SmallProcessor processor;
    EXPECT_EQ (processor.clampToParameterRange (SmallProcessor::gainIndex, -100.0f), -70.0f);
    EXPECT_EQ (processor.clampToParameterRange (SmallProcessor::gainIndex, 20.0f), 12.0f);
    EXPECT_EQ (processor.clampToParameterRange (SmallProcessor::gainIndex, 1.5f), 1.5f);
    // No rounding: only the range applies.
    EXPECT_EQ (processor.clampToParameterRange (SmallProcessor::stepsIndex, 1.5f), 1.5f);
}

//==============================================================================
struct TextCase
{
    const char* label;
    int index;
    float value;
    const char* text;
};

class ValueText : public ::testing::TestWithParam<TextCase>
{
};

// The text is made for the value passed in, not for the stored one: the processor keeps its
// defaults throughout.
TEST_P (ValueText, IsTheParameterTextForTheValue)
{
    SmallProcessor processor;
    EXPECT_EQ (processor.getParameterText (GetParam().index, GetParam().value), GetParam().text);
}

// The blank between number and unit stays when the unit is empty, hence "-2.50 " and "2 ". A
// choice value is rounded first, so 1.6 names entry 2, "Saw", while 4 is past the four choices and
// gives "Invalid". Indices outside the table give an empty text instead of an exception.
INSTANTIATE_TEST_SUITE_P (
    BaseAudioProcessorTest, ValueText,
    ::testing::Values (TextCase { "oneDecimalWithUnit", SmallProcessor::levelIndex, 37.34f, "37.3 %" },
                       TextCase { "twoDecimalsWithoutUnitKeepsTheBlank", SmallProcessor::fineIndex, -2.5f, "-2.50 " },
                       TextCase { "zeroDecimalsWithoutUnit", SmallProcessor::stepsIndex, 2.0f, "2 " },
                       TextCase { "decibels", SmallProcessor::gainIndex, -6.02f, "-6.0 dB" },
                       TextCase { "boolOn", SmallProcessor::toggleIndex, 1.0f, "On" },
                       TextCase { "boolOff", SmallProcessor::toggleIndex, 0.0f, "Off" },
                       TextCase { "choice", SmallProcessor::shapeIndex, 1.6f, "Saw" },
                       TextCase { "choiceOutsideTheList", SmallProcessor::shapeIndex, 4.0f, "Invalid" },
                       TextCase { "indexOutsideTheTable", 6, 1.0f, "" }, TextCase { "negativeIndex", -1, 1.0f, "" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (BaseAudioProcessorTest, ParameterInfoDescribesTheParameterOrAMissingOne)
{
    SmallProcessor processor;

    const auto gain = processor.getParameterInfo (SmallProcessor::gainIndex);
    EXPECT_TRUE (gain.isValid);
    EXPECT_EQ (gain.name, "Gain");
    EXPECT_EQ (gain.unit, "dB");
    EXPECT_EQ (gain.minimum, -70.0f);
    EXPECT_EQ (gain.maximum, 12.0f);
    EXPECT_EQ (gain.defaultValue, 0.0f);
    EXPECT_EQ (gain.decimals, 1);
    EXPECT_FALSE (gain.isDiscrete);

    EXPECT_TRUE (processor.getParameterInfo (SmallProcessor::shapeIndex).isDiscrete);

    // Asking for information about a missing index is allowed and does not throw, unlike the value
    // accessors. The caller must look at isValid, since the other fields hold plausible defaults
    // such as two decimals and automatable.
    for (const int index : { -1, 6, 1000 })
    {
        const auto missing = processor.getParameterInfo (index);
        EXPECT_FALSE (missing.isValid);
        EXPECT_EQ (missing.name, "");
        EXPECT_EQ (missing.decimals, 2);
        EXPECT_TRUE (missing.isAutomatable);
        EXPECT_FALSE (processor.hasParameter (index));
    }
}

TEST (BaseAudioProcessorTest, AccessorsRejectIndicesOutsideTheTable)
{
    SmallProcessor processor;
    float minimum = 0.0f;
    float maximum = 0.0f;

    // The two indices just outside the table of 0 to 5, so an error of one in either bound check
    // would show.
    for (const int index : { -1, 6 })
    {
        EXPECT_THROW (processor.getParameterValue (index), std::out_of_range);
        EXPECT_THROW (processor.setParameterValue (index, 1.0f, nullptr, true), std::out_of_range);
        EXPECT_THROW (processor.setParameterValueAsGesture (index, 1.0f), std::out_of_range);
        EXPECT_THROW (processor.resetParameterToDefault (index), std::out_of_range);
        EXPECT_THROW (processor.getParameterRange (index, minimum, maximum), std::out_of_range);
    }

    // EXPECT_THROW checks the type alone, so the message needs a catch block. FAIL ends the test
    // if the call returns normally.
    try
    {
        processor.getParameterValue (6);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ (error.what(), "Parameter index");
    }

    // Only the negative side is an error for addParameter; an index past the end enlarges the
    // table, as HoleyProcessor shows.
    EXPECT_THROW (processor.addParameter (-1, &processor.level), std::out_of_range);
}

//==============================================================================
class HoleyProcessor : public BaseAudioProcessor
{
public:
    // Registering index 7 alone makes the table eight entries long, with 0 to 6 left as holes:
    // inside the table, but without a parameter.
    HoleyProcessor()
    {
        last.setup ("Last", "", 0.0f, 10.0f, 4.0f, 1, ProcessorParameter::linearScale);
        addParameter (7, &last);
    }

    TypedProcessorParameter<float> last;
};

TEST (BaseAudioProcessorTest, AnIndexBeyondTheEndLeavesHoles)
{
    HoleyProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    EXPECT_EQ (processor.getNumParameters(), 8);
    EXPECT_FALSE (processor.hasParameter (3));
    EXPECT_TRUE (processor.hasParameter (7));
    EXPECT_EQ (processor.getParameterValue (3), 0.0f);
    EXPECT_EQ (processor.getParameterValue (7), 4.0f);

    float minimum = 0.0f;
    float maximum = 0.0f;
    // A hole reads as 0 but has no range to report, so this call throws just as it does outside
    // the table.
    EXPECT_THROW (processor.getParameterRange (3, minimum, maximum), std::out_of_range);

    // Setting, resetting or ending a gesture on a hole does nothing and throws nothing, and
    // beginning one returns false. The event list stays empty through all four calls.
    processor.setParameterValue (3, 1.0f, nullptr, true);
    processor.resetParameterToDefault (3);
    EXPECT_FALSE (processor.beginParameterGesture (3));
    processor.endParameterGesture (3);
    EXPECT_TRUE (listener.events.empty());

    // Holes are written too, with the value 0, so the block has eight entries and 4 + 8 * 8 = 68
    // bytes.
    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (processor.writeState (stream));
    EXPECT_EQ (
        contentOf (*stream),
        valueBlock ({ { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 0.0f }, { 7, 4.0f } }));
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, AddParameterOverwritesAnExistingEntry)
{
    HoleyProcessor processor;
    TypedProcessorParameter<float> replacement;
    replacement.setup ("Replacement", "", 0.0f, 1.0f, 0.25f, 2, ProcessorParameter::linearScale);

    // Index 7 is replaced in place and index 2 fills a hole, so the count stays 8. The same
    // parameter object may stand under two indices, and reading index 2 gives its default, 0.25.
    processor.addParameter (7, &replacement);
    processor.addParameter (2, &replacement);

    EXPECT_EQ (processor.getNumParameters(), 8);
    EXPECT_EQ (processor.getParameterInfo (7).name, "Replacement");
    EXPECT_EQ (processor.getParameterValue (2), 0.25f);
}

TEST (BaseAudioProcessorTest, AnyParameterChangedLooksAtTheRangeWithoutClearingFlags)
{
    HoleyProcessor processor;
    EXPECT_FALSE (processor.anyParameterChanged (0, 100));

    // From 4 to 5 is well above the limit of 0.05 for one decimal, so the flag is raised, even
    // without notification.
    processor.setParameterValue (7, 5.0f, nullptr, false);

    EXPECT_TRUE (processor.anyParameterChanged (0, 100));
    // Both ends of the range are included, and ends outside the table are accepted: -5 to 7 still
    // finds index 7, while 8 to 20 lies wholly beyond the eight entries and gives false.
    EXPECT_TRUE (processor.anyParameterChanged (7, 7));
    EXPECT_TRUE (processor.anyParameterChanged (-5, 7));
    EXPECT_FALSE (processor.anyParameterChanged (0, 6));
    EXPECT_FALSE (processor.anyParameterChanged (8, 20));
    // The queries above left the flag set; it takes a clearChanged call to reset it.
    EXPECT_TRUE (processor.last.hasChanged());
}

//==============================================================================
TEST (BaseAudioProcessorTest, AGestureOpensOnceUntilItEnds)
{
    SmallProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    // The open state belongs to a single parameter. A second begin on Gain is refused, while Level
    // can open alongside it, and Gain can open again once it has ended.
    EXPECT_TRUE (processor.beginParameterGesture (SmallProcessor::gainIndex));
    EXPECT_FALSE (processor.beginParameterGesture (SmallProcessor::gainIndex));
    EXPECT_TRUE (processor.gain.isGestureOpen());
    EXPECT_TRUE (processor.beginParameterGesture (SmallProcessor::levelIndex));
    processor.endParameterGesture (SmallProcessor::gainIndex);
    EXPECT_FALSE (processor.gain.isGestureOpen());
    EXPECT_TRUE (processor.beginParameterGesture (SmallProcessor::gainIndex));

    // Four events for five calls of begin and end: the refused begin on Gain announced nothing, so
    // listeners see balanced pairs.
    EXPECT_EQ (listener.names(), (Names { "began", "began", "ended", "began" }));
    EXPECT_EQ (listener.events[1].index, SmallProcessor::levelIndex);
    EXPECT_FALSE (processor.beginParameterGesture (-1));
    EXPECT_FALSE (processor.beginParameterGesture (6));
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, SetAsGestureAlwaysBracketsTheChange)
{
    SmallProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    processor.setParameterValueAsGesture (SmallProcessor::gainIndex, -12.0f);
    // Equal to the current value: not applied, but the gesture still goes out.
    processor.setParameterValueAsGesture (SmallProcessor::gainIndex, -12.0f);

    // The first call gives three events and the second two, since a step from -12 to -12 is below
    // the threshold and sends no "changed" between its brackets.
    EXPECT_EQ (listener.names(), (Names { "began", "changed", "ended", "began", "ended" }));
    EXPECT_EQ (listener.events[1].value, -12.0f);
    EXPECT_EQ (listener.events[1].source, nullptr);
    EXPECT_EQ (processor.getParameterValue (SmallProcessor::gainIndex), -12.0f);
    EXPECT_FALSE (processor.gain.isGestureOpen());
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, ResetToDefaultIsAGestureWithTheDefault)
{
    SmallProcessor processor;
    // Moves Shape away from its default of 2 first. Otherwise the reset would be no change, and
    // "changed" would be absent from the sequence below.
    processor.setParameterValue (SmallProcessor::shapeIndex, 0.0f, nullptr, false);
    RecordingListener listener;
    processor.addListener (&listener);

    processor.resetParameterToDefault (SmallProcessor::shapeIndex);

    EXPECT_EQ (listener.names(), (Names { "began", "changed", "ended" }));
    EXPECT_EQ (listener.events[1].value, 2.0f);
    EXPECT_EQ (processor.shape.getTypedValue(), Shape::saw);
    processor.removeListener (&listener);
}

//==============================================================================
TEST (BaseAudioProcessorTest, ListenersRunInRegistrationOrderAndDuplicatesTwice)
{
    SmallProcessor processor;
    std::vector<std::string> order;

    // Both listeners write into one shared vector, so it shows the order across listeners and not
    // just within one.
    struct Named : BaseAudioProcessor::Listener
    {
        Named (std::string n, std::vector<std::string>& o) : name (std::move (n)), order (o) {}
        void processorStateChanged() override { order.push_back (name); }
        std::string name;
        std::vector<std::string>& order;
    };

    Named a ("a", order);
    Named b ("b", order);
    processor.addListener (&a);
    processor.addListener (&b);
    processor.addListener (&a);

    processor.notifyProcessorStateChanged();
    EXPECT_EQ (order, (Names { "a", "b", "a" }));

    // A single removal drops both registrations of a, which leaves b alone in the next round.
    processor.removeListener (&a);
    order.clear();
    processor.notifyProcessorStateChanged();
    EXPECT_EQ (order, (Names { "b" }));

    processor.removeListener (&b);
    // Removing a listener that is no longer registered is harmless and leaves the list empty.
    processor.removeListener (&b);
    order.clear();
    processor.notifyProcessorStateChanged();
    EXPECT_TRUE (order.empty());
}

TEST (BaseAudioProcessorTest, AListenerRemovedDuringANotificationIsNotCalledAfterwards)
{
    SmallProcessor processor;
    RecordingListener second;

    struct Remover : BaseAudioProcessor::Listener
    {
        // Changes the listener list from inside a callback. After this call neither the victim nor
        // a second registration of this listener may be reached, although both still lay ahead in
        // the round.
        void processorStateChanged() override
        {
            ++calls;
            processor->removeListener (victim);
            processor->removeListener (this);
        }
        BaseAudioProcessor* processor = nullptr;
        BaseAudioProcessor::Listener* victim = nullptr;
        int calls = 0;
    };

    Remover remover;
    remover.processor = &processor;
    remover.victim = &second;
    processor.addListener (&remover);
    processor.addListener (&second);
    // The order is now remover, second, remover. The first call removes all three entries, so
    // calls must stop at 1 and second must hear nothing.
    processor.addListener (&remover);

    processor.notifyProcessorStateChanged();
    EXPECT_EQ (remover.calls, 1);
    EXPECT_TRUE (second.events.empty());

    // A second round shows that the removals lasted and did not merely cut the first round short.
    processor.notifyProcessorStateChanged();
    EXPECT_EQ (remover.calls, 1);
}

/** A listener that notices when its destruction overlaps one of its calls. Each call lasts a
    little while, so that a removal racing with it is likely to land inside. */
struct Watchful : BaseAudioProcessor::Listener
{
    ~Watchful() override { alive.store (false); }

    void parameterChanged (int, float, const void*) override
    {
        calls.fetch_add (1);
        // Spins instead of sleeping, to stay inside the call for about 20 microseconds. The flag
        // is read after the wait, so a destruction at any moment during it would be counted.
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (20);
        while (std::chrono::steady_clock::now() < end)
        {
        }
        if (! alive.load())
            callsAfterDestruction.fetch_add (1);
    }

    std::atomic<bool> alive { true };
    // Static, because the totals must outlive the many short-lived listeners, and atomic, because
    // the setter thread adds to them while the test thread reads.
    static inline std::atomic<int> calls { 0 };
    static inline std::atomic<int> callsAfterDestruction { 0 };
};

TEST (BaseAudioProcessorTest, ListenersComeAndGoOnAnotherThreadWhileValuesAreSet)
{
    SmallProcessor processor;
    std::atomic<bool> started { false };
    std::atomic<bool> stop { false };

    std::thread setter (
        [&]
        {
            float value = 0.0f;
            while (! stop.load())
            {
                // Walks up in steps of 1 to 91 and then back to 0. Each step is far above Level's
                // limit of 0.05, so each set call is applied and notifies whoever is registered.
                value = value > 90.0f ? 0.0f : value + 1.0f;
                processor.setParameterValue (SmallProcessor::levelIndex, value, nullptr, true);
                started.store (true);
            }
        });

    // Waits until the setter thread has finished one call, so that the listeners below come and go
    // while it is already running.
    while (! started.load())
        std::this_thread::yield();

    // Each listener is destroyed right after its removal; keep going until removals have met
    // calls in progress often enough (bounded either way).
    for (int i = 0; i < 20000 && (i < 2000 || Watchful::calls.load() < 200); ++i)
    {
        // At least 2000 rounds run; after that the loop goes on until 200 calls have been counted,
        // up to 20000 rounds.
        auto listener = std::make_unique<Watchful>();
        processor.addListener (listener.get());
        std::this_thread::yield();
        // Must not return while the setter thread is still inside a call to this listener, because
        // the unique_ptr destroys it at the end of the round.
        processor.removeListener (listener.get());
    }

    // The thread is stopped and joined before the counters are read, so no call is still in
    // progress when they are compared.
    stop.store (true);
    setter.join();

    EXPECT_EQ (Watchful::callsAfterDestruction.load(), 0);
    // Keeps the test meaningful: with hardly any calls, a count of zero overlaps would prove
    // little.
    EXPECT_GE (Watchful::calls.load(), 200);
}

//==============================================================================
TEST (BaseAudioProcessorTest, PrepareNotifiesOnlyWhenAConfigurationChanges)
{
    BaseAudioProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    const SpeakerConfiguration stereo48 (2, 48000.0);
    const SpeakerConfiguration mono48 (1, 48000.0);

    // The first call differs from the initial configuration, which has no speakers and a rate of
    // 0, and so notifies. The second repeats the same pair and stays silent, but still returns
    // true.
    EXPECT_TRUE (processor.prepare (mono48, stereo48));
    EXPECT_TRUE (processor.prepare (mono48, stereo48));
    EXPECT_EQ (listener.names(), (Names { "io" }));
    EXPECT_EQ (listener.lastInput, mono48);
    EXPECT_EQ (listener.lastOutput, stereo48);

    // Changes the output's sample rate alone, and the call after it changes the input alone.
    // Either side is enough for a notification.
    processor.prepare (mono48, SpeakerConfiguration (2, 44100.0));
    EXPECT_EQ (listener.names(), (Names { "io", "io" }));

    processor.prepare (stereo48, SpeakerConfiguration (2, 44100.0));
    EXPECT_EQ (listener.names(), (Names { "io", "io", "io" }));

    // Same number of speakers and same rate as before, but speaker 0 takes the type of speaker 1.
    // The comparison must therefore look at the speaker types as well.
    SpeakerConfiguration swapped (2, 44100.0);
    swapped.setSpeaker (0, swapped.getSpeakerType (1));
    processor.prepare (stereo48, swapped);
    EXPECT_EQ (listener.names().size(), 4u);

    EXPECT_EQ (processor.getInputConfiguration(), stereo48);
    EXPECT_EQ (processor.getOutputConfiguration(), swapped);
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, ProcessPassesTheInputThrough)
{
    BaseAudioProcessor processor;
    Signal32 input (2, 16, 0.25f);

    const auto output = processor.process (input, false);

    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), 16);
    // The last sample of the last channel, which a copy that ended early would miss.
    EXPECT_EQ (output.getReadPointer (1)[15], 0.25f);
}

//==============================================================================
TEST (BaseAudioProcessorTest, StateBlockOfTwoParametersHasTheExactBytes)
{
    TwoParameterProcessor processor;
    auto stream = std::make_shared<files::MemoryStream>();

    ASSERT_TRUE (processor.writeState (stream));

    // Spelled out rather than built with valueBlock, so the layout is pinned independently of the
    // helpers. Numbers are stored low byte first: -3 has the bits 0xc0400000 and appears as 00 00
    // 40 c0.
    const std::vector<unsigned char> expected {
        0x02, 0x00, 0x00, 0x00,                         // count 2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, // index 0, 0.5
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc0  // index 1, -3
    };
    EXPECT_EQ (contentOf (*stream), expected);
}

TEST (BaseAudioProcessorTest, StateRoundTripsThroughAMemoryStream)
{
    test::FakeProcessor source;
    source.setParameterValue (test::FakeProcessor::gainIndex, -12.5f, nullptr, false);
    source.setParameterValue (test::FakeProcessor::enabledIndex, 0.0f, nullptr, false);
    source.setParameterValue (test::FakeProcessor::modeIndex, 2.0f, nullptr, false);
    source.setParameterValue (test::FakeProcessor::frequencyIndex, 440.0f, nullptr, false);
    source.setParameterValue (test::FakeProcessor::amountIndex, 12.34f, nullptr, false);

    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (source.writeState (stream));
    // A four-byte count and five entries of index and value, 44 bytes together.
    EXPECT_EQ (stream->getSize(), 4 + 5 * 8);

    test::FakeProcessor target;
    RecordingListener listener;
    target.addListener (&listener);
    // writeState left the position at the end of the block, so the stream has to be rewound before
    // it is read.
    stream->setPosition (0);

    ASSERT_TRUE (target.readState (stream));

    for (int index = 0; index < test::FakeProcessor::parameterCount; ++index)
        EXPECT_EQ (target.getParameterValue (index), source.getParameterValue (index)) << index;
    // Reading a state announces one "state" event and no "changed" per parameter, so a listener
    // has to fetch the values again on that event.
    EXPECT_EQ (listener.names(), (Names { "state" }));
    EXPECT_EQ (stream->getPosition(), stream->getSize());
    target.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, ReadingSkipsIndicesWithoutAParameterAndKeepsTheThreshold)
{
    TwoParameterProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    // Index 2 has no parameter; 0.52 is within half a tenth of 0.5.
    ASSERT_TRUE (processor.readState (streamOf (valueBlock ({ { 0, 0.52f }, { 1, 7.0f }, { 2, 9.0f } }))));

    // Values from a stream pass the same threshold as those set directly: 0.52 is 0.02 from 0.5,
    // below the limit of 0.05, and is dropped. The read still counts as a success, and the unknown
    // index 2 does not enlarge the table.
    EXPECT_EQ (processor.getParameterValue (0), 0.5f);
    EXPECT_EQ (processor.getParameterValue (1), 7.0f);
    EXPECT_EQ (processor.getNumParameters(), 2);
    EXPECT_EQ (listener.names(), (Names { "state" }));
    processor.removeListener (&listener);
}

TEST (BaseAudioProcessorTest, AProcessorWithoutCustomDataLeavesTheRestOfTheStream)
{
    TwoParameterProcessor processor;
    auto bytes = valueBlock ({ { 0, 1.0f }, { 1, 2.0f } });
    appendUInt64 (bytes, BaseAudioProcessor::customDataTag);
    appendInt32 (bytes, 0);
    auto stream = streamOf (bytes);

    ASSERT_TRUE (processor.readState (stream));
    // The position stops right behind the values, at 4 + 2 * 8 = 20. The tag and the count after
    // it, 12 bytes, are left for whoever reads the stream next.
    EXPECT_EQ (stream->getPosition(), 20);
    EXPECT_EQ (processor.getParameterValue (1), 2.0f);
}

//==============================================================================
TEST (BaseAudioProcessorTest, CustomDataFollowsTheValuesBehindItsTag)
{
    test::FakeProcessorWithCustomData processor;
    processor.addCustomText ("alpha", "abc");
    processor.addCustomText ("empty", "");
    auto stream = std::make_shared<files::MemoryStream>();

    ASSERT_TRUE (processor.writeState (stream));

    auto expected = valueBlock ({ { 0, 0.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1000.0f }, { 4, 50.0f } });
    // Written as a literal and not through customDataTag, so that a change to the constant, which
    // would make stored states unreadable, fails here.
    appendUInt64 (expected, 0x96A005EB045DD0AFull);
    // Behind the tag come the number of entries and then a name and its data for each, both with a
    // length in front. Empty data is a length of 0 and nothing more.
    appendInt32 (expected, 2);
    appendText (expected, "alpha");
    appendText (expected, "abc");
    appendText (expected, "empty");
    appendInt32 (expected, 0);
    EXPECT_EQ (contentOf (*stream), expected);
}

TEST (BaseAudioProcessorTest, CustomDataRoundTrips)
{
    test::FakeProcessorWithCustomData source;
    // The explicit length of 3 keeps the zero byte inside the string; a plain literal would end at
    // "a". The round trip must bring it back whole.
    source.addCustomText ("alpha", std::string ("a\0b", 3));
    source.addCustomText ("beta", "");
    source.setParameterValue (test::FakeProcessor::amountIndex, 75.0f, nullptr, false);
    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (source.writeState (stream));

    test::FakeProcessorWithCustomData target;
    // Has to be gone after the read: the list from the stream replaces the old one instead of
    // being added to it.
    target.addCustomText ("stale", "x");
    stream->setPosition (0);
    ASSERT_TRUE (target.readState (stream));

    EXPECT_EQ (target.getCustomTexts(), source.getCustomTexts());
    EXPECT_EQ (target.getSetCustomDataCount(), 1);
    EXPECT_EQ (target.getParameterValue (test::FakeProcessor::amountIndex), 75.0f);

    // An empty list behind the tag clears the custom data.
    test::FakeProcessorWithCustomData empty;
    // A new stream object, so that nothing of the earlier state is left behind the shorter one.
    stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (empty.writeState (stream));
    stream->setPosition (0);
    ASSERT_TRUE (target.readState (stream));
    EXPECT_TRUE (target.getCustomTexts().empty());
}

TEST (BaseAudioProcessorTest, CustomDataStaysWhenNoTagFollowsTheValues)
{
    test::FakeProcessor plain;
    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (plain.writeState (stream));
    stream->writeValue (std::int32_t { 1234 }); // whatever follows the block, 4 bytes
    stream->writeValue (std::int32_t { 5678 }); // and 4 more: eight bytes that are not the tag

    test::FakeProcessorWithCustomData target;
    target.addCustomText ("kept", "yes");
    stream->setPosition (0);
    ASSERT_TRUE (target.readState (stream));

    // Back at 4 + 5 * 8 = 44, directly behind the values: eight bytes that turn out not to be the
    // tag must stay unread for what follows in the stream.
    EXPECT_EQ (stream->getPosition(), 4 + 5 * 8);
    // A missing tag is different from an empty list behind the tag: the former leaves the custom
    // data as it was, the latter clears it.
    EXPECT_EQ (target.getSetCustomDataCount(), 0);
    ASSERT_EQ (target.getCustomTexts().size(), 1u);
    EXPECT_EQ (target.getCustomTexts()[0].first, "kept");
}

//==============================================================================
struct MalformedCase
{
    const char* label;
    std::vector<unsigned char> bytes;
};

// Puts a valid value block and the tag in front of a damaged section. The values -20 and 80 differ
// from the defaults 0 and 50, so the test notices if they are applied before the section behind
// them has been checked.
std::vector<unsigned char> withCustomData (const std::vector<unsigned char>& customSection)
{
    auto bytes = valueBlock ({ { 0, -20.0f }, { 4, 80.0f } });
    appendUInt64 (bytes, BaseAudioProcessor::customDataTag);
    bytes.insert (bytes.end(), customSection.begin(), customSection.end());
    return bytes;
}

// The first six cases damage the value block itself, and the last six put a sound block in front
// of a damaged custom data section.
std::vector<MalformedCase> malformedCases()
{
    std::vector<MalformedCase> cases;

    cases.push_back ({ "empty", {} });
    cases.push_back ({ "countCutShort", { 0x02, 0x00 } });

    auto truncated = valueBlock ({ { 0, -20.0f }, { 4, 80.0f } });
    // 20 bytes become 17, which leaves the second value one of its four bytes.
    truncated.resize (truncated.size() - 3);
    cases.push_back ({ "lastValueCutShort", truncated });

    auto missingEntry = valueBlock ({ { 0, -20.0f }, { 4, 80.0f } });
    // Patches the low byte of the count from 2 to 3, so the block claims 24 bytes of entries where
    // 16 follow.
    missingEntry[0] = 3;
    cases.push_back ({ "countAboveTheEntries", missingEntry });

    std::vector<unsigned char> absurd;
    // Claims 2147483647 entries with one behind it. Multiplied by 8 bytes this no longer fits 32
    // bits, so the count has to be checked against the remaining length without overflowing, and
    // before memory is reserved for it.
    appendInt32 (absurd, std::numeric_limits<std::int32_t>::max());
    appendInt32 (absurd, 0);
    appendFloat (absurd, -20.0f);
    cases.push_back ({ "absurdCount", absurd });

    std::vector<unsigned char> negative;
    // One complete entry follows, so the block fails because of its count and not for lack of
    // data.
    appendInt32 (negative, -1);
    appendInt32 (negative, 0);
    appendFloat (negative, -20.0f);
    cases.push_back ({ "negativeCount", negative });

    std::vector<unsigned char> section;
    appendInt32 (section, std::numeric_limits<std::int32_t>::max());
    cases.push_back ({ "absurdCustomDataCount", withCustomData (section) });

    // The vector is reused, so it is emptied before each further case; withCustomData has already
    // copied the earlier content.
    section.clear();
    appendInt32 (section, 1);
    // A name of 1073741824 bytes with four bytes behind it: the length must be compared with what
    // is left before a buffer of that size is made.
    appendInt32 (section, 0x40000000);
    appendInt32 (section, 0);
    cases.push_back ({ "hugeNameLength", withCustomData (section) });

    section.clear();
    appendInt32 (section, 1);
    appendText (section, "alpha");
    appendInt32 (section, std::numeric_limits<std::int32_t>::max());
    cases.push_back ({ "hugeDataLength", withCustomData (section) });

    section.clear();
    appendInt32 (section, 1);
    appendText (section, "alpha");
    // Announces 10 bytes of data and supplies 3.
    appendInt32 (section, 10);
    section.insert (section.end(), { 1, 2, 3 });
    cases.push_back ({ "dataCutShort", withCustomData (section) });

    section.clear();
    appendInt32 (section, 2);
    appendText (section, "alpha");
    appendText (section, "abc");
    // The first entry is complete, and the second announces a name of four bytes that are not
    // there. The first must not be taken over alone.
    appendInt32 (section, 4);
    cases.push_back ({ "secondEntryCutShort", withCustomData (section) });

    section.clear();
    appendInt32 (section, 1);
    // Taken as unsigned, -5 would be 4294967291, so the sign has to be checked before the length
    // is used.
    appendInt32 (section, -5);
    appendInt32 (section, 0);
    cases.push_back ({ "negativeNameLength", withCustomData (section) });

    return cases;
}

class MalformedState : public ::testing::TestWithParam<MalformedCase>
{
};

// A damaged stream must be found out before anything is applied: parameters keep their defaults,
// the custom text stays, and no "state" event goes out, even where the damage lies behind valid
// values.
TEST_P (MalformedState, IsRejectedAndChangesNothing)
{
    test::FakeProcessorWithCustomData processor;
    processor.addCustomText ("kept", "yes");
    RecordingListener listener;
    processor.addListener (&listener);

    EXPECT_FALSE (processor.readState (streamOf (GetParam().bytes)));

    EXPECT_EQ (processor.getParameterValue (test::FakeProcessor::gainIndex), 0.0f);
    EXPECT_EQ (processor.getParameterValue (test::FakeProcessor::amountIndex), 50.0f);
    EXPECT_EQ (processor.getSetCustomDataCount(), 0);
    EXPECT_EQ (processor.getCustomTexts().size(), 1u);
    EXPECT_TRUE (listener.events.empty());
    processor.removeListener (&listener);
}

INSTANTIATE_TEST_SUITE_P (BaseAudioProcessorTest, MalformedState, ::testing::ValuesIn (malformedCases()),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (BaseAudioProcessorTest, ReadStateOfANullStreamFails)
{
    SmallProcessor processor;
    EXPECT_FALSE (processor.readState (nullptr));
    EXPECT_FALSE (processor.writeState (nullptr));
}

//==============================================================================
/** A sink that takes only its first few bytes. */
class ShortSink : public files::OutputStream
{
public:
    explicit ShortSink (int capacityBytes) : capacity (capacityBytes) {}

    // Takes what still fits and reports that number: with a capacity of 10 and position 8, a write
    // of 4 takes 2 and the next takes 0. The lower limit of 0 covers a position set beyond the
    // capacity, where the difference is negative.
    int write (const char*, int numBytes) override
    {
        const int taken = std::max (0, std::min (numBytes, capacity - position));
        position += taken;
        return taken;
    }
    bool setPosition (std::int64_t newPosition) override
    {
        position = static_cast<int> (newPosition);
        return true;
    }
    std::int64_t getPosition() override { return position; }

private:
    int capacity;
    int position = 0;
};

TEST (BaseAudioProcessorTest, WritingToASinkThatRunsOutFails)
{
    TwoParameterProcessor processor;
    // The state needs exactly 20 bytes, so 10 must fail and 20 must just succeed. A short write
    // has to come back as false from writeState.
    EXPECT_FALSE (processor.writeState (std::make_shared<ShortSink> (10)));
    EXPECT_TRUE (processor.writeState (std::make_shared<ShortSink> (20)));
}

/** A processor whose own setParameterValue refuses one index, as a derived processor may. */
class RefusingProcessor : public TwoParameterProcessor
{
public:
    // readState applies values through this virtual call, so the exception for index 1 arises in
    // the middle of applying, after index 0 has gone through to the base.
    void setParameterValue (int index, float value, const void* source, bool notify) override
    {
        if (index == 1)
            throw std::out_of_range ("Parameter index");
        TwoParameterProcessor::setParameterValue (index, value, source, notify);
    }
};

TEST (BaseAudioProcessorTest, AnIndexRefusedWhileApplyingEndsTheReadWithFalse)
{
    RefusingProcessor processor;
    RecordingListener listener;
    processor.addListener (&listener);

    EXPECT_FALSE (processor.readState (streamOf (valueBlock ({ { 0, 2.0f }, { 1, 4.0f } }))));

    // Unlike a malformed stream, which is rejected beforehand, a refusal during applying does not
    // undo earlier entries: index 0 keeps its new 2.0. The exception itself does not leave
    // readState, and no "state" event follows.
    EXPECT_EQ (processor.getParameterValue (0), 2.0f);
    EXPECT_TRUE (listener.events.empty());
    processor.removeListener (&listener);
}

//==============================================================================
TEST (BaseAudioProcessorTest, ABatchKeepsTheReaderOutUntilTheLastOneClosesAndNeverOpensUnderIt)
{
    SmallProcessor processor;

    // Batches nest; the reader's claim fails while any is open and succeeds once all closed.
    {
        const BaseAudioProcessor::ParameterBatch outer (processor);
        {
            const BaseAudioProcessor::ParameterBatch inner (processor);
            EXPECT_TRUE (processor.isParameterBatchOpen());
            EXPECT_FALSE (processor.tryBeginParameterApplication());
        }
        // The inner batch has closed at the end of its scope, but the outer one is still open, so
        // the claim must go on failing.
        EXPECT_FALSE (processor.tryBeginParameterApplication());
    }
    EXPECT_FALSE (processor.isParameterBatchOpen());
    ASSERT_TRUE (processor.tryBeginParameterApplication());

    // A second claim fails, a batch that may not wait is refused at once, and a batch waits for
    // the claim to end before it opens.
    EXPECT_FALSE (processor.tryBeginParameterApplication());
    EXPECT_FALSE (processor.tryBeginParameterBatch());
    std::atomic<bool> opened { false };
    std::thread writer (
        [&]
        {
            // The constructor waits here while the test thread holds the claim, so opened stays
            // false until endParameterApplication.
            const BaseAudioProcessor::ParameterBatch batch (processor);
            opened.store (true);
        });
    // Gives the writer time to open its batch wrongly. A slow start of the thread cannot make the
    // check fail, since opened is then still false.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (opened.load());
    // Has to come before the join: the writer is waiting for the claim to end, and joining first
    // would block both threads for good.
    processor.endParameterApplication();
    writer.join();
    EXPECT_TRUE (opened.load());
    EXPECT_FALSE (processor.isParameterBatchOpen());
    EXPECT_TRUE (processor.tryBeginParameterApplication());
    processor.endParameterApplication();

    // Without a claim it opens a batch like any other, which keeps the reader out.
    ASSERT_TRUE (processor.tryBeginParameterBatch());
    {
        // Takes over the batch that tryBeginParameterBatch has just opened instead of opening
        // another. Its destructor closes that one, so no batch is open after the scope; a plain
        // ParameterBatch here would leave the first one open.
        const BaseAudioProcessor::ParameterBatch adopted (processor, std::adopt_lock);
        EXPECT_TRUE (processor.isParameterBatchOpen());
        EXPECT_FALSE (processor.tryBeginParameterApplication());
    }
    EXPECT_FALSE (processor.isParameterBatchOpen());
}

} // namespace
} // namespace kelm::audio
