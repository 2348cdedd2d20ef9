#include "framework/settings/ProcessorSettingsManager.h"

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/BaseCustomData.h"
#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/streams/MemoryStream.h"
#include "framework/streams/TextDecoding.h"

#include <algorithm>
#include <exception>

namespace kelm
{

const juce::String ProcessorSettingsManager::resetEntryPath { "#RESET#" };

ProcessorSettingsManager::ProcessorSettingsManager() = default;

ProcessorSettingsManager::~ProcessorSettingsManager() = default;

void ProcessorSettingsManager::buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>&) {}

void ProcessorSettingsManager::registerSettings (PropertyNameList&) {}

ProcessorSettingsManager::PresetReading ProcessorSettingsManager::readPresetParameters (const juce::XmlElement&)
{
    return PresetReading::notRead;
}

//==============================================================================
void ProcessorSettingsManager::requestPreset (int index)
{
    pendingPresetIndex.store (index);
    presetRequest.triggerAsyncUpdate();
}

void ProcessorSettingsManager::selectRequestedPreset (int index)
{
    const ScopedSettingsLock lock (*this);
    pendingPresetIndex.store (noPendingPreset);
    selectPreset (index);
}

void ProcessorSettingsManager::dropPresetRequest()
{
    // Under the lock the delivery below takes before it looks: a request it has already taken
    // is applied before this returns, and one it has not yet taken is gone.
    const ScopedSettingsLock lock (*this);
    pendingPresetIndex.store (noPendingPreset);
}

void ProcessorSettingsManager::PresetRequest::handleAsyncUpdate()
{
    // The request is taken under the settings lock, so that dropPresetRequest either finds it
    // still pending or waits until it has been applied. Requests stored after the exchange post
    // a message of their own.
    const ScopedSettingsLock lock (manager);
    const int index = manager.pendingPresetIndex.exchange (noPendingPreset);
    if (index == noPendingPreset)
        return;

    try
    {
        manager.selectPreset (index);
    }
    catch (const std::exception&)
    {
        // Nobody waits for the answer to a host's program request: one that fails is dropped as
        // a preset that fails to load is.
    }
}

//==============================================================================
void ProcessorSettingsManager::setProcessor (audio::BaseAudioProcessor* newProcessor)
{
    const ScopedSettingsLock lock (*this);
    processor = newProcessor;
    if (processor == nullptr)
        return;

    acceptedProcessorIds = { processor->getProcessorId() };

    setUpPresetFolders();
    rebuildPresetList();

    currentPresetIndex = resetEntryIndex;
    currentPresetName = getPresetName (resetEntryIndex);

    // Captured once the name is set, so that the other side of the comparison shows it too.
    alternateState = std::make_shared<files::MemoryStream>();
    captureState (alternateState);
}

void ProcessorSettingsManager::setIgnoredParameters (const std::set<int>& indices)
{
    const ScopedSettingsLock lock (*this);
    ignoredParameters = indices;
}

std::set<int> ProcessorSettingsManager::getIgnoredParameters() const
{
    const ScopedSettingsLock lock (*this);
    return ignoredParameters;
}

void ProcessorSettingsManager::addListener (Listener* listener)
{
    const ScopedSettingsLock lock (*this);
    listeners.push_back (listener);
}

void ProcessorSettingsManager::removeListener (Listener* listener)
{
    const ScopedSettingsLock lock (*this);
    listeners.remove (listener);
}

juce::String ProcessorSettingsManager::getCurrentPresetName() const
{
    const ScopedSettingsLock lock (*this);
    return currentPresetName;
}

void ProcessorSettingsManager::setCurrentPresetName (const juce::String& name)
{
    const ScopedSettingsLock lock (*this);
    currentPresetName = name;
    notifyPresetNameChanged();
}

void ProcessorSettingsManager::notifyPresetNameChanged()
{
    // A copy, so that a listener may remove itself while it is told.
    const auto toTell = listeners;
    const auto name = currentPresetName;
    for (auto* listener : toTell)
        listener->presetNameChanged (name);
}

void ProcessorSettingsManager::notifyUndoHistoryChanged()
{
    const auto toTell = listeners;
    for (auto* listener : toTell)
        listener->undoHistoryChanged();
}

//==============================================================================
bool ProcessorSettingsManager::captureState (const std::shared_ptr<files::MemoryStream>& stream)
{
    const ScopedSettingsLock lock (*this);
    if (processor == nullptr || stream == nullptr)
        return false;

    stream->setPosition (0);
    processor->writeState (stream);

    // The custom data goes in a second time, untagged, so that a snapshot restores it even
    // through a processor whose own reader skips it.
    if (auto* customData = dynamic_cast<audio::BaseCustomData*> (processor))
    {
        std::vector<audio::CustomDataEntry> entries;
        customData->getCustomData (entries);
        audio::writeCustomDataEntries (*stream, entries);
    }

    stream->writeValue (presetNameTag);
    stream->writeString (currentPresetName.toStdString());
    return true;
}

bool ProcessorSettingsManager::restoreState (const std::shared_ptr<files::MemoryStream>& stream)
{
    constexpr std::int64_t smallestSnapshot = 16;
    const ScopedSettingsLock lock (*this);

    if (processor == nullptr || stream == nullptr || stream->getSize() < smallestSnapshot)
        return false;

    stream->setPosition (0);

    // A refused block leaves the position anywhere; what follows it cannot be read.
    if (! processor->readState (stream))
        return false;

    try
    {
        if (auto* customData = dynamic_cast<audio::BaseCustomData*> (processor))
            customData->setCustomData (audio::readCustomDataEntries (*stream));

        constexpr std::int64_t tagBytes = sizeof (presetNameTag);
        if (stream->getRemainingBytes() > tagBytes)
        {
            std::uint64_t tag = 0;
            stream->readValue (tag);

            if (tag == presetNameTag)
            {
                const auto name = files::decodeText (stream->readString(), files::TextEncodings::utf8);
                if (name.has_value())
                    setCurrentPresetName (files::makeString (*name));
            }
            else
            {
                stream->setPosition (stream->getPosition() - tagBytes);
            }
        }
    }
    catch (const std::exception&)
    {
        // A snapshot cut short after its values: the values stand, the rest is not there.
        return false;
    }

    return true;
}

ProcessorSettingsManager::Snapshot ProcessorSettingsManager::captureNewState()
{
    auto snapshot = std::make_shared<files::MemoryStream>();
    captureState (snapshot);
    return snapshot;
}

void ProcessorSettingsManager::pushCapped (std::list<Snapshot>& snapshots, Snapshot snapshot)
{
    snapshots.push_back (std::move (snapshot));
    while (snapshots.size() > maximumUndoStates)
        snapshots.pop_front();
}

void ProcessorSettingsManager::pushUndoState()
{
    const ScopedSettingsLock lock (*this);
    addUndoStep (captureNewState());
}

void ProcessorSettingsManager::addUndoStep (Snapshot before)
{
    pushCapped (undoStates, std::move (before));
    redoStates.clear();
    notifyUndoHistoryChanged();
}

void ProcessorSettingsManager::undo()
{
    stepThroughHistory (undoStates, redoStates);
}

void ProcessorSettingsManager::redo()
{
    stepThroughHistory (redoStates, undoStates);
}

void ProcessorSettingsManager::stepThroughHistory (std::list<Snapshot>& source, std::list<Snapshot>& opposite)
{
    const ScopedSettingsLock lock (*this);
    if (source.empty())
        return;

    pushCapped (opposite, captureNewState());
    const auto snapshot = source.back();
    source.pop_back();
    restoreState (snapshot);
    notifyUndoHistoryChanged();
}

std::size_t ProcessorSettingsManager::getNumUndoStates() const
{
    const ScopedSettingsLock lock (*this);
    return undoStates.size();
}

std::size_t ProcessorSettingsManager::getNumRedoStates() const
{
    const ScopedSettingsLock lock (*this);
    return redoStates.size();
}

void ProcessorSettingsManager::swapAB()
{
    const ScopedSettingsLock lock (*this);
    auto current = captureNewState();
    if (alternateState != nullptr)
        restoreState (alternateState);
    alternateState = std::move (current);

    // The steps go with their set.
    std::swap (undoStates, alternateUndoStates);
    std::swap (redoStates, alternateRedoStates);
    notifyUndoHistoryChanged();
}

void ProcessorSettingsManager::copyToAlternate()
{
    const ScopedSettingsLock lock (*this);
    if (alternateState == nullptr)
        alternateState = std::make_shared<files::MemoryStream>();
    captureState (alternateState);
}

} // namespace kelm
