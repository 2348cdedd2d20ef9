#include "tests/support/MessageDelivery.h"

namespace kelm::test
{

int deliverQueuedMessages()
{
    // Bounded, so that handlers that post each other without end cannot hang a test.
    constexpr int mostMessages = 10000;
    int delivered = 0;
    while (delivered < mostMessages && juce::dispatchNextMessageOnSystemQueue (true))
        ++delivered;
    return delivered;
}

} // namespace kelm::test
