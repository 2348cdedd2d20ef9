#pragma once

#include "tests/plugin/hosts/AfterHostCall.h"

namespace kelm::test
{

/** Renders one block size's worth of an impulse per block, for a few blocks. */
inline constexpr int instanceBlockSize = 512;
inline constexpr int instanceBlocks = 8;
inline constexpr double instanceSampleRate = 48000.0;

/** Through the entry points of a loaded module (a dlopen handle), as a host does: creates one
    plug-in, prepares it, renders instanceBlocks blocks of an impulse, takes its state and gives
    it back, and releases and deletes it. The VST2 module through VSTPluginMain; the VST3 one
    through ModuleEntry, its factory's audio processor class and ModuleExit. afterCall, when
    given, hears of every call into the module once it returns. Throws std::runtime_error when
    the module refuses a step. */
void runVst2Instance (void* library, const AfterHostCall& afterCall = {});
void runVst3Instance (void* library, const AfterHostCall& afterCall = {});

} // namespace kelm::test
