#include "host/wrapper/HostChangeReport.h"

namespace kelm
{

HostChangeReport::HostChangeReport (juce::AudioProcessor& processorToReport)
    : processor (processorToReport)
{
    startTimer (intervalMilliseconds);
}

HostChangeReport::~HostChangeReport()
{
    stopTimer();
}

void HostChangeReport::noteTail (double seconds) noexcept
{
    if (tailSeconds.exchange (seconds) != seconds)
        tailChanged.store (true);
}

void HostChangeReport::deliver()
{
    const int samples = notedLatency.exchange (-1);
    if (samples >= 0 && samples != processor.getLatencySamples())
        processor.setLatencySamples (samples); // tells the host

    // The framework's change notice has no flag for the tail: a notice naming nothing lets each
    // plug-in client compare the tail with the one it last gave its host (our VST3 client then
    // restarts the component, as for a new latency, and the host reads both again).
    if (tailChanged.exchange (false))
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {});
}

} // namespace kelm
