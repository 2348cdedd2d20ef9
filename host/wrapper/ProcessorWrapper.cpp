#include "host/wrapper/ProcessorWrapper.h"

#include "framework/properties/UILanguage.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "framework/signal/VectorOps.h"
#include "host/editor/ProcessorEditorWrapper.h"
#include "host/editor/ProcessorUI.h"
#include "host/editor/SharedLookAndFeel.h"
#include "host/wrapper/FailureReport.h"
#include "host/wrapper/ParameterWrapper.h"
#include "host/wrapper/PluginSettingsFile.h"

#include <algorithm>
#include <cstring>

namespace kelm
{

namespace
{
/** The configuration with its speaker list cut or grown to exactly one entry (a missing entry is
    speaker type 0), for preparing a processor while one side of the host has no channels. */
audio::SpeakerConfiguration withOneSpeaker (const audio::SpeakerConfiguration& configuration)
{
    audio::SpeakerConfiguration single (1, configuration.getSampleRate());
    single.setSpeaker (0, configuration.getNumSpeakers() > 0 ? configuration.getSpeakerType (0) : 0);
    single.updateSpeakerDescriptions();
    return single;
}

/** Copies numSamples samples from start of each channel of the buffer into the signal's rows,
    which must be at least as many and as long. */
void copyBufferIntoSignal (const juce::AudioBuffer<float>& buffer, int start, audio::Signal32& signal, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        audio::copyFloats (buffer.getReadPointer (channel, start), signal.getWritePointer (channel), numSamples);
}

// Queue chunks are host blocks; a few more than the latency needs cover hosts that split blocks.
constexpr int spareQueuedChunks = 4;
constexpr int spareInputSignals = 2;
} // namespace

//==============================================================================
ProcessorWrapper::ProcessorWrapper (std::shared_ptr<audio::BaseAudioProcessor> wrappedProcessor,
                                    const juce::String& settingsNameToUse, const juce::String& productNameToUse,
                                    std::uint32_t pluginCodeToUse, const juce::String& versionText, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      productName (productNameToUse),
      pluginCode (pluginCodeToUse),
      settingsName (settingsNameToUse),
      majorVersion (versionText.upToFirstOccurrenceOf (".", false, false).getIntValue()),
      versionString (versionText),
      processor (std::move (wrappedProcessor))
{
    runGuarded ("shared look-and-feel", [] { addSharedLookAndFeelUser(); });
    runGuarded ("settings file", [this] { settingsFile = createSettingsFile(); });

    if (processor == nullptr)
    {
        reportFailure ("ProcessorWrapper", "construction", "no processor");
        return;
    }

    runGuarded ("product name",
                [this] { processor->setValue (audio::BaseAudioProcessor::productNamePropertyId, settingsName.toStdString()); });
    runGuarded ("localisation", [this] { initialiseLocalisation(); });
    runGuarded ("listener",
                [this]
                {
                    processor->addListener (this);
                    processorInputChannels.store (processor->getInputConfiguration().getNumSpeakers());
                    tailSeconds.store (processor->getTailSeconds());
                });
    runGuarded ("parameters", [this] { registerParameters(); });
    runGuarded ("programs",
                [this]
                {
                    // Fixed for the instance's life: hosts cache the count.
                    if (auto* manager = getSettingsManager())
                        programCount = std::max (manager->getNumPresets(), 0);
                });
    runGuarded ("processor settings", [this] { loadProcessorSettings(); });
}

ProcessorWrapper::~ProcessorWrapper()
{
    runGuarded ("storing the interface language", [this] { storeLanguageIfChanged(); });
    runGuarded ("storing the processor settings", [this] { saveProcessorSettings(); });

    removeSharedLookAndFeelUser();

    if (processor != nullptr)
        runGuarded ("removing the listener", [this] { processor->removeListener (this); });

    outputFifo.clear();
    inputSignals.release();
    queuedSignals.release();
    processor.reset();

    // Deleting the file object saves what is pending. The framework base deletes the parameter
    // wrappers afterwards; the last of them releases the processor.
    settingsFile.reset();
}

void ProcessorWrapper::runGuarded (const char* step, const std::function<void()>& action) noexcept
{
    try
    {
        action();
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", step, exception.what());
    }
}

void ProcessorWrapper::registerParameters()
{
    // Host parameter numbers are the processor's indices in ascending order, holes left out. A
    // parameter that cannot describe itself is left out too; the others still reach the host.
    const int count = processor->getNumParameters();
    for (int index = 0; index < count; ++index)
        if (processor->hasParameter (index))
            runGuarded ("a host parameter", [this, index]
                        { addParameter (std::make_unique<ParameterWrapper> (processor, index, &audioThreadReport).release()); });
}

//==============================================================================
const juce::String ProcessorWrapper::getName() const
{
    return juce::String (companyName) + " " + productName;
}

juce::String ProcessorWrapper::getProductName() const
{
    return productName;
}

//==============================================================================
void ProcessorWrapper::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (processor == nullptr)
        return;

    try
    {
        const int maximumBlock = std::max (maximumExpectedSamplesPerBlock, 1);
        processor->setMaximumBlockSize (maximumExpectedSamplesPerBlock);

        const auto input = channelSetToSpeakerConfiguration (getChannelLayoutOfBus (true, 0), sampleRate);
        const auto output = channelSetToSpeakerConfiguration (getChannelLayoutOfBus (false, 0), sampleRate);

        if (input.getNumSpeakers() == 0 || output.getNumSpeakers() == 0)
        {
            // Nothing will play; the processor only learns a rate and a minimal layout.
            processor->prepare (withOneSpeaker (input), withOneSpeaker (output));
            processorBlockSize = 0;
            processorInputChannels.store (processor->getInputConfiguration().getNumSpeakers());
            prepareBlockBuffers (maximumBlock, 0);
            return;
        }

        // The processor sizes its buffers for the announced block at its prepare: a new size
        // prepares it again, as new speakers or a new rate do.
        if (input != processor->getInputConfiguration() || output != processor->getOutputConfiguration()
            || maximumBlock != processorBlockSize)
        {
            processorBlockSize = 0;
            processor->prepare (input, output);
            processorBlockSize = maximumBlock;
        }
        processorInputChannels.store (processor->getInputConfiguration().getNumSpeakers());

        // What the host set since the processor was last prepared renders from the first block.
        processor->prepareValuesInForce();
        tailSeconds.store (processor->getTailSeconds()); // it may count the prepared block

        const auto latency = processor->getLatency();
        totalLatencySeen = latency.blockLatency + latency.additionalLatency;
        if (totalLatencySeen != getLatencySamples())
            setLatencySamples (totalLatencySeen);

        prepareBlockBuffers (maximumBlock, std::max (latency.blockLatency, blockLatencySeen));

        // The queue starts with the latency the audio path last acted on; when the processor's
        // differs, the first block refills it.
        outputFifo.clear();
        if (blockLatencySeen > 0)
            pushSilence (getTotalNumOutputChannels(), blockLatencySeen);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "prepareToPlay", exception.what());
    }
}

void ProcessorWrapper::prepareBlockBuffers (int maximumBlock, int expectedBlockLatency)
{
    const int inputBusCount = std::max (getBusCount (true), 1);
    int inputChannels = 0;
    for (int bus = 0; bus < inputBusCount; ++bus)
        inputChannels = std::max (inputChannels, getChannelCountOfBus (true, bus));

    const int queueChannels = std::max (getTotalNumOutputChannels(), processor->getOutputConfiguration().getNumSpeakers());
    const int latencyBlocks = expectedBlockLatency > 0 ? expectedBlockLatency / maximumBlock + 1 : 0;

    inputSignals.prepare (spareInputSignals * inputBusCount, inputChannels, maximumBlock, (spareInputSignals + 2) * inputBusCount);
    queuedSignals.prepare (latencyBlocks > 0 ? latencyBlocks + spareQueuedChunks : 0, queueChannels,
                           std::max (maximumBlock, expectedBlockLatency), latencyBlocks + 4 * spareQueuedChunks);
    delayedOutput = audio::Signal32 (queueChannels, maximumBlock);
    sliceLength = maximumBlock;

    // Grow the queue's ring of chunks now; it keeps its size when it is emptied.
    if (latencyBlocks > 0)
        for (int chunk = 0; chunk < latencyBlocks + spareQueuedChunks; ++chunk)
            outputFifo.push (queuedSignals.acquire (queueChannels, 1));
    outputFifo.clear();

    busInputs.assign (static_cast<std::size_t> (inputBusCount), audio::Signal32());
    busOutputs.assign (static_cast<std::size_t> (std::max (getBusCount (false), 1)), audio::Signal32());
}

void ProcessorWrapper::releaseResources() {}

void ProcessorWrapper::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    if (processor != nullptr)
        processor->setNonRealtime (isNonRealtime);
}

void ProcessorWrapper::reset()
{
    if (processor == nullptr)
        return;

    try
    {
        processor->reset();
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "reset", exception.what());
    }
}

//==============================================================================
void ProcessorWrapper::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, false);
}

void ProcessorWrapper::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, true);
}

void ProcessorWrapper::processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    // The framework's portable helper: flush-to-zero and denormals-are-zero for this block only.
    const juce::ScopedNoDenormals noDenormals;

    // Program calls the host makes from inside the block are deferred (setCurrentProgram).
    struct ProcessingThreadMark
    {
        std::atomic<std::thread::id>& mark;
        explicit ProcessingThreadMark (std::atomic<std::thread::id>& m) : mark (m) { mark.store (std::this_thread::get_id()); }
        ~ProcessingThreadMark() { mark.store (std::thread::id()); }
    } const processingMark { processingThread };

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || processor == nullptr)
        return;

    // The plug-in clients pass a buffer with a channel for every bus channel; a host that passes
    // fewer would have the bus views read past its channel list.
    if (buffer.getNumChannels() < std::max (getTotalNumInputChannels(), getTotalNumOutputChannels()))
    {
        buffer.clear();
        return;
    }

    try
    {
        followProcessorLatency();

        // A host whose input bus does not match what the processor was prepared for gets
        // silence rather than a processor reading channels that are not there.
        if (processorInputChannels.load() != getChannelCountOfBus (true, 0))
        {
            buffer.clear();
            return;
        }

        // Hosts send blocks longer than they announced (some at offline bounce, some after
        // changing their buffer size without preparing again). Everything the block road and the
        // processor made at prepare holds the announced size, so a longer block goes through in
        // slices of that size, as though the host had split it.
        const int slice = sliceLength > 0 ? sliceLength : numSamples;
        for (int start = 0; start < numSamples; start += slice)
            processSlice (buffer, start, std::min (slice, numSamples - start), bypassed);
    }
    catch (const std::exception& exception)
    {
        // Written out by the message thread: a stream write is a system call.
        audioThreadReport.noteFailure (exception.what());
        buffer.clear();
    }
}

void ProcessorWrapper::followProcessorLatency()
{
    const auto latency = processor->getLatency();

    const int total = latency.blockLatency + latency.additionalLatency;
    if (total != totalLatencySeen)
    {
        totalLatencySeen = total;
        audioThreadReport.noteLatency (total); // the host hears of it from the message thread
    }

    if (latency.blockLatency != blockLatencySeen)
    {
        // A new latency starts a new queue: what was queued belongs to the old delay.
        blockLatencySeen = latency.blockLatency;
        outputFifo.clear();
        processor->reset();
        if (blockLatencySeen > 0)
            pushSilence (getTotalNumOutputChannels(), blockLatencySeen);
    }
}

void ProcessorWrapper::processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool bypassed)
{
    // The slice's input is read before its output is written; the output covers only the
    // slice, so the input of the slices after it is still the host's.
    const auto output = runProcessor (buffer, start, numSamples, bypassed);

    if (blockLatencySeen < 1)
        writeOutput (buffer, output, start, numSamples);
    else
        writeDelayedOutput (buffer, output, start, numSamples);
}

audio::Signal32 ProcessorWrapper::runProcessor (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool bypassed)
{
    const int inputBusCount = getBusCount (true);

    if (inputBusCount <= 1)
    {
        const auto mainInput = getBusBuffer (buffer, true, 0);
        auto& input = inputSignals.acquire (mainInput.getNumChannels(), numSamples);
        copyBufferIntoSignal (mainInput, start, input, numSamples);
        return processor->process (input, bypassed);
    }

    for (int bus = 0; bus < inputBusCount; ++bus)
    {
        const auto busBuffer = getBusBuffer (buffer, true, bus);
        auto& input = inputSignals.acquire (busBuffer.getNumChannels(), numSamples);
        copyBufferIntoSignal (busBuffer, start, input, numSamples);
        busInputs[static_cast<std::size_t> (bus)] = input;
    }
    processor->processBuses (busInputs, busOutputs, bypassed);

    // Let go of every share, so that the pooled inputs are free again for the next block.
    auto output = busOutputs.empty() ? audio::Signal32() : busOutputs.front();
    for (auto& signal : busInputs)
        signal = audio::Signal32();
    for (auto& signal : busOutputs)
        signal = audio::Signal32();
    return output;
}

void ProcessorWrapper::writeOutput (juce::AudioBuffer<float>& buffer, const audio::Signal32& output, int start, int numSamples)
{
    // A short output ends in zeros, a long one is cut to the slice; bus channels that the output
    // has no channel for are silent.
    auto mainOutput = getBusBuffer (buffer, false, 0);
    const int copied = std::min (output.getNumSamples(), numSamples);

    for (int channel = 0; channel < mainOutput.getNumChannels(); ++channel)
    {
        const float* source = channel < output.getNumChannels() ? output.getReadPointer (channel) : nullptr;
        const int available = source != nullptr ? copied : 0;

        if (available > 0)
            audio::copyFloats (source, mainOutput.getWritePointer (channel, start), available);
        if (available < numSamples)
            mainOutput.clear (channel, start + available, numSamples - available);
    }
}

void ProcessorWrapper::writeDelayedOutput (juce::AudioBuffer<float>& buffer, const audio::Signal32& output, int start,
                                           int numSamples)
{
    // The queue gets its own copy, so that it never holds a buffer the processor writes again.
    if (! output.isEmpty())
    {
        auto& chunk = queuedSignals.acquire (output.getNumChannels(), output.getNumSamples());
        chunk.copyFrom (0, output);
        outputFifo.push (chunk);
    }

    if (outputFifo.getNumSamples() < numSamples || outputFifo.getNumChannels() <= 0)
    {
        getBusBuffer (buffer, false, 0).clear (start, numSamples);
        return;
    }

    delayedOutput.setSize (outputFifo.getNumChannels(), numSamples);
    outputFifo.popInto (delayedOutput);
    writeOutput (buffer, delayedOutput, start, numSamples);
}

void ProcessorWrapper::pushSilence (int numChannels, int numSamples)
{
    auto& silence = queuedSignals.acquire (numChannels, numSamples);
    silence.clear();
    outputFifo.push (silence);
}

//==============================================================================
juce::AudioProcessorEditor* ProcessorWrapper::createEditor()
{
    if (processor == nullptr)
        return nullptr;

    try
    {
        // Every window of the module draws with the shared theme while an editor is open.
        if (auto* lookAndFeel = sharedLookAndFeel())
            juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);

        // A processor without an editor gives none; hosts handle a missing editor.
        std::unique_ptr<audio::ProcessorUI> ui (processor->createEditor());
        if (ui == nullptr)
            return nullptr;

        PropertyNameList persistentProperties;
        ui->getPersistentProperties (persistentProperties);
        loadEditorSettings (*ui, persistentProperties);

        return new ProcessorEditorWrapper (std::move (ui), *this);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "createEditor", exception.what());
        return nullptr;
    }
}

bool ProcessorWrapper::hasEditor() const
{
    try
    {
        return processor != nullptr && processor->hasEditor();
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "hasEditor", exception.what());
        return false;
    }
}

//==============================================================================
void ProcessorWrapper::updateTrackProperties (const TrackProperties& properties)
{
    if (processor == nullptr)
        return;

    runGuarded ("track properties",
                [this, &properties]
                {
                    // The framework gives an empty name and transparent black when the host does
                    // not tell.
                    processor->setValue (audio::BaseAudioProcessor::trackNamePropertyId, properties.name.toStdString());
                    processor->setValue (audio::BaseAudioProcessor::trackColourPropertyId,
                                         static_cast<unsigned int> (properties.colour.getARGB()), true);
                });
}

juce::pointer_sized_int ProcessorWrapper::handleVstPluginCanDo (juce::int32, juce::pointer_sized_int, void* ptr, float)
{
    static constexpr char channelCountNotifications[] = "wantsChannelCountNotifications";
    const auto* text = static_cast<const char*> (ptr);
    return text != nullptr && std::strcmp (text, channelCountNotifications) == 0 ? 1 : 0;
}

juce::pointer_sized_int ProcessorWrapper::handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}

//==============================================================================
void ProcessorWrapper::ioConfigurationChanged (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration&)
{
    processorInputChannels.store (input.getNumSpeakers());
}

void ProcessorWrapper::processorStateChanged()
{
    // A new program or state may change how long the processor rings on: kept for hosts to
    // read when they need it, on any thread.
    try
    {
        tailSeconds.store (processor->getTailSeconds());
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "tail", exception.what());
    }
}

ProcessorSettingsManager* ProcessorWrapper::getSettingsManager() const
{
    return dynamic_cast<ProcessorSettingsManager*> (processor.get());
}

//==============================================================================
audio::Signal32 audioBufferToSignal (const juce::AudioBuffer<float>& buffer)
{
    audio::Signal32 signal (buffer.getNumChannels(), buffer.getNumSamples());
    copyBufferIntoSignal (buffer, 0, signal, buffer.getNumSamples());
    return signal;
}

} // namespace kelm
