/*
 * Checks that the logarithmic and identity mappings turn a value into a coordinate and back within
 * rounding error. Fixed pairs pin the logarithm to base 10, and a shared table then runs both
 * mappings through a base class pointer, so a wrong override shows up there as well.
 */
#include "framework/util/BaseValueMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kelm
{
namespace
{

TEST (BaseValueMappingTest, LogarithmicMapsDecades)
{
    const LogarithmicValueMapping mapping;
    struct Case
    {
        double value;
        double coordinate;
    };
    const Case cases[] = { { 1.0, 0.0 }, { 10.0, 1.0 }, { 1000.0, 3.0 }, { 20000.0, 4.301029995663981 }, { 0.01, -2.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_NEAR (mapping.map (c.value), c.coordinate, 1e-12);
        // The tolerance is relative because raising 10 to a coordinate scales its rounding error
        // with the value: 20000 is allowed 2e-8, 0.01 only 1e-14.
        EXPECT_NEAR (mapping.unmap (c.coordinate), c.value, 1e-12 * c.value);
    }
}

TEST (BaseValueMappingTest, LogarithmicFollowsFloatingPointRulesOutsidePositiveValues)
{
    const LogarithmicValueMapping mapping;
    // Nothing is clamped or thrown outside the positive range, so callers must expect infinities
    // and NaN from map.
    EXPECT_EQ (mapping.map (0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (mapping.map (-1.0)));
    EXPECT_EQ (mapping.unmap (-std::numeric_limits<double>::infinity()), 0.0);
}

TEST (BaseValueMappingTest, UnmapUndoesMapThroughTheBase)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<const BaseValueMapping> mapping;
        std::vector<double> values;
    };
    const Case cases[] = {
        { "identity", std::make_shared<IdentityValueMapping>(), { -1e6, -2.5, 0.0, 1e-9, 0.75, 440.0, 1e12 } },
        { "logarithmic", std::make_shared<LogarithmicValueMapping>(), { 1e-9, 0.75, 1.0, 20.0, 440.0, 19999.0, 1e12 } },
    };
    for (const auto& c : cases)
        for (double value : c.values)
        {
            SCOPED_TRACE (testing::Message() << c.what << " " << value);
            // For the value 0.0 the tolerance is zero too, so the identity mapping must return it
            // exactly.
            EXPECT_NEAR (c.mapping->unmap (c.mapping->map (value)), value, 1e-13 * std::abs (value));
        }
}

TEST (BaseValueMappingTest, IdentityReturnsItsArgument)
{
    const IdentityValueMapping mapping;
    for (double value : { -3.5, 0.0, 123.25 })
    {
        EXPECT_EQ (mapping.map (value), value);
        EXPECT_EQ (mapping.unmap (value), value);
    }
}

} // namespace
} // namespace kelm
