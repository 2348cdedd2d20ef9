#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kelm
{

/** Carries a latency that the audio thread finds changed to the host, on the message thread.
    Telling the host (juce::AudioProcessor::setLatencySamples) takes the framework's listener lock
    and calls into the host, which the audio thread must not do; so the audio thread only notes
    the value, and a timer on the message thread reports the newest one noted.

    Threads: construction and destruction on the message thread (they start and stop the timer);
    note on any thread, lock-free and allocation-free; deliver on the message thread. */
class HostLatencyReport : private juce::Timer
{
public:
    /** How often the message thread looks for a noted latency. */
    static constexpr int intervalMilliseconds = 50;

    explicit HostLatencyReport (juce::AudioProcessor& processor);
    ~HostLatencyReport() override;

    HostLatencyReport (const HostLatencyReport&) = delete;
    HostLatencyReport& operator= (const HostLatencyReport&) = delete;

    /** Remembers samples as the latency to report; a later note replaces an earlier one not yet
        reported. */
    void note (int samples) noexcept { noted.store (samples); }

    /** Reports the latency noted last, when there is one and it differs from the processor's. */
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor;
    std::atomic<int> noted { -1 }; // -1: nothing to report
};

} // namespace kelm
