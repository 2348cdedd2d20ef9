#include "engine/reverb/RandomReverb.h"

#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/BlockLoops.h"
#include "platform/vector/VectorArithmetic.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// The frame schedule: the input framed hop by hop, each frame analysed, shaped and synthesised
// in steps spread over the blocks of its hop, and the output overlap-added into the output
// queue. Audio thread; allocates nothing for blocks up to the maximum block size.

namespace kelm::audio
{

Signal32 RandomReverb::process (const Signal32& input, bool /*bypassed*/)
{
    if (hopSize == 0)
        return {};

    const int n = input.getNumSamples();
    updateSpectralData();
    processedTime += n / sampleRate;
    const std::int64_t frameStepsBefore = frameStepCount;

    // A frame's work is spread over the blocks of its hop, a step a block (more where a hop has
    // fewer blocks than steps): the transform of each input channel, the shaping in two parts,
    // the synthesis of each output channel, then the noise spectra ahead (each output channel's
    // fresh noise, the frame of noise, then each channel's window and transform), with each large
    // transform in quarters, so that no step carries more than about a quarter of a transform and
    // its per-bin work. The output is the same whichever block does the work: the synthesis depends only on
    // the shaped frame, and the noise only on its sequence (only a reset, which drops the noise
    // drawn ahead, shows how far the draws had come). A block longer than a hop completes the
    // earlier frames.
    // The input goes into the ring a hop at most at a time, each frame taken as soon as it is
    // complete, so that the ring never holds more than a frame and a hop unread.
    for (int start = 0; start < n; start += hopSize)
    {
        const int piece = std::min (hopSize, n - start);
        inputRing.write (input, start, piece);
        unreadInput += piece;
        while (unreadInput >= frameLength)
            beginFrame();
    }
    // The analysis goes one step a block, so that the envelope reads the parameters and the
    // spectral data at the block it always has; where a hop has fewer blocks than steps, a
    // block's further steps go to the noise meanwhile and to the synthesis after, so that the
    // noise ahead keeps up.
    advanceFrameWork();
    for (int step = frameStepsForBlock (n) - 1; step > 0; --step)
    {
        if (isAnalysing())
            advanceNoiseWork();
        else
            advanceFrameWork();
    }

    // What is due now cannot wait.
    while (outputQueue.getNumSamples() < n && (isAnalysing() || synthesisChannel < numOutputs))
    {
        finishAnalysis();
        synthesiseNextChannel();
    }

    // A spectral update's slice goes after the frame's work, so that it knows whether the block
    // already carries a step of it.
    advanceSpectralSlice (n, frameStepCount != frameStepsBefore);

    if (outputQueue.getNumChannels() < 0)
        return {};
    outputBlock.setSize (numOutputs, n);
    outputQueue.popInto (outputBlock);
    return outputBlock;
}

void RandomReverb::beginFrame()
{
    ++frameStepCount;
    // The previous frame's analysis and synthesis end first: the synthesis reads the envelope
    // that this frame's shaping replaces.
    finishAnalysis();
    finishSynthesis();
    if (silentFramesAhead > 0)
    {
        --silentFramesAhead;
        unreadInput -= hopSize;
        passSilentFrame();
        return;
    }

    // The oldest frame of input, windowed into the zero-padded frame channel by channel.
    inputRing.copyBeforeNewest (unreadInput, inputFrame);
    unreadInput -= hopSize;
    analysisStep = 0;
}

void RandomReverb::passSilentFrame()
{
    // Reset leaves both envelopes at 0 (or empty after prepare: a frame's shaping then gives
    // them the input's level, here 0, on the bins of its domain), and a silent input leaves them
    // there: the shaped spectrum is 0, and so is the frame. The accumulator, cleared by reset,
    // only moves on by a hop of zeros.
    const int bins = swirlDomainLogarithmic ? numLogBins : getNumLinearBins();
    for (auto* state : { &envelope, &lateralEnvelope })
    {
        if (state->getNumSamples() == bins)
            continue;
        state->setSize (1, bins);
        state->clear();
    }
    Signal32& chunk = outputChunks.acquire (numOutputs, hopSize);
    chunk.clear();
    outputQueue.push (chunk);
}

void RandomReverb::advanceFrameWork()
{
    if (isAnalysing())
        analyseNextStep();
    else if (synthesisChannel < numOutputs)
        synthesiseNextChannel();
    else
        advanceNoiseWork();
}

void RandomReverb::advanceNoiseWork()
{
    if (isTransformingNoise())
        transformNextNoiseChannel();
    else if (numNoiseSpectra < 2 && needsFreshNoise())
        drawNextNoiseChannel();
    else if (numNoiseSpectra < 2)
        beginNoiseSpectrum(); // the frame of noise taken in a step of its own: a copy of N per channel
}

int RandomReverb::frameStepsForBlock (int numSamples) const noexcept
{
    // A hop's steps: each input channel's transform, the envelope, a wide frame's lateral
    // noise, and per output channel its synthesis, its draws and its noise transform, with
    // the noise frame's copy; a split transform is transformSteps steps.
    const auto stepsPerHop = static_cast<std::int64_t> (numInputs * transformSteps + 3
                                                        + numOutputs * (synthesisStepsPerChannel() + 1 + transformSteps));
    const auto steps = (stepsPerHop * numSamples + hopSize - 1) / hopSize;
    return static_cast<int> (std::clamp<std::int64_t> (steps, 1, stepsPerHop));
}

void RandomReverb::analyseNextStep()
{
    ++frameStepCount;
    const int step = analysisStep++;
    const int transformStepsOfInput = numInputs * transformSteps;
    if (step < transformStepsOfInput)
    {
        const int channel = step / transformSteps;
        const int transformStep = step % transformSteps;
        if (transformStep == 0)
            checkVectorStatus (platform::multiply (inputFrame.getReadPointer (channel), inputWindow.getReadPointer (channel),
                                                   paddedInputFrame.getWritePointer (channel), frameLength));
        forwardTransformStep (inputFft, transformStep, paddedInputFrame.getReadPointer (channel),
                              inputSpectrum.getWritePointer (channel));
        return;
    }

    // The shaping in two steps: the input's amplitude and the envelope A (and B)
    // (which reads the parameters and the spectral data), then a wide frame's lateral noise.
    if (step == transformStepsOfInput)
    {
        shapeEnvelope();
        if (wideFrame)
            return;
    }
    else
    {
        sumLateralNoise (noiseSpectra[static_cast<std::size_t> (synthesisNoiseSlot)]);
    }

    analysisStep = notAnalysing;
    synthesisChannel = 0;
    Signal32& chunk = outputChunks.acquire (numOutputs, hopSize);
    pendingChunk = &chunk;
}

void RandomReverb::shapeEnvelope()
{
    // The oldest noise spectrum leaves the list; the shaping and synthesis read it until done.
    if (numNoiseSpectra == 0)
        queueNoiseSpectrum();
    synthesisNoiseSlot = oldestNoiseSpectrum;
    oldestNoiseSpectrum = (oldestNoiseSpectrum + 1) % noiseSpectrumSlots;
    --numNoiseSpectra;
    computeInputAmplitude (inputSpectrum);
    wideFrame = getSpread() > 100.0f;
    followEnvelope (wideFrame);
}

void RandomReverb::finishAnalysis()
{
    while (isAnalysing())
        analyseNextStep();
}

void RandomReverb::finishSynthesis()
{
    while (synthesisChannel < numOutputs)
        synthesiseNextChannel();
}

void RandomReverb::forwardTransformStep (HalvedRealFft& split, int step, const float* input, std::complex<float>* output)
{
    ++transformStepCount;
    if (transformSteps == 1)
        checkVectorStatus (wholeFft.forward (input, output));
    else
        split.forwardStep (step, input, output);
}

void RandomReverb::inverseTransformStep (HalvedRealFft& split, int step, std::complex<float>* input, float* output)
{
    ++transformStepCount;
    if (transformSteps == 1)
        checkVectorStatus (wholeFft.inverseOverwritingSource (input, output));
    else
        split.inverseStep (step, input, output);
}

void RandomReverb::synthesiseNextChannel()
{
    ++frameStepCount;
    const int channel = synthesisChannel;
    float* out = pendingChunk->getWritePointer (channel);
    if (! outputIsFullRange[static_cast<std::size_t> (channel)])
    {
        zeroFloats (out, hopSize); // the LFE gets no late reverb
    }
    else
    {
        // The channel's shaping goes first, in a step of its own where the transform is split
        // (with the whole transform otherwise); the overlap-add goes with the transform's last
        // step.
        const int step = synthesisStep;
        const int firstTransformStep = synthesisStepsPerChannel() - transformSteps;
        if (step == 0)
            shapeChannel (noiseSpectra[static_cast<std::size_t> (synthesisNoiseSlot)], channel);
        if (step >= firstTransformStep)
            inverseTransformStep (synthesisFft, step - firstTransformStep, shapedChannel.getWritePointer (0),
                                  inverseBuffer.getWritePointer (0));
        if (++synthesisStep < synthesisStepsPerChannel())
            return;
        synthesisStep = 0;

        // Overlap-add with the synthesis window, which is 0 over the frame's second half: the
        // frame reaches two hops into the accumulator, and only the first two hops of it are
        // ever non-zero. The accumulator moves on by one hop, takes the frame, and its first
        // hop is the output.
        const float* frame = inverseBuffer.getReadPointer (0);
        const float* window = synthesisWindow.getReadPointer (channel);
        float* accumulator = overlapAccumulator.getWritePointer (channel);
        const int H = hopSize;
        platform::writeElements (out, H, [=] (int i) { return accumulator[H + i] + frame[i] * window[i]; });
        platform::writeElements (accumulator + H, H, [=] (int i) { return frame[H + i] * window[H + i]; });
        copyFloats (out, accumulator, H);
    }

    if (++synthesisChannel == numOutputs)
        outputQueue.push (*std::exchange (pendingChunk, nullptr));
}

} // namespace kelm::audio
