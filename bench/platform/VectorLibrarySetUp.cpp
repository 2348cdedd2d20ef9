// Every benchmark runs on the vector library as the plug-in module sets it up at load: flush to
// zero on the benchmark thread, and real transforms planned by measuring. Google Benchmark's own
// main runs the benchmarks, so the set-up happens during static initialisation, before any of
// them plans a transform.
#include "platform/vector/VectorLibrary.h"

namespace
{
const bool vectorLibraryReady = kelm::platform::initialiseVectorLibrary() == kelm::platform::VectorStatus::ok;
} // namespace
