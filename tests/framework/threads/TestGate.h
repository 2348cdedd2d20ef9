#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kelm::test
{

/** A one-shot latch for thread tests: one side opens it, the other waits for it with a bound,
    so that a fault shows as a failed expectation instead of a hung test. */
class TestGate
{
public:
    void open()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            isOpen = true;
        }

        condition.notify_all();
    }

    /** True once the gate is open; false when timeout passes first. */
    bool waitFor (std::chrono::milliseconds timeout = std::chrono::seconds (10))
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, timeout, [this] { return isOpen; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool isOpen = false;
};

} // namespace kelm::test
