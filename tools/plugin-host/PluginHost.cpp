/*
 * Loads one VST3 or VST2 module through JUCE and lets a tool inspect it, set its parameters,
 * layout and state, render blocks and build its editor. Calls go through JUCE's plug-in instance
 * where that suffices, and straight to the plug-in's own interface where JUCE hides or alters the
 * answer. Which of the two native pointers in Impl is set tells the formats apart. The prepared
 * block size is the shared state of rendering: prepare sets it, release clears it, and rendering,
 * resetting or preparing again throws while it is 0. Errors found here are thrown as
 * std::runtime_error.
 */
#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/Vst3ControllerView.h"

#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace Vst2
{
// The SDK header is included inside this namespace, so its types and opcodes are written with
// Vst2:: here and do not land among the global names.
struct AEffect;
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

#include <cstdlib>
#include <stdexcept>

namespace juce
{
// The framework's own step of its message loop (Linux): runs one queued message or event, or
// returns false when none is waiting. Modal loops are off in this build, so the tool pumps
// messages through it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kelm::pluginhost
{

namespace
{
// Rate and block size for creating the instance only; prepare sets the ones used for rendering.
constexpr double loadSampleRate = 48000.0;
constexpr int loadBlockSize = 512;
// Above this many steps, describe leaves the step texts out but still reports the number of steps.
constexpr int maxListedSteps = 64;

// Only builds the exception, so callers write "throw failure (...)".
std::runtime_error failure (const juce::String& text)
{
    return std::runtime_error (text.toStdString());
}

/** The plug-in's own interfaces behind JUCE's instance, for what JUCE's classes do not ask. */
struct NativeInterfaces : juce::ExtensionsVisitor
{
    // JUCE calls the visit that fits the format of the instance, so the other pointer keeps its
    // null.
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    // The cast is needed because JUCE names its own AEffect type, which the compiler sees as
    // distinct from the one in namespace Vst2.
    void visitVSTClient (const VSTClient& client) override { effect = reinterpret_cast<Vst2::AEffect*> (client.getAEffectPtr()); }

    Steinberg::Vst::IComponent* component = nullptr;
    Vst2::AEffect* effect = nullptr;
};

// No channels means a disabled bus; 1 gives mono, 2 gives stereo, and larger counts give JUCE's
// usual set for that size.
juce::AudioChannelSet channelSetFor (int numChannels)
{
    return numChannels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (numChannels);
}

// Describes more than two channels by count alone: 6 becomes a user-defined arrangement with
// numChannels 6, and the entries for the single speakers stay zero.
Vst2::VstSpeakerArrangement vst2ArrangementFor (int numChannels)
{
    Vst2::VstSpeakerArrangement arrangement {};
    arrangement.type = numChannels == 0   ? Vst2::kSpeakerArrEmpty
                       : numChannels == 1 ? Vst2::kSpeakerArrMono
                       : numChannels == 2 ? Vst2::kSpeakerArrStereo
                                          : Vst2::kSpeakerArrUserDefined;
    arrangement.numChannels = numChannels;
    return arrangement;
}

// Decides for setParameter whether a text is a value or a plug-in text. "0.5" is a number; "50",
// "-1" and "0.5 dB" are not, and go to the plug-in as texts. The output is written only on
// success.
bool isNormalisedNumber (const std::string& text, float& value)
{
    if (text.empty())
        return false;

    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);

    // The range test is negated as a whole so that NaN, which strtod accepts as "nan", fails it
    // too.
    if (*end != '\0' || ! (number >= 0.0 && number <= 1.0))
        return false;

    value = static_cast<float> (number);
    return true;
}

// The buffer starts zeroed, so a plug-in that does not answer yields an empty string, and the last
// byte is set to zero again in case the plug-in filled the buffer without a terminator.
std::string vst2Text (Vst2::AEffect& effect, int opcode)
{
    char text[256] = {}; // more than any of these queries may write
    effect.dispatcher (&effect, opcode, 0, 0, text, 0.0f);
    text[sizeof (text) - 1] = '\0';
    return text;
}

void requirePositive (double sampleRate, int maximumBlockSize)
{
    // Written as a negation so that a NaN sample rate is refused as well.
    if (! (sampleRate > 0.0) || maximumBlockSize <= 0)
        throw failure ("the sample rate and the block size must be positive");
}

// The size is taken from the type because the array parameter is really a pointer. Its 16 bytes
// become 32 upper-case digits; the group size 0 leaves out spaces.
std::string toHex (const Steinberg::TUID id)
{
    return juce::String::toHexString (id, sizeof (Steinberg::TUID), 0).toUpperCase().toStdString();
}
} // namespace

//==============================================================================
struct PluginHost::Impl
{
    explicit Impl (const std::string& modulePath);
    ~Impl();

    juce::AudioProcessorParameter& findParameter (const std::string& name) const;
    ParameterInfo describe (juce::AudioProcessorParameter& parameter) const;
    bool isVst2() const { return effect != nullptr; }

    juce::ScopedJuceInitialiser_GUI juceInitialiser; // first in, last out
    juce::AudioPluginFormatManager formats;
    // Owns the plug-in. The two native pointers below are borrowed from it and must not be used
    // once it is reset.
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Vst2::AEffect* effect = nullptr;                 // the VST2 plug-in's interface, else null
    Steinberg::Vst::IComponent* component = nullptr; // the VST3 plug-in's component, else null
    // Handed to the plug-in with each block as an empty input, and emptied again afterwards.
    juce::MidiBuffer noMidi;
    juce::String moduleName;
    std::filesystem::path modulePath; // as found, absolute
    // 0 means not prepared; otherwise the block size of the last prepareToPlay.
    int preparedBlockSize = 0;
};

PluginHost::Impl::Impl (const std::string& modulePath)
{
    // A relative path is taken from the working directory; an absolute one replaces it.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (modulePath);
    moduleName = file.getFileName();
    this->modulePath = file.getFullPathName().toStdString();

    if (! file.exists())
        throw failure ("no module at " + file.getFullPathName());

    // The extension alone picks the format: whatever does not end in .vst3 is tried as VST2.
    const auto isVst3 = file.hasFileExtension (".vst3");
    std::unique_ptr<juce::AudioPluginFormat> format;

    if (isVst3)
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::VSTPluginFormat>();

    juce::OwnedArray<juce::PluginDescription> found;
    // The search must come before the next line, which hands ownership of the format to the
    // manager and leaves this pointer null.
    format->findAllTypesForFile (found, file.getFullPathName());
    formats.addFormat (format.release());

    if (found.isEmpty())
        throw failure (moduleName + ": not a " + (isVst3 ? "VST3" : "VST2") + " module, or it holds no plug-in");

    juce::String error;
    // If the module holds several plug-ins, the first one found is used.
    instance = formats.createPluginInstance (*found.getFirst(), loadSampleRate, loadBlockSize, error);

    if (instance == nullptr)
        throw failure (moduleName + ": cannot create the plug-in: " + error);

    // The native pointers can be asked for only now that the instance exists.
    NativeInterfaces native;
    instance->getExtensions (native);
    effect = native.effect;
    component = native.component;
}

PluginHost::Impl::~Impl()
{
    // Gives a plug-in still prepared its releaseResources before it is deleted, as an explicit
    // release would have done.
    if (instance != nullptr && preparedBlockSize > 0)
        instance->releaseResources();

    // Deletes the plug-in while the format manager and JUCE itself are still alive.
    instance.reset();
}

// Takes "#3" as the parameter with index 3, and otherwise an exact, case-sensitive name. Where
// several parameters share a name, the first wins and the others can be reached only by index.
juce::AudioProcessorParameter& PluginHost::Impl::findParameter (const std::string& name) const
{
    const auto& parameters = instance->getParameters();

    if (name.size() > 1 && name[0] == '#')
    {
        const auto index = juce::String (name.substr (1)).getIntValue();

        // Turning the number back into text proves that it was a plain index: "#3x" reads as 3 but
        // "3" differs from "3x". Such a text, or an index out of range, falls through to the
        // search by name, so a parameter whose name starts with "#" can still be found.
        if (juce::String (index) == juce::String (name.substr (1)) && juce::isPositiveAndBelow (index, parameters.size()))
            return *parameters[index];
    }

    for (auto* parameter : parameters)
        if (parameter->getName (1024).toStdString() == name)
            return *parameter;

    juce::StringArray names;

    for (auto* parameter : parameters)
        names.add (parameter->getName (1024));

    // Lists the names there are, so that a mistyped one can be corrected from the message.
    throw failure (moduleName + ": no parameter \"" + name + "\"; there are: " + names.joinIntoString (", "));
}

// For a discrete VST3 parameter the step texts are read at evenly spaced normalised values: 5
// steps give 0, 0.25, 0.5, 0.75 and 1. At least two steps are required there, which also keeps the
// divisor from being 0.
ParameterInfo PluginHost::Impl::describe (juce::AudioProcessorParameter& parameter) const
{
    ParameterInfo info;
    info.index = parameter.getParameterIndex();
    info.name = parameter.getName (1024).toStdString();
    info.label = parameter.getLabel().toStdString();
    info.currentText = parameter.getCurrentValueAsText().toStdString();
    info.value = parameter.getValue();
    info.defaultValue = parameter.getDefaultValue();
    info.isDiscrete = parameter.isDiscrete();

    const auto steps = parameter.getNumSteps();
    // JUCE's default step count stands for a parameter without steps of its own, and is reported
    // as 0.
    info.numSteps = steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? 0 : steps;

    // VST2 has no text for a value other than the current one; JUCE would print the number.
    if (! isVst2() && info.isDiscrete && info.numSteps > 1 && info.numSteps <= maxListedSteps)
        for (int step = 0; step < info.numSteps; ++step)
            info.stepTexts.push_back (parameter.getText ((float) step / (float) (info.numSteps - 1), 1024).toStdString());

    return info;
}

//==============================================================================
PluginHost::PluginHost (const std::string& modulePath) : impl (std::make_unique<Impl> (modulePath)) {}

// Defined here because deleting through the unique_ptr needs the complete Impl.
PluginHost::~PluginHost() = default;

juce::AudioPluginInstance& PluginHost::getInstance() const
{
    return *impl->instance;
}

PluginInfo PluginHost::getInfo() const
{
    const auto& instance = *impl->instance;
    const auto description = instance.getPluginDescription();

    PluginInfo info;
    info.format = description.pluginFormatName.toStdString();
    info.name = description.name.toStdString();
    info.vendor = description.manufacturerName.toStdString();
    info.version = description.version.toStdString();
    info.category = description.category.toStdString();
    info.juceUniqueId = description.uniqueId;
    info.numInputChannels = instance.getTotalNumInputChannels();
    info.numOutputChannels = instance.getTotalNumOutputChannels();
    info.acceptsMidi = instance.acceptsMidi();
    info.producesMidi = instance.producesMidi();
    info.latencySamples = instance.getLatencySamples();
    info.tailSeconds = instance.getTailLengthSeconds();

    // These fields come from the plug-in itself, not from JUCE's description, so the two can be
    // compared. For a VST3 plug-in they keep their initial values.
    if (auto* effect = impl->effect)
    {
        info.vst2EffectName = vst2Text (*effect, Vst2::effGetEffectName);
        info.vst2ProductString = vst2Text (*effect, Vst2::effGetProductString);
        info.vst2VendorString = vst2Text (*effect, Vst2::effGetVendorString);
        info.vst2UniqueId = effect->uniqueID;
        info.vst2Version = effect->version;
        info.vst2VendorVersion = (int) effect->dispatcher (effect, Vst2::effGetVendorVersion, 0, 0, nullptr, 0.0f);
        info.vst2Category = (int) effect->dispatcher (effect, Vst2::effGetPlugCategory, 0, 0, nullptr, 0.0f);
        info.vst2NoSoundInStop = (effect->flags & Vst2::effFlagsNoSoundInStop) != 0;
    }

    if (auto* component = impl->component)
    {
        Steinberg::TUID controllerId {};

        // Without a kResultOk the id stays as ParameterInfo's sibling PluginInfo created it,
        // rather than being filled with zeros from the buffer.
        if (component->getControllerClassId (controllerId) == Steinberg::kResultOk)
            info.vst3ControllerClassId = toHex (controllerId);
    }

    return info;
}

//==============================================================================
std::vector<ParameterInfo> PluginHost::getParameters() const
{
    std::vector<ParameterInfo> result;

    for (auto* parameter : impl->instance->getParameters())
        result.push_back (impl->describe (*parameter));

    return result;
}

ParameterInfo PluginHost::getParameter (const std::string& name) const
{
    return impl->describe (impl->findParameter (name));
}

// A number from 0 to 1 always counts as a normalised value: "1" sets the maximum, even if the
// plug-in has a step whose text is "1". To select that step by its text, call setParameterText.
void PluginHost::setParameter (const std::string& name, const std::string& value)
{
    float normalised = 0.0f;

    if (isNormalisedNumber (value, normalised))
        setParameterValue (name, normalised);
    else
        setParameterText (name, value);
}

void PluginHost::setParameterValue (const std::string& name, float normalisedValue)
{
    // The negated test also refuses NaN.
    if (! (normalisedValue >= 0.0f && normalisedValue <= 1.0f))
        throw failure ("a normalised parameter value lies between 0 and 1, not " + juce::String (normalisedValue));

    impl->findParameter (name).setValue (normalisedValue);
}

// Leaves out the range check, so a value such as 1.5 or NaN is passed on as given.
void PluginHost::setParameterValueUnchecked (const std::string& name, float normalisedValue)
{
    impl->findParameter (name).setValue (normalisedValue);
}

void PluginHost::setParameterText (const std::string& name, const std::string& text)
{
    auto& parameter = impl->findParameter (name);

    if (auto* effect = impl->effect)
    {
        // JUCE's VST2 parameters parse only numbers; the plug-in itself reads its texts.
        const auto handled = effect->dispatcher (effect, Vst2::effString2Parameter, parameter.getParameterIndex(), 0,
                                                 const_cast<char*> (text.c_str()), 0.0f);
        // In VST2 an answer of 0 means that the plug-in did not take the text, so it becomes an
        // error here instead of passing unnoticed.
        if (handled == 0)
            throw failure (impl->moduleName + ": the plug-in does not take the text \"" + text + "\" for " + name);

        return;
    }

    // For VST3 the text is first turned into a normalised value, which is then set as a number.
    parameter.setValue (parameter.getValueForText (text));
}

//==============================================================================
bool PluginHost::setChannelLayout (int numInputChannels, int numOutputChannels)
{
    if (numInputChannels < 0 || numOutputChannels < 0)
        throw failure ("channel counts cannot be negative");

    auto& instance = *impl->instance;
    // Starts from the current layout and changes only the first bus in each direction, so further
    // buses, such as a side chain, keep their channels.
    auto layout = instance.getBusesLayout();

    // Channels cannot be asked for in a direction that has no bus. Asking for 0 there is fine and
    // goes on.
    if ((layout.inputBuses.isEmpty() && numInputChannels > 0) || (layout.outputBuses.isEmpty() && numOutputChannels > 0))
        return false;

    if (! layout.inputBuses.isEmpty())
        layout.getChannelSet (true, 0) = channelSetFor (numInputChannels);

    if (! layout.outputBuses.isEmpty())
        layout.getChannelSet (false, 0) = channelSetFor (numOutputChannels);

    // Comes before the plug-in is asked for its arrangement, so that a layout JUCE already refuses
    // does not reach it.
    if (! instance.checkBusesLayoutSupported (layout))
        return false;

    if (auto* effect = impl->effect)
    {
        // JUCE's VST2 host checks only the channel counts and ignores the plug-in's answer when
        // it sets the arrangement: ask the plug-in first.
        auto inputs = vst2ArrangementFor (numInputChannels);
        auto outputs = vst2ArrangementFor (numOutputChannels);

        // The opcode takes the input arrangement through the integer argument and the output one
        // through the pointer; 0 means refused.
        if (effect->dispatcher (effect, Vst2::effSetSpeakerArrangement, 0, (Vst2::VstIntPtr) &inputs, &outputs, 0.0f) == 0)
            return false;
    }

    return instance.setBusesLayout (layout);
}

int PluginHost::getNumInputChannels() const
{
    return impl->instance->getTotalNumInputChannels();
}

int PluginHost::getNumOutputChannels() const
{
    return impl->instance->getTotalNumOutputChannels();
}

void PluginHost::prepare (double sampleRate, int maximumBlockSize)
{
    // Checked ahead of the release, so bad arguments leave an earlier preparation in place.
    requirePositive (sampleRate, maximumBlockSize);

    // Makes a second prepare a full cycle: releaseResources, then prepareToPlay. It also sets the
    // block size to 0, which stays so if prepareToPlay throws.
    release();
    impl->instance->prepareToPlay (sampleRate, maximumBlockSize);
    impl->preparedBlockSize = maximumBlockSize;
}

void PluginHost::setNonRealtime (bool isNonRealtime)
{
    impl->instance->setNonRealtime (isNonRealtime);
}

// Unlike prepare, calls prepareToPlay with no releaseResources in between, to show how a plug-in
// copes with a host that does so.
void PluginHost::prepareAgain (double sampleRate, int maximumBlockSize)
{
    if (impl->preparedBlockSize == 0)
        throw failure ("prepare the plug-in before preparing it again");

    requirePositive (sampleRate, maximumBlockSize);

    impl->instance->prepareToPlay (sampleRate, maximumBlockSize);
    impl->preparedBlockSize = maximumBlockSize;
}

// Works in place: the channels hold the input on entry and the output on return.
void PluginHost::processBlock (float* const* channels, int numChannels, int numSamples)
{
    auto& instance = *impl->instance;

    if (impl->preparedBlockSize == 0)
        throw failure ("prepare the plug-in before rendering");

    // The same channels serve both directions, so the larger count decides: a plug-in with 1 input
    // and 2 outputs needs 2.
    if (numChannels < std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()))
        throw failure ("the block has fewer channels than the plug-in's buses");

    if (numSamples < 0)
        throw failure ("a block cannot have a negative length");

    // The buffer refers to the caller's memory and copies nothing, which is how the output gets
    // back to the caller.
    juce::AudioBuffer<float> buffer (channels, numChannels, numSamples);
    instance.processBlock (buffer, impl->noMidi);
    // The plug-in may have written MIDI output here, which would otherwise be its input in the
    // next block.
    impl->noMidi.clear();
}

void PluginHost::reset()
{
    if (impl->preparedBlockSize == 0)
        throw failure ("prepare the plug-in before resetting it");

    impl->instance->reset();
}

// May be called at any time and repeatedly; the plug-in sees releaseResources only if it was
// prepared.
void PluginHost::release()
{
    if (impl->preparedBlockSize > 0)
        impl->instance->releaseResources();

    impl->preparedBlockSize = 0;
}

//==============================================================================
std::vector<std::uint8_t> PluginHost::getState() const
{
    if (auto* effect = impl->effect)
    {
        void* chunk = nullptr;
        // Index 0 asks for the whole bank, not one program. The plug-in returns the size and
        // points chunk at memory of its own.
        const auto size = effect->dispatcher (effect, Vst2::effGetChunk, 0, 0, &chunk, 0.0f);

        // A size of 0 is a valid empty state even with a null pointer.
        if (size < 0 || (size > 0 && chunk == nullptr))
            throw failure (impl->moduleName + ": the plug-in gave no state");

        const auto* bytes = static_cast<const std::uint8_t*> (chunk);
        // Copies the bytes, since the plug-in's memory is not ours to keep.
        return { bytes, bytes + size };
    }

    // JUCE's VST3 host keeps the component's state as base64 text inside its own XML.
    juce::MemoryBlock hostState;
    impl->instance->getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* componentState = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;

    // MemoryBlock's base64 is JUCE's own variant, with the size in front, so a standard decoder
    // would not read it.
    if (componentState == nullptr || ! bytes.fromBase64Encoding (componentState->getAllSubText()))
        throw failure (impl->moduleName + ": the plug-in gave no state");

    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    return { data, data + bytes.getSize() };
}

void PluginHost::setState (const std::vector<std::uint8_t>& state)
{
    if (auto* effect = impl->effect)
    {
        // Index 0 again means the whole bank, matching getState. The size goes in the integer
        // argument.
        effect->dispatcher (effect, Vst2::effSetChunk, 0, (Vst2::VstIntPtr) state.size(),
                            const_cast<std::uint8_t*> (state.data()), 0.0f);
        return;
    }

    // Give the bytes to JUCE's VST3 host in its own form: it sets the component's state and
    // passes it to the edit controller, as hosts do.
    juce::XmlElement hostState ("VST3PluginState");
    // The mirror image of getState: the same element name and the same encoding, so bytes from
    // there can be passed back here.
    hostState.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    impl->instance->setStateInformation (block.getData(), (int) block.getSize());
}

std::vector<Vst3ParameterInfo> PluginHost::getVst3Parameters() const
{
    auto* component = impl->component;

    if (component == nullptr)
        throw failure (impl->moduleName + ": VST3 parameter descriptions are for VST3 plug-ins");

    return readVst3Parameters (*component, impl->modulePath);
}

std::unique_ptr<Vst3RestartWatch> PluginHost::watchVst3Restarts() const
{
    auto* component = impl->component;

    if (component == nullptr)
        throw failure (impl->moduleName + ": restart requests are for VST3 plug-ins");

    // The caller owns the watch.
    return std::make_unique<Vst3RestartWatch> (*component, impl->modulePath);
}

namespace
{
/** Asking for the editor's size has JUCE's VST2 client build the editor; closing the editor,
    opened or not, deletes it. */
class Vst2HiddenEditor : public HiddenEditor
{
public:
    // If this throws, the destructor does not run, so no effEditClose is sent when no editor was
    // built.
    Vst2HiddenEditor (Vst2::AEffect& plugin, const juce::String& moduleName) : effect (plugin)
    {
        Vst2::ERect* bounds = nullptr;
        effect.dispatcher (&effect, Vst2::effEditGetRect, 0, 0, &bounds, 0.0f);

        if (bounds == nullptr)
            throw failure (moduleName + ": the plug-in builds no editor");
    }

    ~Vst2HiddenEditor() override { effect.dispatcher (&effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f); }

    // A copy would close the same editor twice.
    Vst2HiddenEditor (const Vst2HiddenEditor&) = delete;
    Vst2HiddenEditor& operator= (const Vst2HiddenEditor&) = delete;

private:
    // Belongs to the host's plug-in instance, so the hidden editor must be destroyed before the
    // PluginHost.
    Vst2::AEffect& effect;
};
} // namespace

std::unique_ptr<HiddenEditor> PluginHost::buildHiddenEditor() const
{
    if (auto* component = impl->component)
        return buildVst3HiddenEditor (*component, impl->modulePath);

    if (auto* effect = impl->effect)
        return std::make_unique<Vst2HiddenEditor> (*effect, impl->moduleName);

    throw failure (impl->moduleName + ": neither a VST3 nor a VST2 plug-in");
}

// Runs messages until the time is up; 0.5 sets the end 500 ms from now, and 0 or less returns
// without running any.
void PluginHost::dispatchMessages (double seconds) const
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Empties the queue before looking at the clock again, so a long message can carry the
        // call past its end.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        // Lets the processor rest between rounds; a new message waits about 5 ms at most.
        juce::Thread::sleep (5);
    }
}

//==============================================================================
int PluginHost::vst2CanDo (const std::string& text) const
{
    auto* effect = impl->effect;

    if (effect == nullptr)
        throw failure (impl->moduleName + ": can-do queries are for VST2 plug-ins");

    // The plug-in's answer is returned as it is: by VST2 custom 1 is yes, -1 is no and 0 is don't
    // know.
    return (int) effect->dispatcher (effect, Vst2::effCanDo, 0, 0, const_cast<char*> (text.c_str()), 0.0f);
}

} // namespace kelm::pluginhost
