/*
 * Takes a VST2 plug-in through a short session: resume, impulse, then its own chunk restored.
 */
#include "tests/plugin/hosts/ModuleInstances.h"
#include "tests/plugin/hosts/Vst2Effect.h"

namespace kelm::test
{

void runVst2Instance (void* library, const AfterHostCall& afterCall)
{
    Vst2Effect effect (library, static_cast<float> (instanceSampleRate), instanceBlockSize, nullptr, afterCall);
    // Vst2Effect's constructor leaves the plug-in suspended, and rendering needs it resumed.
    effect.dispatch (effMainsChanged, 0, 1);
    effect.renderImpulse (instanceBlocks);
    effect.restore (effect.chunk());
}

} // namespace kelm::test
