/*
 * Two flags under one mutex, set once and never cleared, pass control between the notifying thread
 * and the test through a shared condition variable.
 */
#include "tests/support/BlockingNameListener.h"

namespace kelm::test
{

void BlockingNameListener::presetNameChanged (const juce::String&)
{
    std::unique_lock<std::mutex> lock (mutex);
    entered = true;
    changed.notify_all();
    // The wait gives up the mutex, so waitUntilEntered and release can take it while the
    // notification is blocked.
    changed.wait (lock, [this] { return released; });
}

void BlockingNameListener::waitUntilEntered()
{
    std::unique_lock<std::mutex> lock (mutex);
    changed.wait (lock, [this] { return entered; });
}

void BlockingNameListener::release()
{
    const std::lock_guard<std::mutex> lock (mutex);
    released = true;
    changed.notify_all();
}

} // namespace kelm::test
