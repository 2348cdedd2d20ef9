#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace kelm::test
{

/** Keeps every core of the machine busy while it lives: one thread per hardware thread spins
    without pause, as a loaded build machine or a host's other work does, so that the threads
    of a plug-in under test get the processor late and at moments that vary from run to run. */
class BusyCores
{
public:
    BusyCores();
    ~BusyCores();

    BusyCores (const BusyCores&) = delete;
    BusyCores& operator= (const BusyCores&) = delete;

private:
    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
};

} // namespace kelm::test
