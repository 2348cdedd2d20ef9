#include "host/wrapper/AudioThreadReport.h"

namespace kelm
{

AudioThreadReport::AudioThreadReport (juce::AudioProcessor& processorToReport) : processor (processorToReport)
{
    startTimer (intervalMilliseconds);
}

AudioThreadReport::~AudioThreadReport()
{
    stopTimer();
    failure.writeOut(); // the last block's failure is not lost with the instance
}

void AudioThreadReport::deliver()
{
    const int samples = notedLatency.exchange (-1);
    if (samples >= 0 && samples != processor.getLatencySamples())
        processor.setLatencySamples (samples); // tells the host

    failure.writeOut();
}

} // namespace kelm
