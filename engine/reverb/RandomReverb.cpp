#include "engine/reverb/RandomReverb.h"

#include "engine/dsp/NoiseSeed.h"
#include "engine/filters/FilterDesign.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/BaseValueMapping.h"
#include "framework/util/MathHelpers.h"
#include "platform/maths/MathConstants.h"
#include "platform/vector/BlockLoops.h"
#include "platform/vector/ElementMaths.h"
#include "platform/vector/VectorArithmetic.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <utility>

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

constexpr double hopSeconds = 0.05;       // H: one hop of the analysis
constexpr int hopsPerFrame = 4;           // L = 4 H
constexpr double logBinsPerDecade = 512.0; // u = 512 log10 (fs)
constexpr double spectralUpdateInterval = 0.1; // seconds of audio between parameter updates
constexpr float bloomSecondsAtFullScale = 0.8f; // attack time at "Bloom" and "Room Size" 100 %
constexpr float lateralReleaseBase = 1.1f;      // release stretch per 50 % of "Spread" above 100 %
constexpr int maximumSmoothingTaps = 17;        // "Swirl" 100: 2 trunc (7 + 1) + 1

/** Envelope and amplitude values below this are 0: some 400 dB below any signal, so decaying
    envelopes end in silence instead of denormal numbers. */
constexpr float tinyAmplitude = 1.0e-20f;

/** 1000^exponent: a decay of exponent x 60 dB. */
float powerOf1000 (float exponent)
{
    return std::pow (1000.0f, exponent);
}

int roundHalfToEven (double value)
{
    return static_cast<int> (std::nearbyint (value)); // the default rounding mode: ties to even
}

void flushTiny (Signal32& signal)
{
    float* row = signal.getWritePointer (0);
    platform::writeElements (row, signal.getNumSamples(), [=] (int i) { return row[i] < tinyAmplitude ? 0.0f : row[i]; });
}

/** state += attack x max (x - state, 0) + release x min (x - state, 0), then state *= gains
    (when given) and values below tinyAmplitude become 0, bin by bin. */
void followTarget (Signal32& state, const Signal32& target, float attack, float release, const Signal32* gains)
{
    float* s = state.getWritePointer (0);
    const float* x = target.getReadPointer (0);
    const int count = state.getNumSamples();
    const auto followed = [=] (int i)
    {
        const float e = x[i] - s[i];
        return s[i] + (attack * std::max (e, 0.0f) + release * std::min (e, 0.0f));
    };
    if (gains == nullptr)
    {
        platform::writeElements (s, count, [=] (int i) { const float v = followed (i); return v < tinyAmplitude ? 0.0f : v; });
        return;
    }
    const float* g = gains->getReadPointer (0);
    platform::writeElements (s, count, [=] (int i) { const float v = followed (i) * g[i]; return v < tinyAmplitude ? 0.0f : v; });
}

/** Filters a one-channel signal in place with a symmetric kernel of odd length, centred, the
    ends extended by the first and last sample: the centred filtering of a finite signal that the
    convolution gives, done directly because the kernels have at most a few taps. padded is the
    work signal. */
void filterCentredInPlace (const std::vector<float>& kernel, Signal32& padded, Signal32& signal)
{
    const int count = signal.getNumSamples();
    const int taps = static_cast<int> (kernel.size());
    if (taps <= 1 || count == 0)
        return;

    const int before = (taps - 1) / 2;
    const int after = taps - 1 - before;
    padded.setSize (1, count + taps - 1);
    padded.copyFrom (before, signal);
    const float* row = signal.getReadPointer (0);
    padded.fill (row[0], 0, before);
    padded.fill (row[count - 1], before + count, before + count + after);

    const float* in = padded.getReadPointer (0);
    const float* k = kernel.data();
    platform::writeElements (signal.getWritePointer (0), count, [=] (int i)
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += k[j] * in[i + j];
        return sum;
    });
}

void copyWithSize (const Signal32& source, Signal32& destination)
{
    destination.setSize (source.getNumChannels(), source.getNumSamples());
    destination.copyFrom (0, source);
}

std::vector<int> randomReverbIndices()
{
    return { P::swirl,
             P::bloom,
             P::stereoSpread,
             P::reverbLeftRightPan,
             P::reverbBackFrontPan,
             P::reverbBottomTopPan,
             P::reverbLeftRightDivergence,
             P::reverbBackFrontDivergence,
             P::reverbBottomTopDivergence };
}
} // namespace

//==============================================================================
Signal32& RandomReverb::ChunkPool::acquire (int numChannels, int numSamples)
{
    // Chunks leave the queues in the order they entered, so the search starts after the chunk
    // handed out last. A free chunk whose buffer already holds the size comes first: a reset
    // asks for more than a block, and the chunk that took it last time still has the room.
    const auto isFree = [] (const Signal32& chunk) { return chunk.getData() == nullptr || chunk.getData().use_count() == 1; };
    const auto holds = [=] (const Signal32& chunk)
    {
        return chunk.getData() != nullptr && chunk.getData()->getNumChannels() >= numChannels
               && chunk.getData()->getNumSamples() >= numSamples;
    };
    for (const bool needRoom : { true, false })
    {
        for (std::size_t tried = 0; tried < chunks.size(); ++tried)
        {
            auto& chunk = chunks[(next + tried) % chunks.size()];
            if (isFree (chunk) && (! needRoom || holds (chunk)))
            {
                next = (next + tried + 1) % chunks.size();
                chunk.setSize (numChannels, numSamples);
                return chunk;
            }
        }
    }
    chunks.emplace_back (numChannels, numSamples);
    next = 0;
    return chunks.back();
}

//==============================================================================
RandomReverb::RandomReverb() : BaseLateReverb (randomReverbIndices())
{
    getParameterTable().get (P::stereoSpread).setName ("Spread");
    smoothingKernel.reserve (maximumSmoothingTaps);
    sharpeningKernel.reserve (maximumSmoothingTaps);
    smoothingKernel.assign (1, 1.0f);
    sharpeningKernel.assign (1, 1.0f);
}

RandomReverb::~RandomReverb() = default;

void RandomReverb::setNoiseSeed (std::optional<unsigned int> seed)
{
    std::lock_guard<std::recursive_mutex> lock (processingMutex);
    fixedNoiseSeed = seed;
}

float RandomReverb::getSwirl() const { return getFloatValue (P::swirl); }
float RandomReverb::getBloom() const { return getFloatValue (P::bloom); }
float RandomReverb::getSpread() const { return getFloatValue (P::stereoSpread); }

//==============================================================================
bool RandomReverb::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    std::lock_guard<std::recursive_mutex> lock (processingMutex);
    BaseAudioProcessor::prepare (input, output);

    const double fs = output.getSampleRate();
    // A rate that is not positive would give no hop at all; refuse it like a mismatch.
    if (input.getSampleRate() != fs || ! (fs > 0.0) || ! std::isfinite (fs)
        || input.getNumSpeakers() == 0 || output.getNumSpeakers() == 0)
        return false;

    sampleRate = fs;
    numInputs = input.getNumSpeakers();
    numOutputs = output.getNumSpeakers();
    inputIsFullRange.assign (static_cast<std::size_t> (numInputs), true);
    for (int k = 0; k < numInputs; ++k)
        inputIsFullRange[static_cast<std::size_t> (k)] = input.getSpeakerDescription (k).isFullRange();
    outputIsFullRange.assign (static_cast<std::size_t> (numOutputs), true);
    outputX.assign (static_cast<std::size_t> (numOutputs), 0.0f);
    for (int i = 0; i < numOutputs; ++i)
    {
        const auto& description = output.getSpeakerDescription (i);
        outputIsFullRange[static_cast<std::size_t> (i)] = description.isFullRange();
        outputX[static_cast<std::size_t> (i)] = description.getPosition().x;
    }

    hopSize = roundHalfToEven (fs * hopSeconds);
    frameLength = hopsPerFrame * hopSize;
    fftSize = nextPowerOfTwo (frameLength);
    const int m = getNumLinearBins();

    const unsigned int seed = fixedNoiseSeed.has_value() ? *fixedNoiseSeed : drawNoiseSeed();
    noise.setGaussian (numOutputs, static_cast<float> (std::sqrt (1.0 / frameLength)), 0.0f, seed);

    overlapAccumulator = Signal32 (numOutputs, frameLength, 0.0f);
    binFrequencies.resize (static_cast<std::size_t> (m));
    for (int i = 0; i < m; ++i)
        binFrequencies[static_cast<std::size_t> (i)] = static_cast<float> (i * fs / fftSize);

    // Logarithmic bins from 1 Hz to fs / 2.
    numLogBins = roundHalfToEven (logBinsPerDecade * std::log10 (fs));
    const LogarithmicValueMapping mapping;
    const double nyquist = fs / 2.0;
    const double low = mapping.map (1.0);
    const double high = mapping.map (nyquist);
    linearToLog.build (m, numLogBins, [=] (double p) { return (mapping.unmap (low + p * (high - low)) - 1.0) / (nyquist - 1.0); });
    logToLinear.build (numLogBins, m, [=] (double p) { return (mapping.map (1.0 + p * (nyquist - 1.0)) - low) / (high - low); });

    // Windows: analysis by square-root Hann; synthesis by a Hann over L / 2 that also undoes
    // the noise window and the transform's gain of L.
    noiseWindow = makeSqrtHannWindow (numOutputs, fftSize);
    inputWindow = makeSqrtHannWindow (numInputs, frameLength);
    const Signal32 halfFrameHann = makeHannWindow (frameLength / 2);
    synthesisWindow = Signal32 (numOutputs, frameLength, 0.0f);
    for (int i = 0; i < numOutputs; ++i)
    {
        float* row = synthesisWindow.getWritePointer (i);
        const float* hann = halfFrameHann.getReadPointer (0);
        const float* sqrtHann = noiseWindow.getReadPointer (0);
        for (int n = 0; n < frameLength / 2; ++n)
            row[n] = hann[n] / sqrtHann[n] / static_cast<float> (frameLength);
    }

    inputFrame = Signal32 (numInputs, frameLength);
    noiseFrame = Signal32 (numOutputs, fftSize);
    paddedInputFrame = Signal32 (numInputs, fftSize, 0.0f);
    inputSpectrum = ComplexSignal32 (numInputs, m);
    inverseBuffer = Signal32 (1, fftSize);
    for (auto& spectrum : noiseSpectra)
        spectrum = ComplexSignal32 (numOutputs, m);

    RealFft::prepare (fftSize);
    fft.setSize (fftSize);

    // Work signals at their largest, so that switching between linear and logarithmic bins
    // allocates nothing later.
    const int largestDomain = std::max (m, numLogBins);
    for (auto* state : { &envelope, &lateralEnvelope })
    {
        state->setSize (1, largestDomain);
        state->setSize (1, 0);
    }
    // The spectral data at their largest too, and empty: the first update computes them.
    for (auto* curve : { &decayGains, &linearDecayGains, &eqMagnitude, &bandMagnitude })
    {
        curve->setSize (1, largestDomain);
        curve->setSize (1, 0);
    }
    amplitude = Signal32 (1, m);
    envelopeInput = Signal32 (1, largestDomain);
    envelopeOut = Signal32 (1, m);
    lateralOut = Signal32 (1, m);
    mappedState = Signal32 (1, largestDomain);
    kernelPadded = Signal32 (1, largestDomain + maximumSmoothingTaps - 1);
    shapedChannel = ComplexSignal32 (1, m);
    lateralSum = ComplexSignal32 (1, m);
    outputBlock = Signal32 (numOutputs, std::max (getMaximumBlockSize(), 0));
    // Unread input is at most a frame and a hop when a piece of a block arrives.
    inputRing.allocate (numInputs, frameLength + 2 * hopSize);
    outputQueue.clear();
    noiseQueue.clear();
    outputChunks = {};
    noiseChunks = {};

    reset();
    updateSwirlKernel();
    outputSpeakers = output;

    // The decay gains and the equaliser now rather than on the first block, which thereby
    // allocates nothing.
    updateSpectralData();
    warmUp (seed);
    return true;
}

void RandomReverb::warmUp (unsigned int seed)
{
    // Silence through a few frames grows the queues' rings and chunk pools to their steady
    // sizes: the engine may switch to this reverb on the rendering thread long after prepare,
    // and its first frames there would otherwise allocate them. Then everything the silence
    // touched starts again: the noise from its seed, the queues, and the envelopes empty (as
    // prepare leaves them: the first frame takes the input's level at once).
    const int blockSize = getMaximumBlockSize() > 0 ? getMaximumBlockSize() : hopSize;
    const Signal32 silence (numInputs, blockSize, 0.0f);
    for (int rendered = 0; rendered < 3 * (frameLength + hopSize); rendered += blockSize)
        process (silence, false);

    noise.setGaussian (numOutputs, static_cast<float> (std::sqrt (1.0 / frameLength)), 0.0f, seed);
    reset();
    for (auto* state : { &envelope, &lateralEnvelope })
        state->setSize (1, 0);
}

void RandomReverb::reset()
{
    if (hopSize == 0)
        return; // not prepared

    envelope.clear();
    lateralEnvelope.clear();
    overlapAccumulator.clear();

    outputQueue.clear();
    noiseQueue.clear();

    inputRing.clear();
    inputRing.writeSilence (hopSize + frameLength);
    unreadInput = hopSize + frameLength;

    analysisChannel = notAnalysing;
    synthesisChannel = numOutputs; // no frame pending
    pendingChunk = nullptr;
    numNoiseSpectra = 0;
    oldestNoiseSpectrum = 0;
    for (int i = 0; i < 3; ++i)
        queueNoiseSpectrum();

    lastUpdateTime = 0.0;
    processedTime = 0.0;
}

//==============================================================================
bool RandomReverb::needsFreshNoise() const noexcept
{
    return noiseQueue.getNumSamples() < fftSize;
}

void RandomReverb::queueFreshNoise()
{
    const auto queued = noiseQueue.getNumSamples();
    if (queued < fftSize)
    {
        Signal32& fresh = noiseChunks.acquire (numOutputs, fftSize - static_cast<int> (queued));
        noise.fill (fresh);
        noiseQueue.push (fresh);
    }
}

void RandomReverb::queueNoiseSpectrum()
{
    queueFreshNoise();
    noiseQueue.peekInto (noiseFrame);
    noiseQueue.skip (hopSize);
    noiseFrame *= noiseWindow;

    // The callers keep at most two spectra waiting besides the one a pending synthesis reads
    // (reset queues three with none pending), so a slot is always free.
    if (numNoiseSpectra == noiseSpectrumSlots - 1 && synthesisChannel < numOutputs)
        finishSynthesis();
    if (numNoiseSpectra == noiseSpectrumSlots)
    {
        oldestNoiseSpectrum = (oldestNoiseSpectrum + 1) % noiseSpectrumSlots;
        --numNoiseSpectra;
    }
    auto& slot = noiseSpectra[static_cast<std::size_t> ((oldestNoiseSpectrum + numNoiseSpectra) % noiseSpectrumSlots)];
    fft.forward (noiseFrame, slot);
    ++numNoiseSpectra;
}

Signal32 RandomReverb::process (const Signal32& input, bool /*bypassed*/)
{
    if (hopSize == 0)
        return {};

    updateSpectralData();
    const int n = input.getNumSamples();
    processedTime += n / sampleRate;

    // A frame's work is spread over the blocks of its hop, one step a block: the transform of
    // each input channel, the shaping, the synthesis of each output channel, then the noise
    // spectra ahead (the fresh noise and its transform in separate steps), so that no block
    // carries all the transforms of a hop. The output is the
    // same whichever block does the work: the synthesis depends only on the shaped frame, and
    // the noise only on its sequence. A block longer than a hop completes the earlier frames.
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
    advanceFrameWork();

    // What is due now cannot wait.
    while (outputQueue.getNumSamples() < n && (isAnalysing() || synthesisChannel < numOutputs))
    {
        finishAnalysis();
        synthesiseNextChannel();
    }

    if (outputQueue.getNumChannels() < 0)
        return {};
    outputBlock.setSize (numOutputs, n);
    outputQueue.popInto (outputBlock);
    return outputBlock;
}

void RandomReverb::beginFrame()
{
    // The previous frame's analysis and synthesis end first: the synthesis reads the envelope
    // that this frame's shaping replaces.
    finishAnalysis();
    finishSynthesis();

    // The oldest frame of input, windowed into the zero-padded frame channel by channel.
    inputRing.copyBeforeNewest (unreadInput, inputFrame);
    unreadInput -= hopSize;
    analysisChannel = 0;
}

void RandomReverb::advanceFrameWork()
{
    if (isAnalysing())
        analyseNextStep();
    else if (synthesisChannel < numOutputs)
        synthesiseNextChannel();
    else if (numNoiseSpectra < 2 && needsFreshNoise())
        queueFreshNoise(); // the noise's draws in one block, its transform in a later one
    else if (numNoiseSpectra < 2)
        queueNoiseSpectrum();
}

void RandomReverb::analyseNextStep()
{
    if (analysisChannel < numInputs)
    {
        const int k = analysisChannel++;
        checkVectorStatus (platform::multiply (inputFrame.getReadPointer (k), inputWindow.getReadPointer (k),
                                               paddedInputFrame.getWritePointer (k), frameLength));
        fft.forwardChannel (paddedInputFrame, k, inputSpectrum);
        return;
    }

    // The oldest noise spectrum leaves the list; the synthesis reads it until it is done.
    analysisChannel = notAnalysing;
    if (numNoiseSpectra == 0)
        queueNoiseSpectrum();
    synthesisNoiseSlot = oldestNoiseSpectrum;
    oldestNoiseSpectrum = (oldestNoiseSpectrum + 1) % noiseSpectrumSlots;
    --numNoiseSpectra;
    shapeSpectrum (inputSpectrum, noiseSpectra[static_cast<std::size_t> (synthesisNoiseSlot)]);

    synthesisChannel = 0;
    Signal32& chunk = outputChunks.acquire (numOutputs, hopSize);
    pendingChunk = &chunk;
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

void RandomReverb::synthesiseNextChannel()
{
    const int channel = synthesisChannel++;
    float* out = pendingChunk->getWritePointer (channel);
    if (! outputIsFullRange[static_cast<std::size_t> (channel)])
    {
        zeroFloats (out, hopSize); // the LFE gets no late reverb
    }
    else
    {
        shapeChannel (noiseSpectra[static_cast<std::size_t> (synthesisNoiseSlot)], channel);
        fft.inverseOverwritingInput (shapedChannel, inverseBuffer);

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

    if (synthesisChannel == numOutputs)
        outputQueue.push (*std::exchange (pendingChunk, nullptr));
}

//==============================================================================
void RandomReverb::computeInputAmplitude (const ComplexSignal32& input)
{
    // The LFE input is left out of the sum but counts in the average.
    const int m = getNumLinearBins();
    float* a = amplitude.getWritePointer (0);
    zeroFloats (a, m);
    for (int k = 0; k < numInputs; ++k)
    {
        if (! inputIsFullRange[static_cast<std::size_t> (k)])
            continue;
        const float* bins = platform::interleaved (input.getReadPointer (k));
        platform::writeElements (a, m, [=] (int i) { return a[i] + (bins[2 * i] * bins[2 * i] + bins[2 * i + 1] * bins[2 * i + 1]); });
    }
    const float scale = 1.0f / static_cast<float> (numInputs);
    platform::writeElements (a, m, [=] (int i) { return platform::approximateSquareRoot (a[i] * scale); });
}

void RandomReverb::shapeSpectrum (const ComplexSignal32& input, const ComplexSignal32& noiseSpectrum)
{
    // The envelope A (and B) of this frame, and the noise's lateral direction M; each output
    // channel's Y is formed when it is synthesised (shapeChannel).
    computeInputAmplitude (input);
    wideFrame = getSpread() > 100.0f;
    followEnvelope (wideFrame);
    if (wideFrame)
        sumLateralNoise (noiseSpectrum);
}

void RandomReverb::shapeChannel (const ComplexSignal32& noiseSpectrum, int channel)
{
    // Y_i = A x Q_i, plus (B - A) x_i M in a wide frame.
    const int m = getNumLinearBins();
    const float* a = envelopeOut.getReadPointer (0);
    const float* q = platform::interleaved (noiseSpectrum.getReadPointer (channel));
    auto* y = shapedChannel.getWritePointer (0);
    platform::writeComplexElements (y, m, [=] (int i) { return platform::ComplexParts { a[i] * q[2 * i], a[i] * q[2 * i + 1] }; });

    const float x = outputX[static_cast<std::size_t> (channel)];
    if (! wideFrame || ! lateralDirectionFound || x == 0.0f)
        return;
    const float* b = lateralOut.getReadPointer (0);
    const float* sum = platform::interleaved (lateralSum.getReadPointer (0));
    const float* shaped = platform::interleaved (y);
    platform::writeComplexElements (y, m, [=] (int i)
    {
        const float weight = (b[i] - a[i]) * x;
        return platform::ComplexParts { shaped[2 * i] + weight * sum[2 * i], shaped[2 * i + 1] + weight * sum[2 * i + 1] };
    });
}

void RandomReverb::sumLateralNoise (const ComplexSignal32& noiseSpectrum)
{
    // The lateral direction of the noise, M = 2 / s x sum of x_i Q_i, gets the lateral
    // envelope's excess over the main one: Y_i += (B - A) x_i M. M is taken from the noise, not
    // from the already shaped Y: with Y the added part would carry the envelope twice and grow
    // with the square of the input level.
    float spread = 0.0f;
    for (const float x : outputX)
        spread += std::abs (x);
    lateralDirectionFound = spread > 0.0f;
    if (! lateralDirectionFound)
        return; // every speaker at x = 0: there is no lateral direction

    const int m = getNumLinearBins();
    auto* sum = lateralSum.getWritePointer (0);
    std::fill (sum, sum + m, std::complex<float> {});
    const float scale = 2.0f / spread;
    for (int c = 0; c < numOutputs; ++c)
    {
        const float x = outputX[static_cast<std::size_t> (c)] * scale;
        if (x == 0.0f)
            continue;
        const float* q = platform::interleaved (noiseSpectrum.getReadPointer (c));
        const float* s = platform::interleaved (sum);
        platform::writeComplexElements (sum, m, [=] (int i) { return platform::ComplexParts { s[2 * i] + x * q[2 * i], s[2 * i + 1] + x * q[2 * i + 1] }; });
    }
}

void RandomReverb::followEnvelope (bool wide)
{
    const float d = static_cast<float> (-hopSize / sampleRate);
    const float reverbTime = getReverbTimeSeconds();
    const float attackTime = getBloom() / 100.0f * bloomSecondsAtFullScale * getRoomSizePercent() / 100.0f;
    const float attack = 1.0f - powerOf1000 (d / attackTime); // "Room Size" 0: instant
    const float release = 1.0f - powerOf1000 (d / reverbTime);

    // The target on the envelope's bins.
    const Signal32* target = &amplitude;
    if (swirlDomainLogarithmic)
    {
        envelopeInput.setSize (1, numLogBins);
        linearToLog.apply (amplitude, envelopeInput);
        target = &envelopeInput;
    }
    if (envelope.getNumSamples() != target->getNumSamples())
        copyWithSize (*target, envelope);
    if (lateralEnvelope.getNumSamples() != target->getNumSamples())
        copyWithSize (*target, lateralEnvelope);

    const Signal32* gains = decayGains.getNumSamples() == envelope.getNumSamples() ? &decayGains : nullptr;
    if (! isFrozen())
    {
        if (swirlDomainLogarithmic)
            applySwirlSmoothing (envelope);
        if (! wide)
        {
            followTarget (envelope, *target, attack, release, gains);
        }
        else
        {
            const float stretch = std::pow (lateralReleaseBase, std::max ((getSpread() - 100.0f) / 50.0f, 0.0f));
            followTarget (envelope, *target, attack, 1.0f - powerOf1000 (d / (reverbTime / stretch)), gains);
            if (swirlDomainLogarithmic)
                applySwirlSmoothing (lateralEnvelope);
            followTarget (lateralEnvelope, *target, attack, 1.0f - powerOf1000 (d / (reverbTime * stretch)), gains);
        }
    }

    // The decay over one frame.
    const float frameDecay = std::pow (1.0f - release, static_cast<float> (hopsPerFrame));

    const auto toLinearBins = [this] (const Signal32& state, Signal32& out, float gain)
    {
        const Signal32* linear = &state;
        if (swirlDomainLogarithmic)
        {
            mappedState.setSize (1, getNumLinearBins());
            logToLinear.apply (state, mappedState);
            linear = &mappedState;
        }
        const float* s = linear->getReadPointer (0);
        const float* e = eqMagnitude.getReadPointer (0);
        platform::writeElements (out.getWritePointer (0), getNumLinearBins(), [=] (int i) { return gain * s[i] * e[i]; });
    };

    toLinearBins (envelope, envelopeOut, frameDecay);
    if (getSwirl() < 0.0f)
        applySwirlSharpening (envelopeOut);
    flushTiny (envelopeOut);

    if (wide)
    {
        toLinearBins (lateralEnvelope, lateralOut, frameDecay);
        flushTiny (lateralOut);
    }
}

void RandomReverb::applySwirlSmoothing (Signal32& state)
{
    filterCentredInPlace (smoothingKernel, kernelPadded, state);
}

void RandomReverb::applySwirlSharpening (Signal32& linearEnvelope)
{
    filterCentredInPlace (sharpeningKernel, kernelPadded, linearEnvelope);
    float* row = linearEnvelope.getWritePointer (0);
    platform::writeElements (row, linearEnvelope.getNumSamples(), [=] (int i) { return std::max (row[i], 0.0f); });
}

//==============================================================================
void RandomReverb::updateSpectralData()
{
    if (processedTime <= lastUpdateTime + spectralUpdateInterval && ! decayGains.isEmpty()
        && ! eqMagnitude.isEmpty())
        return;

    if (anyHeldParameterChanged (P::swirl, P::swirl))
        updateSwirlKernel();

    const bool logarithmic = getSwirl() > 0.0f;
    if (logarithmic != swirlDomainLogarithmic)
    {
        decayGains.setSize (1, 0); // computed again below, for the new domain
        swirlDomainLogarithmic = logarithmic;
        mapEnvelopeDomain (logarithmic);
    }

    if (decayGains.isEmpty() || anyHeldParameterChanged (P::reverbTime, P::reverbTime)
        || anyHeldParameterChanged (P::decayFirst, P::decayFirst + P::equaliserParameterCount - 1))
        updateDecayGains();

    if (eqMagnitude.isEmpty() || anyHeldParameterChanged (P::eqFirst, P::inEqFirst + P::equaliserParameterCount - 1))
        getEqMagnitude (binFrequencies, eqMagnitude, bandMagnitude);

    clearChangedFlags();
    lastUpdateTime = processedTime;
}

void RandomReverb::mapEnvelopeDomain (bool toLogarithmic)
{
    // Both envelopes move, so that neither the main nor the lateral tail is lost (also while
    // frozen). An envelope of another size has never been filled in this domain and stays.
    const int sourceBins = toLogarithmic ? getNumLinearBins() : numLogBins;
    const int targetBins = toLogarithmic ? numLogBins : getNumLinearBins();
    const MapScale& scale = toLogarithmic ? linearToLog : logToLinear;
    for (auto* state : { &envelope, &lateralEnvelope })
    {
        if (state->getNumSamples() != sourceBins)
            continue;
        mappedState.setSize (1, targetBins);
        scale.apply (*state, mappedState);
        copyWithSize (mappedState, *state);
    }
}

void RandomReverb::updateDecayGains()
{
    // The extra decay per hop of each bin beyond the nominal release, so that the envelope
    // falls by 60 dB in the bin's own decay time; computed on the linear bins and, in the
    // logarithmic domain, mapped onto those.
    // 1000^(-hop / T) as exp (-hop ln 1000 / T): one exponential per bin.
    const double hop = hopSize / sampleRate;
    const double decayPerTime = -hop * std::log (1000.0);
    const double nominal = std::exp (decayPerTime / getReverbTimeSeconds());
    Signal32& gains = swirlDomainLogarithmic ? linearDecayGains : decayGains;
    getDecayTimeCurve (binFrequencies, gains, bandMagnitude);
    float* row = gains.getWritePointer (0);
    for (int i = 0; i < gains.getNumSamples(); ++i)
        row[i] = static_cast<float> (std::exp (decayPerTime / row[i]) / nominal);
    if (swirlDomainLogarithmic)
    {
        decayGains.setSize (1, numLogBins);
        linearToLog.apply (linearDecayGains, decayGains);
    }
}

void RandomReverb::updateSwirlKernel()
{
    const float swirl = getSwirl();
    if (swirl > 0.0f)
    {
        // A raised-cosine blur over up to 17 logarithmic bins.
        const double reach = 7.0 * (swirl / 100.0) * (swirl / 100.0) + 1.0;
        const int half = static_cast<int> (std::trunc (reach));
        smoothingKernel.resize (static_cast<std::size_t> (2 * half + 1));
        double sum = 0.0;
        for (int j = -half; j <= half; ++j)
        {
            const double tap = j == 0 ? 1.0 : 0.5 + 0.5 * std::cos (std::abs (j) * platform::pi / reach);
            smoothingKernel[static_cast<std::size_t> (j + half)] = static_cast<float> (tap);
            sum += tap;
        }
        const auto scale = static_cast<float> (1.0 / sum);
        for (auto& tap : smoothingKernel)
            tap *= scale;
        sharpeningKernel.assign (1, 1.0f);
    }
    else
    {
        // Below 0 a peaking kernel of sum 1 sharpens the envelope on the linear bins.
        const float side = swirl / 100.0f;
        smoothingKernel.assign (1, 1.0f);
        sharpeningKernel.assign ({ side, 1.0f - swirl / 50.0f, side });
    }
}

//==============================================================================
int RandomReverb::getImpulseResponseLength()
{
    return hopSize + frameLength;
}

std::vector<Signal32> RandomReverb::buildImpulseResponse (const std::vector<Signal32>& noiseSignals)
{
    const int H = hopSize;
    const int L = frameLength;
    const double fs = sampleRate;
    const SpeakerConfiguration inputs = getInputConfiguration();
    const int nIn = inputs.getNumSpeakers();
    const int nOut = outputSpeakers.getNumSpeakers();

    const double roomScale = getRoomSizePercent() / 100.0 * 4.0 + 1.0;
    const double attackTime = getBloom() / 100.0 * bloomSecondsAtFullScale * getRoomSizePercent() / 100.0;
    const double bloomGain = 1.0 - decayGain (attackTime, H / fs);
    const int onsetEnd = getImpulseResponseLength();
    const double perSampleDecay = decayGain (static_cast<double> (getReverbTimeSeconds()), 1.0 / fs);
    const auto gains = outputSpeakers.getPanningGains (1.0f,
                                                      getFloatValue (P::reverbLeftRightPan),
                                                      getFloatValue (P::reverbBackFrontPan),
                                                      getFloatValue (P::reverbBottomTopPan),
                                                      getFloatValue (P::reverbLeftRightDivergence),
                                                      getFloatValue (P::reverbBackFrontDivergence),
                                                      getFloatValue (P::reverbBottomTopDivergence));
    const int fadeInLength = roundHalfToEven (H * roomScale / 5.0);

    std::vector<Signal32> responses;
    responses.reserve (noiseSignals.size());
    for (std::size_t i = 0; i < noiseSignals.size(); ++i)
    {
        const Signal32& source = noiseSignals[i];
        const int n = source.getNumSamples();
        Signal32 result (nIn, n, 0.0f);
        const int speaker = static_cast<int> (i);
        if (speaker >= nOut || ! outputSpeakers.getSpeakerDescription (speaker).isFullRange())
        {
            responses.push_back (std::move (result));
            continue;
        }

        const double amplitudeScale = gains[i] * 2.0 * std::sqrt (1.0 / (nIn * static_cast<double> (L))) * bloomGain;
        const auto& outPosition = outputSpeakers.getSpeakerDescription (speaker).getPosition();
        for (int k = 0; k < nIn && k < source.getNumChannels(); ++k)
        {
            const auto& inDescription = inputs.getSpeakerDescription (k);
            if (! inDescription.isFullRange())
                continue;

            const auto& inPosition = inDescription.getPosition();
            const double distance = std::sqrt (std::pow (outPosition.x - inPosition.x, 2.0)
                                               + std::pow (outPosition.y - inPosition.y, 2.0)
                                               + std::pow (outPosition.z - inPosition.z, 2.0));
            const int onset = std::max (0, roundHalfToEven ((distance * 0.015 * fs + 0.2 * L) * roomScale / 5.0));

            const float* noiseRow = source.getReadPointer (k);
            float* row = result.getWritePointer (k);
            double decay = 1.0; // the decay starts at the onset
            for (int j = onset; j < std::min (onsetEnd, n); ++j)
            {
                row[j] = static_cast<float> (amplitudeScale * decay * noiseRow[j]);
                decay *= perSampleDecay;
            }
            // The last two hops fall to zero.
            for (int j = L / 2; j < L; ++j)
            {
                const int at = j + onsetEnd - L;
                if (at < n)
                    row[at] *= static_cast<float> (hannWindowAt (platform::twoPi * j / L));
            }
            for (int j = onset; j < onset + fadeInLength && j < n; ++j)
                row[j] *= static_cast<float> (std::sqrt (hannWindowAt (platform::pi * (j - onset) / fadeInLength)));
        }
        responses.push_back (std::move (result));
    }
    return responses;
}

} // namespace kelm::audio
