#pragma once

namespace kelm
{

/** Turns a value into a coordinate on a warped scale and back, e.g. to place axis ticks or to
    warp a frequency axis. Mappings are stateless; share them through std::shared_ptr. */
class BaseValueMapping
{
public:
    virtual ~BaseValueMapping() = default;

    /** The coordinate of value. */
    virtual double map (double value) const = 0;

    /** The value at coordinate; the inverse of map. */
    virtual double unmap (double coordinate) const = 0;
};

/** The linear scale: the coordinate is the value. */
class IdentityValueMapping : public BaseValueMapping
{
public:
    double map (double value) const override;
    double unmap (double coordinate) const override;
};

/** The decade scale: the coordinate is log10 (value), so equal ratios lie equally far apart.
    Follows the floating-point rules outside the positive values: 0 maps to minus infinity, a
    negative value to NaN. */
class LogarithmicValueMapping : public BaseValueMapping
{
public:
    double map (double value) const override;
    /** 10^coordinate. */
    double unmap (double coordinate) const override;
};

} // namespace kelm
