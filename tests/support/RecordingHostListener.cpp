/*
 * Keeps an ordered log of what a processor tells its host and checks it for gestures that do not
 * pair up. The listener callbacks funnel into record, which appends under the mutex, so they may
 * arrive on different threads. Readers go through getEvents, which first delivers waiting messages
 * when called on the message thread and then returns a copy. findFaults, describe and countBegins
 * each walk such a copy, so events that arrive meanwhile do not disturb them.
 */
#include "tests/support/RecordingHostListener.h"

#include "tests/support/MessageDelivery.h"

#include <map>

namespace kelm::test
{

RecordingHostListener::RecordingHostListener (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    processor.addListener (this);
}

RecordingHostListener::~RecordingHostListener()
{
    // The members still exist while this body runs, so a callback that arrives before the removal
    // finds a valid mutex and log.
    processor.removeListener (this);
}

void RecordingHostListener::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    record (Kind::value, parameterIndex, newValue);
}

void RecordingHostListener::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    record (Kind::begin, parameterIndex, 0.0f);
}

void RecordingHostListener::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    record (Kind::end, parameterIndex, 0.0f);
}

void RecordingHostListener::record (Kind kind, int parameter, float value)
{
    const std::lock_guard<std::mutex> guard (lock);
    events.push_back ({ kind, parameter, value });
}

void RecordingHostListener::hearPending() const
{
    // The plug-in tells the host from its message thread: asked on that thread, the recording
    // first takes in what is waiting there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliverQueuedMessages();
}

std::vector<RecordingHostListener::Event> RecordingHostListener::getEvents() const
{
    // Must come before the lock: delivering messages can call back into record on this same
    // thread, and std::mutex cannot be locked twice by one thread.
    hearPending();
    const std::lock_guard<std::mutex> guard (lock);
    return events;
}

void RecordingHostListener::clear()
{
    // Changes still waiting in the queue are taken in first and erased with the rest, so they do
    // not turn up in the next recording.
    hearPending();
    const std::lock_guard<std::mutex> guard (lock);
    events.clear();
}

std::vector<std::string> RecordingHostListener::findFaults() const
{
    std::vector<std::string> faults;
    std::map<int, bool> open;

    for (const auto& event : getEvents())
    {
        const auto name = nameOf (event.parameter).toStdString();
        // The first event of a parameter inserts false here, so its gesture starts out closed.
        // Each parameter has its own flag, and gestures of different parameters may overlap.
        auto& isOpen = open[event.parameter];

        switch (event.kind)
        {
            case Kind::begin:
                if (isOpen)
                    faults.push_back (name + ": begin inside an open gesture");
                // Set even after a fault, so that begin, begin, end reports one fault and not a
                // second one at the end.
                isOpen = true;
                break;
            case Kind::end:
                if (! isOpen)
                    faults.push_back (name + ": end without a begin");
                isOpen = false;
                break;
            case Kind::value:
                if (! isOpen)
                    faults.push_back (name + ": value " + juce::String (event.value, 4).toStdString() + " outside a gesture");
                break;
        }
    }

    // These faults follow those found in event order and come by ascending parameter index, the
    // order of the map.
    for (const auto& [parameter, isOpen] : open)
        if (isOpen)
            faults.push_back (nameOf (parameter).toStdString() + ": gesture never ended");

    return faults;
}

std::vector<std::string> RecordingHostListener::describe (int parameter) const
{
    std::vector<std::string> texts;
    for (const auto& event : getEvents())
    {
        if (event.parameter != parameter)
            continue;
        // Two decimals make short texts to compare, but 0.251 and 0.254 both read "value 0.25".
        if (event.kind == Kind::begin)
            texts.emplace_back ("begin");
        else if (event.kind == Kind::end)
            texts.emplace_back ("end");
        else
            texts.push_back ("value " + juce::String (event.value, 2).toStdString());
    }
    return texts;
}

int RecordingHostListener::countBegins (int parameter) const
{
    int count = 0;
    for (const auto& event : getEvents())
        if (event.parameter == parameter && event.kind == Kind::begin)
            ++count;
    return count;
}

// The whole name must match exactly; with duplicate names the lowest index wins.
int RecordingHostListener::findParameter (const juce::String& name) const
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (1024) == name)
            return i;
    return -1;
}

juce::String RecordingHostListener::nameOf (int parameter) const
{
    const auto& parameters = processor.getParameters();
    // An index outside the parameter list, negative ones included, falls through to the plain
    // number instead of reading past the list.
    if (juce::isPositiveAndBelow (parameter, parameters.size()))
        return "\"" + parameters[parameter]->getName (1024) + "\" (" + juce::String (parameter) + ")";
    return "parameter " + juce::String (parameter);
}

} // namespace kelm::test
