#include "engine/product/EngineStatics.h"

#include "platform/dsp/RealFftPlan.h"

namespace kelm::audio
{

const Signal32& getEmptySignal()
{
    // Function-local: no namespace-scope object with a dynamic initialiser, whose order across
    // files would be unspecified; released with the module's other statics at unload.
    static const Signal32 emptySignal;
    return emptySignal;
}

platform::VectorStatus initialiseEngineStatics()
{
    getEmptySignal();
    const auto status = platform::initialiseVectorLibrary();
    platform::RealFftPlan::useMeasuredPlanning();
    return status;
}

} // namespace kelm::audio
