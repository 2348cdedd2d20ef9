#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/properties/PropertyNameList.h"
#include "framework/signal/SignalFifo.h"
#include "framework/signal/SignalPool.h"
#include "host/wrapper/AudioThreadReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm
{

class PluginSettingsFile;
class ProcessorSettingsManager;

namespace files
{
class InputStream;
}

/** The juce::AudioProcessor that the framework's plug-in clients (VST3, VST2) talk to. It
    wraps one processor, shared with every host parameter (ParameterWrapper) and the editor, and
    knows nothing of the product: a product binding passes names, plug-in code, version, buses and
    the channel limit.

    - Life cycle and block road: ProcessorWrapper.cpp. Bus layouts and host rules:
      ProcessorWrapperBuses.cpp. State chunk and host programs: ProcessorWrapperState.cpp.
      Settings file and localisation: ProcessorWrapperSettings.cpp.
    - Nothing here throws into the host: every host callback catches std::exception and degrades
      (a silent block, a refused layout or chunk, an empty answer) and reports the text on the
      standard error stream; a failed block's text is written by the message thread.

    Threads:
    - Construction and destruction run on the thread on which the host creates and deletes the
      instance (normally its message thread); state, program and layout calls on the host's
      message or worker threads.
    - processBlock and processBlockBypassed run on the host's audio thread. They allocate nothing,
      take no lock and make no system call once prepareToPlay has made the buffers for the
      prepared block size (a block that fails notes its text for the message thread to write); a
      host block longer than that size goes to the processor in slices of at most that size, with
      the output the host would have had from splitting the block itself. The block in
      which the processor's latency differs from the last one seen resets the processor and
      notes the new latency, which a timer on the message thread reports to the host (telling
      the host takes JUCE's listener lock). The host does not run prepareToPlay and a block at
      the same time, so the wrapper has no lock of its own.
    - As a listener of its processor the wrapper notes the prepared input channel count
      (ioConfigurationChanged, on the preparing thread) and, when the processor's state changed
      (processorStateChanged: a program, preset or state restore, on the thread that made it,
      the audio thread included), its tail, which hosts read when they need it: no host is told
      of a new tail, since a VST3 host would stop and restart the playing plug-in for it. Every
      other notification is ignored, so parameter changes on the audio thread cost nothing here. */
class ProcessorWrapper : public juce::AudioProcessor, public audio::BaseAudioProcessor::Listener, public juce::VSTCallbackHandler
{
public:
    /** The first four bytes of every state chunk: "MLEK" on disk, little-endian. */
    static constexpr std::uint32_t stateChunkMagic = 0x4B454C4Du;
    /** Marks the program name at the end of a chunk written by older versions (name up to a 0
        byte); read, never written. */
    static constexpr std::uint64_t legacyProgramNameTag = 0x8704AF4A0943473Eull;
    /** Marks the program name at the end of a chunk (byte count, then UTF-8 bytes). */
    static constexpr std::uint64_t programNameTag = 0x8704AF4A0943473Full;
    /** Host program changes this soon after a state restore are ignored: hosts re-send the
        program they stored after the chunk, which would overwrite the restored settings. */
    static constexpr std::uint32_t programChangeGuardMilliseconds = 200;
    /** Channels per main bus unless the product binding sets a limit of its own. */
    static constexpr int defaultMaxChannelsPerBus = 14;
    /** Prefixes the product name in getName and names the settings and translation folders. */
    static constexpr const char* companyName = "Kelm Digital";

    /** The framework's bus description, public here so that whoever makes a wrapper can build
        one. */
    using juce::AudioProcessor::BusesProperties;

    /** Reads the framework's millisecond counter (replaceable for tests). */
    using MillisecondClock = std::function<std::uint32_t()>;

    /** Builds the framework processor with buses, counts a user of the shared look-and-feel,
        opens the per-user settings file, gives the processor settingsName as its product name
        (property 6), sets up the interface language and translations, registers one host
        parameter per processor parameter in index order (holes left out) and restores the
        processor's persistent settings. A step that fails is reported on the standard error
        stream and skipped; the constructor itself does not throw.

        pluginCode: the four-character code written into state chunks ("OMB2" read as a
        big-endian character constant is 0x4F4D4232). versionString: "major.minor.patch". */
    ProcessorWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor, const juce::String& settingsName,
                      const juce::String& productName, std::uint32_t pluginCode, const juce::String& versionString,
                      const BusesProperties& buses);

    /** Stores the interface language and the processor's persistent settings when they changed
        during the instance's life, releases the shared look-and-feel and saves the settings
        file. */
    ~ProcessorWrapper() override;

    //==============================================================================
    // Identity.

    /** "Kelm Digital " + the product name. */
    const juce::String getName() const override;
    virtual juce::String getProductName() const;
    const juce::String& getSettingsName() const noexcept { return settingsName; }
    std::uint32_t getPluginCode() const noexcept { return pluginCode; }
    const juce::String& getVersionString() const noexcept { return versionString; }
    /** The integer value of the version text before its first ".". */
    int getMajorVersion() const noexcept { return majorVersion; }
    /** major x 65536 + minor x 256 + patch (a missing or non-numeric part counts 0). */
    std::uint32_t getVersionNumber() const;

    /** The wrapped processor (a new share). */
    std::shared_ptr<audio::BaseAudioProcessor> getProcessor() const { return processor; }

    //==============================================================================
    // Playback (ProcessorWrapper.cpp).

    /** Gives the processor the block size and the speaker configurations of the main buses,
        prepares it again only when they or the block size changed, resets it and builds what
        the values set since call for (prepareValuesInForce), reports its
        latency and makes every buffer the block road needs. Allocates. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** One block through the processor, in slices of at most the prepared block size. Host
        audio thread; denormals flushed for the block; allocates nothing and takes no lock after
        prepareToPlay, but in a block whose latency changed (see the class comment). The event
        buffer is ignored. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& events) override;

    /** As processBlock, with the bypass flag that the processor receives (it renders the
        bypassed block itself). */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& events) override;

    /** The processor's reset (errors are reported, not thrown). Any thread, the processing
        thread included (JUCE's VST3 client resets when the host stops processing): the
        processor only marks its state for the next block to clear, allocating nothing and
        waiting for nothing. */
    void reset() override;

    /** Kept by the framework and passed on to the processor. Whichever thread the host uses
        (the VST3 client calls it before every block); lock-free. */
    void setNonRealtime (bool isNonRealtime) noexcept override;

    /** The processor's tail (BaseAudioProcessor::getTailSeconds) as the wrapper last read it: at
        construction, at prepare and after every change of the processor's state. Any thread;
        lock-free (hosts ask from their message, audio or worker threads). */
    double getTailLengthSeconds() const override { return tailSeconds.load(); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    //==============================================================================
    // Editor: createEditor wraps the processor's ProcessorUI in a ProcessorEditorWrapper; a
    // processor without an editor gives none (null, never an exception).

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    // Host programs and state (ProcessorWrapperState.cpp). Programs are the entries of the
    // processor's preset list (its ProcessorSettingsManager, Reset at index 0); a processor
    // without a settings manager has none.

    /** The number of preset-list entries when the wrapper was made: fixed for the instance's life,
        as hosts cache it. Later presets are reached through the editor. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Has the preset selected (with an undo snapshot), unless a state was restored less than
        programChangeGuardMilliseconds ago. On any thread but one inside processBlock the preset
        is selected before the call returns, so that a host that reads the parameters or the
        state right after it reads the new program (waits for the settings lock, may read a
        file). From inside processBlock nothing waits and no file is read: the message thread
        selects the preset later (the newest request, when several arrive first). */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Both write the state chunk (getCurrentProgramStateInformation replaces the block). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;

    /** Both read a state chunk and stamp the restore time, also when the chunk was refused. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** Writes the chunk: magic, plug-in code and version (4 bytes each, little-endian), the
        processor state block, programNameTag and the current program name (4-byte byte count,
        UTF-8 bytes). False, with nothing written, when the processor cannot write its block. */
    bool writeStateChunk (juce::MemoryOutputStream& output);

    /** Reads a chunk. The bytes come from outside (projects get corrupted, truncated, edited):
        false, with the processor and its program name untouched, for a chunk shorter than its
        header, with another magic or plug-in code, or whose state block or name is malformed. */
    bool readStateChunk (juce::InputStream& input);

    /** Reads the processor state block and the program name from the stream's position (just
        after the header). Checks everything first and applies nothing when something is
        malformed (false); then the processor reads its block and the name becomes the current
        preset name. A derived wrapper that reads another layout overrides this. */
    virtual bool readProcessorState (std::shared_ptr<files::InputStream> stream, std::uint32_t versionNumber);

    //==============================================================================
    // Bus layouts and host rules (ProcessorWrapperBuses.cpp).

    /** Only layouts within the processor's bus counts and the channel limit (lowered by host
        rules), both main buses active, equal main layouts unless the processor supports different
        ones (never in hosts named "live"), no ambisonic set and at least one positional channel
        on each side. Called by the plug-in clients on any host thread; changes nothing. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void setMaxChannelsPerBus (int channels) noexcept { maxChannelsPerBus.store (channels); }
    int getMaxChannelsPerBus() const noexcept { return maxChannelsPerBus.load(); }

    /** The host application's full path: the override when one is set, else the platform's. */
    juce::String getHostPath() const;
    /** The host's executable file name without its extension (e.g. "Resolve"). */
    juce::String getHostName() const;
    /** Replaces the host path that the host rules look at (tests; an empty path restores the
        platform's). Set it before the host asks for layouts. */
    void setHostPathOverride (const juce::String& fullPath);

    //==============================================================================
    // Per-user settings and localisation (ProcessorWrapperSettings.cpp). The thread that creates
    // the instance and the message thread.

    /** Stores the editor's persistent properties (names and ids from the UI) under
        "<processor name>-Settings" as a "UI-SETTINGS" element, unless they are what
        loadEditorSettings left in place (then another instance's newer ones survive). */
    void saveEditorSettings (const PropertyContainer& uiSettings, const PropertyNameList& persistentProperties);

    /** Applies the stored "UI-SETTINGS" element to the UI's existing values: each child whose tag
        is a persistent name is parsed into that property's value and announced (the UI's
        propertyChanged and its listeners). A child that fails is skipped. */
    void loadEditorSettings (PropertyContainer& uiSettings, const PropertyNameList& persistentProperties);

    /** The same for the processor's persistent settings (the list its settings manager
        registers) under "<processor name>-Processor-Settings", element "PROCESSOR-SETTINGS":
        loaded by the constructor, saved by the destructor when they changed. Nothing without a
        settings manager or with an empty list. */
    void saveProcessorSettings();
    void loadProcessorSettings();

    /** The settings file (null when it could not be made). */
    PluginSettingsFile* getSettingsFile() const noexcept { return settingsFile.get(); }

    /** The settings file's name without its suffix: settingsName without " " and ":", with the
        major version appended first when settingsName does not end in a letter or digit. */
    static juce::String getSettingsApplicationName (const juce::String& settingsName, int majorVersion);

    /** <per-user data folder>/Kelm Digital/<application name>.prop */
    static juce::File getSettingsFileLocation (const juce::String& settingsName, int majorVersion);

    //==============================================================================
    // Host track properties and VST2 answers (ProcessorWrapper.cpp).

    /** Track name to processor property 8, colour (ARGB) to property 9, with notification; a host
        without name or colour gives "" and 0. */
    void updateTrackProperties (const TrackProperties& properties) override;

    /** 1 for exactly "wantsChannelCountNotifications", else 0. */
    juce::pointer_sized_int handleVstPluginCanDo (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;
    /** 0 for every call. */
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr,
                                                           float opt) override;

    //==============================================================================
    /** Replaces the clock of the restore guard (tests); an empty function restores the
        framework's millisecond counter. */
    void setMillisecondClock (MillisecondClock clock);

    // BaseAudioProcessor::Listener
    void ioConfigurationChanged (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output) override;
    void processorStateChanged() override;

protected:
    /** The processor's settings manager (a dynamic cast), or null. */
    ProcessorSettingsManager* getSettingsManager() const;

private:
    void runGuarded (const char* step, const std::function<void()>& action) noexcept;
    void prepareBlockBuffers (int maximumBlock, int expectedBlockLatency);
    void processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void followProcessorLatency();
    /** The samples from start of the host buffer through the processor and back into it. */
    void processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool bypassed);
    audio::Signal32 runProcessor (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool bypassed);
    void writeOutput (juce::AudioBuffer<float>& buffer, const audio::Signal32& output, int start, int numSamples);
    void writeDelayedOutput (juce::AudioBuffer<float>& buffer, const audio::Signal32& output, int start, int numSamples);
    void pushSilence (int numChannels, int numSamples);
    void registerParameters();
    void restoreChunk (const void* data, int sizeInBytes) noexcept;
    std::uint32_t readClock() const;

    std::unique_ptr<PluginSettingsFile> createSettingsFile() const;
    void initialiseLocalisation();
    void storeLanguageIfChanged();
    juce::String getSettingsKeyPrefix() const;
    void saveSettingsElement (const juce::String& key, const juce::String& tag, const PropertyContainer& container,
                              const PropertyNameList& names);
    void loadSettingsElement (const juce::String& key, const juce::String& tag, PropertyContainer& container,
                              const PropertyNameList& names);
    /** The processor's settings that the settings file keeps: none without a processor, a
        settings manager or a settings file. */
    PropertyNameList getStoredProcessorSettings() const;

    std::unique_ptr<PluginSettingsFile> settingsFile;
    juce::String productName;
    std::uint32_t pluginCode = 0;
    juce::String settingsName;
    int majorVersion = 0;
    juce::String versionString;
    std::atomic<int> maxChannelsPerBus { defaultMaxChannelsPerBus };
    std::atomic<std::uint32_t> lastStateLoadTime { 0 };
    std::atomic<bool> stateRestored { false };
    // The thread inside processBlock right now (none outside a block): a program call it makes
    // is carried out later, since selecting a preset allocates, waits and reads files.
    std::atomic<std::thread::id> processingThread {};
    int blockLatencySeen = 0;
    int totalLatencySeen = 0;
    AudioThreadReport audioThreadReport { *this };
    std::atomic<double> tailSeconds { 0.0 }; // the processor's, as getTailLengthSeconds says
    std::shared_ptr<audio::BaseAudioProcessor> processor;
    audio::SignalFifo outputFifo;

    // Fixed at construction: hosts cache the program count.
    int programCount = 0;
    // The processor's prepared input channel count, kept here so that a block need not copy the
    // configuration to compare it with the host's bus.
    std::atomic<int> processorInputChannels { 0 };

    // The block size the processor was last prepared for (0: none, or a side without channels).
    int processorBlockSize = 0;
    // The longest piece of a host block that goes to the processor at once: the block size
    // announced at prepare, for which every buffer below is made (0 before the first prepare).
    int sliceLength = 0;

    // Buffers of the block road, made at prepare.
    audio::SignalPool inputSignals;  // host input copies handed to the processor
    audio::SignalPool queuedSignals; // copies of the output (and silence) queued for latency
    audio::Signal32 delayedOutput;   // one block taken from the queue
    std::vector<audio::Signal32> busInputs;
    std::vector<audio::Signal32> busOutputs;

    juce::String hostPathOverride;
    MillisecondClock millisecondClock;

    // What this instance started with: the interface language, and per settings key the element
    // its owner held after loading. Only what differs at saving time is written, so that
    // instances sharing the settings file keep each other's changes.
    std::string languageAtStart;
    std::map<juce::String, juce::String> settingsAtLoad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorWrapper)
};

/** The speakers of a framework channel set: the default layout for its channel count at the
    sample rate, then each channel's speaker type from its framework type (left 2, right 3,
    centre 4, LFE 5, surrounds 6 and 7, ..., top side 20 and 21; any other type 0). */
audio::SpeakerConfiguration channelSetToSpeakerConfiguration (const juce::AudioChannelSet& channels, double sampleRate);

/** A new signal of the buffer's channel and sample counts holding a copy of every channel.
    Allocates. */
audio::Signal32 audioBufferToSignal (const juce::AudioBuffer<float>& buffer);

/** The host name of a full path: the part after the last "/" or "\", up to its last "." (all of
    it when it has none). */
juce::String hostNameFromPath (const juce::String& fullPath);

/** The language code for a system language "lang-REGION": "zh" becomes "zh-hant" for the
    regions HK, TW and MO and "zh-hans" otherwise (any letter case); any other language is its
    language part unchanged ("de-AT" gives "de", "ja-JP" gives "ja"). */
std::string languageCodeForSystemLanguage (const std::string& systemLanguage);

/** True for the interface languages' own codes ("en", "de", "fr", "es", "it", "zh-hans",
    "zh-hant", "jp"), compared exactly. Only these may become part of a file name. */
bool isKnownLanguageCode (const std::string& code);

/** <common data folder>/Kelm Digital/<name, ":" as " ">/Localization/<name without " " and
    ":">_<code>.loc, for a known language code; an invalid juce::File for any other code. */
juce::File getLocalisationFile (const juce::String& name, const std::string& languageCode);

} // namespace kelm
