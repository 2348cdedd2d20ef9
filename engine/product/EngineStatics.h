#pragma once

#include "framework/signal/Signal32.h"
#include "platform/vector/VectorLibrary.h"

namespace kelm::audio
{

/** The engine's part of the module start-up, run once at module load on the loading thread (the
    module set-up calls it after the global settings): makes the shared empty signal,
    initialises the vector library (which leaves the thread's floating-point modes alone), and
    from then on has the real transforms planned by measuring
    (RealFftPlan::useMeasuredPlanning). Returns the library's status (negative when it failed).
    May run again; the signal is made once. */
platform::VectorStatus initialiseEngineStatics();

/** A shared empty signal (no channels, no samples, no buffer) for code that must hand back "no
    audio" by reference. Valid for the module's life, also before initialiseEngineStatics (it is
    made on first use). Any thread. */
const Signal32& getEmptySignal();

} // namespace kelm::audio
