#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class AudioPluginInstance;
}

namespace kelm::pluginhost
{

class Vst3RestartWatch;

/** The plug-in's editor, built as a host has it built before giving it a window (VST2's
    editor-size query, a VST3 view not yet attached) and never shown. The plug-in closes it when
    the object goes; destroy it before the PluginHost, on the thread that made it. */
class HiddenEditor
{
public:
    virtual ~HiddenEditor() = default;
};

/** What the loaded plug-in says about itself. */
struct PluginInfo
{
    std::string format; // "VST3" or "VST"
    std::string name;   // VST2: JUCE names the plug-in after its file
    std::string vendor;
    std::string version;
    std::string category;     // the format's category text ("Fx|Reverb" for VST3)
    int juceUniqueId = 0;     // JUCE's id of the plug-in (from the VST3 class id, the VST2 id)
    int numInputChannels = 0; // of the current layout
    int numOutputChannels = 0;
    bool acceptsMidi = false;
    bool producesMidi = false;
    int latencySamples = 0;
    double tailSeconds = 0.0;

    // VST2 only (empty or zero otherwise): the plug-in's own answers.
    std::string vst2EffectName;
    std::string vst2ProductString;
    std::string vst2VendorString;
    int vst2UniqueId = 0;
    int vst2Version = 0;            // the AEffect's version field
    int vst2VendorVersion = 0;      // the answer to the vendor-version query
    int vst2Category = 0;           // the answer to the category query
    bool vst2NoSoundInStop = false; // the flag that lets hosts stop processing it once the
                                    // transport stops (VST2 has no tail a host can ask for)

    // VST3 only: the edit controller's class id, 32 hexadecimal digits.
    std::string vst3ControllerClassId;
};

/** One parameter as the plug-in describes it. */
struct ParameterInfo
{
    int index = 0;
    std::string name;
    std::string label;         // the unit text
    std::string currentText;   // the plug-in's text for the current value
    float value = 0.0f;        // normalised, 0 to 1
    float defaultValue = 0.0f; // normalised (VST2 does not say: JUCE gives 0)
    int numSteps = 0;          // 0 when the format does not say (VST2)
    bool isDiscrete = false;
    std::vector<std::string> stepTexts; // the text of each step, for discrete parameters of up
                                        // to 64 steps whose format gives texts by value (VST3)
};

/** One parameter as a VST3 plug-in's edit controller describes it to hosts. */
struct Vst3ParameterInfo
{
    std::uint32_t id = 0; // the id hosts store in their projects' automation
    std::string title;
    int stepCount = 0; // 0 for a continuous parameter
    bool canAutomate = false;
    bool isList = false; // hosts may offer the steps' names as a menu
    bool isBypass = false;
    bool isProgramChange = false;
    bool isReadOnly = false;
};

/** A headless host for one plug-in instance of a built VST3 or VST2 module.

    Everything runs on the calling thread, which becomes JUCE's message thread: create, use and
    destroy a PluginHost on one thread. Failures throw std::runtime_error with a message that
    names the module. The header keeps JUCE out of its users, which must not link kelm_juce:
    the host carries its own JUCE build. */
class PluginHost
{
public:
    /** Loads the module (a .vst3 bundle folder or a VST2 .so) and creates its first plug-in. */
    explicit PluginHost (const std::string& modulePath);
    ~PluginHost();

    PluginHost (const PluginHost&) = delete;
    PluginHost& operator= (const PluginHost&) = delete;

    PluginInfo getInfo() const;

    //==============================================================================
    std::vector<ParameterInfo> getParameters() const;

    /** The parameter called `name`, or "#<index>" for a parameter by its index; throws when
        there is none. The first of several parameters with one name is taken. */
    ParameterInfo getParameter (const std::string& name) const;

    /** Sets a parameter from a normalised value when `value` is a plain number from 0 to 1,
        otherwise from the parameter's text form, which the plug-in parses ("Hall", "25 %"). */
    void setParameter (const std::string& name, const std::string& value);
    void setParameterValue (const std::string& name, float normalisedValue);
    void setParameterText (const std::string& name, const std::string& text);
    /** Hands the plug-in the value as it is, also one outside 0 to 1 or a NaN, as hosts that
        do not check what they send do. */
    void setParameterValueUnchecked (const std::string& name, float normalisedValue);

    //==============================================================================
    /** Asks for these channel counts on the main input and output buses (0 disables a bus;
        1 is mono, 2 stereo, more a discrete layout). Returns false, and keeps the previous
        layout, when the plug-in refuses. Call before prepare. */
    bool setChannelLayout (int numInputChannels, int numOutputChannels);
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    /** Prepares the plug-in to render at this rate with blocks of at most this size. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Tells the plug-in that the host renders offline (a bounce, faster or slower than real
        time) or in real time, the default. Call before prepare: JUCE's VST3 hosting passes the
        mode in the set-up it gives at prepare, and its VST2 hosting answers the plug-in's
        question for the process level with it. */
    void setNonRealtime (bool isNonRealtime);

    /** Prepares the prepared plug-in again, at this rate and with blocks of at most this size,
        without releasing it first, as hosts built on JUCE's plug-in hosting do when their audio
        device changes. JUCE's VST2 hosting then only announces the new rate and block size to
        the running plug-in (no suspend and resume); its VST3 hosting deactivates it first. */
    void prepareAgain (double sampleRate, int maximumBlockSize);

    /** Renders one block in place: `channels` holds at least max (inputs, outputs) channels of
        `numSamples` samples each; the inputs are read from the first channels and the outputs
        written over the first channels. A block may be longer than the prepared block size, as
        some hosts send at offline bounce or after changing their buffer size without a new
        prepare. */
    void processBlock (float* const* channels, int numChannels, int numSamples);

    /** Ends rendering; prepare may be called again. */
    void release();

    /** Resets the prepared plug-in as hosts do before a render: JUCE's hosts deactivate a VST3
        plug-in and activate it again, and switch a VST2 plug-in off and on. */
    void reset();

    //==============================================================================
    /** The plug-in's own state, as a host stores it in a project: the VST3 component state, or
        the VST2 bank chunk. */
    std::vector<std::uint8_t> getState() const;

    /** Gives the plug-in a state as a host does when it opens a project; the bytes are passed
        on untouched, so malformed states reach the plug-in as they are. */
    void setState (const std::vector<std::uint8_t>& state);

    /** VST3 only: the parameters as the plug-in's own edit controller lists them, with the ids
        and flags that JUCE's hosting classes do not show. */
    std::vector<Vst3ParameterInfo> getVst3Parameters() const;

    /** VST3 only: starts watching the restart requests the plug-in sends its host (see
        Vst3RestartWatch); they arrive a while after their cause. */
    std::unique_ptr<Vst3RestartWatch> watchVst3Restarts() const;

    /** Has the plug-in build its editor without a window (see HiddenEditor): the VST2 editor's
        size is asked for; a VST3 view is made through a second edit controller, as
        readVst3Parameters makes one. Throws when the plug-in builds none. */
    std::unique_ptr<HiddenEditor> buildHiddenEditor() const;

    /** Runs the message loop on this thread for about this long. */
    void dispatchMessages (double seconds) const;

    //==============================================================================
    /** VST2 only: the plug-in's answer to a can-do query (1 yes, -1 no, 0 does not know). */
    int vst2CanDo (const std::string& text) const;

    /** JUCE's instance of the plug-in, for tools on the host's JUCE build that drive more than
        this class offers (its editor). */
    juce::AudioPluginInstance& getInstance() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace kelm::pluginhost
