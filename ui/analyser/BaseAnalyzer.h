#pragma once

#include "engine/reverb/BaseAudioWriter.h"
#include "framework/properties/PropertyContainer.h"
#include "framework/properties/PropertyNameList.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "ui/preferences/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace kelm
{
class BasePropertyRepresentation;
}

namespace kelm::ui
{

class IconButton;

/** The component base of the audio displays: a named component with a title for the frame
    that shows it. */
class DockableComponent : public juce::Component
{
public:
    explicit DockableComponent (const juce::String& componentName);

    const juce::String& getTitle() const noexcept { return title; }
    void setTitle (const juce::String& newTitle) { title = newTitle; }

protected:
    juce::String title;

    // Docking state for a frame that arranges displays; no frame of this program reads it.
    int dockPosition = -1;
    int dockColumns = 1;
    int dockRows = 4;
    std::set<int> allowedDockPositions { 0, 1, 2, 3, 4 };
};

//==================================================================================================
/** The base of every audio display: takes the engine's output blocks on the audio thread and
    analyses them on the message thread.

    The engine hands each rendered block to write (the audio thread, under the engine's processor
    mutex), which only measures its level and copies the samples into a ring made at prepare. A
    40 ms timer on the message thread takes the queued audio out in chunks of 1/50 s, hands each
    chunk to analyse (the subclass) and repaints. While the signal is silent the display rests:
    silent blocks are not queued and the timer does nothing, so a silent display costs nothing on
    either thread. It rests only once every sample of the last sound has been analysed.

    Also carries the display's settings (a PropertyContainer, with the names under which an owner
    may store them) and a settings button that opens a dialog built from the subclass's
    representations.

    Real time: write never waits for the message thread, allocates nothing and does no I/O. The
    ring has one writer (write) and one reader (the timer, reset): they meet only at the ring's
    positions, two atomic running sample counts. When more than a second of audio waits (the message thread stalled), write
    asks the reader to drop it and counts an overflow; audio that finds no room in the ring, or
    arrives while prepare replaces the ring, is dropped and counted. Channels beyond the prepared
    ones are left out; missing ones read as silence.

    Locks, in this order: mutex (recursive; the message side: the ring's read side, the
    configuration and the subclass's analysis state; the timer holds it while it analyses), then
    ringInUse (a flag that write only tries, and that prepare waits for while it swaps the ring).
    A subclass's own locks come after mutex. */
class BaseAnalyzer : public kelm::audio::BaseAudioWriter,
                     public kelm::PropertyContainer::Listener,
                     public DockableComponent,
                     public juce::Timer,
                     public PropertyEditor::Listener,
                     public juce::Button::Listener
{
public:
    /** Musical time for displays that follow the host's transport; no display here reads it. */
    struct TimeInfo
    {
        int position = 0;
        double tempoBpm = 120.0;
        int beatsPerBar = 4;
    };

    using Representations = std::list<std::shared_ptr<kelm::BasePropertyRepresentation>>;

    /** Starts at rest with sample rate 0: prepare before registering with the engine. Starts the
        40 ms timer. Message thread. */
    BaseAnalyzer();
    ~BaseAnalyzer() override;

    //==============================================================================
    /** Queues the block (see the class comment). Audio thread, under the engine's processor
        mutex; never waits, allocates nothing. When more than a second of audio is waiting (the
        message thread stalled) the waiting audio is dropped before the block is queued, and the
        overflow is counted. */
    void write (const kelm::audio::Signal32& block) override;

    /** As write, with the caller's silence verdict instead of the level measure, and the
        caller's position stored for the analysis. */
    void write (const kelm::audio::Signal32& block, bool silent, std::int64_t position);

    /** Takes the output configuration; chunks become sampleRate / 50 samples (rounded, halves to
        even); makes the ring for its channels, empties the queue and leaves the rest state.
        Allocates. Message thread, or the thread that prepares the processor, while write may run.
        An override calls prepareBase for these steps. */
    virtual void prepare (const kelm::audio::SpeakerConfiguration& output);

    /** Empties the queue and leaves the rest state. Message thread. An override calls
        resetBase for these steps. */
    virtual void reset();

    virtual void setTimeInfo (const TimeInfo& info);
    virtual void setTimeState (int value, int state);

    /** Analyses one chunk; true when it held signal. The timer calls it with mutex held. */
    virtual bool analyse (const kelm::audio::Signal32& chunk, std::int64_t position) = 0;

    /** Whether the display offers the settings button; false here. */
    virtual bool hasSettings();

    /** The rows of the settings dialog; none here. */
    virtual Representations getSettingsRepresentations();

    /** Takes the settings container's values into effect; nothing here. */
    virtual void applySettings();

    //==============================================================================
    kelm::PropertyContainer& getSettings() noexcept { return settings; }
    const kelm::PropertyNameList& getPersistentProperties() const noexcept { return persistentProperties; }

    /** Opens the settings dialog (the settings button does this). Returns at once; OK and Apply
        apply the settings under mutex. Message thread. */
    void showSettingsDialog();

    /** True while silent blocks are dropped and the timer does nothing. */
    bool isAtRest() const noexcept { return atRest.load(); }

    /** Samples per channel waiting for analysis. Any thread. */
    std::int64_t getNumQueuedSamples() const noexcept;

    /** How often more than a second of audio was waiting and was dropped. Any thread. */
    std::int64_t getNumOverflows() const noexcept { return overflows.load(); }

    /** Blocks of which some or all audio found no room in the ring or came while the ring was
        replaced. Any thread. */
    std::int64_t getNumDroppedBlocks() const noexcept { return droppedBlocks.load(); }

    int getWindowSize() const noexcept { return windowSize; }
    int getHopSize() const noexcept { return hopSize; }

    //==============================================================================
    void timerCallback() override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;
    void propertiesApplied (PropertyEditor& editor, kelm::PropertyContainer* container) override;
    void propertyChanged (int propertyId, const kelm::Variant::Value& value) override;

protected:
    /** The base steps of prepare, under mutex. */
    void prepareBase (const kelm::audio::SpeakerConfiguration& output);

    /** The base steps of reset, under mutex. */
    void resetBase();

    /** Places the settings button in the lower left corner, visible when hasSettings. */
    void placeSettingsButton();

    /** The settings dialog closed with result (PropertyEditor::okResult applies). */
    void settingsDialogClosed (int result);

    kelm::PropertyContainer settings;
    kelm::PropertyNameList persistentProperties;
    std::unique_ptr<IconButton> settingsButton;
    std::atomic<std::int64_t> samplePosition { 0 };
    std::atomic<bool> atRest { true };
    int positionMode = 1; // 0: write advances samplePosition
    TimeInfo timeInfo;
    std::recursive_mutex mutex;
    kelm::audio::SpeakerConfiguration configuration;
    int windowSize = 0;
    int hopSize = 0;

private:
    void queueBlock (const kelm::audio::Signal32& block, bool silent);
    static bool isSilent (const kelm::audio::Signal32& block);

    /** Copies up to the ring's free room of block into it; false when some did not fit. Audio
        thread, ringInUse held. */
    bool copyIntoRing (const kelm::audio::Signal32& block);

    /** Samples in the ring that the reader has not taken. */
    int samplesInRing() const noexcept;

    /** Samples waiting in the ring that no overflow has dropped. */
    std::int64_t waitingSamples() const noexcept;

    /** Reader side, mutex held: drops what an overflow asked for, or everything waiting. */
    void dropOverflowedSamples();
    void emptyQueue();
    void skipSamples (int count);

    /** Copies the first chunk.getNumSamples() waiting samples into chunk. */
    void peekIntoChunk();

    void applySettingsLocked();

    kelm::audio::Signal32 ring; // prepared channels x ringCapacity samples
    int ringCapacity = 0;
    std::atomic<bool> ringInUse { false };
    kelm::audio::Signal32 chunk; // the timer's work signal, made at prepare

    // Running sample counts since prepare; sample n sits at n % ringCapacity. The writer
    // advances writtenSamples and, on overflow, sets droppedBefore to it; the reader advances
    // readSamples and catches up with droppedBefore. What waits is written minus the larger of
    // the other two.
    std::atomic<std::int64_t> writtenSamples { 0 };
    std::atomic<std::int64_t> readSamples { 0 };
    std::atomic<std::int64_t> droppedBefore { 0 };
    std::atomic<std::int64_t> soundEnd { 0 };        // written count after the last block that was not silent
    std::atomic<std::int64_t> overflowSamples { 0 }; // one second at the prepared rate
    std::atomic<std::int64_t> overflows { 0 };
    std::atomic<std::int64_t> droppedBlocks { 0 };
    juce::Component::SafePointer<PropertyEditor> settingsDialog;

    JUCE_DECLARE_NON_COPYABLE (BaseAnalyzer)
};

} // namespace kelm::ui
