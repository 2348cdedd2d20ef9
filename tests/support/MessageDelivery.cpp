#include "tests/support/MessageDelivery.h"

namespace juce
{
// The framework's own step of its message loop (Linux): runs one queued message, or returns false
// when none is waiting. Modal loops are off in this build, so tests pump messages through it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kelm::test
{

int deliverQueuedMessages()
{
    int delivered = 0;
    while (juce::dispatchNextMessageOnSystemQueue (true))
        ++delivered;
    return delivered;
}

} // namespace kelm::test
