#pragma once

#include <string>
#include <vector>

namespace kelm::bench
{

/** Runs a probe executable (the first argument is its path) in a fresh process and returns what
    it printed on its standard output: what a measurement needs that a warm process would hide.
    Throws std::runtime_error when the probe cannot be started or does not exit with status 0. */
std::string runProbe (const std::vector<std::string>& arguments);

} // namespace kelm::bench
