#include "engine/reverb/FdnReverb.h"

#include "engine/dsp/ChannelMatrix.h"
#include "engine/filters/FilterDesign.h"
#include "engine/reverb/RoomFactor.h"
#include "framework/signal/VectorOps.h"
#include "framework/util/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{
namespace
{
namespace P = EngineParameter;

/** The shares of the input that enter a line before (and so take part in the channel swap) and
    after the channel permutation. */
constexpr float crossedInputShare = 0.35f;
constexpr float directInputShare = 0.65f;

/** The unnormalised 16-point mixing multiplies the power by 16; a feedback gain of 1/4 makes a
    pass lossless. */
constexpr float mixingNormalisation = 0.25f;

/** Shelf corners: the low shelf sits half an octave above, the high shelf half an octave below
    the band's frequency; neither beyond 0.45 of the sample rate. */
constexpr float shelfOffsetFactor = 1.41421356f;
constexpr double maximumShelfFraction = 0.45;

/** Length of the output decorrelation's responses, and the tilt of their energy. */
constexpr float decorrelationSeconds = 0.1f;
constexpr float decorrelationSlope = 0.6f;

/** The 16-point Walsh-Hadamard transform, in place and unnormalised, over the same samples of
    16 rows: butterflies of distance 1, 2, 4 and 8. */
void mixWalshHadamard (const std::array<float*, FdnReverb::numLines>& rows, int numSamples)
{
    for (int half = 1; half < FdnReverb::numLines; half *= 2)
        for (int blockStart = 0; blockStart < FdnReverb::numLines; blockStart += 2 * half)
            for (int k = 0; k < half; ++k)
            {
                float* const a = rows[static_cast<std::size_t> (blockStart + k)];
                float* const b = rows[static_cast<std::size_t> (blockStart + k + half)];
                for (int i = 0; i < numSamples; ++i)
                {
                    const float sum = a[i] + b[i];
                    b[i] = a[i] - b[i];
                    a[i] = sum;
                }
            }
}

/** A speaker's weights into the four network channels (front left, front right, rear left, rear
    right) from its position: their squares sum to 1. */
std::array<float, FdnReverb::maxNetworkChannels> positionWeights (const SpeakerDescription::Position& position)
{
    const float x = std::clamp ((position.x + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float y = std::clamp ((position.y + 1.0f) * 0.5f, 0.0f, 1.0f);
    return { std::sqrt (y) * std::sqrt (1.0f - x), std::sqrt (y) * std::sqrt (x), std::sqrt (1.0f - y) * std::sqrt (1.0f - x),
             std::sqrt (1.0f - y) * std::sqrt (x) };
}

/** speakers x numNetworkChannels weights. Unfolded, a network of fewer than four channels keeps
    only the front weights, and one channel only the front-left weight; folded, the weights of the
    channels a smaller network lacks are added in power onto the ones it has (rear onto front,
    right onto left), so every full-range speaker takes part. The LFE takes no part either way. */
std::vector<float> speakerWeights (const SpeakerConfiguration& layout, int numNetworkChannels, bool folded)
{
    const int numSpeakers = layout.getNumSpeakers();
    std::vector<float> weights (static_cast<std::size_t> (numSpeakers * numNetworkChannels), 0.0f);
    for (int speaker = 0; speaker < numSpeakers; ++speaker)
    {
        const SpeakerDescription& description = layout.getSpeakerDescription (speaker);
        if (! description.isFullRange())
            continue;

        const auto full = positionWeights (description.getPosition());
        float* const row = weights.data() + speaker * numNetworkChannels;
        for (int source = 0; source < FdnReverb::maxNetworkChannels; ++source)
        {
            const int target = source % numNetworkChannels;
            if (folded)
                row[target] += full[static_cast<std::size_t> (source)] * full[static_cast<std::size_t> (source)];
            else if (source < numNetworkChannels)
                row[target] = full[static_cast<std::size_t> (source)];
        }
        if (folded)
            for (int channel = 0; channel < numNetworkChannels; ++channel)
                row[channel] = std::sqrt (row[channel]);
    }
    return weights;
}

/** The position weights, unless they would leave a full-range speaker out (a stereo input on a
    mono network, rear speakers on a front pair): then the folded weights, so no speaker is
    dropped. */
std::vector<float> mixingWeights (const SpeakerConfiguration& layout, int numNetworkChannels)
{
    auto weights = speakerWeights (layout, numNetworkChannels, false);
    for (int speaker = 0; speaker < layout.getNumSpeakers(); ++speaker)
    {
        if (! layout.getSpeakerDescription (speaker).isFullRange())
            continue;
        const auto first = weights.begin() + speaker * numNetworkChannels;
        if (std::none_of (first, first + numNetworkChannels, [] (float w) { return w > 0.0f; }))
            return speakerWeights (layout, numNetworkChannels, true);
    }
    return weights;
}
} // namespace

//==============================================================================
FdnReverb::FdnReverb()
{
    // Line j is 1 / (30 - j x 16.75 / 16) s long: 33.3 ms up to 69.9 ms.
    for (int line = 0; line < numLines; ++line)
        delayTimesSeconds[static_cast<std::size_t> (line)] = 1.0f / (30.0f - static_cast<float> (line) * (16.75f * 0.0625f));
    outputFilter.setDenserPartitioning();
}

FdnReverb::~FdnReverb() = default;

//==============================================================================
bool FdnReverb::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    const std::lock_guard<std::recursive_mutex> lock (processingMutex);
    BaseLateReverb::prepare (input, output);

    numNetworkChannels = 0;
    mixing = false;
    if (input.getSampleRate() != output.getSampleRate() || input.getNumSpeakers() == 0 || output.getNumSpeakers() == 0)
        return false;

    const int numInputs = input.getNumSpeakers();
    const int numOutputs = output.getNumSpeakers();
    const bool direct = input == output && numInputs <= 2;
    const int channels = direct ? numInputs : (numOutputs <= 2 ? numOutputs : maxNetworkChannels);

    sampleRate = output.getSampleRate();
    inputWeights = mixingWeights (input, channels);
    outputWeights.assign (static_cast<std::size_t> (channels * numOutputs), 0.0f);
    const auto outputSpeakerWeights = mixingWeights (output, channels);
    for (int speaker = 0; speaker < numOutputs; ++speaker)
        for (int channel = 0; channel < channels; ++channel)
            outputWeights[static_cast<std::size_t> (channel * numOutputs + speaker)] =
                outputSpeakerWeights[static_cast<std::size_t> (speaker * channels + channel)];

    decorrelation.design (output, decorrelationSeconds, decorrelationSlope);

    numNetworkChannels = channels;
    mixing = ! direct;
    numInputSpeakers.store (numInputs);
    numOutputSpeakers.store (numOutputs);

    // Room for the longest delays, so that a change of room size never allocates.
    float minimumRoomSize = 0.0f, maximumRoomSize = 0.0f;
    getParameterRange (P::roomSize, minimumRoomSize, maximumRoomSize);
    const float largestRoomFactor = roomFactor (maximumRoomSize);
    for (int channel = 0; channel < numNetworkChannels; ++channel)
        for (int line = 0; line < numLines; ++line)
            delayLine (channel, line).allocate (delaySamples (largestRoomFactor, line, channel));

    // Everything below derives from the current values; a change from now on raises its flag again.
    clearChangedFlags();

    const int maximumBlock = getMaximumBlockSize();
    const int longestPiece = delaySamples (largestRoomFactor, 0, 0);
    sizeWorkSignals (maximumBlock > 0 ? std::min (maximumBlock, longestPiece) : longestPiece, std::max (maximumBlock, 0));

    // The shelves are redesigned into these on the audio thread: three taps each, reused.
    for (IirCoefficients* design : { &lowShelfDesign, &highShelfDesign })
    {
        design->b.assign (3, 0.0);
        design->a.assign (3, 0.0);
    }

    if (maximumBlock > 0)
        outputFilter.prepare (maximumBlock);
    catchUpWork.setSize (numOutputs, std::max (maximumBlock, 1));
    followPieceSamples = maximumBlock > 0 ? maximumBlock : FirFilter::initialHistoryLength;
    {
        // The standby output filter, rebuilt off the audio thread, starts from the recent
        // network output, so the history is as long as its response.
        const std::lock_guard<std::mutex> standbyLock (standbyMutex);
        outputHistory.allocate (numOutputs, std::max (outputResponseLength(), 0));
        renderedPosition.store (0);
        standbyReady = false;
        if (maximumBlock > 0)
            standbyOutputFilter.prepare (maximumBlock);
    }

    updateDelays();
    loadOutputResponse (outputFilter);
    reset();
    return true;
}

void FdnReverb::reset()
{
    for (auto& bank : lowShelves)
        bank.reset();
    for (auto& bank : highShelves)
        bank.reset();
    // The gains and shelves already follow the parameters (or will at the next block, whose
    // changed flags are still set), so only the lines restart: nothing is designed here.
    restartDelayLines();
    outputFilter.reset();
    outputHistory.clear();
    // A standby filter started from the network output before this must forget it too.
    resetCount.fetch_add (1);
    cacheBlockSettings();
}

//==============================================================================
Signal32 FdnReverb::process (const Signal32& input, bool bypassed)
{
    if (numNetworkChannels == 0)
        return {};

    applyParameterChanges();

    const int numSamples = input.isEmpty() ? 0 : input.getNumSamples();
    if (numSamples == 0)
        return {};

    // A block of another channel count than prepared (a host's odd call) renders silence rather
    // than throw on the audio thread; the network keeps its state.
    if (bypassed || input.getNumChannels() != numInputSpeakers.load())
    {
        silentOutput.setSize (numOutputSpeakers.load(), numSamples);
        silentOutput.clear();
        return silentOutput;
    }

    const Signal32& x = mixing ? mixInput (input) : input;

    // The network reads a whole piece before it writes it back, so a piece is at most the
    // shortest delay.
    networkOutput.setSize (numNetworkChannels, numSamples);
    const int pieceLength = std::max (delayLine (0, 0).getLength(), 1);
    for (int start = 0; start < numSamples; start += pieceLength)
        processNetwork (x, start, std::min (pieceLength, numSamples - start), networkOutput);

    const Signal32& y = mixing ? mixOutput (networkOutput) : networkOutput;
    takeStandbyOutputFilter (numSamples);
    outputHistory.write (y);
    renderedPosition.store (outputHistory.getPosition());
    const auto transformedBefore = outputFilter.countTransformedSamples();
    Signal32 output = outputFilter.processFirst (y);
    renderingTransformedSamples += outputFilter.countTransformedSamples() - transformedBefore;
    return output;
}

void FdnReverb::applyParameterChanges()
{
    const bool roomChanged = anyHeldParameterChanged (P::roomSize, P::roomSize);
    const bool absorptionChanged = anyHeldParameterChanged (P::reverbTime, P::freeze)
                                   || anyHeldParameterChanged (P::decayFirst, P::decayFirst + P::equaliserParameterCount - 1);
    // Equaliser changes need a new output filter, which buildPendingState makes off this thread.

    // Clear first: a value set while the updates below run raises its flag again and is applied
    // with the next block instead of being lost.
    clearChangedFlags();

    if (roomChanged)
        updateDelays(); // restarts the tail, and retunes the absorption for the new lengths
    else if (absorptionChanged)
        updateAbsorption();
    cacheBlockSettings();
}

const Signal32& FdnReverb::mixInput (const Signal32& input)
{
    mixThroughMatrix (input, inputWeights, MatrixOrder::sourceMajor, numNetworkChannels, networkInput);
    return networkInput;
}

const Signal32& FdnReverb::mixOutput (const Signal32& y)
{
    mixThroughMatrix (y, outputWeights, MatrixOrder::sourceMajor, numOutputSpeakers.load(), mixedOutput);
    return mixedOutput;
}

void FdnReverb::processNetwork (const Signal32& x, int start, int numSamples, Signal32& y)
{
    // 1. The oldest samples of every line, scaled by its gain and absorbed by its shelves.
    readLines (numSamples);
    for (int line = 0; line < numLines; ++line)
        absorb (line);

    // 2. Every line mixed with every other.
    std::array<float*, numLines> rows {};
    for (int channel = 0; channel < numNetworkChannels; ++channel)
    {
        for (int line = 0; line < numLines; ++line)
            rows[static_cast<std::size_t> (line)] = lines[static_cast<std::size_t> (line)].getWritePointer (channel);
        mixWalshHadamard (rows, numSamples);
    }

    // 3. The last mixed line is the network's output.
    const Signal32& lastLine = lines[numLines - 1];
    for (int channel = 0; channel < numNetworkChannels; ++channel)
        copyFloats (lastLine.getReadPointer (channel), y.getWritePointer (channel) + start, numSamples);

    // 4. The mixed lines with the input go back into the delay lines.
    feedLines (x, start, numSamples);
}

void FdnReverb::readLines (int numSamples)
{
    for (int line = 0; line < numLines; ++line)
    {
        Signal32& samples = lines[static_cast<std::size_t> (line)];
        samples.setSize (numNetworkChannels, numSamples);
        for (int channel = 0; channel < numNetworkChannels; ++channel)
            delayLine (channel, line).read (samples.getWritePointer (channel), numSamples);
        samples *= feedbackGains[static_cast<std::size_t> (line)];
    }
}

void FdnReverb::absorb (int line)
{
    // A frozen tail must not lose anything.
    if (frozen)
        return;
    Signal32& samples = lines[static_cast<std::size_t> (line)];
    if (lowShelfOn)
        lowShelves[static_cast<std::size_t> (line)].process (samples, samples);
    if (highShelfOn)
        highShelves[static_cast<std::size_t> (line)].process (samples, samples);
}

void FdnReverb::feedLines (const Signal32& x, int start, int numSamples)
{
    if (static_cast<int> (feedBuffer.size()) < numSamples)
        feedBuffer.resize (static_cast<std::size_t> (numSamples));
    float* const feed = feedBuffer.data();

    for (int line = 0; line < numLines; ++line)
    {
        const Signal32& samples = lines[static_cast<std::size_t> (line)];
        for (int channel = 0; channel < numNetworkChannels; ++channel)
        {
            const int source = sourceChannelFor (line, channel);
            const float* const crossed = samples.getReadPointer (source);
            if (frozen)
            {
                // No input enters a frozen tail.
                delayLine (channel, line).write (crossed, numSamples);
                continue;
            }
            const float* const crossedInput = x.getReadPointer (source) + start;
            const float* const directInput = x.getReadPointer (channel) + start;
            for (int i = 0; i < numSamples; ++i)
                feed[i] = crossedInputShare * crossedInput[i] + crossed[i] + directInputShare * directInput[i];
            delayLine (channel, line).write (feed, numSamples);
        }
    }
}

int FdnReverb::sourceChannelFor (int line, int networkChannel) const noexcept
{
    // Even lines of a four-channel network rotate front and rear; everything else swaps the
    // channels of each pair, so the tail keeps moving between the channels.
    if (line % 2 == 0 && numNetworkChannels >= 4)
        return (networkChannel + 2) % numNetworkChannels;
    if (numNetworkChannels == 1)
        return networkChannel;
    return networkChannel ^ 1;
}

//==============================================================================
void FdnReverb::updateDelays()
{
    restartDelayLines();
    updateAbsorption();
}

void FdnReverb::restartDelayLines()
{
    const float roomFactor = getRoomFactor();
    for (int line = 0; line < numLines; ++line)
        for (int channel = 0; channel < numNetworkChannels; ++channel)
            delayLine (channel, line).restart (delaySamples (roomFactor, line, channel));
}

int FdnReverb::delaySamples (float roomFactor, int line, int networkChannel) const
{
    // The channels of one line differ by up to the ratio of the first two delay times, spread
    // evenly; four channels take the steps in the order 0, 2, 1, 3.
    const float ratio = std::pow (delayTimesSeconds[1] / delayTimesSeconds[0], 1.0f / static_cast<float> (numNetworkChannels));
    const int step = numNetworkChannels == 2 ? networkChannel : (networkChannel >> 1) + 2 * (networkChannel & 1);
    const float lineSeconds = roomFactor * delayTimesSeconds[static_cast<std::size_t> (line)];
    const double samples = static_cast<double> (lineSeconds) * sampleRate * std::pow (static_cast<double> (ratio), step);
    return std::max (static_cast<int> (samples), 1);
}

void FdnReverb::updateAbsorption()
{
    const float reverbTime = getReverbTimeSeconds();
    const bool isFrozenNow = isFrozen();
    const float lowTime = getFloatValue (P::decayLowShelfTime) / 100.0f * reverbTime;
    const float highTime = getFloatValue (P::decayHighShelfTime) / 100.0f * reverbTime;
    const double maximumShelfHz = maximumShelfFraction * sampleRate;
    const double lowShelfHz = std::min (static_cast<double> (shelfOffsetFactor * getFloatValue (P::decayLowShelfFrequency)),
                                        maximumShelfHz);
    const double highShelfHz = std::min (static_cast<double> (getFloatValue (P::decayHighShelfFrequency) / shelfOffsetFactor),
                                         maximumShelfHz);

    // The gain of a pass through a line of t seconds that loses 60 dB in `time`, with the 1/4 of
    // the mixing.
    const auto passGain = [] (float lineSeconds, float time) {
        return static_cast<float> (decayGain (static_cast<double> (time), static_cast<double> (lineSeconds))) * mixingNormalisation;
    };

    const float roomFactor = getRoomFactor();
    for (int line = 0; line < numLines; ++line)
    {
        const auto index = static_cast<std::size_t> (line);
        const float lineSeconds = roomFactor * delayTimesSeconds[index];
        const float gain = isFrozenNow ? mixingNormalisation : passGain (lineSeconds, reverbTime);
        feedbackGains[index] = gain;

        // The shelves turn the line's gain into the gain for the shelf band's decay time.
        if (numNetworkChannels == 0 || sampleRate <= 0.0)
            continue;
        designLowShelf (lowShelfHz, passGain (lineSeconds, lowTime) / gain, sampleRate, lowShelfDesign);
        designHighShelf (highShelfHz, passGain (lineSeconds, highTime) / gain, sampleRate, highShelfDesign);
        lowShelves[index].setFilter (numNetworkChannels, lowShelfDesign);
        highShelves[index].setFilter (numNetworkChannels, highShelfDesign);
    }
}

void FdnReverb::loadOutputResponse (FirFilter& filter)
{
    const int numBins = decorrelation.getNumBins();
    if (numBins < 2)
        return;
    const double binSpacingHz = sampleRate / static_cast<double> (2 * numBins - 2);
    std::vector<float> frequencies (static_cast<std::size_t> (numBins));
    for (int bin = 0; bin < numBins; ++bin)
        frequencies[static_cast<std::size_t> (bin)] = static_cast<float> (bin * binSpacingHz);
    filter.setImpulseResponse (decorrelation.makeImpulseResponse (getEqMagnitude (frequencies)));
}

int FdnReverb::outputResponseLength() const noexcept
{
    // The decorrelation's transform size: no response it makes is longer.
    return 2 * (decorrelation.getNumBins() - 1);
}

void FdnReverb::cacheBlockSettings()
{
    frozen = isFrozen();
    lowShelfOn = getBoolValue (P::decayLowShelfEnable);
    highShelfOn = getBoolValue (P::decayHighShelfEnable);
}

void FdnReverb::sizeWorkSignals (int maxPieceSamples, int maxBlockSamples)
{
    for (auto& samples : lines)
        samples.setSize (numNetworkChannels, maxPieceSamples);
    feedBuffer.assign (static_cast<std::size_t> (std::max (maxPieceSamples, 0)), 0.0f);
    if (maxBlockSamples <= 0)
        return;
    const int numOutputs = numOutputSpeakers.load();
    networkInput.setSize (numNetworkChannels, maxBlockSamples);
    networkOutput.setSize (numNetworkChannels, maxBlockSamples);
    mixedOutput.setSize (numOutputs, maxBlockSamples);
    silentOutput.setSize (numOutputs, maxBlockSamples);
}

//==============================================================================
int FdnReverb::getImpulseResponseLength()
{
    return 0;
}

std::vector<Signal32> FdnReverb::buildImpulseResponse (const std::vector<Signal32>& noise)
{
    const int length = noise.empty() ? 0 : noise.front().getNumSamples();
    const int numInputs = numInputSpeakers.load();
    std::vector<Signal32> responses;
    for (int speaker = 0; speaker < numOutputSpeakers.load(); ++speaker)
        responses.emplace_back (numInputs, length, 0.0f);
    return responses;
}

//==============================================================================
int FdnReverb::getDelayLength (int networkChannel, int line) const
{
    if (networkChannel < 0 || networkChannel >= numNetworkChannels || line < 0 || line >= numLines)
        return 0;
    return delayLine (networkChannel, line).getLength();
}

std::int64_t FdnReverb::countDelayLineSamplesTouched() const noexcept
{
    std::int64_t count = 0;
    for (const auto& line : delayLines)
        count += line.countTouchedSamples();
    return count;
}

float FdnReverb::getInputWeight (int speaker, int networkChannel) const
{
    if (! mixing || speaker < 0 || speaker >= numInputSpeakers.load() || networkChannel < 0 || networkChannel >= numNetworkChannels)
        return 0.0f;
    return inputWeights[static_cast<std::size_t> (speaker * numNetworkChannels + networkChannel)];
}

float FdnReverb::getOutputWeight (int networkChannel, int speaker) const
{
    const int numOutputs = numOutputSpeakers.load();
    if (! mixing || speaker < 0 || speaker >= numOutputs || networkChannel < 0 || networkChannel >= numNetworkChannels)
        return 0.0f;
    return outputWeights[static_cast<std::size_t> (networkChannel * numOutputs + speaker)];
}

float FdnReverb::getRoomFactor() const
{
    return roomFactor (getRoomSizePercent());
}

CircularDelayLine& FdnReverb::delayLine (int networkChannel, int line) noexcept
{
    return delayLines[static_cast<std::size_t> (networkChannel * numLines + line)];
}

const CircularDelayLine& FdnReverb::delayLine (int networkChannel, int line) const noexcept
{
    return delayLines[static_cast<std::size_t> (networkChannel * numLines + line)];
}

} // namespace kelm::audio
