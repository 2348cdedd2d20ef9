#pragma once

#include "framework/settings/ProcessorSettingsManager.h"
#include "host/wrapper/ProcessorWrapper.h"
#include "tests/support/FakeProcessor.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TempDataFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelm::test
{

/** The plug-in code of every wrapper the tests make ("OMB2"). */
inline constexpr std::uint32_t testPluginCode = 0x4F4D4232;

/** FakeProcessor with a settings manager (presets, programs) and two persistent settings:
    "Latency" (8192, int, default 0) and "Label" (8193, std::string, default "none"). */
class ManagedFakeProcessor : public FakeProcessor, public ProcessorSettingsManager
{
public:
    static constexpr int latencySettingId = 8192;
    static constexpr int labelSettingId = 8193;

    ManagedFakeProcessor();
    ~ManagedFakeProcessor() override;

    void registerSettings (PropertyNameList& settings) override;

    int getPropertyNotificationCount (int propertyId) const;

protected:
    void propertyChanged (int propertyId, const Variant::Value& value) override;

private:
    std::vector<int> notifiedProperties;
};

/** Whether the current floating-point mode keeps subnormal results (none when denormals are
    flushed). */
bool subnormalsSurvive();

/** FakeProcessor whose blocks can be made to fail, or to return another length than they got. */
class ScriptedProcessor : public FakeProcessor
{
public:
    void processBuses (const std::vector<audio::Signal32>& inputs, std::vector<audio::Signal32>& outputs, bool bypassed) override;
    bool supportsDifferentLayouts() override { return differentLayouts; }

    void setParameterValue (int index, float value, const void* source, bool notify) override;

    std::atomic<bool> throwInProcess { false };
    std::atomic<bool> throwInSetParameter { false };
    /** Whether a product that must be subnormal came out subnormal in the last block. */
    std::atomic<bool> sawSubnormal { false };
    /** Samples of every output; -1 keeps the input's length. */
    int outputSamples = -1;
    bool differentLayouts = false;
};

/** FakeProcessor whose operations throw on request, as a broken processor would. */
class FailingProcessor : public FakeProcessor
{
public:
    bool prepare (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output) override;
    void reset() override;
    audio::ParameterInfo getParameterInfo (int index) override;
    int getNumInputBuses() override;
    bool hasEditor() override;

    bool failPrepare = false;
    bool failReset = false;
    int failingParameter = -1;
    bool failBuses = false;
    bool failEditor = false;
};

/** Counts what a processor tells its listeners. */
class ProcessorEventCounts : public audio::BaseAudioProcessor::Listener
{
public:
    explicit ProcessorEventCounts (audio::BaseAudioProcessor& processor);
    ~ProcessorEventCounts() override;

    void processorStateChanged() override { ++stateChanges; }
    void ioConfigurationChanged (const audio::SpeakerConfiguration&, const audio::SpeakerConfiguration&) override
    {
        ++configurationChanges;
    }

    int stateChanges = 0;
    int configurationChanges = 0;

private:
    audio::BaseAudioProcessor& processor;
};

/** The framework's GUI side (message manager), fresh data folders, an English system language
    and no translations left over, for every test that makes processor wrappers. */
class WrapperTest : public ::testing::Test
{
protected:
    static constexpr std::uint32_t pluginCode = testPluginCode;

    WrapperTest();
    ~WrapperTest() override;

    /** A wrapper named "Fake Product", version "2.2.1", with one main bus of each channel count
        (0 leaves the bus out). */
    static std::unique_ptr<ProcessorWrapper> makeWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor,
                                                          int inputChannels = 2, int outputChannels = 2);

    /** The settings file all wrappers of makeWrapper share. */
    static juce::File settingsFile();

    juce::ScopedJuceInitialiser_GUI gui;
    TempDataFolders folders;
    ScopedEnvironmentVariable language { "LC_ALL", "en_US.UTF-8" };
};

/** The path (a folder of TempDataFolders) as the juce::File the wrapper's calls take. */
juce::File folderOf (const std::filesystem::path& path);

/** Writes the text to the file, making its folder first; fails the test when either fails. */
void writeTextFile (const juce::File& file, const juce::String& text);

/** A translation file with one entry "Hello" -> translation. */
juce::String oneEntryTranslation (const juce::String& translation);

/** A buffer of the channel count filled with a distinct ramp per channel. */
juce::AudioBuffer<float> makeRampBuffer (int numChannels, int numSamples, float start = 0.0f);

} // namespace kelm::test
