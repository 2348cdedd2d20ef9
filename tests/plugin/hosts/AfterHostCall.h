#pragma once

#include <functional>
#include <string>

namespace kelm::test
{

/** Told the name of each call a host of ours has just made into a plug-in, for a host that checks
    what every call left behind on its thread. */
using AfterHostCall = std::function<void (const std::string& call)>;

} // namespace kelm::test
