#include "framework/processor/BaseAudioProcessor.h"

#include "framework/processor/BaseCustomData.h"
#include "framework/streams/InputStream.h"
#include "framework/streams/OutputStream.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kelm::audio
{

namespace
{
const char* const parameterIndexMessage = "Parameter index";

/** One notification running on this thread; the scopes of nested notifications form a stack
    through outer. Lives on the notifier's stack, so entering one allocates nothing. */
struct NotificationScope
{
    const BaseAudioProcessor* processor;
    unsigned phase;
    NotificationScope* outer;
};

thread_local NotificationScope* innermostNotification = nullptr;

/** How many notifications of processor in phase this thread is inside (a callback that edits the
    list must not wait for itself). */
int countNotificationsOnThisThread (const BaseAudioProcessor* processor, unsigned phase) noexcept
{
    int count = 0;
    for (auto* scope = innermostNotification; scope != nullptr; scope = scope->outer)
        if (scope->processor == processor && scope->phase == phase)
            ++count;
    return count;
}
} // namespace

//==============================================================================
void BaseAudioProcessor::Listener::parameterChanged (int, float, const void*) {}
void BaseAudioProcessor::Listener::parameterGestureBegan (int) {}
void BaseAudioProcessor::Listener::parameterGestureEnded (int) {}
void BaseAudioProcessor::Listener::processorStateChanged() {}
void BaseAudioProcessor::Listener::ioConfigurationChanged (const SpeakerConfiguration&, const SpeakerConfiguration&) {}

//==============================================================================
BaseAudioProcessor::BaseAudioProcessor()
    : ownedListeners (std::make_unique<const ListenerArray>()),
      processInputs (1),
      processOutputs (1)
{
    listeners.store (ownedListeners.get());
}

BaseAudioProcessor::~BaseAudioProcessor() = default;

void BaseAudioProcessor::propertyChanged (int, const Variant::Value&) {}

//==============================================================================
bool BaseAudioProcessor::prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output)
{
    if (input == inputConfiguration && output == outputConfiguration)
        return true;

    inputConfiguration = input;
    outputConfiguration = output;

    callListeners ([this] (Listener& listener) { listener.ioConfigurationChanged (inputConfiguration, outputConfiguration); });
    return true;
}

void BaseAudioProcessor::setMaximumBlockSize (int samples)
{
    maximumBlockSize.store (samples);
}

LatencyInfo BaseAudioProcessor::getLatency()
{
    return {};
}

double BaseAudioProcessor::getTailSeconds()
{
    return 0.0;
}

int BaseAudioProcessor::getNumInputBuses()
{
    return 1;
}

int BaseAudioProcessor::getNumOutputBuses()
{
    return 1;
}

bool BaseAudioProcessor::supportsDifferentLayouts()
{
    return false;
}

void BaseAudioProcessor::reset() {}

void BaseAudioProcessor::prepareValuesInForce()
{
    reset();
}

void BaseAudioProcessor::processBuses (const std::vector<Signal32>& inputs, std::vector<Signal32>& outputs, bool)
{
    // Signals share their buffers, so with equal bus counts this copies no samples and allocates
    // nothing.
    outputs = inputs;
}

Signal32 BaseAudioProcessor::process (const Signal32& input, bool bypassed)
{
    processInputs[0] = input;
    processBuses (processInputs, processOutputs, bypassed);

    // Let go of the caller's buffer; the outputs stay for the processor to reuse.
    processInputs[0] = Signal32();

    return processOutputs.empty() ? Signal32() : processOutputs[0];
}

SpeakerConfiguration BaseAudioProcessor::getInputConfiguration() const
{
    return inputConfiguration;
}

SpeakerConfiguration BaseAudioProcessor::getOutputConfiguration() const
{
    return outputConfiguration;
}

bool BaseAudioProcessor::hasConfigurations (const SpeakerConfiguration& input, const SpeakerConfiguration& output) const
{
    return inputConfiguration == input && outputConfiguration == output;
}

//==============================================================================
ProcessorParameter* BaseAudioProcessor::findParameter (int index) const noexcept
{
    if (index < 0 || index >= static_cast<int> (parameters.size()))
        return nullptr;
    return parameters[static_cast<std::size_t> (index)];
}

ProcessorParameter* BaseAudioProcessor::getTableEntry (int index) const
{
    if (index < 0 || index >= static_cast<int> (parameters.size()))
        throw std::out_of_range (parameterIndexMessage);
    return parameters[static_cast<std::size_t> (index)];
}

int BaseAudioProcessor::getNumParameters()
{
    return static_cast<int> (parameters.size());
}

bool BaseAudioProcessor::hasParameter (int index)
{
    return findParameter (index) != nullptr;
}

void BaseAudioProcessor::getParameterRange (int index, float& minimum, float& maximum)
{
    auto* parameter = getTableEntry (index);
    if (parameter == nullptr)
        throw std::out_of_range (parameterIndexMessage);
    parameter->getRange (minimum, maximum);
}

float BaseAudioProcessor::getParameterValue (int index)
{
    const auto* parameter = getTableEntry (index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

void BaseAudioProcessor::setParameterValue (int index, float value, const void* source, bool notify)
{
    auto* parameter = getTableEntry (index);
    if (parameter == nullptr)
        return;

    // A change smaller than half a unit of the last shown decimal would not show, so it is not
    // applied (and nobody is told). NaN fails the comparison and is never applied.
    const double difference = std::abs (parameter->getValue() - value);
    const double threshold = 0.5 * std::pow (10.0, -static_cast<double> (parameter->getDecimals()));
    if (! (difference > threshold))
        return;

    parameter->setValue (value);

    if (notify)
        callListeners ([index, value, source] (Listener& listener) { listener.parameterChanged (index, value, source); });
}

//==============================================================================
void BaseAudioProcessor::beginParameterBatch() noexcept
{
    // The reader holds its claim only while it copies values, so yielding costs no more than a
    // few turns.
    while (! tryBeginParameterBatch())
        std::this_thread::yield();
}

bool BaseAudioProcessor::tryBeginParameterBatch() noexcept
{
    // Retries only when another batch opened or closed meanwhile; a claim ends the attempt.
    int state = batchState.load();
    while (state >= 0)
        if (batchState.compare_exchange_weak (state, state + 1))
            return true;
    return false;
}

void BaseAudioProcessor::endParameterBatch() noexcept
{
    batchState.fetch_sub (1);
}

bool BaseAudioProcessor::tryBeginParameterApplication() noexcept
{
    int idle = 0;
    return batchState.compare_exchange_strong (idle, -1);
}

void BaseAudioProcessor::endParameterApplication() noexcept
{
    batchState.store (0);
}

void BaseAudioProcessor::setParameterValueAsGesture (int index, float value)
{
    // Fail before the gesture opens, so that listeners never see a begin without its end.
    getTableEntry (index);

    callListeners ([index] (Listener& listener) { listener.parameterGestureBegan (index); });
    setParameterValue (index, value, nullptr, true);
    callListeners ([index] (Listener& listener) { listener.parameterGestureEnded (index); });
}

void BaseAudioProcessor::resetParameterToDefault (int index)
{
    if (const auto* parameter = getTableEntry (index))
        setParameterValueAsGesture (index, parameter->getDefaultValue());
}

ParameterInfo BaseAudioProcessor::getParameterInfo (int index)
{
    if (const auto* parameter = findParameter (index))
        return parameter->getInfo();
    return {};
}

std::string BaseAudioProcessor::getParameterText (int index, float value)
{
    if (const auto* parameter = findParameter (index))
        return parameter->getValueText (value);
    return {};
}

void BaseAudioProcessor::addParameter (int index, ProcessorParameter* parameter)
{
    if (index < 0)
        throw std::out_of_range (parameterIndexMessage);

    if (index >= static_cast<int> (parameters.size()))
        parameters.resize (static_cast<std::size_t> (index) + 1, nullptr);

    parameters[static_cast<std::size_t> (index)] = parameter;
}

float BaseAudioProcessor::clampToParameterRange (int index, float value)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    getParameterRange (index, minimum, maximum);
    return value < minimum ? minimum : std::min (value, maximum);
}

bool BaseAudioProcessor::anyParameterChanged (int first, int last)
{
    const int end = std::min (last, static_cast<int> (parameters.size()) - 1);
    for (int index = std::max (first, 0); index <= end; ++index)
        if (const auto* parameter = parameters[static_cast<std::size_t> (index)])
            if (parameter->hasChanged())
                return true;
    return false;
}

bool BaseAudioProcessor::beginParameterGesture (int index)
{
    auto* parameter = findParameter (index);
    if (parameter == nullptr || parameter->isGestureOpen())
        return false;

    parameter->setGestureOpen (true);
    callListeners ([index] (Listener& listener) { listener.parameterGestureBegan (index); });
    return true;
}

void BaseAudioProcessor::endParameterGesture (int index)
{
    auto* parameter = findParameter (index);
    if (parameter == nullptr)
        return;

    parameter->setGestureOpen (false);
    callListeners ([index] (Listener& listener) { listener.parameterGestureEnded (index); });
}

//==============================================================================
template <typename Callback>
void BaseAudioProcessor::callListeners (Callback&& callback)
{
    // Counted in before the array is read, so that an edit that replaces the array afterwards
    // waits for this walk before it frees the array it replaced.
    struct Scope
    {
        explicit Scope (BaseAudioProcessor& owner)
            : processor (owner),
              node { &owner, owner.listenerPhase.load() & 1u, innermostNotification }
        {
            processor.notificationsInPhase[node.phase].fetch_add (1);
            innermostNotification = &node;
        }

        ~Scope()
        {
            innermostNotification = node.outer;
            processor.notificationsInPhase[node.phase].fetch_sub (1);
        }

        BaseAudioProcessor& processor;
        NotificationScope node;
    };

    const Scope scope (*this);
    const auto* walked = listeners.load();

    for (auto* listener : *walked)
        if (listeners.load() == walked || isStillListening (listener))
            callback (*listener);
}

bool BaseAudioProcessor::isStillListening (Listener* listener) const noexcept
{
    // Only reached when a callback changed the list during this walk; the current array cannot
    // be freed while this thread is counted in.
    const auto* current = listeners.load();
    return std::find (current->begin(), current->end(), listener) != current->end();
}

void BaseAudioProcessor::addListener (Listener* listener)
{
    const std::lock_guard<std::mutex> lock (listenerEditLock);
    auto next = std::make_unique<ListenerArray> (*ownedListeners);
    next->push_back (listener);
    publishListeners (std::move (next));
}

void BaseAudioProcessor::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> lock (listenerEditLock);
    auto next = std::make_unique<ListenerArray> (*ownedListeners);
    next->erase (std::remove (next->begin(), next->end(), listener), next->end());
    publishListeners (std::move (next));
}

bool BaseAudioProcessor::hasListener (const Listener* listener)
{
    bool found = false;
    callListeners ([listener, &found] (Listener& registered) { found = found || &registered == listener; });
    return found;
}

void BaseAudioProcessor::publishListeners (std::unique_ptr<ListenerArray> next)
{
    std::unique_ptr<const ListenerArray> published (std::move (next));
    listeners.store (published.get());
    retiredListeners.push_back (std::move (ownedListeners));
    ownedListeners = std::move (published);

    // Every notification that may have read a replaced array began before the store above. Those
    // that read the phase before the last flip may count themselves in under either phase, so
    // first wait for the phase that is not current (only such late starters can be in it), then
    // flip, so that new notifications count in under the other phase, and wait for the old one.
    const unsigned current = listenerPhase.load() & 1u;
    waitForNotificationsInPhase (current ^ 1u);
    listenerPhase.fetch_add (1);
    waitForNotificationsInPhase (current);

    // A walk on this thread (a callback that edits the list) may still hold a replaced array;
    // then a later edit, or the destructor, frees it.
    if (countNotificationsOnThisThread (this, 0) + countNotificationsOnThisThread (this, 1) == 0)
        retiredListeners.clear();
}

void BaseAudioProcessor::waitForNotificationsInPhase (unsigned phase) const
{
    // This thread's own walks keep going: they skip removed listeners themselves.
    const int ownNotifications = countNotificationsOnThisThread (this, phase);
    while (notificationsInPhase[phase].load() > ownNotifications)
        std::this_thread::yield();
}

void BaseAudioProcessor::notifyProcessorStateChanged()
{
    callListeners ([] (Listener& listener) { listener.processorStateChanged(); });
}

//==============================================================================
bool BaseAudioProcessor::writeState (std::shared_ptr<files::OutputStream> stream)
{
    if (stream == nullptr)
        return false;

    try
    {
        const int count = getNumParameters();
        stream->writeValue (static_cast<std::int32_t> (count));

        for (int index = 0; index < count; ++index)
        {
            stream->writeValue (static_cast<std::int32_t> (index));
            stream->writeValue (hasParameter (index) ? getParameterValue (index) : 0.0f);
        }

        if (auto* customData = dynamic_cast<BaseCustomData*> (this))
        {
            std::vector<CustomDataEntry> entries;
            customData->getCustomData (entries);
            stream->writeValue (customDataTag);
            writeCustomDataEntries (*stream, entries);
        }
    }
    catch (const std::exception&)
    {
        // A sink that cannot take the block leaves a useless half; the caller must know.
        return false;
    }

    return true;
}

bool BaseAudioProcessor::readState (std::shared_ptr<files::InputStream> stream)
{
    if (stream == nullptr)
        return false;

    auto* customDataOwner = dynamic_cast<BaseCustomData*> (this);
    std::vector<std::pair<std::int32_t, float>> values;
    std::vector<CustomDataEntry> customData;
    bool hasCustomDataSection = false;

    // Read and check the whole block before anything is applied, so that a malformed block
    // changes nothing.
    try
    {
        const auto count = stream->readCount (sizeof (std::int32_t) + sizeof (float));
        values.reserve (static_cast<std::size_t> (count));

        for (std::int32_t entry = 0; entry < count; ++entry)
        {
            std::int32_t index = 0;
            float value = 0.0f;
            stream->readValue (index);
            stream->readValue (value);
            values.emplace_back (index, value);
        }

        // Fewer than eight bytes cannot be the tag: they belong to whatever follows the block.
        if (customDataOwner != nullptr && stream->getRemainingBytes() >= static_cast<std::int64_t> (sizeof (customDataTag)))
        {
            const auto position = stream->getPosition();
            std::uint64_t tag = 0;
            stream->readValue (tag);

            if (tag == customDataTag)
            {
                customData = readCustomDataEntries (*stream);
                hasCustomDataSection = true;
            }
            else
            {
                stream->setPosition (position);
            }
        }
    }
    catch (const std::exception&)
    {
        return false;
    }

    for (const auto& [index, value] : values)
    {
        if (! hasParameter (index))
            continue;

        try
        {
            setParameterValue (index, value, nullptr, false);
        }
        catch (const std::out_of_range&)
        {
            return false;
        }
    }

    if (hasCustomDataSection)
        customDataOwner->setCustomData (customData);

    notifyProcessorStateChanged();
    return true;
}

//==============================================================================
std::string BaseAudioProcessor::getName()
{
    return {};
}

Guid BaseAudioProcessor::getProcessorId()
{
    return {};
}

bool BaseAudioProcessor::hasEditor()
{
    return false;
}

ProcessorUI* BaseAudioProcessor::createEditor()
{
    return nullptr;
}

} // namespace kelm::audio
