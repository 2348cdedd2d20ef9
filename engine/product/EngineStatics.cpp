#include "engine/product/EngineStatics.h"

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
    return platform::initialiseVectorLibrary();
}

} // namespace kelm::audio
