#pragma once

#include <vector>

namespace kelm::bench
{

/** What a set of block costs says about spikes. */
struct BlockStatistics
{
    double mean = 0.0;
    double percentile999 = 0.0; // the 99.9th percentile
    double worst = 0.0;
};

/** Statistics of the given block costs (in any unit; the result is in the same). */
BlockStatistics summarise (std::vector<double> blockCosts);

/** CPU time of the calling thread, in seconds: what a block costs, whatever else the machine
    runs meanwhile (a thread that is descheduled costs nothing). */
double threadCpuSeconds();

} // namespace kelm::bench
