/*
 * Checks a record that holds one failure text at a time: note stores it without calling new, and
 * writeOut sends it to stderr and frees the place for the next one. writtenOut captures stderr
 * around that call, so the tests compare the exact text.
 */
#include "host/wrapper/FailureReport.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm::test
{
namespace
{

// What writeOut reports, or "" when it reports nothing.
std::string writtenOut (PendingFailure& failure)
{
    testing::internal::CaptureStderr();
    const bool written = failure.writeOut();
    const auto text = testing::internal::GetCapturedStderr();
    // The returned flag must agree with the output: true exactly when some text reached stderr.
    EXPECT_EQ (written, ! text.empty());
    return text;
}

TEST (PendingFailure, KeepsTheWaitingFailureUntilItIsWrittenOutAndDropsThoseNotedMeanwhile)
{
    PendingFailure failure;
    EXPECT_EQ (writtenOut (failure), "");

    {
        const AllocationGuard allocations;
        failure.note ("first");
        failure.note ("second");
        EXPECT_EQ (allocations.getNewCount(), 0);
    }
    EXPECT_EQ (writtenOut (failure), "first");
    EXPECT_EQ (writtenOut (failure), "");

    failure.note ("third");
    EXPECT_EQ (writtenOut (failure), "third");
}

TEST (PendingFailure, ATextLongerThanTheRecordIsCut)
{
    const std::string longText (PendingFailure::capacity * 2, 'x');
    PendingFailure failure;
    failure.note (longText.c_str());
    EXPECT_EQ (writtenOut (failure), longText.substr (0, PendingFailure::capacity - 1));
}

} // namespace
} // namespace kelm::test
