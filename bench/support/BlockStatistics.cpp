/*
 * Reduces a list of block costs to its mean, 99.9th percentile and worst, and reads the calling
 * thread's CPU clock.
 */
#include "bench/support/BlockStatistics.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>

namespace kelm::bench
{

BlockStatistics summarise (std::vector<double> blockCosts)
{
    BlockStatistics statistics;
    // Without this, the rank below would wrap around from zero.
    if (blockCosts.empty())
        return statistics;
    statistics.mean = std::accumulate (blockCosts.begin(), blockCosts.end(), 0.0) / static_cast<double> (blockCosts.size());
    // Nearest rank, counted from zero: 2500 costs give 2498 - 1 = 2497, the third dearest. Below
    // 1000 costs it is the worst.
    const auto rank = static_cast<std::size_t> (std::ceil (0.999 * static_cast<double> (blockCosts.size()))) - 1;
    std::nth_element (blockCosts.begin(), blockCosts.begin() + static_cast<std::ptrdiff_t> (rank), blockCosts.end());
    statistics.percentile999 = blockCosts[rank];
    statistics.worst = *std::max_element (blockCosts.begin(), blockCosts.end());
    return statistics;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

} // namespace kelm::bench
