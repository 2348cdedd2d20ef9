/*
 * Runs a job on a pthread with a chosen stack size, waits, and carries the job's exception back to
 * the caller.
 */
#include "tests/support/SmallStackThread.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>

namespace kelm::test
{

namespace
{
struct Job
{
    // A reference suffices because the caller stays in runWithStackOf until the join.
    const std::function<void()>& work;
    std::exception_ptr failure;
};

void* runJob (void* argument)
{
    auto& job = *static_cast<Job*> (argument);
    try
    {
        job.work();
    }
    catch (...)
    {
        // An exception leaving the thread function would terminate the process.
        job.failure = std::current_exception();
    }
    return nullptr;
}
} // namespace

void runWithStackOf (std::size_t stackBytes, const std::function<void()>& job)
{
    pthread_attr_t attributes;
    if (pthread_attr_init (&attributes) != 0)
        throw std::runtime_error ("no thread attributes");

    Job state { job, {} };
    pthread_t thread {};
    const bool started = pthread_attr_setstacksize (&attributes, stackBytes) == 0
                         && pthread_create (&thread, &attributes, runJob, &state) == 0;
    // Released before the check, so the failure path frees it too.
    pthread_attr_destroy (&attributes);
    if (! started)
        throw std::runtime_error ("could not start a thread with the requested stack");

    // Only after the join may failure be read.
    pthread_join (thread, nullptr);
    if (state.failure)
        std::rethrow_exception (state.failure);
}

} // namespace kelm::test
