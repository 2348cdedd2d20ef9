#pragma once

#include "framework/signal/Signal32.h"

namespace kelm::audio
{

/** Receives every output block the engine renders (Reverberation::addAudioWriter), e.g. an
    editor's level meter.

    The engine holds writers as non-owning pointers: a writer removes itself
    (Reverberation::removeAudioWriter) before it is destroyed. */
class BaseAudioWriter
{
public:
    virtual ~BaseAudioWriter() = default;

    /** One rendered output block, in rendering order.

        Thread: the rendering thread (the host's audio thread, or the engine's pool worker when
        a latency mode is set), with the engine's processor mutex held, so adding or removing
        writers waits for the call to end.

        May only copy or queue the block: no waiting, no I/O, no lock that another thread holds
        for long. The block's buffer is the engine's work buffer: a writer that keeps a copy of
        the signal past the call makes the engine copy that buffer (allocate) on its next block,
        so a writer that wants an allocation-free audio thread copies the samples into storage
        of its own. */
    virtual void write (const Signal32& block) = 0;
};

} // namespace kelm::audio
