#pragma once

#include "framework/processor/Guid.h"
#include "framework/properties/PropertyNameList.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm
{

class BasePropertyRepresentation;

namespace audio
{
class BaseAudioProcessor;
struct CustomDataEntry;
} // namespace audio

namespace files
{
class MemoryStream;
}

/** Everything that concerns a processor's settings as a whole: preset documents, the preset
    library with the current preset, the A/B comparison, undo and redo of complete settings, and
    the hooks through which the owner declares its persistent settings and its settings page.

    A mix-in of a processor: the owner derives it beside BaseAudioProcessor and calls
    setProcessor (this) in its constructor; users find it by a dynamic cast of the processor.

    Threads: the editor calls in on the message thread, the host adapter on the host's threads
    (program calls, state, names), possibly at the same time. One recursive lock, the settings
    lock, serialises every member function (the static parsers need none): each takes it for its
    whole run, so an operation (a preset load, an undo) is never interleaved with another, and
    the hooks, the processor's listeners and the listeners below are called with it held. A
    listener or hook may call back into the manager on the same thread, but must not wait for
    another thread that might be waiting for the manager. Lock order: the settings lock comes
    first; take it before any lock of the processor, never while holding one.
    Values reach the audio thread through the processor's atomic parameters. Every operation may
    wait for the lock, allocate and do file I/O; on the audio thread only getCurrentPresetIndex
    and requestPreset may be called, which never wait. A host's program request made with
    requestPreset is carried out on the message thread only, never on the thread that asked for
    it; selectRequestedPreset carries one out on the caller's thread at once. Nothing here calls
    the host itself: the host adapter tells the host of changes from the message thread, so that
    holding this lock never waits on a host's lock.

    Preset files, pasted text and imported documents are outside input: a document is checked as
    a whole before anything is changed, so a foreign, malformed or oversized one fails with false
    and leaves the processor exactly as it was. */
class ProcessorSettingsManager
{
public:
    /** Told when the current preset name changes (the editor header shows it) and when the
        active set's undo or redo steps change (the header enables its buttons by them). Called
        on the thread that made the change, with the settings lock held. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetNameChanged (const juce::String& name) = 0;
        virtual void undoHistoryChanged() {}
    };

    /** One element of the preset list. */
    struct PresetEntry
    {
        juce::String name;     // shown text
        juce::String filePath; // full path of the preset file; resetEntryPath for Reset
    };

    /** (file path, name) pairs, as findPresets returns them. */
    using PresetSearchResults = std::vector<std::pair<juce::String, juce::String>>;

    /** What readPresetParameters did with a document. */
    enum class PresetReading
    {
        notRead, // not the owner's kind: the standard reader applies it
        applied, // the owner applied it
        refused  // the owner's kind, but it could not be applied: nothing of it stands
    };

    /** The undo and the redo list each keep at most this many snapshots; the oldest goes. */
    static constexpr std::size_t maximumUndoStates = 100;

    /** Marks the preset name at the end of a settings snapshot. */
    static constexpr std::uint64_t presetNameTag = 0x8704AF4A0943473Eull;

    /** The file path of the built-in Reset entry. */
    static const juce::String resetEntryPath;

    /** The largest preset document read from a file or text, in bytes. A preset of a few hundred
        parameters takes some tens of kilobytes; anything far beyond is not a preset. */
    static constexpr std::int64_t maximumPresetBytes = 4 * 1024 * 1024;

    ProcessorSettingsManager();
    virtual ~ProcessorSettingsManager();

    ProcessorSettingsManager (const ProcessorSettingsManager&) = delete;
    ProcessorSettingsManager& operator= (const ProcessorSettingsManager&) = delete;

    //==============================================================================
    // Hooks for the owner.

    /** Appends the owner's page for the preferences dialog; the base adds nothing. */
    virtual void buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>& page);

    /** Appends the processor properties that the per-user settings file keeps, each under its
        name; the base adds nothing. */
    virtual void registerSettings (PropertyNameList& settings);

    /** Lets the owner apply a preset document itself (older formats). Called by applyPresetXml,
        under the settings lock, after the document was accepted and the parameters were reset;
        an owner that refuses a document of its kind puts back what the reset replaced. The base
        answers notRead. */
    virtual PresetReading readPresetParameters (const juce::XmlElement& presetRoot);

    //==============================================================================
    // Attach and current preset.

    /** Attaches the processor (not owned; it must outlive the manager or be detached by the
        owner's destructor): captures the current settings as the alternate A/B state, accepts
        only documents of the processor's own id, sets up the preset folders (creating the user
        folder), scans the preset library and makes Reset current (without notification). */
    void setProcessor (audio::BaseAudioProcessor* processor);
    audio::BaseAudioProcessor* getProcessor() const noexcept { return processor; }

    /** Parameter indices that presets and reset leave alone (replaces the set). */
    void setIgnoredParameters (const std::set<int>& indices);
    std::set<int> getIgnoredParameters() const;

    /** Appends; the same listener may be added more than once. */
    void addListener (Listener* listener);
    /** Removes every registration of the listener. */
    void removeListener (Listener* listener);

    juce::String getCurrentPresetName() const;

    /** Any thread, the audio thread included: never waits. */
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex.load(); }

    /** Stores the name and tells every listener. */
    void setCurrentPresetName (const juce::String& name);

    //==============================================================================
    // Settings snapshots: the processor state block, the custom data again (only for a processor
    // with custom data), presetNameTag and the current preset name, little-endian. In memory only.

    /** Writes a snapshot of the current settings from position 0 (the stream is not truncated;
        the reader never reaches older bytes behind the new end). Returns true. */
    bool captureState (const std::shared_ptr<files::MemoryStream>& stream);

    /** Restores a snapshot: parameter values (without per-value notification, then one
        processorStateChanged), custom data and, when the name tag is found, the preset name
        (with notification). The current preset index stays. False, with nothing changed, for a
        stream shorter than 16 bytes or one whose state block the processor refuses. */
    bool restoreState (const std::shared_ptr<files::MemoryStream>& stream);

    /** Captures the current settings onto the undo list and empties the redo list. Called before
        every change the user may undo. Beyond maximumUndoStates the oldest snapshot goes.

        Each set of the A/B comparison keeps its own undo and redo lists: a step stays with the
        set it was made in, so undo never puts into the active set settings that only the other
        set held. */
    void pushUndoState();

    /** Moves back one undo step (the current settings go to the redo list); nothing when there is
        none. */
    void undo();

    /** The mirror of undo. */
    void redo();

    /** Exchanges the current settings and the alternate state of the A/B comparison, each with
        its own undo and redo lists. The switch itself is no step. */
    void swapAB();

    /** Makes the alternate state equal to the current settings; the alternate set's steps stay
        as they were, and the copy is no step. */
    void copyToAlternate();

    /** The active set's undo and redo steps. */
    std::size_t getNumUndoStates() const;
    std::size_t getNumRedoStates() const;

    //==============================================================================
    // Preset documents: root "Preset" with "ParameterSettings" ("processor-id", optional
    // "preset-name", one "Parameter" per existing parameter with "id", "unit", "value", "name")
    // and "CustomData".

    /** The document of the current settings, owned by the caller. "preset-name" is written only
        for a name that is not empty. */
    std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& presetName);

    /** The "CustomData" element: one child per custom data entry (tag = entry name, "binaryData"
        = the bytes in the framework's base-64 block form); empty for a processor without custom
        data. Throws std::invalid_argument for an entry name that is not an XML name. */
    std::unique_ptr<juce::XmlElement> createCustomDataXml();

    /** Applies a document. The whole document is checked first; false, with nothing changed,
        when it has no "ParameterSettings", when its "processor-id" cannot be read or names a
        processor whose documents are not accepted, when an applicable "Parameter" has an "id"
        that is not a whole number or a "value" that is missing, not a number or beyond the float
        range, or when a "CustomData" block cannot be decoded. An accepted document resets every
        parameter outside the ignored set, sets the values it holds as gestures in document order
        and tells the processor's listeners once. Never throws for malformed input. */
    bool applyPresetXml (const juce::XmlElement& presetRoot);

    /** Hands the children of a "CustomData" element to the processor as custom data entries.
        False at once for a processor without custom data, and false with nothing changed when a
        block cannot be decoded; otherwise what BaseCustomData::setCustomData returns. */
    bool readCustomDataXml (const juce::XmlElement& customData);

    /** Every parameter outside the ignored set back to its default (as gestures); an empty custom
        data list for a processor with custom data. */
    void resetToDefaults();

    /** Reads and applies a preset file; the current preset name then becomes presetName, or the
        file's name without its extension when presetName is empty, and listeners are told.
        False, with nothing changed, for a missing, unreadable, oversized or malformed file or a
        refused document, including an older-format document that its owner could not convert:
        a load that applied nothing keeps the current name. Never changes the working
        directory. */
    bool loadPreset (const juce::File& file, const juce::String& presetName);

    /** Writes the document of the current settings (without a name) to the file, replacing it,
        as UTF-8 with CR LF line ends. A file directly in the user folder creates that folder
        (and its parents) first; any other file's folder must exist. On success the current preset name becomes the file's name
        without its extension (listeners are not told). Returns whether the file was written. */
    bool savePreset (const juce::File& file);

    /** Parses preset text (the settings file's values, text already decoded) with
        parseWellFormedXml, whatever bytes the string holds. Null for text beyond
        maximumPresetBytes, bytes that are not strict UTF-8, text with a document
        type declaration (preset documents have none, and its entities could expand without
        bound), elements nested more than 64 deep, more than 1024 elements and text runs, more
        than 64 distinct element and attribute names, or text that is not well-formed XML (an
        attribute given twice, an end tag that names another element, an undeclared entity, a
        declared encoding other than UTF-8 or UTF-16, ...). No name of a refused text reaches
        the framework's name pool; the parse never recurses, and its time grows linearly with
        the text. */
    static std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text);

    /** The one way a preset's bytes from outside (a file's, the clipboard's, a program's) become
        a document, so that each input is judged once whichever way it came: decoded by
        files::decodeText as UTF-8 with or without a byte-order mark, or UTF-16 after one (the
        mark removed once, every byte judged: a 0 anywhere, a lone surrogate or an odd byte at
        the end refuses the text), then parsed as parsePresetText does. Null for more than
        maximumPresetBytes bytes and for bytes that are no such text. */
    static std::unique_ptr<juce::XmlElement> parsePresetBytes (std::string_view bytes);

    /** Reads a preset file and parses its bytes with parsePresetBytes. Null for a missing or
        unreadable file and for one larger than maximumPresetBytes. */
    static std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

    //==============================================================================
    // Preset library: 0 Reset, then the factory presets (folder, then each direct subfolder),
    // then the user presets likewise. Names come from the file names; lists are sorted ignoring
    // case.

    /** Scans both preset folders again and rebuilds the list and the tree. The current index
        keeps its number. */
    void rebuildPresetList();

    /** The list size, Reset included. */
    int getNumPresets() const;

    /** The entry's name; empty for an index outside the list. */
    juce::String getPresetName (int index) const;

    /** The entry itself; an entry with empty name and path for an index outside the list. */
    PresetEntry getPresetEntry (int index) const;

    /** Renames the list entry (not its file); when it is the current preset, the current name
        follows, without notification. Nothing for an index outside the list. */
    void renamePreset (int index, const juce::String& name);

    /** Loads the entry and makes it current: Reset sets every parameter to its default and tells
        all listeners; a preset file is loaded with the entry's name. The settings before go onto
        the undo list. Only what was applied becomes current: an index outside the list, or a
        file that fails to load, changes nothing (no undo step, the index and name stay). */
    void selectPreset (int index);

    /** selectPreset for a program change from the host, from any thread (the audio thread
        included). Keeps the index (a newer request replaces one not yet carried out) and posts
        a message made at construction to the message thread, which selects the preset when it
        delivers it. Reads no file and takes no settings lock here; only the first request of a
        run posts, and the framework's message queue holds its own lock for the hand-over only.
        Without a running message thread the request is never carried out. */
    void requestPreset (int index);

    /** selectPreset for a program change from the host on a thread that may wait: any request
        not yet carried out is older and is dropped, then the preset is selected before this
        returns. Waits for the settings lock; may read a file. */
    void selectRequestedPreset (int index);

    /** Drops the program request not yet carried out, so that a host call that replaces the
        whole state (a state restore) is not undone afterwards by a program call the host made
        before it. A request being carried out finishes first: its preset lands before whatever
        the caller does next, never after. Any thread but the audio thread; waits for the
        settings lock. */
    void dropPresetRequest();

    /** selectPreset of the previous or next entry, wrapping around through Reset; nothing when
        the list is empty. */
    void selectPreviousPreset();
    void selectNextPreset();

    /** Every entry whose name contains the text ignoring case, in list order; an empty text
        matches every entry, Reset included. Replaces what results held. */
    void findPresets (const juce::String& text, PresetSearchResults& results) const;

    /** The preset tree: "Root" with the factory and the user "PresetFolder", each holding its
        subfolders' "PresetFolder" nodes, then its "Preset" nodes ("Name", "Index"); the factory
        folder ends with the Reset node. Shared: a rebuild is seen through the handle, so read it
        on the thread that rebuilds the list (the message thread). */
    juce::ValueTree getPresetTree() const;

    juce::File getFactoryPresetFolder() const;

    /** Where the editor saves new presets; it exists only once something was saved there. */
    juce::File getUserPresetFolder() const;

    /** The file for a preset of that name in the user folder (name + ".xml"), or an invalid
        juce::File () when the name cannot be a file name there (isValidPresetName). */
    juce::File getUserPresetFile (const juce::String& presetName) const;

    /** True when the name can be the file name of a preset without leaving its folder: not empty,
        not made only of points and blanks, no path separator (either kind), no control character
        and no character that some file system forbids (< > : " | ? *). */
    static bool isValidPresetName (const juce::String& name);

    const juce::String& getCompanyFolderName() const noexcept { return companyFolderName; }

protected:
    /** Scans one preset folder into its node: its own files, then each direct subfolder as a
        "PresetFolder" node placed before the files. runningIndex is the list index of the next
        entry. */
    void addPresetFolder (juce::ValueTree& folderNode, const juce::File& folder, int& runningIndex, bool translateNames);

    /** Adds the folder's own "*.xml" files, sorted, as "Preset" nodes and list entries. */
    void addPresetFiles (const juce::File& folder, juce::ValueTree& folderNode, int& runningIndex, bool translateNames);

private:
    using Snapshot = std::shared_ptr<files::MemoryStream>;

    /** Holds the settings lock for a scope. */
    class ScopedSettingsLock
    {
    public:
        explicit ScopedSettingsLock (const ProcessorSettingsManager& manager) : lock (manager.settingsLock) {}

    private:
        const std::lock_guard<std::recursive_mutex> lock;
    };

    /** Delivers requestPreset's message on the message thread. */
    class PresetRequest : public juce::AsyncUpdater
    {
    public:
        explicit PresetRequest (ProcessorSettingsManager& owner) : manager (owner) {}
        void handleAsyncUpdate() override;

    private:
        ProcessorSettingsManager& manager;
    };

    static constexpr int noPendingPreset = std::numeric_limits<int>::min();

    /** Reads and applies a preset file; the name and the listeners are the caller's. */
    bool applyPresetFile (const juce::File& file);

    static void pushCapped (std::list<Snapshot>& snapshots, Snapshot snapshot);

    /** The settings before a change become the active set's newest undo step; the redo steps go. */
    void addUndoStep (Snapshot before);

    /** Undo and redo: the current state goes onto the opposite history and the newest state of
        the source history is restored. Nothing happens when the source history is empty. */
    void stepThroughHistory (std::list<Snapshot>& source, std::list<Snapshot>& opposite);

    Snapshot captureNewState();
    void notifyPresetNameChanged();
    void notifyUndoHistoryChanged();
    void setUpPresetFolders();
    bool isAcceptedProcessorId (const juce::XmlElement& parameterSettings) const;
    bool decodeCustomDataXml (const juce::XmlElement& customData, std::vector<audio::CustomDataEntry>& entries) const;

    audio::BaseAudioProcessor* processor = nullptr;
    std::list<Listener*> listeners;
    Snapshot alternateState;
    std::list<Snapshot> undoStates; // of the active set
    std::list<Snapshot> redoStates;
    std::list<Snapshot> alternateUndoStates; // of the other set, while it is not active
    std::list<Snapshot> alternateRedoStates;
    std::list<Guid> acceptedProcessorIds;
    juce::String companyFolderName { "Kelm Digital" };
    std::atomic<int> currentPresetIndex { 0 };
    juce::String currentPresetName;
    std::set<int> ignoredParameters;
    std::vector<PresetEntry> presetList;
    juce::File factoryPresetFolder;
    juce::File userPresetFolder;
    juce::ValueTree presetTree;
    int resetEntryIndex = 0;

    mutable std::recursive_mutex settingsLock;
    std::atomic<int> pendingPresetIndex { noPendingPreset }; // the newest program request not yet carried out
    PresetRequest presetRequest { *this };                   // last: goes first, so no request outlives the manager
};

} // namespace kelm
