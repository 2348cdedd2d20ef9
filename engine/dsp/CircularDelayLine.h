#pragma once

#include <cstdint>
#include <vector>

namespace kelm::audio
{

/** One delay line of a feedback network: a circular buffer that holds exactly its delay in
    whole samples between pieces. Each piece first reads the oldest samples and then writes as
    many new ones in their place, so a piece is at most the delay long.

    Threads: none inside; the owner's rendering thread. allocate allocates; nothing else does.
    Not copyable: it is rendering state. */
class CircularDelayLine
{
public:
    CircularDelayLine() = default;
    CircularDelayLine (const CircularDelayLine&) = delete;
    CircularDelayLine& operator= (const CircularDelayLine&) = delete;

    /** Room for delays up to capacity samples; the line is empty (delay 0). Allocates. */
    void allocate (int capacity);

    /** Empties the line, then holds `samples` zeros (at most the capacity): the next reads
        return silence until the samples written from now on come round. Touches no sample,
        whatever the delay: the rendering thread restarts every line at once. */
    void restart (int samples);

    /** The oldest numSamples (at most the delay) into destination. */
    void read (float* destination, int numSamples);

    /** numSamples new samples in place of the ones just read. */
    void write (const float* source, int numSamples);

    /** The delay in samples. */
    int getLength() const noexcept { return length; }

    /** Samples of the buffer read, written or cleared since allocate: the memory the line has
        gone through, for inspection. */
    std::int64_t countTouchedSamples() const noexcept { return touchedSamples; }

private:
    std::vector<float> buffer;
    int length = 0;       // the delay in samples
    int position = 0;     // where the oldest sample sits, and where the next write goes
    bool wrapped = false; // the writes since the last restart have gone round the ring once
    std::int64_t touchedSamples = 0;
};

} // namespace kelm::audio
