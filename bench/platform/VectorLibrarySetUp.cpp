// Every benchmark runs on the vector library as the plug-in module sets it up at load, with real
// transforms planned by measuring, and with flush-to-zero on the benchmark thread, as the
// plug-in's blocks and its own threads have it. Google Benchmark's own main runs the benchmarks,
// so the set-up happens during static initialisation, before any of them plans a transform.
#include "platform/dsp/RealFftPlan.h"
#include "platform/vector/FloatingPointModes.h"
#include "platform/vector/VectorLibrary.h"

namespace
{
bool setUpVectorLibrary()
{
    const bool ready = kelm::platform::initialiseVectorLibrary() == kelm::platform::VectorStatus::ok;
    kelm::platform::flushDenormalsOnThisThread();
    kelm::platform::RealFftPlan::useMeasuredPlanning();
    return ready;
}

const bool vectorLibraryReady = setUpVectorLibrary();
} // namespace
