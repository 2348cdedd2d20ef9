#include "engine/reverb/RandomReverb.h"

#include "engine/filters/FilterDesign.h"
#include "framework/signal/VectorError.h"
#include "framework/util/BaseValueMapping.h"
#include "framework/util/MathHelpers.h"

#include <algorithm>
#include <cmath>

// Construction, prepare and reset. The other aspects have files of their own: the frame schedule
// of process (RandomReverbFrames.cpp), the noise (RandomReverbNoise.cpp), the shaping
// (RandomReverbShaping.cpp), the envelope (RandomReverbEnvelope.cpp), the spectral data
// (RandomReverbSpectralData.cpp) and the onset for the early reflections (RandomReverbOnset.cpp).

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

constexpr double hopSeconds = 0.05;        // H: one hop of the analysis
constexpr double logBinsPerDecade = 512.0; // u = 512 log10 (fs)
constexpr int maximumSmoothingTaps = 17;   // "Swirl" 100: 2 trunc (7 + 1) + 1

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
RandomReverb::RandomReverb() : BaseLateReverb (randomReverbIndices())
{
    getParameterTable().get (P::stereoSpread).setName ("Spread");
    for (auto* kernel : { &smoothingKernel, &sharpeningKernel, &nextSmoothingKernel, &nextSharpeningKernel })
        kernel->reserve (maximumSmoothingTaps);
    smoothingKernel.assign (1, 1.0f);
    sharpeningKernel.assign (1, 1.0f);
}

RandomReverb::~RandomReverb() = default;

void RandomReverb::setNoiseSeed (std::optional<unsigned int> seed)
{
    std::lock_guard<std::recursive_mutex> lock (processingMutex);
    fixedNoiseSeed = seed;
}

float RandomReverb::getSwirl() const
{
    return getFloatValue (P::swirl);
}
float RandomReverb::getBloom() const
{
    return getFloatValue (P::bloom);
}
float RandomReverb::getSpread() const
{
    return getFloatValue (P::stereoSpread);
}

int RandomReverb::roundHalfToEven (double value)
{
    return static_cast<int> (std::nearbyint (value)); // the default rounding mode: ties to even
}

//==============================================================================
bool RandomReverb::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    std::lock_guard<std::recursive_mutex> lock (processingMutex);
    BaseAudioProcessor::prepare (input, output);

    const double fs = output.getSampleRate();
    // A rate that is not positive would give no hop at all; refuse it like a mismatch.
    if (input.getSampleRate() != fs || ! (fs > 0.0) || ! std::isfinite (fs) || input.getNumSpeakers() == 0
        || output.getNumSpeakers() == 0)
        return false;

    sampleRate = fs;
    takeSpeakerLayout (input, output);
    sizeFrames (fs);
    noiseSeed = fixedNoiseSeed.value_or (standardNoiseSeed);
    seedNoise (noiseSeed);
    overlapAccumulator = Signal32 (numOutputs, frameLength, 0.0f);
    buildBinScales();
    buildWindows();
    allocateFrameBuffers();
    allocateEnvelopeSignals();

    reset();
    updateSwirlKernel();
    outputSpeakers = output;

    // The decay gains and the equaliser now, at once, rather than on the first block, which
    // thereby allocates nothing.
    updateSpectralData();
    warmUp();
    return true;
}

void RandomReverb::takeSpeakerLayout (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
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
}

void RandomReverb::sizeFrames (double sampleRateHz)
{
    hopSize = roundHalfToEven (sampleRateHz * hopSeconds);
    frameLength = hopsPerFrame * hopSize;
    fftSize = nextPowerOfTwo (frameLength);
}

void RandomReverb::seedNoise (unsigned int seed)
{
    // A frame of L samples of this noise has unit energy. One channel: the output channels'
    // draws are taken one channel at a time from its one stream (drawNextNoiseChannel), which
    // gives what independent channels drawn together would.
    noise.setGaussian (1, static_cast<float> (std::sqrt (1.0 / frameLength)), 0.0f, seed);
}

void RandomReverb::buildBinScales()
{
    const double fs = sampleRate;
    const int m = getNumLinearBins();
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
}

void RandomReverb::buildWindows()
{
    // Analysis by square-root Hann; synthesis by a Hann over L / 2 that also undoes the noise
    // window and the transform's gain of L.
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
}

void RandomReverb::allocateFrameBuffers()
{
    const int m = getNumLinearBins();
    inputFrame = Signal32 (numInputs, frameLength);
    noiseFrame = Signal32 (numOutputs, fftSize);
    freshNoiseRow = Signal32 (1, fftSize);
    paddedInputFrame = Signal32 (numInputs, fftSize, 0.0f);
    inputSpectrum = ComplexSignal32 (numInputs, m);
    inverseBuffer = Signal32 (1, fftSize);
    for (auto& spectrum : noiseSpectra)
        spectrum = ComplexSignal32 (numOutputs, m);

    // The whole size stays in the plan cache even where the frames go in steps: the onset's
    // equaliser response (on the background worker) transforms at N too.
    RealFft::prepare (fftSize);
    if (fftSize < smallestSplitFftSize)
    {
        transformSteps = 1;
        checkVectorStatus (wholeFft.initialise (fftSize));
    }
    else
    {
        wholeFft.release();
        for (auto* split : { &inputFft, &synthesisFft, &noiseFft })
            split->setSize (fftSize, splitFftLevels);
        transformSteps = inputFft.getNumSteps();
    }
}

void RandomReverb::allocateEnvelopeSignals()
{
    // Work signals at their largest, so that switching between linear and logarithmic bins
    // allocates nothing later.
    const int m = getNumLinearBins();
    const int largestDomain = std::max (m, numLogBins);
    for (auto* state : { &envelope, &lateralEnvelope })
    {
        state->setSize (1, largestDomain);
        state->setSize (1, 0);
    }
    // The spectral data at their largest too, and empty: the first update computes them.
    for (auto* curve : { &decayGains, &linearDecayGains, &eqMagnitude, &bandMagnitude, &nextDecayGains, &nextEqMagnitude })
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
    spectralUpdate = {};
    outputQueue.clear();
    noiseQueue.clear();
    freshNoise = nullptr;
    outputChunks = {};
    noiseChunks = {};
}

void RandomReverb::warmUp()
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
    freshNoise = nullptr; // fresh noise half drawn goes with the queued noise

    inputRing.clear();
    inputRing.writeSilence (hopSize + frameLength);
    unreadInput = hopSize + frameLength;

    analysisStep = notAnalysing;
    synthesisChannel = numOutputs; // no frame pending
    synthesisStep = 0;
    pendingChunk = nullptr;
    // No noise is made here: the frames of the primed silence need none, and the blocks of
    // their hops make the noise of the frames after them, step by step.
    numNoiseSpectra = 0;
    oldestNoiseSpectrum = 0;
    noiseSpectrumChannel = notTransformingNoise;
    noiseTransformStep = 0;
    silentFramesAhead = primedSilentFrames;

    lastUpdateTime = 0.0;
    processedTime = 0.0;
    // Values set since the last update are taken by the first block, not 0.1 s of audio later.
    spectralUpdateDue = true;

    // The noise starts again too: what follows a reset never depends on what was rendered before.
    seedNoise (noiseSeed);
}

} // namespace kelm::audio
