#pragma once

#include <chrono>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (Linux): runs one queued message, or returns false
// when none is waiting. Modal loops are off in this build, so tests pump messages through it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kelm::test
{

/** Delivers every message already waiting in the framework's message queue (Linux), and those
    that their delivery posts (up to ten thousand), on the calling thread, which must be the
    message thread; returns how many were delivered. Waits for nothing: a message posted by another thread after the
    queue ran empty stays for the next call. A timer posts its callback only once its thread
    finds it due: drive a timer by calling its callback. */
int deliverQueuedMessages();

/** Delivers messages until done holds, for an event that comes from another thread; false
    when it has not come after ten seconds, which only a fault takes. */
template <typename Condition>
bool deliverMessagesUntil (Condition done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (deliverQueuedMessages() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace kelm::test
