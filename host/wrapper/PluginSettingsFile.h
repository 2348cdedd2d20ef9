#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kelm
{

/** The per-user settings file that every instance of a product shares, in every host: the
    framework's XML properties-file form (root "PROPERTIES", one "VALUE" per key with its "name"
    and either the text in "val" or, for an XML value, the element itself as its child). Keys are
    case-sensitive.

    Sharing: an instance writes only the keys whose value it changed since it last read or wrote
    them, and every save reads the file again and puts those keys over what is there. Instances
    (also in other host processes) therefore keep each other's changes; only a key that two of
    them change at the same time goes to the later save.

    The file is outside input: it is read with a size limit and through the guarded XML parser (no
    document type, no absurd nesting); a file that cannot be read counts as empty and is replaced
    at the next save.

    Saving: saveDelayMilliseconds after the first unsaved change (from a framework timer on the
    message thread); 0 saves at once; below 0 only save() and the destructor save. The destructor
    saves whatever is pending.

    Threads: the threads that create and delete plug-in instances and the message thread; one
    lock per file object, and one per process around each read-modify-write of the file. Reading
    and saving do file I/O: never the audio thread. */
class PluginSettingsFile : private juce::Timer
{
public:
    static constexpr int defaultSaveDelayMilliseconds = 3000;

    /** Settings files are a few kilobytes; anything beyond this is not one. */
    static constexpr juce::int64 maximumFileBytes = 1024 * 1024;

    explicit PluginSettingsFile (juce::File file, int saveDelayMilliseconds = defaultSaveDelayMilliseconds);

    /** Saves pending changes. Never throws. */
    ~PluginSettingsFile() override;

    PluginSettingsFile (const PluginSettingsFile&) = delete;
    PluginSettingsFile& operator= (const PluginSettingsFile&) = delete;

    const juce::File& getFile() const noexcept { return file; }

    //==============================================================================
    /** The value of the key: this instance's unsaved change, else what the file holds now. */
    std::optional<juce::String> getValue (const juce::String& key);

    /** The key's value parsed as XML (guarded), or null when it is absent or not XML. */
    std::unique_ptr<juce::XmlElement> getXmlValue (const juce::String& key);

    bool containsKey (const juce::String& key) { return getValue (key).has_value(); }

    /** Records value for the key, unless it equals what this instance last read or wrote there
        (then nothing is written, and a newer value from another instance survives). */
    void setValue (const juce::String& key, const juce::String& value);

    /** The element as its value text (xmlValueText). */
    void setXmlValue (const juce::String& key, const juce::XmlElement& element);

    /** The text an element is stored as: single-line XML without a declaration. Any thread. */
    static juce::String xmlValueText (const juce::XmlElement& element);

    //==============================================================================
    bool hasPendingChanges() const;

    /** Reads the file again, puts the pending keys over its content and writes it (replacing the
        file as a whole). True when nothing was pending or the file was written; on failure the
        changes stay pending. */
    bool save();

    /** The key-value pairs the file holds now; empty when it is missing or cannot be read. */
    static juce::StringPairArray readFile (const juce::File& file);

private:
    void timerCallback() override;
    bool saveLocked();

    const juce::File file;
    const int saveDelayMilliseconds;

    mutable std::mutex lock;
    // Per key, the value this instance last read from or wrote to the file (nullopt: absent).
    std::map<juce::String, std::optional<juce::String>> lastSeen;
    std::map<juce::String, juce::String> pending;
};

} // namespace kelm
