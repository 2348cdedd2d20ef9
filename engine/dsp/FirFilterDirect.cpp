#include "engine/dsp/FirFilter.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/MathHelpers.h"
#include "platform/vector/VectorArithmetic.h"
#include "platform/vector/VectorConvolution.h"
#include "platform/vector/VectorCopy.h"

#include <algorithm>

// The direct part: the first taps of every response, applied in the time domain to the input
// around the block, or by transform for long blocks.

namespace kelm::audio
{

void FirFilter::loadDirectTaps()
{
    const auto rows = static_cast<std::size_t> (numOutputs * numChannels);
    directRowSources.resize (rows);
    directRowTaps.resize (rows);
    directRowResults.resize (rows);
    directTaps.resize (static_cast<std::size_t> (numOutputs));
    for (int output = 0; output < numOutputs; ++output)
    {
        const Signal32& response = impulseResponses[static_cast<std::size_t> (output)];
        const int tapCount = std::min (response.getNumSamples(), directTapCount);
        Signal32& taps = directTaps[static_cast<std::size_t> (output)];
        taps = Signal32 (numChannels, tapCount);
        if (tapCount > 0)
            for (int channel = 0; channel < numChannels; ++channel)
                checkVectorStatus (platform::flip (response.getReadPointer (channel), taps.getWritePointer (channel), tapCount));
    }
}

void FirFilter::prepareDirectTransforms()
{
    // Worth it only for the full set of direct taps and blocks that prepare announced (or that
    // came before): a filter that was never told of long blocks keeps the dot products.
    directTransforms.reset();
    if (numOutputs == 0 || directTaps.front().getNumSamples() < directTapCount || largestBlockSize < smallestTransformedDirectBlock)
        return;

    // The direct part may reach as far as a tap where no partition straddles: the end of a
    // partition whose taps all come before every later partition's.
    std::vector<int> reaches { directTapCount };
    for (const auto& candidate : partitions)
    {
        const int reach = lastTapOf (*candidate);
        const bool clear = std::all_of (partitions.begin(), partitions.end(),
                                        [this, reach] (const auto& partition) {
                                            return lastTapOf (*partition) <= reach
                                                   || partition->getSegments().front().offset >= reach;
                                        });
        if (clear && reach > reaches.back())
            reaches.push_back (reach);
    }
    directTransforms = std::make_unique<DirectTransforms> (impulseResponses, std::move (reaches), largestBlockSize);
}

int FirFilter::directReachFor (int blockSize) const noexcept
{
    return directTransforms != nullptr && directTransforms->serves (blockSize) ? directTransforms->reachFor (blockSize)
                                                                               : directTapCount;
}

int FirFilter::lastTapOf (const Partition& partition) const noexcept
{
    // The last partition of a layout may reach past the response with zeros.
    const auto& last = partition.getSegments().back();
    return std::min (last.offset + last.tapCount, impulseResponses.front().getNumSamples());
}

bool FirFilter::restsWithin (std::size_t index, int reach)
{
    const bool rests = lastTapOf (*partitions[index]) <= reach;
    if (! rests && partitionResting[index])
        partitions[index]->reset(); // its frames start again from the history
    partitionResting[index] = rests;
    return rests;
}

void FirFilter::processDirect (int blockSize, int reach)
{
    const int tapCount = directTaps.front().getNumSamples();
    if (tapCount == 0)
    {
        for (auto& result : results)
            result.clear();
        return;
    }

    if (reach > directTapCount || (directTransforms != nullptr && directTransforms->serves (blockSize)))
    {
        directTransforms->process (directWindowRows (reach, blockSize), blockSize, results);
        return;
    }
    // Output sample k is the dot product of the window ending at block sample k with the
    // reversed taps; every output's every channel is a row of its own, all in one call.
    const auto window = directWindowRows (tapCount, blockSize);
    std::size_t row = 0;
    for (int output = 0; output < numOutputs; ++output)
        for (int channel = 0; channel < numChannels; ++channel, ++row)
        {
            directRowSources[row] = window.row (channel);
            directRowTaps[row] = directTaps[static_cast<std::size_t> (output)].getReadPointer (channel);
            directRowResults[row] = results[static_cast<std::size_t> (output)].getWritePointer (channel);
        }
    checkVectorStatus (platform::slidingDotProductRows (directRowSources.data(), directRowTaps.data(), tapCount,
                                                        directRowResults.data(), static_cast<int> (row), blockSize, false));
}

void FirFilter::processDirectSummed (int blockSize, int reach)
{
    const int tapCount = directTaps.front().getNumSamples();
    if (tapCount == 0)
    {
        summedResult.clear();
        return;
    }

    if (reach > directTapCount || (directTransforms != nullptr && directTransforms->serves (blockSize)))
    {
        directTransforms->processSummed (directWindowRows (reach, blockSize), blockSize, summedResult);
        return;
    }
    // Each output sums its channels' products in channel order; the outputs are rows of one call
    // per channel.
    const auto window = directWindowRows (tapCount, blockSize);
    summedResult.clear();
    for (int output = 0; output < numOutputs; ++output)
        directRowResults[static_cast<std::size_t> (output)] = summedResult.getWritePointer (output);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (std::size_t output = 0; output < static_cast<std::size_t> (numOutputs); ++output)
        {
            directRowSources[output] = window.row (channel);
            directRowTaps[output] = directTaps[output].getReadPointer (channel);
        }
        checkVectorStatus (platform::slidingDotProductRows (directRowSources.data(), directRowTaps.data(), tapCount,
                                                            directRowResults.data(), numOutputs, blockSize, true));
    }
}

FirFilter::InputHistory::Rows FirFilter::directWindowRows (int reach, int blockSize)
{
    // The reach less one sample before the block, then the block: read in place unless they
    // wrap round the history's end.
    return currentBlock().readRows (blockPosition - (reach - 1), reach - 1 + blockSize, directWindow);
}

//==============================================================================
FirFilter::DirectTransforms::DirectTransforms (const std::vector<Signal32>& responses, std::vector<int> newReaches, int longestBlock)
    : numChannels (responses.front().getNumChannels()),
      maximumBlockSize (longestBlock),
      reaches (std::move (newReaches))
{
    // Every (length, reach) pair a served block takes, each made once.
    int longest = 0;
    for (int blockSize = smallestTransformedDirectBlock; blockSize <= maximumBlockSize; ++blockSize)
    {
        const int reach = reachFor (blockSize);
        const int length = lengthFor (blockSize, reach);
        const bool made = std::any_of (sizes.begin(), sizes.end(),
                                       [&] (const Size& size) { return size.reach == reach && size.plan.getLength() == length; });
        if (made)
            continue;
        longest = std::max (longest, length);
        RealFft::prepare (length);
        Size& size = sizes.emplace_back();
        size.reach = reach;
        checkVectorStatus (size.plan.initialise (length));
    }

    segment = Signal32 (1, longest);
    inputSpectra = ComplexSignal32 (numChannels, longest / 2 + 1);
    product = ComplexSignal32 (1, longest / 2 + 1);
    inverse = Signal32 (1, longest);

    for (Size& size : sizes)
    {
        const int length = size.plan.getLength();
        const float scale = 1.0f / static_cast<float> (length);
        float* row = segment.getWritePointer (0);
        for (const Signal32& response : responses)
        {
            ComplexSignal32& spectrum = size.spectra.emplace_back (numChannels, length / 2 + 1);
            for (int channel = 0; channel < numChannels; ++channel)
            {
                // The first taps, scaled, then silence.
                checkVectorStatus (platform::multiplyByConstant (response.getReadPointer (channel), scale, row, size.reach));
                std::fill (row + size.reach, row + length, 0.0f);
                checkVectorStatus (size.plan.forward (row, spectrum.getWritePointer (channel)));
            }
        }
    }
}

int FirFilter::DirectTransforms::lengthFor (int blockSize, int reach) noexcept
{
    return nextPowerOfTwo (reach - 1 + blockSize);
}

bool FirFilter::DirectTransforms::serves (int blockSize) const noexcept
{
    return blockSize >= smallestTransformedDirectBlock && blockSize <= maximumBlockSize;
}

int FirFilter::DirectTransforms::reachFor (int blockSize) const noexcept
{
    // The longest reach that the block's length covers: a block that is one of the partition
    // sizes takes the partitions up to that size, as a partition of its own length would.
    const auto beyond = std::upper_bound (reaches.begin() + 1, reaches.end(), std::max (blockSize, directTapCount));
    return *(beyond - 1);
}

FirFilter::DirectTransforms::Size& FirFilter::DirectTransforms::sizeFor (int blockSize) noexcept
{
    const int reach = reachFor (blockSize);
    const int length = lengthFor (blockSize, reach);
    for (Size& size : sizes)
        if (size.reach == reach && size.plan.getLength() == length)
            return size;
    return sizes.front(); // not reached: the constructor made every pair a served block takes
}

void FirFilter::DirectTransforms::transformWindow (Size& size, const InputHistory::Rows& window, int blockSize)
{
    const int windowLength = size.reach - 1 + blockSize;
    const int length = size.plan.getLength();
    float* row = segment.getWritePointer (0);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        copyFloats (window.row (channel), row, windowLength);
        std::fill (row + windowLength, row + length, 0.0f);
        checkVectorStatus (size.plan.forward (row, inputSpectra.getWritePointer (channel)));
    }
}

const float* FirFilter::DirectTransforms::inverseOfProduct (Size& size)
{
    checkVectorStatus (size.plan.inverseOverwritingSource (product.getWritePointer (0), inverse.getWritePointer (0)));
    // The samples before the reach's end wrap round the window's start; the block's follow.
    return inverse.getReadPointer (0) + size.reach - 1;
}

void FirFilter::DirectTransforms::process (const InputHistory::Rows& window, int blockSize, std::vector<Signal32>& results)
{
    Size& size = sizeFor (blockSize);
    transformWindow (size, window, blockSize);
    const int bins = size.plan.getNumBins();
    for (std::size_t output = 0; output < results.size(); ++output)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            checkVectorStatus (platform::multiply (inputSpectra.getReadPointer (channel),
                                                   size.spectra[output].getReadPointer (channel), product.getWritePointer (0),
                                                   bins));
            copyFloats (inverseOfProduct (size), results[output].getWritePointer (channel), blockSize);
        }
}

void FirFilter::DirectTransforms::processSummed (const InputHistory::Rows& window, int blockSize, Signal32& result)
{
    Size& size = sizeFor (blockSize);
    transformWindow (size, window, blockSize);
    const int bins = size.plan.getNumBins();
    for (int output = 0; output < result.getNumChannels(); ++output)
    {
        const ComplexSignal32& spectra = size.spectra[static_cast<std::size_t> (output)];
        auto* sum = product.getWritePointer (0);
        for (int channel = 0; channel < numChannels; ++channel)
            checkVectorStatus (
                channel == 0
                    ? platform::multiply (inputSpectra.getReadPointer (channel), spectra.getReadPointer (channel), sum, bins)
                    : platform::addProduct (inputSpectra.getReadPointer (channel), spectra.getReadPointer (channel), sum, bins));
        copyFloats (inverseOfProduct (size), result.getWritePointer (output), blockSize);
    }
}

} // namespace kelm::audio
