/*
 * Supplies the processors, the event counter and the fixture that wrapper tests run on. The
 * failing and scripted processors check their switches and otherwise hand the call to
 * FakeProcessor, so a test can break one operation while the rest keep working. The fixture builds
 * wrappers with fixed names around whatever processor it is given, and clears the current
 * translation mappings before and after each test because they are shared by the whole process.
 */
#include "tests/support/host/WrapperTestSupport.h"

#include "framework/properties/Translation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::test
{

ManagedFakeProcessor::ManagedFakeProcessor()
{
    setValue (latencySettingId, 0, false);
    setValue (labelSettingId, std::string ("none"), false);
    // Clearing after the two defaults are set keeps any notifications they cause out of the counts
    // a test sees.
    notifiedProperties.clear();
    setProcessor (this);
}

ManagedFakeProcessor::~ManagedFakeProcessor() = default;

void ManagedFakeProcessor::registerSettings (PropertyNameList& settings)
{
    settings.emplace_back ("Latency", latencySettingId);
    settings.emplace_back ("Label", labelSettingId);
}

int ManagedFakeProcessor::getPropertyNotificationCount (int propertyId) const
{
    // Repeats are stored as separate entries, so three notifications for 8192 give 3 and an id
    // never notified gives 0.
    return static_cast<int> (std::count (notifiedProperties.begin(), notifiedProperties.end(), propertyId));
}

void ManagedFakeProcessor::propertyChanged (int propertyId, const Variant::Value& value)
{
    notifiedProperties.push_back (propertyId);
    FakeProcessor::propertyChanged (propertyId, value);
}

//==============================================================================
bool subnormalsSurvive()
{
    // volatile keeps the compiler from folding the product at compile time.
    volatile float tiny = 1.0e-38f;
    // The product is about 1.0e-41, below the smallest normal float (about 1.18e-38) and above the
    // smallest subnormal (about 1.4e-45). A mode that flushes denormals yields zero instead, and
    // the check below is then false.
    volatile float scale = 1.0e-3f;
    const float product = tiny * scale;
    return std::fpclassify (product) == FP_SUBNORMAL;
}

bool FailingProcessor::prepare (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output)
{
    if (failPrepare)
        throw std::runtime_error ("prepare failed");
    return FakeProcessor::prepare (input, output);
}

void FailingProcessor::reset()
{
    if (failReset)
        throw std::runtime_error ("reset failed");
    FakeProcessor::reset();
}

audio::ParameterInfo FailingProcessor::getParameterInfo (int index)
{
    // The default of -1 matches no valid index, so descriptions fail only once a test picks a
    // parameter, and then for that one alone.
    if (index == failingParameter)
        throw std::runtime_error ("no description");
    return FakeProcessor::getParameterInfo (index);
}

int FailingProcessor::getNumInputBuses()
{
    if (failBuses)
        throw std::runtime_error ("no buses");
    return FakeProcessor::getNumInputBuses();
}

bool FailingProcessor::hasEditor()
{
    if (failEditor)
        throw std::runtime_error ("no editor");
    return FakeProcessor::hasEditor();
}

//==============================================================================
void ScriptedProcessor::setParameterValue (int index, float value, const void* source, bool notify)
{
    if (throwInSetParameter.load())
        throw std::runtime_error ("scripted parameter failure");
    FakeProcessor::setParameterValue (index, value, source, notify);
}

void ScriptedProcessor::processBuses (const std::vector<audio::Signal32>& inputs, std::vector<audio::Signal32>& outputs,
                                      bool bypassed)
{
    // Measured before the possible throw, so the flag tells the calling thread's floating-point
    // mode even for a block that fails.
    sawSubnormal = subnormalsSurvive();
    if (throwInProcess.load())
        throw std::runtime_error ("scripted failure");

    FakeProcessor::processBuses (inputs, outputs, bypassed);

    if (outputSamples < 0)
        return;

    for (auto& output : outputs)
    {
        // With outputSamples at 96 and a block of 64, 64 samples are copied and the last 32 keep
        // the initial 0.0f; at 32, just the first 32 are kept. At 0 nothing is copied and the
        // output becomes empty.
        audio::Signal32 resized (output.getNumChannels(), outputSamples, 0.0f);
        const int kept = std::min (outputSamples, output.getNumSamples());
        if (kept > 0)
            resized.copyFrom (0, output, 0, kept);
        output = resized;
    }
}

//==============================================================================
ProcessorEventCounts::ProcessorEventCounts (audio::BaseAudioProcessor& observed) : processor (observed)
{
    // The observed processor must outlive this object, because the destructor calls it again to
    // leave the listener list.
    processor.addListener (this);
}

ProcessorEventCounts::~ProcessorEventCounts()
{
    processor.removeListener (this);
}

//==============================================================================
WrapperTest::WrapperTest()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

WrapperTest::~WrapperTest()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    // The hook is reset too, so one set by a test does not carry over into the next.
    setTranslationHook ({});
}

std::unique_ptr<ProcessorWrapper> WrapperTest::makeWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor,
                                                            int inputChannels, int outputChannels)
{
    // withInput and withOutput return a changed copy, so each result has to be assigned back.
    auto buses = ProcessorWrapper::BusesProperties();
    if (inputChannels > 0)
        buses = buses.withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (inputChannels), true);
    if (outputChannels > 0)
        buses = buses.withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (outputChannels), true);

    return std::make_unique<ProcessorWrapper> (std::move (processor), "Fake Product", "Fake Product", pluginCode, "2.2.1", buses);
}

juce::File WrapperTest::settingsFile()
{
    // The product name must stay equal to the one makeWrapper passes, or tests would look at a
    // different file.
    return ProcessorWrapper::getSettingsFileLocation ("Fake Product", 2);
}

juce::File folderOf (const std::filesystem::path& path)
{
    return juce::File (juce::String (path.string()));
}

void writeTextFile (const juce::File& file, const juce::String& text)
{
    // A failed assertion returns from this function alone; the calling test is marked as failed
    // but runs on unless it checks for that.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

juce::String oneEntryTranslation (const juce::String& translation)
{
    return "language: Test\n\n\"Hello\" = \"" + translation + "\"\n";
}

juce::AudioBuffer<float> makeRampBuffer (int numChannels, int numSamples, float start)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Channel 1, sample 10 with start 0 holds 0.01 + 0.25 = 0.26. From 250 samples on, a channel
    // reaches values that the next one also holds.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int sample = 0; sample < numSamples; ++sample)
            buffer.setSample (channel, sample, start + 0.001f * static_cast<float> (sample) + 0.25f * static_cast<float> (channel));
    return buffer;
}

} // namespace kelm::test
