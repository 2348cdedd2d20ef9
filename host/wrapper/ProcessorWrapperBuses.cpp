// Bus layouts the wrapper accepts, the host rules that narrow them, and the mapping from the
// framework's channel types to the system's speaker types.

#include "host/wrapper/ProcessorWrapper.h"

#include "host/wrapper/FailureReport.h"
#include "platform/system/HostProcess.h"

namespace kelm
{

namespace
{
// Channel types from here on (discrete and bottom channels) name no position a processor knows.
constexpr int firstNonPositionalChannelType = 62;

/** The speaker type for a framework channel type, or 0 for channels without one. */
int speakerTypeForChannel (juce::AudioChannelSet::ChannelType type) noexcept
{
    using Channel = juce::AudioChannelSet::ChannelType;
    switch (type)
    {
        case Channel::left: return 2;               // "L"
        case Channel::right: return 3;              // "R"
        case Channel::centre: return 4;             // "C"
        case Channel::LFE: return 5;                // "LFE"
        case Channel::leftSurround: return 6;       // "LS"
        case Channel::rightSurround: return 7;      // "RS"
        case Channel::leftCentre: return 8;         // "LC"
        case Channel::rightCentre: return 9;        // "RC"
        case Channel::centreSurround: return 10;    // "S"
        case Channel::leftSurroundSide: return 11;  // "SL"
        case Channel::rightSurroundSide: return 12; // "SR"
        case Channel::topMiddle: return 13;         // "TM"
        case Channel::topFrontLeft: return 14;      // "TFL"
        case Channel::topFrontCentre: return 15;    // "TFC"
        case Channel::topFrontRight: return 16;     // "TFR"
        case Channel::topRearLeft: return 17;       // "TRL"
        case Channel::topRearCentre: return 18;     // "TRC"
        case Channel::topRearRight: return 19;      // "TRR"
        case Channel::leftSurroundRear: return 6;   // "LS"
        case Channel::rightSurroundRear: return 7;  // "RS"
        case Channel::topSideLeft: return 20;       // "TSL"
        case Channel::topSideRight: return 21;      // "TSR"
        default: return 0;
    }
}

bool hasPositionalChannel (const juce::AudioChannelSet& channels)
{
    for (int channel = 0; channel < channels.size(); ++channel)
        if (static_cast<int> (channels.getTypeOfChannel (channel)) < firstNonPositionalChannelType)
            return true;
    return false;
}
} // namespace

//==============================================================================
audio::SpeakerConfiguration channelSetToSpeakerConfiguration (const juce::AudioChannelSet& channels, double sampleRate)
{
    audio::SpeakerConfiguration configuration;
    configuration.setDefaultLayout (channels.size());
    configuration.setSampleRate (sampleRate);

    // A channel without a position of ours becomes speaker type 0 (with the description made
    // for that type).
    for (int channel = 0; channel < channels.size(); ++channel)
        configuration.setSpeaker (channel, speakerTypeForChannel (channels.getTypeOfChannel (channel)));
    return configuration;
}

juce::String hostNameFromPath (const juce::String& fullPath)
{
    // Both separators: host paths are Windows paths on the product's platform.
    const int separator = std::max (fullPath.lastIndexOfChar ('/'), fullPath.lastIndexOfChar ('\\'));
    const auto fileName = fullPath.substring (separator + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

//==============================================================================
juce::String ProcessorWrapper::getHostPath() const
{
    if (hostPathOverride.isNotEmpty())
        return hostPathOverride;
    return juce::String::fromUTF8 (platform::getHostExecutablePath().c_str());
}

juce::String ProcessorWrapper::getHostName() const
{
    return hostNameFromPath (getHostPath());
}

void ProcessorWrapper::setHostPathOverride (const juce::String& fullPath)
{
    hostPathOverride = fullPath;
}

bool ProcessorWrapper::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (processor == nullptr)
        return false;

    try
    {
        if (layouts.inputBuses.size() > processor->getNumInputBuses()
            || layouts.outputBuses.size() > processor->getNumOutputBuses())
            return false;

        // The host is looked at on every call: a layout question may come before anything else.
        const auto hostPath = getHostPath();
        const auto hostName = hostNameFromPath (hostPath);

        int limit = maxChannelsPerBus.load();
        if (hostName.containsIgnoreCase ("edius"))
            limit = 2;
        else if (hostName.containsIgnoreCase ("adobe premiere") && hostPath.containsIgnoreCase ("cs"))
            limit = 2;

        const auto input = layouts.getMainInputChannelSet();
        const auto output = layouts.getMainOutputChannelSet();
        if (input.isDisabled() || output.isDisabled())
            return false;

        if (input != output)
        {
            if (hostName.containsIgnoreCase ("live"))
                return false;
            if (! processor->supportsDifferentLayouts())
                return false;
        }

        if (input.getAmbisonicOrder() >= 0 || output.getAmbisonicOrder() >= 0)
            return false;

        if (input.size() > limit || output.size() > limit)
            return false;

        return hasPositionalChannel (input) && hasPositionalChannel (output);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "isBusesLayoutSupported", exception.what());
        return false;
    }
}

} // namespace kelm
