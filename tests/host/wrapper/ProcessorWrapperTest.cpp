/*
 * Drives a ProcessorWrapper the way a host does, with scripted processors behind it, and checks
 * what reaches the processor, what comes back in the buffer and what the host is told. The tests
 * share a fixture holding one processor and its wrapper; they set the processor's script, usually
 * prepare, run blocks, then read counters back. Where the thread matters, the block runs on a
 * std::thread that is joined before the checks, and the test thread then delivers messages, so
 * that work left for the message thread can be told from work done in the block.
 */
#include "host/wrapper/ProcessorWrapper.h"

#include "host/wrapper/ParameterWrapper.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockingLockCounter.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/WriteCallCounter.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelm::test
{
namespace
{

/** FakeProcessor with a hole at index 5 and one more parameter at 6. */
class ProcessorWithHole : public FakeProcessor
{
public:
    // The inherited parameters fill indices 0 to 4, so adding at 6 leaves 5 empty.
    ProcessorWithHole()
    {
        extra.setup ("Extra", "", 0.0f, 1.0f, 0.5f, 2, audio::ProcessorParameter::linearScale);
        addParameter (6, &extra);
    }

    // Registered by address, so it is a member and not a local of the constructor.
    audio::TypedProcessorParameter<float> extra;
};

/** ScriptedProcessor that keeps what the block road does to it: its prepares, the block size
    each was for, the longest block it was given; and whose tail a test sets. */
class RecordingProcessor : public ScriptedProcessor
{
public:
    // Notes the call before handing it on, so a prepare that fails in the base class still counts.
    // Reading the maximum block size here, and not later, shows that the wrapper sets it before it
    // calls prepare.
    bool prepare (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output) override
    {
        ++prepares;
        preparedBlockSize = getMaximumBlockSize();
        return ScriptedProcessor::prepare (input, output);
    }

    // Measures the inputs before the base class runs, so the longest block is kept even if that
    // call throws.
    void processBuses (const std::vector<audio::Signal32>& inputs, std::vector<audio::Signal32>& outputs, bool bypassed) override
    {
        for (const auto& input : inputs)
            longestBlock = std::max (longestBlock.load(), input.getNumSamples());
        ScriptedProcessor::processBuses (inputs, outputs, bypassed);
    }

    // Read afresh on each call, so a test can change the tail between two questions and see which
    // one the wrapper answers with.
    double getTailSeconds() override { return tailSeconds.load(); }

    int prepares = 0;
    int preparedBlockSize = 0;
    std::atomic<int> longestBlock { 0 };
    // Atomic because a test sets it on its own thread while the state change that makes the
    // wrapper answer the new tail is announced on another.
    std::atomic<double> tailSeconds { 0.0 };
};

/** Whether anything was written to the standard error stream since it was captured (into a
    file, whose size tells). */
bool hasWrittenToStandardError()
{
    // The struct keyword is needed: the function stat has the same name and would hide the type.
    struct stat status
    {
    };
    // Asking for the size leaves the captured text in place, so this can be polled and
    // GetCapturedStderr still returns everything afterwards. A failing fstat counts as nothing
    // written.
    return ::fstat (STDERR_FILENO, &status) == 0 && status.st_size > 0;
}

/** Counts latency reports to the host. */
class HostLatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Every notice counts here, but only those with the latency flag count below. If the two
        // totals differ, the host was told about something other than latency.
        ++changeNotices;
        if (details.latencyChanged)
        {
            ++latencyReports;
            // Kept so that a test can prove which thread the report came on.
            reportingThread = juce::Thread::getCurrentThreadId();
        }
    }

    int latencyReports = 0;
    int changeNotices = 0;
    juce::Thread::ThreadID reportingThread {};
};

// One scripted processor with its wrapper, made anew for each test and not yet prepared: a test
// sets up the script first and calls prepareToPlay itself.
class ProcessorWrapperTest : public WrapperTest
{
protected:
    // Sends the block with no MIDI through the entry point a host would use. Bypass has its own
    // entry point in JUCE, so the flag picks the method and is not passed along.
    void process (juce::AudioBuffer<float>& buffer, bool bypassed = false)
    {
        juce::MidiBuffer events;
        if (bypassed)
            wrapper->processBlockBypassed (buffer, events);
        else
            wrapper->processBlock (buffer, events);
    }

    // Must stay declared before the wrapper, whose initializer uses it: members are initialized in
    // the order of declaration.
    std::shared_ptr<ScriptedProcessor> processor = std::make_shared<ScriptedProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper = makeWrapper (processor);
};

// With no holes, a parameter's position in the host's list equals its processor index; the next
// test covers the case where the two part.
TEST_F (ProcessorWrapperTest, RegistersOneHostParameterPerProcessorParameterInIndexOrder)
{
    const auto& parameters = wrapper->getParameters();
    ASSERT_EQ (parameters.size(), FakeProcessor::parameterCount);
    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = dynamic_cast<ParameterWrapper*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getProcessorIndex(), index);
        EXPECT_EQ (parameter->getName (100), juce::String (processor->getParameterInfo (index).name));
    }
}

// The host's list has no gaps: processor indices 0 to 4 and 6 become host positions 0 to 5, so
// position 5 must lead to processor index 6. Code that took one number for the other would pass
// the test above and fail here.
TEST_F (ProcessorWrapperTest, LeavesHolesOutOfTheHostsParameterNumbers)
{
    auto holed = std::make_shared<ProcessorWithHole>();
    const auto holedWrapper = makeWrapper (holed);

    const auto& parameters = holedWrapper->getParameters();
    ASSERT_EQ (parameters.size(), 6);
    EXPECT_EQ (dynamic_cast<ParameterWrapper*> (parameters[5])->getProcessorIndex(), 6);
    EXPECT_EQ (parameters[5]->getName (100), "Extra");
}

TEST_F (ProcessorWrapperTest, IdentityAndProductName)
{
    EXPECT_EQ (wrapper->getName(), "Kelm Digital Fake Product");
    EXPECT_EQ (wrapper->getProductName(), "Fake Product");
    EXPECT_EQ (processor->get (audio::BaseAudioProcessor::productNamePropertyId), "Fake Product");
    EXPECT_EQ (wrapper->getMajorVersion(), 2);
    // One byte for each part of 2.2.1: 2 * 65536 + 2 * 256 + 1.
    EXPECT_EQ (wrapper->getVersionNumber(), 0x00020201u);
    EXPECT_EQ (wrapper->getMaxChannelsPerBus(), 14);
    EXPECT_EQ (wrapper->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (wrapper->acceptsMidi());
    EXPECT_FALSE (wrapper->producesMidi());
    // The very same object, not a copy.
    EXPECT_EQ (wrapper->getProcessor().get(), processor.get());
}

TEST_F (ProcessorWrapperTest, VersionNumberAddsTheFirstThreePartsWithoutMasking)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        { "2.2.1", 0x020201u },
        { "3", 0x030000u },
        { "1.x.7", 0x010007u },
        { "1.2.3.4", 0x010203u },
        { "1.300.2", 65536u + 300u * 256u + 2u },
    };
    for (const auto& [text, number] : cases)
    {
        SCOPED_TRACE (text);
        const ProcessorWrapper versioned (std::make_shared<FakeProcessor>(), "Fake Product", "Fake Product", pluginCode, text,
                                          ProcessorWrapper::BusesProperties());
        EXPECT_EQ (versioned.getVersionNumber(), number);
    }
}

//==============================================================================
TEST_F (ProcessorWrapperTest, PreparesAgainOnlyWhenSpeakersRateOrBlockSizeChangeButResetsEveryTime)
{
    // The processor sizes its buffers at prepare for the block size it is told first.
    auto recording = std::make_shared<RecordingProcessor>();
    const auto recordingWrapper = makeWrapper (recording);
    // Made before the first prepare, so that the first change of configuration is counted too.
    const ProcessorEventCounts events (*recording);

    recordingWrapper->prepareToPlay (48000.0, 256);
    EXPECT_EQ (recording->prepares, 1);
    EXPECT_EQ (recording->preparedBlockSize, 256);
    EXPECT_EQ (events.configurationChanges, 1);
    EXPECT_EQ (recording->getResetCount(), 1);
    EXPECT_EQ (recording->getInputConfiguration().getSpeakerTypes(), (std::vector<int> { 2, 3 }));
    EXPECT_DOUBLE_EQ (recording->getOutputConfiguration().getSampleRate(), 48000.0);

    // Nothing changed, so prepare is left out, but the reset still comes: a host may start playing
    // again from another place.
    recordingWrapper->prepareToPlay (48000.0, 256);
    EXPECT_EQ (recording->prepares, 1);
    EXPECT_EQ (recording->getResetCount(), 2);

    // The block size is not part of the speaker configuration: the processor is prepared again,
    // while the count of configuration changes stays at 1.
    recordingWrapper->prepareToPlay (48000.0, 4096);
    EXPECT_EQ (recording->prepares, 2);
    EXPECT_EQ (recording->preparedBlockSize, 4096);
    EXPECT_EQ (events.configurationChanges, 1);
    EXPECT_EQ (recording->getResetCount(), 3);

    // The sample rate is part of the configuration, so this change raises both counts.
    recordingWrapper->prepareToPlay (44100.0, 4096);
    EXPECT_EQ (recording->prepares, 3);
    EXPECT_EQ (events.configurationChanges, 2);
    EXPECT_EQ (recording->getResetCount(), 4);
}

// With no input channels, each side is described by a single speaker, type 0 for the empty input
// and type 2 for the output. Unlike an ordinary prepare, this one is not followed by a reset.
TEST_F (ProcessorWrapperTest, ASideWithoutChannelsOnlyPreparesTheProcessorWithOneSpeaker)
{
    auto silentProcessor = std::make_shared<ScriptedProcessor>();
    const auto outputOnly = makeWrapper (silentProcessor, 0, 2);

    outputOnly->prepareToPlay (44100.0, 128);

    EXPECT_EQ (silentProcessor->getInputConfiguration().getSpeakerTypes(), (std::vector<int> { 0 }));
    EXPECT_EQ (silentProcessor->getOutputConfiguration().getSpeakerTypes(), (std::vector<int> { 2 }));
    EXPECT_EQ (silentProcessor->getResetCount(), 0);
}

TEST_F (ProcessorWrapperTest, BlocksRunThroughTheProcessor)
{
    processor->setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, false);
    wrapper->prepareToPlay (48000.0, 64);

    auto buffer = makeRampBuffer (2, 64);
    const auto original = makeRampBuffer (2, 64);
    process (buffer);

    // Decibels to a factor: 10 to the power of -0.3 is about 0.501, so a block that passed
    // untouched would miss the tolerance by far.
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 64; sample += 7)
            EXPECT_NEAR (buffer.getSample (channel, sample), gain * original.getSample (channel, sample), 1e-6f);
    EXPECT_EQ (processor->getProcessCount(), 1);
    EXPECT_FALSE (processor->wasLastBlockBypassed());
}

// Both input buses must arrive in one call of the processor. A call for each bus would show as 6
// in the process count after three blocks, not 3.
TEST_F (ProcessorWrapperTest, SeveralInputBusesGoToTheProcessorTogether)
{
    auto sidechained = std::make_shared<ScriptedProcessor>();
    sidechained->setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, false);
    const auto buses = ProcessorWrapper::BusesProperties()
                           .withInput ("Input", juce::AudioChannelSet::stereo())
                           .withInput ("Sidechain", juce::AudioChannelSet::stereo())
                           .withOutput ("Output", juce::AudioChannelSet::stereo());
    ProcessorWrapper sidechainWrapper (sidechained, "Fake Product", "Fake Product", pluginCode, "2.2.1", buses);
    sidechainWrapper.prepareToPlay (48000.0, 32);

    // JUCE lays the buses side by side in one buffer: channels 0 and 1 are the main input, 2 and 3
    // the sidechain, and the output comes back in channels 0 and 1.
    auto buffer = makeRampBuffer (4, 32);
    const auto original = makeRampBuffer (4, 32);
    juce::MidiBuffer events;
    for (int block = 0; block < 3; ++block)
    {
        // The output overwrites the input in place, so without a fresh copy the second block would
        // be scaled twice.
        buffer.makeCopyOf (original);
        sidechainWrapper.processBlock (buffer, events);
    }

    // The first output (the main bus, scaled) reaches the main output bus.
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (buffer.getSample (channel, 20), gain * original.getSample (channel, 20), 1e-6f);
    EXPECT_EQ (sidechained->getProcessCount(), 3);
}

TEST_F (ProcessorWrapperTest, ABlockOfNoSamplesCallsNothing)
{
    wrapper->prepareToPlay (48000.0, 64);
    // Read after prepareToPlay, which resets the processor itself.
    const int resets = processor->getResetCount();

    juce::AudioBuffer<float> empty (2, 0);
    process (empty);

    EXPECT_EQ (processor->getProcessCount(), 0);
    EXPECT_EQ (processor->getResetCount(), resets);
}

TEST_F (ProcessorWrapperTest, AHostBusThatDiffersFromThePreparedInputGetsSilence)
{
    processor->differentLayouts = true;
    wrapper->prepareToPlay (48000.0, 64);

    // The host switches to mono without preparing again.
    auto layout = wrapper->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // If the new layout were refused, the block would still match the prepared input and the test
    // would prove nothing, hence the assertion.
    ASSERT_TRUE (wrapper->setBusesLayout (layout));

    // Starting at 0.5, no sample is zero, so the silence found below can only come from the
    // wrapper clearing the buffer.
    auto buffer = makeRampBuffer (2, 64, 0.5f);
    process (buffer);

    EXPECT_EQ (processor->getProcessCount(), 0);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST_F (ProcessorWrapperTest, BypassedBlocksPassTheFlagToTheProcessor)
{
    // -20 dB would leave a tenth of the signal, so a bypass that got lost could not pass the exact
    // comparison below.
    processor->setParameterValue (FakeProcessor::gainIndex, -20.0f, nullptr, false);
    wrapper->prepareToPlay (48000.0, 32);

    auto buffer = makeRampBuffer (2, 32);
    const auto original = makeRampBuffer (2, 32);
    process (buffer, true);

    EXPECT_TRUE (processor->wasLastBlockBypassed());
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 32; ++sample)
            EXPECT_EQ (buffer.getSample (channel, sample), original.getSample (channel, sample));
}

// Writing to a stream is a system call, which the rendering thread must not make even when a
// block fails: the block notes the failure, and the message thread writes it out.
TEST_F (ProcessorWrapperTest, AProcessorExceptionGivesASilentBlockAndItsTextFromTheMessageThread)
{
    // The exception must be caught within the wrapper: one that left the thread's function would
    // end the whole test program through std::terminate.
    wrapper->prepareToPlay (48000.0, 32);
    processor->throwInProcess = true;

    auto buffer = makeRampBuffer (2, 32, 0.5f);
    testing::internal::CaptureStderr();
    // No real count is negative, so a thread that never came as far as its count cannot pass for
    // one that wrote nothing.
    std::int64_t renderingWrites = -1;
    std::thread rendering (
        [&]
        {
            // Counting starts on the new thread, after the work of creating it.
            const WriteCallCounter writes;
            process (buffer);
            renderingWrites = writes.getWriteCount();
        });
    // Joining first makes the buffer and the count safe to read here, and shows that the block
    // finished without waiting for the message thread.
    rendering.join();

    if (WriteCallCounter::isAvailable()) // not under the sanitizers
    {
        EXPECT_EQ (renderingWrites, 0);
    }
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);

    // The text as it is, with no line end.
    EXPECT_TRUE (deliverMessagesUntil (hasWrittenToStandardError));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "scripted failure");

    // The next block tries again.
    processor->throwInProcess = false;
    auto next = makeRampBuffer (2, 32, 0.5f);
    process (next);
    EXPECT_GT (next.getMagnitude (0, 32), 0.0f);
}

TEST_F (ProcessorWrapperTest, AFailedAutomationValueIsWrittenFromTheMessageThread)
{
    // Hosts play automation on the audio thread: a parameter that fails there is noted, not
    // written, as a failed block is.
    processor->throwInSetParameter = true;
    testing::internal::CaptureStderr();
    std::int64_t renderingWrites = -1;
    // As above, a thread of its own stands for the host's audio thread, and an exception leaving
    // setValue would end the program.
    std::thread rendering (
        [&]
        {
            const WriteCallCounter writes;
            wrapper->getParameters()[0]->setValue (0.5f);
            renderingWrites = writes.getWriteCount();
        });
    rendering.join();

    if (WriteCallCounter::isAvailable()) // not under the sanitizers
    {
        EXPECT_EQ (renderingWrites, 0);
    }
    EXPECT_TRUE (deliverMessagesUntil (hasWrittenToStandardError));
    // Unlike the text of a failed block, this one carries a prefix and a line end.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ParameterWrapper: setValue failed: scripted parameter failure\n");
}

// The block runs and no messages are delivered afterwards, so its failure is still only noted when
// the wrapper goes. The destructor has to write it, or the text would be lost.
TEST_F (ProcessorWrapperTest, AFailureStillWaitingWhenTheInstanceEndsIsWrittenOut)
{
    wrapper->prepareToPlay (48000.0, 32);
    processor->throwInProcess = true;
    auto buffer = makeRampBuffer (2, 32, 0.5f);
    process (buffer);

    // Capturing starts after the block, so text written during the block itself would be missing
    // here and fail the test.
    testing::internal::CaptureStderr();
    wrapper.reset();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "scripted failure");
}

TEST_F (ProcessorWrapperTest, AShortOutputIsPaddedWithZerosAndALongOneIsCut)
{
    wrapper->prepareToPlay (48000.0, 64);

    // The processor now returns 40 samples for a block of 64: samples 0 to 39 are its output, and
    // the remaining 24, from 40 on, must be zeros and not leftover input.
    processor->outputSamples = 40;
    auto shortBlock = makeRampBuffer (2, 64, 0.5f);
    const auto original = makeRampBuffer (2, 64, 0.5f);
    process (shortBlock);
    EXPECT_EQ (shortBlock.getSample (1, 39), original.getSample (1, 39));
    EXPECT_EQ (shortBlock.getMagnitude (0, 40, 24), 0.0f);
    EXPECT_EQ (shortBlock.getMagnitude (1, 40, 24), 0.0f);

    // Now 36 samples too many: the first 64 are kept, up to the last one in the buffer, and the
    // rest is dropped.
    processor->outputSamples = 100;
    auto longBlock = makeRampBuffer (2, 64, 0.5f);
    process (longBlock);
    EXPECT_EQ (longBlock.getSample (0, 63), original.getSample (0, 63));
}

// The processor sizes its buffers for the prepared block, so it must never see a longer one,
// whatever the host sends.
TEST_F (ProcessorWrapperTest, ABlockLongerThanPreparedGoesThroughInSlicesOfThePreparedSize)
{
    auto recording = std::make_shared<RecordingProcessor>();
    recording->setParameterValue (FakeProcessor::gainIndex, -6.0f, nullptr, false);
    const auto recordingWrapper = makeWrapper (recording);
    recordingWrapper->prepareToPlay (48000.0, 64);

    auto buffer = makeRampBuffer (2, 200);
    const auto original = makeRampBuffer (2, 200);
    juce::MidiBuffer events;
    recordingWrapper->processBlock (buffer, events);

    EXPECT_EQ (recording->getProcessCount(), 4); // 64, 64, 64 and 8
    EXPECT_EQ (recording->longestBlock.load(), 64);
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    // Every sample is checked, so that the seams at 64, 128 and 192 are covered: a slice written
    // to the wrong place or scaled twice shows there.
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 200; ++sample)
            ASSERT_NEAR (buffer.getSample (channel, sample), gain * original.getSample (channel, sample), 1e-6f)
                << channel << ", " << sample;
}

//==============================================================================
class LatencyQueueTest : public ProcessorWrapperTest
{
protected:
    // The base fixture has built the wrapper by now, but no test has prepared it yet, so the first
    // latency report is counted.
    LatencyQueueTest() { wrapper->addListener (&host); }
    // The listener is a member of this class and dies before the base fixture's wrapper, so it has
    // to be taken off first.
    ~LatencyQueueTest() override { wrapper->removeListener (&host); }

    /** Feeds count blocks of a continuous ramp and returns the first output channel joined. */
    std::vector<float> run (int count, int blockSize)
    {
        std::vector<float> output;
        for (int block = 0; block < count; ++block)
        {
            // The ramp rises by 0.001 a sample and goes on across blocks: with blocks of 64 the
            // second starts at 0.065. Each value thus names its input sample, and a lost, repeated
            // or shifted one can be seen.
            auto buffer = makeRampBuffer (2, blockSize, 0.001f * static_cast<float> (nextStart));
            nextStart += blockSize;
            process (buffer);
            for (int sample = 0; sample < blockSize; ++sample)
                output.push_back (buffer.getSample (0, sample));
        }
        return output;
    }

    HostLatencyListener host;
    // Number of the next input sample. It starts at 1 so that the first sample differs from the
    // silence ahead of it.
    int nextStart = 1;
};

TEST_F (LatencyQueueTest, BlockLatencyIsQueuedAndReportedToTheHostOnce)
{
    // The two counts are added for the report to the host, 100 + 20 = 120, but only the first is
    // made up by the wrapper's queue: the output below is late by 100 samples.
    processor->setLatency ({ 100, 20, 1.0 });
    wrapper->prepareToPlay (48000.0, 64);
    EXPECT_EQ (wrapper->getLatencySamples(), 120);

    const auto output = run (6, 64);

    // 100 samples of silence, then the input sample for sample.
    for (int sample = 0; sample < 100; ++sample)
        ASSERT_EQ (output[static_cast<std::size_t> (sample)], 0.0f) << sample;
    // Output sample 100 is the first input sample, 0.001, and sample 101 is 0.002.
    for (int sample = 100; sample < static_cast<int> (output.size()); ++sample)
        ASSERT_NEAR (output[static_cast<std::size_t> (sample)], 0.001f * static_cast<float> (sample - 100 + 1), 1e-6f) << sample;

    // Six blocks with the same latency bring no further report.
    EXPECT_EQ (host.latencyReports, 1);
}

TEST_F (LatencyQueueTest, AChangedLatencyResetsTheProcessorAndRefillsTheQueue)
{
    processor->setLatency ({ 100, 0, 1.0 });
    wrapper->prepareToPlay (48000.0, 64);
    // 256 samples, more than the latency of 100, so the queue holds real signal when the latency
    // changes. Any of it left over would show in the silent part below.
    run (4, 64);
    const int resets = processor->getResetCount();

    processor->setLatency ({ 30, 0, 1.0 });
    // Taken before the run moves it on: 257 after four blocks of 64.
    const int firstSample = nextStart;
    std::vector<float> output;
    std::thread audio ([&] { output = run (3, 64); });
    audio.join();

    // One reset for the change, though three blocks followed it.
    EXPECT_EQ (processor->getResetCount(), resets + 1);
    // The audio thread only notes the new latency (telling the host takes JUCE's listener lock):
    // the host hears of it on the message thread.
    EXPECT_EQ (host.latencyReports, 1);
    // Waits for the second report; the first came from prepareToPlay. The exact count is checked
    // afterwards, so a report too many is noticed as well.
    EXPECT_TRUE (deliverMessagesUntil ([this] { return host.latencyReports >= 2; }));
    EXPECT_EQ (wrapper->getLatencySamples(), 30);
    EXPECT_EQ (host.latencyReports, 2);
    EXPECT_EQ (host.reportingThread, juce::Thread::getCurrentThreadId());
    for (int sample = 0; sample < 30; ++sample)
        ASSERT_EQ (output[static_cast<std::size_t> (sample)], 0.0f) << sample;
    // The new input begins after 30 zeros: output sample 30 is input sample 257, or 0.257.
    for (int sample = 30; sample < static_cast<int> (output.size()); ++sample)
        ASSERT_NEAR (output[static_cast<std::size_t> (sample)], 0.001f * static_cast<float> (firstSample + sample - 30), 1e-6f)
            << sample;
}

TEST_F (LatencyQueueTest, TheQueueKeepsItsDelayAcrossBlocksLongerThanPrepared)
{
    processor->setLatency ({ 100, 0, 1.0 });
    wrapper->prepareToPlay (48000.0, 64);

    // Each block of 300 is cut into four slices of 64 and one of 44, so the delay of 100 spans
    // slices as well as blocks and must not start again at either.
    const auto output = run (4, 300);

    for (int sample = 0; sample < 100; ++sample)
        ASSERT_EQ (output[static_cast<std::size_t> (sample)], 0.0f) << sample;
    for (int sample = 100; sample < static_cast<int> (output.size()); ++sample)
        ASSERT_NEAR (output[static_cast<std::size_t> (sample)], 0.001f * static_cast<float> (sample - 100 + 1), 1e-6f) << sample;
}

// The latency accounts for 10 samples in the queue, the processor adds none, and the block asks
// for 64. What is missing must become silence and not the input still lying in the buffer.
TEST_F (LatencyQueueTest, AQueueShorterThanTheBlockGivesSilence)
{
    processor->setLatency ({ 10, 0, 1.0 });
    processor->outputSamples = 0; // the processor returns nothing
    wrapper->prepareToPlay (48000.0, 64);

    auto buffer = makeRampBuffer (2, 64, 0.5f);
    process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

//==============================================================================
class BlockAllocationTest : public ProcessorWrapperTest, public ::testing::WithParamInterface<std::tuple<int, bool, int>>
{
};

// Allocating memory or waiting for a lock can stall a rendering thread for an unknown time. The
// test therefore counts both over 50 blocks, for each mix of latency, bypass and block size.
TEST_P (BlockAllocationTest, BlocksAllocateNothingAfterPrepare)
{
    const auto [latency, bypassed, blockSize] = GetParam();

    // The fake processor passes its input through (no gain), so the wrapper's own buffers are
    // what a block could allocate. Hosts may send more than the 128 samples they announce.
    processor->setParameterValue (FakeProcessor::enabledIndex, 0.0f, nullptr, false);
    processor->setLatency ({ latency, 0, 1.0 });
    wrapper->prepareToPlay (48000.0, 128);

    // Buffers and events are made before the guards, so the test's own allocations are not
    // counted.
    auto buffer = makeRampBuffer (2, blockSize);
    juce::MidiBuffer events;

    // From the very first block: prepare made everything, including the latency queue.
    const AllocationGuard guard;
    const kelm::test::BlockingLockCounter locks;
    for (int block = 0; block < 50; ++block)
    {
        if (bypassed)
            wrapper->processBlockBypassed (buffer, events);
        else
            wrapper->processBlock (buffer, events);
    }

    EXPECT_EQ (guard.getNewCount(), 0);
    EXPECT_EQ (guard.getAlignedCount(), 0);
    EXPECT_EQ (locks.getLockCount(), 0);
    // The division rounds up to whole slices of 128: a block of 128 gives 1 call, and one of 1000
    // gives 1127 / 128 = 8, so 400 calls in all.
    EXPECT_EQ (processor->getProcessCount(), 50 * ((blockSize + 127) / 128));
}

// Twelve cases. The latencies are none, one below the prepared block of 128 and one above it; the
// block sizes are one slice and several.
INSTANTIATE_TEST_SUITE_P (LatencyBypassAndBlockSize, BlockAllocationTest,
                          ::testing::Combine (::testing::Values (0, 100, 300), ::testing::Bool(), ::testing::Values (128, 1000)));

TEST_F (ProcessorWrapperTest, DenormalsAreFlushedForTheBlockOnly)
{
    // If this thread flushed subnormals already, both checks after the block would say nothing
    // about the wrapper.
    ASSERT_TRUE (subnormalsSurvive());
    wrapper->prepareToPlay (48000.0, 32);

    auto buffer = makeRampBuffer (2, 32);
    process (buffer);

    EXPECT_FALSE (processor->sawSubnormal);
    // The thread belongs to the host, whose own arithmetic must find its floating-point mode as it
    // was.
    EXPECT_TRUE (subnormalsSurvive());
}

// Lets the processor fail at one point after another and checks that each call returns a usable
// answer instead of an exception: one parameter fewer, an unsupported layout, no editor, a silent
// block.
TEST_F (ProcessorWrapperTest, NothingThrowsIntoTheHost)
{
    auto failing = std::make_shared<FailingProcessor>();
    failing->failingParameter = FakeProcessor::modeIndex;

    testing::internal::CaptureStderr();
    std::unique_ptr<ProcessorWrapper> broken;
    ASSERT_NO_THROW (broken = makeWrapper (failing));

    // The parameter that cannot describe itself is left out; the others reach the host.
    EXPECT_EQ (broken->getParameters().size(), FakeProcessor::parameterCount - 1);

    failing->failPrepare = true;
    EXPECT_NO_THROW (broken->prepareToPlay (48000.0, 64));
    failing->failPrepare = false;
    failing->failReset = true;
    // Prepare works again and the new rate calls for one, so now the reset after it is what fails.
    EXPECT_NO_THROW (broken->prepareToPlay (44100.0, 64));
    // The wrapper's own reset, which hands the call to the failing processor; broken.reset() at
    // the end destroys the wrapper instead.
    EXPECT_NO_THROW (broken->reset());

    failing->failBuses = true;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // When the question itself fails, the answer is no.
    EXPECT_FALSE (broken->isBusesLayoutSupported (stereo));

    failing->failEditor = true;
    EXPECT_FALSE (broken->hasEditor());

    // A block whose reset step fails (the latency changed) is silent.
    failing->setLatency ({ 10, 0, 1.0 });
    auto buffer = makeRampBuffer (2, 64, 0.5f);
    juce::MidiBuffer events;
    EXPECT_NO_THROW (broken->processBlock (buffer, events));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    EXPECT_NO_THROW (broken.reset());
    const auto errors = testing::internal::GetCapturedStderr();
    EXPECT_NE (errors.find ("no description"), std::string::npos);
    EXPECT_NE (errors.find ("reset failed"), std::string::npos);
}

//==============================================================================
TEST_F (ProcessorWrapperTest, AnswersTheTailOfTheLastStateChangeAndTellsTheHostNothingOfIt)
{
    auto recording = std::make_shared<RecordingProcessor>();
    // Set before the wrapper exists: the first answer below comes without any prepare or state
    // change.
    recording->tailSeconds = 3.5;
    const auto recordingWrapper = makeWrapper (recording);
    HostLatencyListener host;
    recordingWrapper->addListener (&host);
    EXPECT_EQ (recordingWrapper->getTailLengthSeconds(), 3.5);

    // The tail may count the prepared block: prepare reads it again.
    recording->tailSeconds = 4.0;
    recordingWrapper->prepareToPlay (48000.0, 64);
    EXPECT_EQ (recordingWrapper->getTailLengthSeconds(), 4.0);

    // A program change on the audio thread, then a block with a new latency. The wrapper answers
    // the new tail at once, for hosts to read when they need it; a change notice for it would
    // make a VST3 client restart the playing plug-in, which cuts its sound. The latency's report
    // comes from the same turn of the message thread as any other: once it is there, nothing
    // else is on its way.
    recording->tailSeconds = 7.25;
    recording->setLatency ({ 30, 0, 1.0 });
    auto buffer = makeRampBuffer (2, 64);
    juce::MidiBuffer events;
    std::thread audio (
        [&]
        {
            // The announcement of the state change makes the new tail count. It runs on the audio
            // thread, ahead of the block, as a program change during playback would.
            recording->notifyProcessorStateChanged();
            recordingWrapper->processBlock (buffer, events);
        });
    audio.join();
    EXPECT_EQ (recordingWrapper->getTailLengthSeconds(), 7.25);
    EXPECT_TRUE (deliverMessagesUntil ([&] { return host.latencyReports > 0; }));
    EXPECT_EQ (host.latencyReports, 1);
    // Equal counts mean that each notice carried the latency flag, so none was sent for the tail
    // alone.
    EXPECT_EQ (host.changeNotices, host.latencyReports);

    // Without end, as a frozen reverb's.
    recording->tailSeconds = std::numeric_limits<double>::infinity();
    recording->notifyProcessorStateChanged();
    EXPECT_EQ (recordingWrapper->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    // The listener was declared after the wrapper and is destroyed before it, so it must not stay
    // registered.
    recordingWrapper->removeListener (&host);
}

TEST_F (ProcessorWrapperTest, ResetReachesTheProcessor)
{
    const int resets = processor->getResetCount();
    wrapper->reset();
    EXPECT_EQ (processor->getResetCount(), resets + 1);
}

// Checked in both directions, since a flag that could only be switched on would leave the
// processor in offline mode during playback.
TEST_F (ProcessorWrapperTest, TheHostsOfflineRenderingReachesTheProcessor)
{
    EXPECT_FALSE (processor->isNonRealtime());
    wrapper->setNonRealtime (true);
    EXPECT_TRUE (wrapper->isNonRealtime());
    EXPECT_TRUE (processor->isNonRealtime());
    wrapper->setNonRealtime (false);
    EXPECT_FALSE (processor->isNonRealtime());
}

TEST_F (ProcessorWrapperTest, TrackPropertiesBecomeProcessorProperties)
{
    // Before the host sends anything the property is absent, not empty.
    EXPECT_FALSE (processor->hasProperty (audio::BaseAudioProcessor::trackNamePropertyId));

    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Vocals";
    properties.colour = juce::Colour (0xff102030);
    wrapper->updateTrackProperties (properties);

    EXPECT_EQ (processor->get (audio::BaseAudioProcessor::trackNamePropertyId), "Vocals");
    // The colour is kept as one ARGB number, alpha in the top byte.
    EXPECT_EQ (processor->getValue (audio::BaseAudioProcessor::trackColourPropertyId, 0u), 0xff102030u);
}

TEST_F (ProcessorWrapperTest, AnswersOnlyTheChannelCountCanDo)
{
    // Arrays and not literals, because JUCE takes the text as a pointer to non-const data.
    char exact[] = "wantsChannelCountNotifications";
    // One letter short: a comparison of beginnings would accept it, but the whole text has to
    // match. A null pointer is answered with 0 too.
    char shorter[] = "wantsChannelCountNotification";
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, exact, 0.0f), 1);
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, shorter, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstManufacturerSpecific (1, 2, exact, 0.0f), 0);
}

TEST_F (ProcessorWrapperTest, AProcessorWithoutAnEditorGivesNoEditorWindow)
{
    EXPECT_FALSE (wrapper->hasEditor()); // the fake processor has none
    EXPECT_EQ (wrapper->createEditor(), nullptr);
}

} // namespace
} // namespace kelm::test
