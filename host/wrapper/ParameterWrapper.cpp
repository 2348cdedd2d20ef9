#include "host/wrapper/ParameterWrapper.h"

#include "host/wrapper/AudioThreadReport.h"
#include "host/wrapper/FailureReport.h"
#include "framework/util/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kelm
{

namespace
{
bool isLogarithmic (const audio::ParameterInfo& description) noexcept
{
    return description.scale == audio::ProcessorParameter::logarithmicScale;
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

float clampToUnit (float value) noexcept
{
    // A NaN (a text like "0" for a logarithmic parameter) becomes 0 rather than reaching the host.
    return value > 0.0f ? std::min (value, 1.0f) : 0.0f;
}
} // namespace

ParameterWrapper::ParameterWrapper (std::shared_ptr<audio::BaseAudioProcessor> wrappedProcessor, int parameterIndex,
                                    AudioThreadReport* report)
    : processor (std::move (wrappedProcessor)),
      audioThreadReport (report),
      index (parameterIndex)
{
    // A gesture is a begin, a value and an end; room for a few keeps the usual post from
    // allocating.
    constexpr std::size_t usualMessages = 8;
    outbox.reserve (usualMessages);
    delivering.reserve (usualMessages);
    refreshParameterInfo();
    processor->addListener (this);
}

ParameterWrapper::~ParameterWrapper()
{
    processor->removeListener (this);
}

void ParameterWrapper::refreshParameterInfo()
{
    auto description = processor->getParameterInfo (index);
    float low = 0.0f;
    float high = 0.0f;
    processor->getParameterRange (index, low, high);

    if (isLogarithmic (description))
    {
        low = std::log10 (low);
        high = std::log10 (high);
    }

    // Hosts read the description on other threads without a lock: rewrite it only when a new
    // layout really changed it.
    if (! sameDescription (description, info))
        info = std::move (description);
    minimum.store (low);
    maximum.store (high);
}

bool ParameterWrapper::sameDescription (const audio::ParameterInfo& a, const audio::ParameterInfo& b)
{
    return a.name == b.name && a.unit == b.unit && a.minimum == b.minimum && a.maximum == b.maximum
           && a.defaultValue == b.defaultValue && a.decimals == b.decimals && a.scale == b.scale && a.isDiscrete == b.isDiscrete
           && a.isValid == b.isValid && a.isMetaParameter == b.isMetaParameter && a.isAutomatable == b.isAutomatable;
}

float ParameterWrapper::toNormalised (float value) const
{
    const float low = minimum.load();
    const float high = maximum.load();
    if (high == low)
        return 0.0f;

    const float v = isLogarithmic (info) ? std::log10 (value) : value;
    return (v - low) / (high - low);
}

float ParameterWrapper::fromNormalised (float normalised) const
{
    const float low = minimum.load();
    const float high = maximum.load();
    const float t = (high - low) * normalised + low;
    return isLogarithmic (info) ? std::pow (10.0f, t) : t;
}

float ParameterWrapper::appliedValue (float normalised) const
{
    // VST3 hosts ask for the text of whatever value they hold, also one outside 0..1: the text
    // must be that of the value the processor takes, which holds values at the range's ends
    // and ignores a NaN.
    const float value = fromNormalised (normalised);
    return std::isnan (value) ? processor->getParameterValue (index) : processor->clampToParameterRange (index, value);
}

void ParameterWrapper::reportFromAnyThread (const char* operation, const char* what) const noexcept
{
    if (audioThreadReport == nullptr)
    {
        reportFailure ("ParameterWrapper", operation, what);
        return;
    }
    // The report's own line, put together on the stack: nothing here allocates or writes.
    std::array<char, PendingFailure::capacity> line {};
    std::snprintf (line.data(), line.size(), "ParameterWrapper: %s failed: %s\n", operation, what);
    audioThreadReport->noteFailure (line.data());
}

//==============================================================================
float ParameterWrapper::getValue() const
{
    try
    {
        return toNormalised (processor->getParameterValue (index));
    }
    catch (const std::exception& exception)
    {
        reportFromAnyThread ("getValue", exception.what());
        return 0.0f;
    }
}

void ParameterWrapper::setValue (float newValue)
{
    try
    {
        processor->setParameterValue (index, fromNormalised (newValue), this, true);
    }
    catch (const std::exception& exception)
    {
        reportFromAnyThread ("setValue", exception.what());
    }
}

float ParameterWrapper::getDefaultValue() const
{
    return toNormalised (info.defaultValue);
}

juce::String ParameterWrapper::getName (int maximumStringLength) const
{
    if (maximumStringLength <= 0)
        return {};
    return fromUtf8 (info.name).substring (0, maximumStringLength);
}

juce::String ParameterWrapper::getLabel() const
{
    return fromUtf8 (info.unit);
}

int ParameterWrapper::getNumSteps() const
{
    if (! info.isDiscrete)
        return continuousSteps;
    // The given range, not the logarithms; halves to even.
    return static_cast<int> (std::nearbyint (info.maximum - info.minimum)) + 1;
}

bool ParameterWrapper::isDiscrete() const
{
    return info.isDiscrete;
}

juce::String ParameterWrapper::getText (float normalisedValue, int maximumStringLength) const
{
    try
    {
        const auto text = fromUtf8 (processor->getParameterText (index, appliedValue (normalisedValue)));
        // juce::String counts characters (code points), not bytes.
        return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ParameterWrapper", "getText", exception.what());
        return {};
    }
}

float ParameterWrapper::getValueForText (const juce::String& text) const
{
    try
    {
        // A choice is found by its text ("Hall"), which has no number to read.
        const auto wanted = text.trim();
        if (info.isDiscrete && getNumSteps() <= maximumTextSearchSteps)
        {
            const auto first = static_cast<int> (std::ceil (info.minimum));
            const auto last = static_cast<int> (std::floor (info.maximum));
            for (int value = first; value <= last; ++value)
            {
                const auto candidate = fromUtf8 (processor->getParameterText (index, static_cast<float> (value)));
                if (candidate.trim().equalsIgnoreCase (wanted))
                    return clampToUnit (toNormalised (static_cast<float> (value)));
            }
        }

        // A text without a number keeps the value: read as 0, it would turn "Mix" fully dry.
        const auto number = readLeadingNumber (wanted.toStdString());
        if (! number.has_value())
            return getValue();
        const auto plain = std::clamp (*number, static_cast<double> (fromNormalised (0.0f)),
                                       static_cast<double> (fromNormalised (1.0f)));
        return clampToUnit (toNormalised (static_cast<float> (plain)));
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ParameterWrapper", "getValueForText", exception.what());
        return 0.0f;
    }
}

bool ParameterWrapper::isAutomatable() const
{
    return info.isAutomatable;
}

bool ParameterWrapper::isMetaParameter() const
{
    return info.isMetaParameter;
}

//==============================================================================
void ParameterWrapper::parameterChanged (int changedIndex, float value, const void* source)
{
    // Host automation arrives here on the audio thread with this wrapper as source: nothing to
    // do, nothing allocated, no lock taken.
    if (changedIndex != index || source == this || source == processor.get() || openGestures.load() == 0)
        return;

    const std::lock_guard<std::mutex> lock (outboxLock);
    post ({ HostMessage::Kind::value, clampToUnit (toNormalised (value)) });
}

void ParameterWrapper::parameterGestureBegan (int changedIndex)
{
    if (changedIndex != index)
        return;

    const std::lock_guard<std::mutex> lock (outboxLock);
    // Only the outermost gesture reaches the host; a nested one (a preset applied during a drag)
    // runs inside it. The count rises with the begin posted, so no value goes before it.
    const int open = openGestures.load();
    if (open == 0)
        post ({ HostMessage::Kind::gestureBegin, 0.0f });
    openGestures.store (open + 1);
}

void ParameterWrapper::parameterGestureEnded (int changedIndex)
{
    if (changedIndex != index)
        return;

    const std::lock_guard<std::mutex> lock (outboxLock);
    const int open = openGestures.load();
    // An end without a gesture would leave the host with an end it never began.
    if (open == 0)
        return;

    // The count falls with the end posted, so no value goes after it.
    openGestures.store (open - 1);
    if (open == 1)
        post ({ HostMessage::Kind::gestureEnd, 0.0f });
}

void ParameterWrapper::post (HostMessage message)
{
    outbox.push_back (message);
    delivery.triggerAsyncUpdate();
}

void ParameterWrapper::deliverHostMessages()
{
    {
        const std::lock_guard<std::mutex> lock (outboxLock);
        delivering.swap (outbox);
    }

    // The host may take locks of its own here and wait for ours meanwhile: none is held.
    for (const auto& message : delivering)
    {
        switch (message.kind)
        {
            case HostMessage::Kind::gestureBegin: beginChangeGesture(); break;
            case HostMessage::Kind::value: sendValueChangedMessageToListeners (message.normalisedValue); break;
            case HostMessage::Kind::gestureEnd: endChangeGesture(); break;
        }
    }
    delivering.clear();
}

void ParameterWrapper::ioConfigurationChanged (const audio::SpeakerConfiguration&, const audio::SpeakerConfiguration&)
{
    try
    {
        refreshParameterInfo();
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ParameterWrapper", "refreshParameterInfo", exception.what());
    }
}

} // namespace kelm
