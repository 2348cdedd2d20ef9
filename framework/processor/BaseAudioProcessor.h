#pragma once

#include "framework/processor/Guid.h"
#include "framework/processor/LatencyInfo.h"
#include "framework/processor/ProcessorParameter.h"
#include "framework/properties/PropertyContainer.h"
#include "framework/signal/Signal32.h"
#include "framework/speakers/SpeakerConfiguration.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelm::files
{
class InputStream;
class OutputStream;
} // namespace kelm::files

namespace kelm::audio
{

class ProcessorUI;

/** The interface between every audio processor and its users (host adapter, settings manager,
    editors): a table of parameters by index, the prepared speaker configurations, listeners,
    and the processor state block that carries all parameter values (and custom data) as bytes.
    Derived processors provide the audio by overriding processBuses or process.

    Threads:
    - Parameter values may be set from any thread; setParameterValue is lock-free and allocates
      nothing, and listeners run on the calling thread.
    - The parameter table is filled in the derived processor's constructor and fixed afterwards.
    - Listeners may be added and removed on any thread while other threads notify. The list is an
      immutable array replaced on every change (copy-on-write); notifying only counts itself in
      and out and walks the current array, so it takes no lock and allocates nothing. Adding and
      removing allocate, take a lock that only they take, and wait until every notification on
      another thread that began before the change has ended (never for later ones), so a listener
      may be destroyed as soon as removeListener returns. A callback may add or remove listeners
      on its own thread; callbacks on two threads must not do so at the same time (each would
      wait for the other).
    - prepare, setMaximumBlockSize, readState and writeState run on the host's or the message
      thread, not concurrently with each other or with process. The smooth update flag and the
      maximum block size are atomic.

    Properties of every processor (as a PropertyContainer): 6 product name (std::string, set by
    the host adapter), 8 host track name (std::string), 9 host track colour (unsigned int, ARGB);
    from 8192 up the processor's persistent settings. */
class BaseAudioProcessor : public PropertyContainer
{
public:
    static constexpr int productNamePropertyId = 6;
    static constexpr int trackNamePropertyId = 8;
    static constexpr int trackColourPropertyId = 9;
    static constexpr int firstPersistentSettingId = 8192;

    /** Opens the custom-data section of the processor state block. */
    static constexpr std::uint64_t customDataTag = 0x96A005EB045DD0AFull;

    /** Observes a processor. Every operation is empty by default. Callbacks run on the thread
        that caused them (any thread for parameterChanged); they must not throw. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** value is the value as requested, before the parameter clamped or rounded it. */
        virtual void parameterChanged (int index, float value, const void* source);
        virtual void parameterGestureBegan (int index);
        virtual void parameterGestureEnded (int index);
        /** All parameters (and the custom data) may have changed. */
        virtual void processorStateChanged();
        virtual void ioConfigurationChanged (const SpeakerConfiguration& input, const SpeakerConfiguration& output);
    };

    BaseAudioProcessor();
    /** Every listener must have removed itself before. */
    ~BaseAudioProcessor() override;

    //==============================================================================
    // Preparation and processing.

    /** Stores both configurations and notifies ioConfigurationChanged, unless both equal the
        stored ones (sample rate and speaker types), in which case nothing happens. Allocates.
        Returns true. */
    virtual bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output);

    /** Stores the largest block the host will pass to process. */
    virtual void setMaximumBlockSize (int samples);

    /** -1 until the host adapter announces a size. Any thread. */
    int getMaximumBlockSize() const noexcept { return maximumBlockSize.load(); }

    /** Zero latency, rate ratio 1. */
    virtual LatencyInfo getLatency();

    /** How long the output may go on sounding once the input has fallen silent, in seconds:
        0 (the base) for no tail, infinity for one without end. Any thread; lock-free. */
    virtual double getTailSeconds();

    virtual int getNumInputBuses();
    virtual int getNumOutputBuses();
    virtual bool supportsDifferentLayouts();

    /** Clears rendering state; the base has none. Hosts may call it on any thread, their
        processing thread included: an override allocates nothing and waits for nothing (a
        processor may leave the work to its next block). */
    virtual void reset();

    /** reset, and whatever the values in force call for built now on the calling thread, so
        that the next block renders with them from its first sample, as after prepare: for a
        host's prepare that finds nothing to prepare again. Never on the processing thread; may
        wait and allocate. The base only resets. */
    virtual void prepareValuesInForce();

    /** The audio of all buses; the base copies the inputs to the outputs. Audio thread. */
    virtual void processBuses (const std::vector<Signal32>& inputs, std::vector<Signal32>& outputs, bool bypassed);

    /** One bus in, one bus out: hands the input to processBuses as a one-bus list and returns the
        first output. The lists are members, so a block allocates nothing here. Audio thread. */
    virtual Signal32 process (const Signal32& input, bool bypassed);

    /** Copies of the configurations stored by the last prepare that changed them. */
    SpeakerConfiguration getInputConfiguration() const;
    SpeakerConfiguration getOutputConfiguration() const;

    /** True when the stored configurations equal these; copies nothing, so it allocates
        nothing (the audio thread compares this way). Not concurrently with prepare. */
    bool hasConfigurations (const SpeakerConfiguration& input, const SpeakerConfiguration& output) const;

    //==============================================================================
    // Parameters. The accessors that take an index throw std::out_of_range "Parameter index" for
    // an index below 0 or at or beyond getNumParameters(), unless their comment says otherwise.

    /** Size of the table, holes included. */
    virtual int getNumParameters();

    /** False for an index outside the table or a hole; never throws. */
    virtual bool hasParameter (int index);

    /** The parameter's range. Throws for a hole too. */
    virtual void getParameterRange (int index, float& minimum, float& maximum);

    /** The parameter's value; 0 for a hole. */
    virtual float getParameterValue (int index);

    /** Applies value when it differs from the current one by more than half a unit of the
        parameter's last shown decimal (0.5 x 10^-decimals; a NaN is never applied): the parameter
        clamps, rounds and stores it and raises its changed flag. When notify is true, every
        listener then gets parameterChanged (index, value as requested, source). A hole: nothing.
        Any thread; lock-free, allocates nothing. */
    virtual void setParameterValue (int index, float value, const void* source, bool notify);

    /** parameterGestureBegan, setParameterValue (index, value, no source, notify), then
        parameterGestureEnded, whether or not the value was applied. The gesture flag of the
        parameter is left alone. */
    virtual void setParameterValueAsGesture (int index, float value);

    /** setParameterValueAsGesture with the parameter's default; nothing for a hole. */
    virtual void resetParameterToDefault (int index);

    /** The parameter's description, or the record of a missing parameter (isValid false) for a
        hole or an index outside the table. */
    virtual ParameterInfo getParameterInfo (int index);

    /** The parameter's text for value ("37.3 %"); empty for a hole or an index outside the
        table. */
    virtual std::string getParameterText (int index, float value);

    /** Stores the (non-owning) pointer at index (0 or more), growing the table with holes when
        index lies beyond its end; an existing entry is overwritten. The derived processor's
        constructor only. Throws std::out_of_range "Parameter index" for a negative index. */
    void addParameter (int index, ProcessorParameter* parameter);

    /** The parameter's range minimum when value is below it, otherwise the smaller of value and
        the maximum. Throws as getParameterRange. */
    float clampToParameterRange (int index, float value);

    /** True when an existing parameter with an index from first to min (last, last index) has its
        changed flag set; the flags are not cleared. Any thread. */
    bool anyParameterChanged (int first, int last);

    /** False when there is no such parameter or its gesture is already open; otherwise opens
        it, notifies parameterGestureBegan and returns true. Message thread. */
    bool beginParameterGesture (int index);

    /** Closes the gesture and notifies parameterGestureEnded. Nothing for a missing parameter.
        Message thread. */
    void endParameterGesture (int index);

    //==============================================================================
    // Parameter batches: a set of values that the rendering thread must take whole or not at
    // all (a preset applied as a reset to defaults followed by the document's values, a program
    // change). Values set outside a batch are taken one by one, as they arrive.

    /** Opens a batch; batches nest and may be open on several threads at once. While any batch
        is open, tryBeginParameterApplication fails. Any thread but the rendering thread: waits
        (spinning, a few microseconds at most) while the rendering thread is applying values;
        allocates nothing. */
    void beginParameterBatch() noexcept;

    /** Opens a batch as beginParameterBatch does, unless values are being read as one set at
        this moment (the rendering thread or a worker holds its claim): then opens nothing and
        returns false. Never waits, so the rendering thread may open batches too. */
    bool tryBeginParameterBatch() noexcept;

    /** Closes the batch opened last on this processor. Any thread; never waits. */
    void endParameterBatch() noexcept;

    /** True while a batch is open. Any thread (for inspection). */
    bool isParameterBatchOpen() const noexcept { return batchState.load() > 0; }

    /** Opens a batch for the lifetime of the object, or, with std::adopt_lock, closes one the
        caller opened. */
    class ParameterBatch
    {
    public:
        explicit ParameterBatch (BaseAudioProcessor& p) noexcept : processor (p) { processor.beginParameterBatch(); }
        ParameterBatch (BaseAudioProcessor& p, std::adopt_lock_t) noexcept : processor (p) {}
        ~ParameterBatch() { processor.endParameterBatch(); }
        ParameterBatch (const ParameterBatch&) = delete;
        ParameterBatch& operator= (const ParameterBatch&) = delete;

    private:
        BaseAudioProcessor& processor;
    };

    /** Claims the values for reading them as one set: true when no batch is open, and then no
        batch opens until endParameterApplication. The rendering thread (and a worker that copies
        values): never waits; on false, apply nothing now and try again later. */
    bool tryBeginParameterApplication() noexcept;

    /** Releases the claim of a successful tryBeginParameterApplication. */
    void endParameterApplication() noexcept;

    //==============================================================================
    // Listeners. Any thread; both allocate and may wait (see the class comment), so never call
    // them on the audio thread.

    /** Appends; the same listener may be added more than once. */
    void addListener (Listener* listener);
    /** Removes every registration of the listener. Afterwards no notification reaches it. */
    void removeListener (Listener* listener);

    /** True while the listener is registered. Any thread; lock-free (for inspection). */
    bool hasListener (const Listener* listener);

    /** Tells every listener that all parameters may have changed (processorStateChanged), e.g.
        after a preset document or a snapshot was applied. The calling thread. */
    void notifyProcessorStateChanged();

    // The property listeners of the container keep their own list.
    using PropertyContainer::addListener;
    using PropertyContainer::removeListener;

    //==============================================================================
    // State.

    /** Writes the processor state block, little-endian: int32 count (holes included), then per
        index int32 index and float32 value (0 for a hole); then, only for a processor that
        derives BaseCustomData, customDataTag and the entries (writeCustomDataEntries). False when
        the stream cannot take the bytes. */
    virtual bool writeState (std::shared_ptr<files::OutputStream> stream);

    /** Reads a processor state block. The block comes from outside (host chunks, snapshots), so
        the whole block is read and checked before anything is applied: a count or length that the
        remaining bytes cannot hold, a negative count or a block cut short returns false and
        changes nothing. A good block: each value with a parameter at its index goes through
        setParameterValue (no source, no notification), other indices are skipped; the custom data
        section (only for a processor that derives BaseCustomData, and only when the next eight
        bytes are customDataTag; otherwise the position is left where the values end) goes to
        BaseCustomData::setCustomData; then every listener gets one processorStateChanged and the
        result is true. A std::out_of_range thrown while a value is applied ends the read with
        false (values applied so far stay; no listener is told). */
    virtual bool readState (std::shared_ptr<files::InputStream> stream);

    //==============================================================================
    // Identity and editor.

    virtual std::string getName();

    /** The id written into preset documents; all zero in the base. */
    virtual Guid getProcessorId();

    virtual bool hasEditor();

    /** A new editor owned by the caller, or null (the base has none). Message thread. */
    virtual ProcessorUI* createEditor();

    //==============================================================================
    /** True while the host renders offline (a bounce, at whatever pace the machine allows): the
        processor may then wait for work of its own threads, so that the result sounds as it
        does when played in real time. The host adapter sets it, possibly before every block;
        a processor that owns others passes it on. Any thread; lock-free. */
    virtual void setNonRealtime (bool offline) noexcept { nonRealtime.store (offline); }
    bool isNonRealtime() const noexcept { return nonRealtime.load(); }

    /** While true the engine may cross-fade to rebuilt parts; a preset reader clears it while it
        applies a document. Any thread. */
    void setSmoothUpdate (bool shouldSmooth) noexcept { smoothUpdate.store (shouldSmooth); }
    bool isSmoothUpdate() const noexcept { return smoothUpdate.load(); }

protected:
    /** Runs on every property change of this processor; empty in the base. */
    void propertyChanged (int propertyId, const Variant::Value& value) override;

private:
    /** Calls every registered listener with callback (Listener&), in registration order, on the
        calling thread. Lock-free, allocates nothing. A listener removed by a callback is not
        called afterwards. */
    template <typename Callback>
    void callListeners (Callback&& callback);

    using ListenerArray = std::vector<Listener*>;

    /** The entry at index (null for a hole), or null outside the table. */
    ProcessorParameter* findParameter (int index) const noexcept;
    /** The entry at index (null for a hole); throws std::out_of_range outside the table. */
    ProcessorParameter* getTableEntry (int index) const;

    /** Makes next the current listener array (listenerEditLock held), waits for the
        notifications on other threads that may still walk a replaced array, and frees the
        replaced arrays that no notification can hold any more. */
    void publishListeners (std::unique_ptr<ListenerArray> next);
    void waitForNotificationsInPhase (unsigned phase) const;
    bool isStillListening (Listener* listener) const noexcept;

    SpeakerConfiguration inputConfiguration;
    SpeakerConfiguration outputConfiguration;
    std::atomic<int> maximumBlockSize { -1 };
    std::atomic<bool> smoothUpdate { true };
    std::atomic<bool> nonRealtime { false };
    std::vector<ProcessorParameter*> parameters;

    // The current listener array: read by notifications without a lock, replaced (never changed
    // in place) by addListener and removeListener, which own it through ownedListeners.
    std::atomic<const ListenerArray*> listeners { nullptr };
    // Notifications count themselves in under the phase current when they start. An edit waits
    // for the phase that may hold stale starters, flips the phase and waits for the old one: it
    // waits only for notifications that began before it, however busy other threads are.
    std::atomic<unsigned> listenerPhase { 0 };
    std::atomic<int> notificationsInPhase[2] {};
    // Taken only by addListener and removeListener, for the whole edit; guards the members below.
    std::mutex listenerEditLock;
    std::unique_ptr<const ListenerArray> ownedListeners;
    // Replaced arrays that a notification on the editing thread may still walk.
    std::vector<std::unique_ptr<const ListenerArray>> retiredListeners;

    // Above 0: the number of open parameter batches; -1: values are being read as one set.
    std::atomic<int> batchState { 0 };

    // The one-bus lists of process, kept so that a block allocates nothing.
    std::vector<Signal32> processInputs;
    std::vector<Signal32> processOutputs;
};

} // namespace kelm::audio
