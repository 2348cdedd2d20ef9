#pragma once

#include "framework/signal/Signal32.h"
#include "platform/vector/BlockLoops.h"
#include "platform/vector/OrderedDotProduct.h"

#include <cstdint>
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

    /** target[c] = finish (c, weighted sum of target bin c) for every target bin: one row, so
        that a caller can scale or clip each result as it is written instead of in a pass of its
        own. source holds getSourceCount() values and target getNumBins(); target must not
        overlap source. No checks. Any thread that owns the scale; allocates nothing. */
    template <typename Finish>
    void applyToRow (const float* source, float* target, Finish finish) const noexcept
    {
        const float* weights = weightPool.data();
        for (const Run& run : runs)
        {
            const int end = run.firstTargetIndex + run.count;
            if (run.firstPair < 0)
            {
                for (int c = run.firstTargetIndex; c < end; ++c)
                    target[c] = finish (c, weightedSum (spans[static_cast<std::size_t> (c)], weights, source));
                continue;
            }
            // A run of two-weight bins: one tight loop over the run's own arrays, each sum
            // formed as orderedDotProduct forms a sum of two products.
            const auto firstPair = static_cast<std::size_t> (run.firstPair);
            const std::int32_t* firstSources = pairFirstSources.data() + firstPair;
            const float* firstWeights = pairFirstWeights.data() + firstPair;
            const float* secondWeights = pairSecondWeights.data() + firstPair;
            const int offset = run.firstTargetIndex;
            platform::writeElements (target + offset, run.count,
                                     [=] (int i)
                                     {
                                         const float* pair = source + firstSources[i];
                                         return finish (offset + i,
                                                        (0.0f + firstWeights[i] * pair[0]) + secondWeights[i] * pair[1]);
                                     });
        }
    }

private:
    /** Where the weights of one target bin lie in weightPool. */
    struct Span
    {
        int firstSourceIndex = 0; // first source bin read
        int weightOffset = 0;     // its first weight in weightPool
        int count = 0;            // number of weights; 0 yields 0
    };

    /** The weighted sum of one target bin, in the rounding of platform::dotProduct: most bins
        have one or two weights, summed inline in order from 0; wider ones go to wideSum. */
    static float weightedSum (const Span& span, const float* weights, const float* source) noexcept
    {
        const float* w = weights + span.weightOffset;
        const float* s = source + span.firstSourceIndex;
        switch (span.count)
        {
            case 0: return 0.0f;
            case 1: return platform::orderedDotProduct (w, s, 1);
            case 2: return platform::orderedDotProduct (w, s, 2);
            default: return wideSum (w, s, span.count);
        }
    }

    /** A bin of three or more weights, through the same roads as platform::dotProduct. */
    static float wideSum (const float* weights, const float* source, int count) noexcept;

    /** Consecutive target bins applied alike: a long run of two-weight bins (an interpolation
        between neighbours, the most common bin) in one loop of its own, any other bins one by
        one. */
    struct Run
    {
        int firstTargetIndex = 0;
        int count = 0;
        int firstPair = -1; // its first entry in the pair arrays; -1: bin by bin
    };

    /** Shortest run of two-weight bins worth a loop of its own. */
    static constexpr int shortestPairRun = 8;

    int sourceCount = 0;
    std::vector<Bin> bins;
    // The bins again, flat for apply: spans[c] locates target bin c's weights in weightPool,
    // which holds every bin's weights one after the other.
    std::vector<Span> spans;
    std::vector<float> weightPool;
    // The target bins in order as runs; the runs of two-weight bins keep their first source
    // index and both weights in arrays of their own, one entry per bin.
    std::vector<Run> runs;
    std::vector<std::int32_t> pairFirstSources;
    std::vector<float> pairFirstWeights;
    std::vector<float> pairSecondWeights;
};

} // namespace kelm
