#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/ProcessorParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kelm
{

/** The host's view of one processor parameter. The processor wrapper makes one per existing
    parameter and hands it to the framework, which owns it; each holds a share of the processor.

    The parameter's range maps onto the host's 0 to 1 linearly, or on base-10 logarithms for
    logarithmic parameters (which need a minimum above 0). Host changes go to the processor with
    this wrapper as their source, so they are not echoed back. Changes made by others reach the
    host only inside a change gesture (editor controls, preset documents applied as gestures);
    values set outside one (program buttons, state restore) do not.

    Gestures nest at the processor (a preset applied as gestures while an editor control holds
    one open) but never at the host: the wrapper counts the open gestures of its parameter and
    tells the host only of the first begin and the last end. An end with no gesture open is
    dropped, so the host never sees an end without its begin.

    Threads: hosts call the juce::AudioProcessorParameter operations from any thread (automation
    on the audio thread). As a processor listener the wrapper runs on the thread that changed the
    parameter: for another index, or its own changes, it returns at once, so host automation on
    the audio thread costs a comparison here; only changes inside gestures reach the host.

    The host hears of them from the message thread, never from the thread that made the change:
    that thread may hold locks of ours (the settings lock through a preset load, a host's program
    or state call), and a host may take a lock of its own in its automation and gesture
    callbacks while it waits, holding that lock, for one of ours. Each begin, value and end joins
    the outbox under outboxLock, together with the change of the gesture count, so the host hears
    them in the order of the count, from whichever threads they came; the message thread delivers
    them with no lock of ours held, every value as it came (hosts record them). The audio
    thread only reads the count. The cached description is rewritten only when a new
    layout changed it (ioConfigurationChanged, on the preparing thread). */
class AudioThreadReport;

class ParameterWrapper : public juce::AudioProcessorParameter, public audio::BaseAudioProcessor::Listener
{
public:
    /** The framework's step count for continuous parameters. */
    static constexpr int continuousSteps = 0x7FFFFFFF;

    /** Discrete parameters with more values than this are not searched for a value's text. */
    static constexpr int maximumTextSearchSteps = 4096;

    /** Takes a share of the processor, reads the parameter's description and listens to the
        processor. A failure of getValue or setValue, which hosts call on the audio thread too,
        is noted in the owner's report for the message thread to write out (written at once
        without one). */
    ParameterWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor, int index, AudioThreadReport* report = nullptr);
    ~ParameterWrapper() override;

    ParameterWrapper (const ParameterWrapper&) = delete;
    ParameterWrapper& operator= (const ParameterWrapper&) = delete;

    /** The processor's index of the parameter (the host's numbering leaves holes out). */
    int getProcessorIndex() const noexcept { return index; }

    /** Reads the description and range again; the cache changes only when they differ. */
    void refreshParameterInfo();

    /** Value to 0..1: (v - minimum) / (maximum - minimum), on log10 (v) for logarithmic ones. */
    float toNormalised (float value) const;

    /** 0..1 to value, the reverse of toNormalised. */
    float fromNormalised (float normalised) const;

    /** The value that setValue (normalised) leaves the processor with. */
    float appliedValue (float normalised) const;

    //==============================================================================
    // juce::AudioProcessorParameter. None of them throws.

    float getValue() const override;
    /** Sets the processor's value (with this wrapper as source, listeners told). */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    /** The name, cut to maximumStringLength characters (empty for 0 or less). */
    juce::String getName (int maximumStringLength) const override;
    /** The unit. */
    juce::String getLabel() const override;
    /** round (maximum - minimum) + 1 for a discrete parameter, else continuousSteps. */
    int getNumSteps() const override;
    bool isDiscrete() const override;
    /** The processor's text for the value that setting this one applies (held within the
        range; a NaN leaves the current value), cut to maximumStringLength characters when that
        is above 0. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** A discrete parameter's value whose text is the given text (ignoring case and surrounding
        blanks: "hall" finds "Hall"); otherwise the text's leading number, exponent included, as
        the editor's value boxes read it (readLeadingNumber), and the current value for a text
        without one. Normalised and kept within 0..1. */
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    //==============================================================================
    // BaseAudioProcessor::Listener
    void parameterChanged (int changedIndex, float value, const void* source) override;
    /** Any thread but the audio thread; waits only for the outbox lock (never held while the
        host is called). */
    void parameterGestureBegan (int changedIndex) override;
    /** Any thread but the audio thread; waits as parameterGestureBegan. */
    void parameterGestureEnded (int changedIndex) override;
    void ioConfigurationChanged (const audio::SpeakerConfiguration& input, const audio::SpeakerConfiguration& output) override;

private:
    /** One message for the host, as it joined the outbox. */
    struct HostMessage
    {
        enum class Kind
        {
            gestureBegin,
            value,
            gestureEnd
        };
        Kind kind;
        float normalisedValue;
    };

    /** Delivers the outbox on the message thread. */
    class Delivery : public juce::AsyncUpdater
    {
    public:
        explicit Delivery (ParameterWrapper& owner) : wrapper (owner) {}
        ~Delivery() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { wrapper.deliverHostMessages(); }

    private:
        ParameterWrapper& wrapper;
    };

    /** Appends the message and has the message thread deliver it; outbox lock held. */
    void post (HostMessage message);
    /** Sends what the outbox holds, in order, with no lock held. Message thread. */
    void deliverHostMessages();

    static bool sameDescription (const audio::ParameterInfo& a, const audio::ParameterInfo& b);
    void reportFromAnyThread (const char* operation, const char* what) const noexcept;

    std::shared_ptr<audio::BaseAudioProcessor> processor;
    AudioThreadReport* const audioThreadReport;
    const int index;
    std::atomic<float> minimum { 0.0f };
    std::atomic<float> maximum { 0.0f };
    audio::ParameterInfo info;
    std::atomic<int> openGestures { 0 }; ///< gestures of this parameter open at the processor
    std::mutex outboxLock;               ///< the outbox, and the count's changes with their messages
    std::vector<HostMessage> outbox;     ///< for the host, oldest first
    std::vector<HostMessage> delivering; ///< the message thread's copy while it sends
    Delivery delivery { *this };         ///< last: goes first, so no delivery outlives the rest
};

} // namespace kelm
