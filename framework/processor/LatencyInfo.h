#pragma once

namespace kelm::audio
{

/** How far a processor's output lags its input. The host adapter buffers blockLatency samples
    itself and reports blockLatency + additionalLatency to the host. */
struct LatencyInfo
{
    /** Samples by which output blocks trail input blocks; the host adapter queues them. */
    int blockLatency = 0;
    /** Samples of delay inside the processing, reported to the host on top of blockLatency. */
    int additionalLatency = 0;
    /** Output sample rate over input sample rate. */
    double rateRatio = 1.0;
};

} // namespace kelm::audio
