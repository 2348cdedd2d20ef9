#pragma once

#include <cstddef>
#include <functional>

namespace kelm::test
{

/** Runs the job on a new thread with a stack of stackBytes and waits for it. Hosts run plug-ins
    on threads with small stacks; code that recursed with its input would overflow there, so a
    test that runs it here crashes instead of passing by luck on the main thread's 8 MB.
    Throws std::runtime_error when the thread cannot be made; an exception that the job throws
    is rethrown here. */
void runWithStackOf (std::size_t stackBytes, const std::function<void()>& job);

} // namespace kelm::test
