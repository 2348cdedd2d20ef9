#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kelm
{

/** Carries a latency that changes on the audio thread, or on any other, to the host, on the
    message thread. Telling the host (juce::AudioProcessor::setLatencySamples) takes the
    framework's listener lock and calls into the host, which the audio thread must not do; so
    the other threads only note the latency, and a timer on the message thread reports the
    newest one noted.

    Threads: construction and destruction on the message thread (they start and stop the timer);
    noteLatency on any thread, lock-free and allocation-free; deliver on the message thread. */
class HostChangeReport : private juce::Timer
{
public:
    /** How often the message thread looks for a noted change. */
    static constexpr int intervalMilliseconds = 50;

    explicit HostChangeReport (juce::AudioProcessor& processor);
    ~HostChangeReport() override;

    HostChangeReport (const HostChangeReport&) = delete;
    HostChangeReport& operator= (const HostChangeReport&) = delete;

    /** Remembers samples as the latency to report; a later note replaces an earlier one not yet
        reported. */
    void noteLatency (int samples) noexcept { notedLatency.store (samples); }

    /** Reports the latency noted last, when there is one and it differs from the processor's. */
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor;
    std::atomic<int> notedLatency { -1 }; // -1: nothing to report
};

} // namespace kelm
