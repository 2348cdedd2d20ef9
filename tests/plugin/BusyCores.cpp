/*
 * Starts one spinning thread per reported hardware thread; the destructor clears the flag they
 * share and joins them, so none outlives the object.
 */
#include "tests/plugin/BusyCores.h"

#include <algorithm>

namespace kelm::test
{

BusyCores::BusyCores()
{
    // hardware_concurrency() may return 0 when the count is unknown; one thread spins then.
    const auto count = std::max (1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back (
            [this]
            {
                // Work the compiler cannot drop, checking the flag between rounds.
                volatile unsigned long sink = 0;
                while (running.load (std::memory_order_relaxed))
                    for (unsigned n = 0; n < 10000; ++n)
                        sink = sink + n;
            });
}

BusyCores::~BusyCores()
{
    // Must come before the joins, which would otherwise wait forever.
    running = false;
    for (auto& thread : threads)
        thread.join();
}

} // namespace kelm::test
