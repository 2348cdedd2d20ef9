#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <string>
#include <vector>

namespace kelm::test
{

/** Listens to a plug-in's processor as a host that records automation does, and keeps what it
    hears, in order: change gesture begins and ends and value changes of every host parameter.

    A host pairs the begin and end of each parameter's gesture and records only the values that
    arrive between them; findFaults names every place where the recording breaks that rule.

    Any thread: a preset loaded off the message thread is recorded too. The plug-in tells its
    host from its message thread; read on that thread, the recording first delivers the
    messages waiting there, so that it holds what a host would have heard by then. */
class RecordingHostListener : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        end,
        value
    };

    struct Event
    {
        Kind kind;
        int parameter; ///< the host's parameter index
        float value;   ///< normalised; 0 for begin and end
    };

    /** Starts listening to the processor, which must outlive this listener. */
    explicit RecordingHostListener (juce::AudioProcessor& processor);
    ~RecordingHostListener() override;

    RecordingHostListener (const RecordingHostListener&) = delete;
    RecordingHostListener& operator= (const RecordingHostListener&) = delete;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    std::vector<Event> getEvents() const;
    void clear();

    /** One text per fault, naming the parameter: a begin while its gesture is open, an end with
        none open, a value outside a gesture, a gesture still open at the end of the recording.
        Empty when a host would have recorded everything. */
    std::vector<std::string> findFaults() const;

    /** The events of one host parameter as text: "begin", "end" and "value 0.25" (two
        decimals), in order. */
    std::vector<std::string> describe (int parameter) const;

    /** How many gestures of the parameter began. */
    int countBegins (int parameter) const;

    /** The host index of the parameter with that name; -1 when there is none. */
    int findParameter (const juce::String& name) const;

private:
    void hearPending() const;
    void record (Kind kind, int parameter, float value);
    juce::String nameOf (int parameter) const;

    juce::AudioProcessor& processor;
    mutable std::mutex lock;
    std::vector<Event> events;
};

} // namespace kelm::test
