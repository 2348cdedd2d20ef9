/*
 * Produces the early reflections by convolving the input with impulse responses built during
 * preparation, or answers with silence of the same block length. prepare stores the output
 * speakers before it builds the responses, and setMaximumBlockSize sizes the convolution and the
 * silent block. advance and the two priming methods feed the convolution input without returning
 * any output. The mutex is taken in prepare and setMaximumBlockSize, but not in process, reset,
 * advance or priming.
 */
#include "engine/reverb/EarlyReflections.h"

namespace kelm::audio
{

//==============================================================================
EarlyReflections::EarlyReflections()
    : parameters (
        []
        {
            auto indices = EngineParameterTable::indexRange (EngineParameter::erPanFirst,
                                                             EngineParameter::erPanFirst + EngineParameter::panParameterCount - 1);
            indices.insert (indices.begin(), { EngineParameter::erBoost, EngineParameter::earlyReflectionsType,
                                               EngineParameter::reverbTime, EngineParameter::roomSize });
            return indices;
        }())
{
    // Renamed before registerWith, so that both parameters already carry these names when they are
    // registered.
    parameters.get (EngineParameter::erBoost).setName ("EarlyReflectionsLevel");
    parameters.get (EngineParameter::reverbTime).setName ("ReverbTime");
    parameters.registerWith (*this);
    convolution.setDenserPartitioning();
}

EarlyReflections::~EarlyReflections() = default;

void EarlyReflections::setLateReverb (BaseLateReverb* newLateReverb) noexcept
{
    // The pointer is not owned, and setting it rebuilds nothing.
    lateReverb = newLateReverb;
}

//==============================================================================
bool EarlyReflections::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    BaseAudioProcessor::prepare (input, output);

    // Refused after the base has taken the new configurations, but before the stored speakers and
    // responses change.
    if (input.getSampleRate() != output.getSampleRate() || input.getNumSpeakers() < 1 || output.getNumSpeakers() < 1)
        return false;

    outputSpeakers = output;
    buildImpulseResponses();
    reset();
    // The responses were just built from the current values, so flags set earlier must not count
    // as new changes.
    for (int index = 0; index < EngineParameter::totalCount; ++index)
        if (parameters.contains (index))
            parameters.get (index).clearChanged();
    return true;
}

void EarlyReflections::setMaximumBlockSize (int samples)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    BaseAudioProcessor::setMaximumBlockSize (samples);
    if (samples > 0)
    {
        convolution.prepare (samples);
        silence.setSize (numOutputs, samples);
    }
}

void EarlyReflections::reset()
{
    convolution.reset();
}

Signal32 EarlyReflections::process (const Signal32& input, bool bypassed)
{
    // A block of another channel count than the build's (a layout change racing a rebuild) is
    // answered with silence rather than an exception on the audio thread.
    if (bypassed || length == 0 || input.getNumChannels() != convolution.getNumChannels())
    {
        // A block returned earlier may still share this buffer, so it is detached before being
        // resized and cleared.
        silence.makeUnique();
        silence.setSize (numOutputs, input.getNumSamples());
        silence.clear();
        return silence;
    }
    return convolution.processSummed (input);
}

void EarlyReflections::advance (const Signal32& input)
{
    if (length > 0 && input.getNumChannels() == convolution.getNumChannels())
        convolution.advance (input, true);
}

void EarlyReflections::primeHistory (const Signal32& input)
{
    convolution.primeHistory (input);
    // Subtracting this from a later count gives the samples transformed since priming.
    transformedWhenPrimed = convolution.countTransformedSamples();
}

void EarlyReflections::primeAhead (const Signal32& recentInput, std::int64_t streamPosition)
{
    primedPosition = streamPosition;
    if (length == 0)
        return;
    // Without recent input the old history has to be dropped, or it would sound on at the new
    // position.
    if (recentInput.getNumSamples() > 0)
        convolution.primeHistory (recentInput);
    else
        convolution.reset();
    convolution.computeFramesAhead (true);
    // Read last, so that the count includes whatever computing the frames ahead has transformed.
    transformedWhenPrimed = convolution.countTransformedSamples();
}

} // namespace kelm::audio
