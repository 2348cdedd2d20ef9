#pragma once

#include "framework/signal/Signal32.h"

#include <functional>
#include <vector>

namespace kelm
{

/** Resamples a signal from one set of bins onto another through a warping function, e.g. a
    spectrum from linear onto logarithmic frequency resolution and back. Each target bin is the
    average of the source bins that fall into it, or a linear interpolation between two
    neighbouring source bins when it falls between them.

    build allocates; apply with an output of the right size allocates nothing and may run on the
    audio thread. Not thread-safe: one owner builds and applies it. */
class MapScale
{
public:
    /** The weights of one target bin. */
    struct Bin
    {
        int firstSourceIndex = 0;   // first source bin read
        int endSourceIndex = 0;     // one past the last source bin read
        std::vector<float> weights; // applied from firstSourceIndex on; empty for a bin that yields 0
    };

    MapScale() = default;
    virtual ~MapScale() = default;

    /** Replaces the bins by targetCount bins over sourceCount source bins. warp maps a position
        in [0, 1] on the target axis to a position in [0, 1] on the source axis. Allocates. */
    void build (int sourceCount, int targetCount, std::function<double (double)> warp);

    /** A new signal with input's channels and one sample per target bin; input holds the source
        bins as samples. An input without buffer or samples gives an empty signal. Allocates.
        Throws std::invalid_argument when input has fewer samples than the source bin count. */
    audio::Signal32 apply (const audio::Signal32& input) const;

    /** The same into output (made unique first) for input's channels; output needs at least
        input's channels and getNumBins() samples. Allocates nothing when output is unshared.
        An input without buffer or samples does nothing. Throws std::invalid_argument when input
        has fewer samples than the source bin count or output is too small. */
    void apply (const audio::Signal32& input, audio::Signal32& output) const;

    /** The target bin count. */
    int getNumBins() const noexcept { return static_cast<int> (bins.size()); }

    /** The source bin count of the last build. */
    int getSourceCount() const noexcept { return sourceCount; }

    const std::vector<Bin>& getBins() const noexcept { return bins; }

private:
    int sourceCount = 0;
    std::vector<Bin> bins;
};

} // namespace kelm
