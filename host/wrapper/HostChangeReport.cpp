/*
 * Each timer tick empties an atomic slot and forwards a latency that differs from the processor's.
 */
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

void HostChangeReport::deliver()
{
    // Read and reset in one step, so a latency noted meanwhile waits for the next tick.
    const int samples = notedLatency.exchange (-1);
    if (samples >= 0 && samples != processor.getLatencySamples())
        processor.setLatencySamples (samples); // tells the host
}

} // namespace kelm
