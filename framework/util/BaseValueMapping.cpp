/*
 * Converts values to linear or base-ten logarithmic coordinates and back; on the logarithmic scale
 * 1000 maps to 3 and 3 unmaps to 1000.
 */
#include "framework/util/BaseValueMapping.h"

#include <cmath>

namespace kelm
{

double IdentityValueMapping::map (double value) const
{
    return value;
}

double IdentityValueMapping::unmap (double coordinate) const
{
    return coordinate;
}

double LogarithmicValueMapping::map (double value) const
{
    return std::log10 (value);
}

double LogarithmicValueMapping::unmap (double coordinate) const
{
    return std::pow (10.0, coordinate);
}

} // namespace kelm
