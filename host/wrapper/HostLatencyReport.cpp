/*
 * From construction to destruction, a timer polls a one-value slot and hands latency changes to
 * the processor.
 */
#include "host/wrapper/HostLatencyReport.h"

namespace kelm
{

HostLatencyReport::HostLatencyReport (juce::AudioProcessor& processorToReport)
    : processor (processorToReport)
{
    startTimer (intervalMilliseconds);
}

HostLatencyReport::~HostLatencyReport()
{
    stopTimer();
}

void HostLatencyReport::deliver()
{
    const int samples = noted.exchange (-1);
    // Zero is a valid latency and passes; 512 noted while the processor has 512 tells nobody.
    if (samples >= 0 && samples != processor.getLatencySamples())
        processor.setLatencySamples (samples); // tells the host
}

} // namespace kelm
