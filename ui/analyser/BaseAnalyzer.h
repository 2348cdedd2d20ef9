#pragma once

#include "engine/reverb/BaseAudioWriter.h"
#include "framework/properties/PropertyContainer.h"
#include "framework/properties/PropertyNameList.h"
#include "framework/signal/Signal32.h"
#include "framework/signal/SignalFifo.h"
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
    mutex), which only measures its level and queues a copy. A 40 ms timer on the message thread
    takes the queued audio out in chunks of 1/50 s, hands each chunk to analyse (the subclass) and
    repaints. While the signal is silent the display rests: silent blocks are not queued and the
    timer does nothing, so a silent display costs nothing on either thread.

    Also carries the display's settings (a PropertyContainer, with the names under which an owner
    may store them) and a settings button that opens a dialog built from the subclass's
    representations.

    Locks: mutex (recursive) guards the queue, the block copies, the configuration and the
    subclass's analysis state. write takes it only to queue a block or to empty the queue after
    an overflow; the timer holds it while it analyses. A subclass's own locks come after it.

    Real time: write allocates nothing once the analyser is prepared: blocks are copied into
    buffers of the analyser's own (so the engine's buffers are never kept), sized at prepare and
    grown on the message thread when the blocks turn out longer, shorter or wider than expected.
    Until then a block that fits no free buffer is queued as a shared copy of the engine's
    block, which makes the engine copy its buffer on its next block. */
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
        mutex; takes mutex only to queue or to empty the queue. Prints "Analyzer queue overflow
        occurred" to the standard error stream and empties the queue when more than a second of
        audio is waiting (the message thread stalled). */
    void write (const kelm::audio::Signal32& block) override;

    /** As write, with the caller's silence verdict instead of the level measure, and the
        caller's position stored for the analysis. */
    void write (const kelm::audio::Signal32& block, bool silent, std::int64_t position);

    /** Takes the output configuration; chunks become sampleRate / 50 samples (rounded, halves to
        even); empties the queue and leaves the rest state. Allocates. Message thread, or the
        thread that prepares the processor. An override calls prepareBase for these steps. */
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
    std::int64_t getNumQueuedSamples() const noexcept { return queuedSamples.load(); }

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
    kelm::audio::SignalFifo queue;
    int windowSize = 0;
    int hopSize = 0;

private:
    kelm::audio::Signal32 chunk; // the timer's work signal, reused from tick to tick

    /** Buffers of the analyser's own into which write copies blocks, reused once the queue has
        let go of them, so that the engine's buffers are never kept. Used under mutex. */
    class BlockCopies
    {
    public:
        /** How many buffers of which size. */
        struct Shape
        {
            int channels = 0;
            int capacity = 0; // samples per channel
            int count = 0;
        };

        /** Replaces the buffers by new ones of the shape and forgets the blocks seen. Allocates. */
        void allocate (const Shape& shape);

        /** A copy of block in a buffer that nothing else holds, or null when none is free or
            none fits (remembered: see isShort). Allocates nothing. */
        const kelm::audio::Signal32* copy (const kelm::audio::Signal32& block);

        /** True when a block found no buffer since the last allocate. */
        bool isShort() const noexcept { return missed; }

        /** The shape for the blocks seen since the last allocate: as wide as the widest, as long
            as the longest, enough of the shortest for a quarter second plus one window (bounded
            in count and memory). */
        Shape grownShape (double sampleRate, int windowSamples) const;

        /** The shape to start with, before any block has been seen. */
        static Shape initialShape (int channels, double sampleRate, int windowSamples);

        void swap (BlockCopies& other) noexcept;

    private:
        std::vector<kelm::audio::Signal32> buffers;
        std::size_t next = 0;  // where the search for a free buffer starts
        Shape shape;
        int shortestBlock = 0; // length and width of the blocks seen since allocate
        int longestBlock = 0;
        int widestBlock = 0;
        bool missed = false;
    };

    void queueBlock (const kelm::audio::Signal32& block, bool silent);
    static bool isSilent (const kelm::audio::Signal32& block);
    void emptyQueue();
    void reserveQueueSlots (int chunks);
    void growBlockCopies();
    void applySettingsLocked();

    std::atomic<std::int64_t> queuedSamples { 0 };     // mirror of queue.getNumSamples()
    std::atomic<std::int64_t> overflowSamples { 0 };   // one second at the prepared rate
    BlockCopies blockCopies;
    juce::Component::SafePointer<PropertyEditor> settingsDialog;

    JUCE_DECLARE_NON_COPYABLE (BaseAnalyzer)
};
