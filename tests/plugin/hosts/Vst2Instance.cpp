#include "tests/plugin/hosts/ModuleInstances.h"
#include "tests/plugin/hosts/Vst2Effect.h"

namespace kelm::test
{

void runVst2Instance (void* library)
{
    Vst2Effect effect (library, static_cast<float> (instanceSampleRate), instanceBlockSize);
    effect.dispatch (effMainsChanged, 0, 1);
    effect.renderImpulse (instanceBlocks);
}

} // namespace kelm::test
