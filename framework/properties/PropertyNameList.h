#pragma once

#include <list>
#include <string>
#include <utility>

namespace kelm
{

/** (persistent name, property id) pairs: the properties an owner keeps in the per-user settings
    file, each under its name. */
using PropertyNameList = std::list<std::pair<std::string, int>>;

} // namespace kelm
