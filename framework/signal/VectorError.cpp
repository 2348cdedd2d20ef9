/*
 * Turns a failing vector-library status into an exception, so callers can wrap each library call
 * directly.
 */
#include "framework/signal/VectorError.h"

#include <stdexcept>
#include <string>

namespace kelm::audio
{

void checkVectorStatus (platform::VectorStatus status)
{
    if (platform::isVectorError (status))
        throw std::runtime_error (std::string ("IPP exception: ") + platform::getVectorStatusText (status));
}

} // namespace kelm::audio
