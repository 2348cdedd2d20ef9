#pragma once

#include "engine/reverb/EngineParameterTable.h"
#include "engine/reverb/Reverberation.h"
#include "framework/processor/EditorFactoryHook.h"
#include "framework/processor/Guid.h"
#include "framework/settings/ProcessorSettingsManager.h"

#include <array>
#include <map>
#include <memory>

namespace kelm::audio
{

/** The complete reverb processor: the engine (Reverberation) with its settings manager (presets,
    A/B, undo), the persistent "Latency" setting that moves rendering onto a one-thread pool, the
    conversion of the older 23-value parameter set found in old state blocks and preset
    documents, its settings page and its editor.

    Threads: as Reverberation for audio and parameters; the settings-manager side, readState and
    the "Latency" property run on the message thread (or the thread restoring settings), one at a
    time.

    The destructor destroys the settings-manager part first, then the engine, also when the
    object is deleted through the settings-manager base. */
class OmbrelProcessor : public Reverberation, public ProcessorSettingsManager, public EditorFactoryHook<OmbrelProcessor>
{
public:
    /** Processor property (int, persistent key "Latency"): 0, 512, 1024 or 2048 samples. */
    static constexpr int latencyPropertyId = 8192;

    /** The first int32 of an older state block: the count of its (old id, value) pairs. */
    static constexpr int legacyParameterCount = 26;

    /** "f7b6dc38-01f9-4cf9-90d43e47b3913e80". */
    static Guid getProcessorGuid();

    /** The engine, then the settings manager bound to it, then "Latency" 0 (with notification;
        no pool is created). Starts the engine's update worker. */
    OmbrelProcessor();
    ~OmbrelProcessor() override;

    // Both bases have listener lists of their own; the argument type picks the list.
    using ProcessorSettingsManager::addListener;
    using ProcessorSettingsManager::removeListener;
    using Reverberation::addListener;
    using Reverberation::removeListener;

    // The engine's private value reader would hide the property getters.
    using PropertyContainer::getValue;

    //==============================================================================
    // Processor overrides.

    /** A block that begins with int32 26 is the older format: 26 (int32 old id, float32 value)
        pairs, converted by convertLegacyParameters. Such a block is read and checked whole first:
        one cut short or lacking one of the old ids 0 to 22 returns false and changes nothing.
        Any other block goes to the framework's reader. */
    bool readState (std::shared_ptr<files::InputStream> stream) override;

    Guid getProcessorId() override;

    /** True. */
    bool hasEditor() override;

    /** The installed factory's editor for this processor (owned by the caller), or null when no
        factory is installed. Message thread. */
    ProcessorUI* createEditor() override;

    /** Remembers the value it replaces (see readPresetParameters), then resets as the base does. */
    void resetParameterToDefault (int index) override;

    //==============================================================================
    // Settings-manager hooks.

    /** A header "Processing Settings" and the "Processing latency (samples)" choice. */
    void buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>& page) override;

    /** ("Latency", 8192). */
    void registerSettings (PropertyNameList& settings) override;

    /** Converts a document of the older parameter set: one whose "Parameter" with id 1 is named
        "ReverbLevel". Any other document is left to the standard reader (notRead). A legacy
        document that cannot be converted (an old id 0 to 22 missing, a value that is not a finite
        number) is rejected whole: the values that the reset before this hook replaced are put
        back, nothing of the document is applied, and the answer is refused, so that the standard
        reader never applies old ids as current ones and the load reports the failure. */
    PresetReading readPresetParameters (const juce::XmlElement& presetRoot) override;

    //==============================================================================
    /** Sets the engine parameters from the older set (old id -> value), in the documented order,
        with notification. An old id that the map lacks stops the conversion there (what was set
        before stays) and the result is false. Dry and reverb level are left alone when the
        settings manager ignores them. */
    bool convertLegacyParameters (const std::map<int, float>& oldValues);

    /** True when the map holds every old id that the conversion reads (0 to 22). */
    static bool canConvertLegacyParameters (const std::map<int, float>& oldValues);

protected:
    /** Property 8192 switches the engine's latency mode. A value other than 0, 512, 1024 or 2048
        (or not an int) is refused: the engine keeps its mode and the stored value is put back to
        it. */
    void propertyChanged (int propertyId, const Variant::Value& value) override;

private:
    /** Puts back the values the last reset replaced (outside the ignored set), as gestures. */
    void restoreValuesBeforeReset();

    // The value each engine parameter had before its last resetParameterToDefault.
    std::array<float, EngineParameter::registeredCount> valuesBeforeReset {};
};

} // namespace kelm::audio
