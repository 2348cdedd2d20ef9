#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kelm
{

/** Carries what changes on the audio thread, or on any other, to the host, on the message
    thread: the latency, and the tail that getTailLengthSeconds answers. Telling the host
    (juce::AudioProcessor::setLatencySamples, updateHostDisplay) takes the framework's listener
    lock and calls into the host, which the audio thread must not do; so the other threads only
    note values, and a timer on the message thread reports the newest ones noted.

    Threads: construction and destruction on the message thread (they start and stop the timer);
    noteLatency, noteTail, setTail and getTailSeconds on any thread, lock-free and allocation-free;
    deliver on the message thread. */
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

    /** Makes seconds the tail; when it differs from the tail before, the host is told. */
    void noteTail (double seconds) noexcept;

    /** Makes seconds the tail without telling the host: at construction, and at prepare, after
        which hosts read the tail anyway. */
    void setTail (double seconds) noexcept { tailSeconds.store (seconds); }

    double getTailSeconds() const noexcept { return tailSeconds.load(); }

    /** Reports the latency noted last, when there is one and it differs from the processor's,
        and a changed tail. */
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor;
    std::atomic<int> notedLatency { -1 }; // -1: nothing to report
    std::atomic<double> tailSeconds { 0.0 };
    std::atomic<bool> tailChanged { false };
};

} // namespace kelm
