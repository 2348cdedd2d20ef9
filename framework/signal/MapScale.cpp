#include "framework/signal/MapScale.h"

#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorKernels.h"

#include <algorithm>
#include <stdexcept>

namespace kelm
{
namespace
{

MapScale::Bin makeBin (int firstSourceIndex, std::vector<float> weights)
{
    MapScale::Bin bin;
    bin.firstSourceIndex = firstSourceIndex;
    bin.endSourceIndex = firstSourceIndex + static_cast<int> (weights.size());
    bin.weights = std::move (weights);
    return bin;
}

/** The weights of the target bin whose edges lie at lo and hi on the source axis (in source
    bins, N of them). */
MapScale::Bin makeTargetBin (double lo, double hi, int sourceCount)
{
    const int b = static_cast<int> (lo);
    const int h = static_cast<int> (hi);
    if (h < 0 || b >= sourceCount)
        return {};

    const int last = sourceCount - 1;
    if (h - b > 1)
    {
        // The bin spans several source bins: their average. The top source bin is never part of
        // an average, so a wide bin reaching the end stops at last.
        const int first = std::clamp (b, 0, last);
        const int end = std::min (last, h);
        const int count = end - first;
        if (count <= 0)
            return {};
        return makeBin (first, std::vector<float> (static_cast<std::size_t> (count), 1.0f / static_cast<float> (count)));
    }
    if (h >= last)
        return makeBin (last, { 1.0f });
    if (lo <= 0.0)
        return makeBin (0, { 1.0f });

    // Between source bins b and b + 1: interpolate linearly at lo.
    const auto fraction = static_cast<float> (std::min (static_cast<double> (sourceCount), lo) - b);
    return makeBin (b, { 1.0f - fraction, fraction });
}

} // namespace

void MapScale::build (int newSourceCount, int targetCount, std::function<double (double)> warp)
{
    std::vector<Bin> newBins;
    newBins.reserve (static_cast<std::size_t> (std::max (targetCount, 0)));
    for (int c = 0; c < targetCount; ++c)
    {
        const double lo = warp (static_cast<double> (c) / targetCount) * newSourceCount;
        const double hi = warp (static_cast<double> (c + 1) / targetCount) * newSourceCount;
        newBins.push_back (makeTargetBin (lo, hi, newSourceCount));
    }
    std::vector<Span> newSpans;
    newSpans.reserve (newBins.size());
    std::size_t weightCount = 0;
    for (const Bin& bin : newBins)
        weightCount += bin.weights.size();
    std::vector<float> newPool;
    newPool.reserve (weightCount);
    for (const Bin& bin : newBins)
    {
        newSpans.push_back ({ bin.firstSourceIndex, static_cast<int> (newPool.size()), static_cast<int> (bin.weights.size()) });
        newPool.insert (newPool.end(), bin.weights.begin(), bin.weights.end());
    }

    // Runs: each maximal stretch of two-weight bins long enough for a vector call is one run;
    // the bins between such stretches form runs of their own.
    std::vector<Run> newRuns;
    std::vector<std::int32_t> newFirstSources;
    std::vector<float> newFirstWeights;
    std::vector<float> newSecondWeights;
    const std::size_t numBins = newBins.size();
    const auto isPair = [&] (std::size_t c) { return newBins[c].weights.size() == 2; };
    const auto addBinByBin = [&] (std::size_t first, std::size_t end)
    {
        if (end > first)
            newRuns.push_back ({ static_cast<int> (first), static_cast<int> (end - first), -1 });
    };
    std::size_t pending = 0; // the first bin in no run yet
    for (std::size_t c = 0; c < numBins;)
    {
        std::size_t end = c;
        while (end < numBins && isPair (end))
            ++end;
        if (end - c >= static_cast<std::size_t> (shortestPairRun))
        {
            addBinByBin (pending, c);
            newRuns.push_back ({ static_cast<int> (c), static_cast<int> (end - c), static_cast<int> (newFirstSources.size()) });
            for (std::size_t p = c; p < end; ++p)
            {
                newFirstSources.push_back (newBins[p].firstSourceIndex);
                newFirstWeights.push_back (newBins[p].weights[0]);
                newSecondWeights.push_back (newBins[p].weights[1]);
            }
            pending = end;
        }
        c = std::max (end, c + 1);
    }
    addBinByBin (pending, numBins);

    bins = std::move (newBins);
    spans = std::move (newSpans);
    weightPool = std::move (newPool);
    runs = std::move (newRuns);
    pairFirstSources = std::move (newFirstSources);
    pairFirstWeights = std::move (newFirstWeights);
    pairSecondWeights = std::move (newSecondWeights);
    sourceCount = newSourceCount;
}

float MapScale::wideSum (const float* weights, const float* source, int count) noexcept
{
    // platform::dotProduct sums short products in order and longer ones with the active
    // kernel; its argument checks are left to apply, once per call.
    if (count < platform::blockWidth)
        return platform::orderedDotProduct (weights, source, count);
    return platform::getActiveKernels().dotProduct (weights, source, count);
}

audio::Signal32 MapScale::apply (const audio::Signal32& input) const
{
    if (input.isEmpty())
        return {};

    audio::Signal32 output (input.getNumChannels(), getNumBins());
    apply (input, output);
    return output;
}

void MapScale::apply (const audio::Signal32& input, audio::Signal32& output) const
{
    if (input.isEmpty())
        return;

    // A short input would make the weights read past its rows.
    if (input.getNumSamples() < sourceCount)
        throw std::invalid_argument ("MapScale::apply: input has fewer samples than source bins");
    if (output.getNumChannels() < input.getNumChannels() || output.getNumSamples() < getNumBins())
        throw std::invalid_argument ("MapScale::apply: output smaller than channels x bins");

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        applyToRow (input.getReadPointer (channel), output.getWritePointer (channel), [] (int, float value) { return value; });
}

} // namespace kelm
