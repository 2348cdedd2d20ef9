#pragma once

#include "host/wrapper/FailureReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kelm
{

/** Carries what the audio thread learns to the message thread, which acts on it: a changed
    latency, which the host must be told of, and a failed block, whose text goes to the standard
    error stream. Telling the host (juce::AudioProcessor::setLatencySamples) takes the
    framework's listener lock and calls into the host, and writing a stream is a system call
    under the stream's lock, neither of which the audio thread may do; so it only notes them,
    and a timer on the message thread reports the newest latency and the waiting failure.

    Threads: construction and destruction on the message thread (they start and stop the timer;
    the destructor writes out a failure still waiting); noteLatency and noteFailure on any
    thread, lock-free, allocation-free and without a system call; deliver on the message thread. */
class AudioThreadReport : private juce::Timer
{
public:
    /** How often the message thread looks for a noted change. */
    static constexpr int intervalMilliseconds = 50;

    explicit AudioThreadReport (juce::AudioProcessor& processor);
    ~AudioThreadReport() override;

    AudioThreadReport (const AudioThreadReport&) = delete;
    AudioThreadReport& operator= (const AudioThreadReport&) = delete;

    /** Remembers samples as the latency to report; a later note replaces an earlier one not yet
        reported. */
    void noteLatency (int samples) noexcept { notedLatency.store (samples); }

    /** Remembers the failure's text (see PendingFailure: cut to its record, and dropped while
        another waits). */
    void noteFailure (const char* what) noexcept { failure.note (what); }

    /** Reports the latency noted last, when there is one and it differs from the processor's,
        and writes out the waiting failure. */
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor;
    std::atomic<int> notedLatency { -1 }; // -1: nothing to report
    PendingFailure failure;
};

} // namespace kelm
