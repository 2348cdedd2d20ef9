#pragma once

#include "framework/settings/ProcessorSettingsManager.h"

#include <condition_variable>
#include <mutex>

namespace kelm::test
{

/** A preset-name listener that, once release has not yet been called, blocks inside the
    notification: the notifying thread then holds the settings manager's lock for as long as a
    test needs it held. */
class BlockingNameListener : public ProcessorSettingsManager::Listener
{
public:
    void presetNameChanged (const juce::String& name) override;

    /** Waits until a notification has come in (and is blocked, unless released). */
    void waitUntilEntered();

    /** Lets a blocked notification, and every later one, return. */
    void release();

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

} // namespace kelm::test
