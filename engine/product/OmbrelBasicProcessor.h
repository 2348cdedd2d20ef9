#pragma once

#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/BaseAudioWriter.h"
#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/EditorFactoryHook.h"
#include "framework/processor/Guid.h"
#include "framework/processor/TypedProcessorParameter.h"
#include "framework/settings/ProcessorSettingsManager.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelm::audio
{

/** The product processor that the host adapter wraps: two parameters, "Program" and "Mix", over
    one full reverb engine (OmbrelProcessor) with its 56 parameters. "Program" loads one of the
    four factory programs into the engine's parameters 4 to 55; "Mix" sets the engine's dry and
    reverb levels and the dry, reverb and early-reflection mutes by an equal-power law. Audio,
    reset and layout questions go to the engine. The product's state is only its two values;
    the engine settings are derived from them again on restore.

    Threads: no lock and no thread of its own. setParameterValue runs on its caller's thread
    (host automation on any host thread, the audio thread included, the editor on the message
    thread, a state restore on the host's thread). The four programs are decoded once, at
    construction; a program change hands the ready values to the engine in one parameter batch
    there, allocating nothing. process runs on the audio thread and goes to the engine. On the
    thread that renders (the one that called process last), a program change never waits: when
    the engine's update worker is copying values at that moment, the change is kept (a newer one
    replaces it) and handed over at the start of the next block. Other threads wait the few
    microseconds the worker's copy takes. */
class OmbrelBasicProcessor : public BaseAudioProcessor,
                             public ProcessorSettingsManager,
                             public EditorFactoryHook<OmbrelBasicProcessor>
{
public:
    /** The factory programs, in "Program" order. */
    enum class ReverbProgram : int
    {
        plate = 0,   // "Plate"
        room = 1,    // "Room"
        hall = 2,    // "Hall"
        lushHall = 3 // "Lush hall"
    };

    static constexpr int programParameterIndex = 0;
    static constexpr int mixParameterIndex = 1;

    /** "Ombrel Dizez 2". */
    static constexpr const char* productName = "Ombrel Dizez 2";

    /** "4e2b443b-430a-4853-97b505faaf7a52e7": marks the product's own preset documents. */
    static Guid getProcessorGuid();

    /** Builds the engine (starting its update worker, "Latency" 0, presets leave its parameters
        0 to 3 alone), registers "Program" (2, "Hall") and "Mix" (100 %), and loads the Hall
        program, which also applies the "Mix" law: a new instance sounds as its "Mix" says.
        Allocates; touches the preset folders (settings managers). */
    OmbrelBasicProcessor();

    /** Deletes the engine first (its update worker is joined). */
    ~OmbrelBasicProcessor() override;

    // Both bases have listener lists of their own; the argument type picks the list.
    using BaseAudioProcessor::addListener;
    using BaseAudioProcessor::removeListener;
    using ProcessorSettingsManager::addListener;
    using ProcessorSettingsManager::removeListener;

    //==============================================================================
    // Preparation: host or message thread.

    /** The base's prepare (stores the layouts, tells listeners of a change), then the engine's
        with the same layouts; the engine's answer. Allocates. */
    bool prepare (const SpeakerConfiguration& input, const SpeakerConfiguration& output) override;

    /** Kept by the base and told to the engine, which sizes its work buffers by it at prepare,
        so that no host block is larger than they are. */
    void setMaximumBlockSize (int samples) override;

    /** The engine's answer (true). */
    bool supportsDifferentLayouts() override;

    /** The engine's tail for the program it plays. Any thread; lock-free. */
    double getTailSeconds() override;

    /** Kept by the base and passed on to the engine. Any thread. */
    void setNonRealtime (bool offline) noexcept override;

    /** The engine's reset. */
    void reset() override;

    /** The engine's prepareValuesInForce. */
    void prepareValuesInForce() override;

    //==============================================================================
    // Parameters: any thread.

    /** The base's update first. Then "Program" (also when the value did not change) hands that
        factory program's ready values to the engine in one parameter batch, undoing edits of
        engine parameters 4 to 55; "Mix" applies its law to the engine with the stored (clamped)
        value. A NaN is never applied and changes nothing. Neither allocates, parses or locks
        (the listeners permitting), and on a rendering thread neither waits (see the class
        comment), so a host may automate both from its audio thread. */
    void setParameterValue (int index, float value, const void* source, bool notify) override;

    //==============================================================================
    /** Hands over a program change kept for this block, then the engine's output for the
        block. Audio thread. */
    Signal32 process (const Signal32& input, bool bypassed) override;

    std::string getName() override;
    Guid getProcessorId() override;

    /** True. */
    bool hasEditor() override;

    /** The installed factory's editor for this processor (owned by the caller), or null when no
        factory is installed. Message thread. */
    ProcessorUI* createEditor() override;

    //==============================================================================
    /** Applies one factory program: the base-64 text (standard alphabet) of a preset document in
        UTF-8 (or UTF-16 with a byte-order mark), handed to the engine's settings manager, which
        resets and sets the engine parameters 4 to 55. The "Mix" law is applied again afterwards,
        so that programs never undo what "Mix" set (a program's "ER Mute" of 0 would otherwise
        unmute the early reflections of a fully dry mix). Then every listener gets
        processorStateChanged, also when the text did not decode or parse (nothing is applied
        then). Any thread but the audio thread; allocates. */
    void loadProgram (const std::string& base64Text);

    /** The engine (the product editor registers its level meter through addAudioWriter below). */
    OmbrelProcessor& getEngine() noexcept { return *engine; }

    /** Forward to the engine's writer list. Message thread; removal waits for a block being handed out. */
    void addAudioWriter (BaseAudioWriter* writer);
    void removeAudioWriter (BaseAudioWriter* writer);

private:
    /** The "Mix" law: the stored "Mix" value onto the engine's "Dry Mute", "Reverb Mute",
        "ER Mute", "Reverb Level" and "Dry Level", in that order, with notification. */
    void applyMix();

    /** Reads the four factory programs through the engine's preset reader and keeps the values
        each leaves in the engine parameters 4 to 55. Construction; allocates. */
    void decodePrograms();

    /** Sets a program's ready values (as gestures) and the "Mix" law in one batch, then tells
        the engine's and this processor's listeners. Any thread; allocates nothing. On a
        rendering thread that finds the engine's values claimed by its worker, keeps the program
        for the next block instead. */
    void applyProgram (int chosen);

    static constexpr int noPendingProgram = -1;

    // The ready values of each program: (engine index, value), fixed at construction.
    std::array<std::vector<std::pair<int, float>>, 4> programValues;
    // A program change that a rendering thread could not hand over at once, for the next block.
    std::atomic<int> pendingProgram { noPendingProgram };
    // The thread that rendered the last block.
    std::atomic<std::thread::id> renderingThread {};

    TypedProcessorParameter<ReverbProgram> program;
    TypedProcessorParameter<float> mix;
    std::unique_ptr<OmbrelProcessor> engine; // declared last: destroyed first
};

} // namespace kelm::audio
