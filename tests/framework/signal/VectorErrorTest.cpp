/*
 * Checks that checkVectorStatus returns quietly for ok and for a warning, and that each error
 * status listed here becomes a std::runtime_error.
 */
#include "framework/signal/VectorError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kelm::audio
{
namespace
{

using platform::VectorStatus;

TEST (VectorErrorTest, SuccessAndWarningsPassQuietly)
{
    EXPECT_NO_THROW (checkVectorStatus (VectorStatus::ok));
    EXPECT_NO_THROW (checkVectorStatus (VectorStatus::divisionByZeroWarning));
}

TEST (VectorErrorTest, ErrorsThrowTheStatusTextBehindTheFixedPrefix)
{
    const VectorStatus errors[] = { VectorStatus::sizeError, VectorStatus::nullPointerError, VectorStatus::fftOrderError,
                                    VectorStatus::toneFrequencyError };
    for (const auto status : errors)
    {
        try
        {
            checkVectorStatus (status);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the test, so the remaining statuses are still tried.
            ADD_FAILURE() << "no exception for " << static_cast<int> (status);
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ (std::string (error.what()), std::string ("IPP exception: ") + platform::getVectorStatusText (status));
        }
    }
    // The loop catches by reference to the base; this states the expected type once more.
    EXPECT_THROW (checkVectorStatus (VectorStatus::sizeError), std::runtime_error);
}

} // namespace
} // namespace kelm::audio
