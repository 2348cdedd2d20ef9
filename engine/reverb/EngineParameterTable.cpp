/*
 * Builds the fixed list of engine parameter definitions once and makes live parameter objects from
 * the entries a processor asks for. An entry's position in the list is its engine index, so the
 * order in which the builders append is the numbering the header's constants rely on. A table
 * copies nothing from the list but the values passed to each object's setup. It then owns those
 * objects, hands raw pointers to a processor on registration, and gives out typed references that
 * are checked on each call.
 */
#include "engine/reverb/EngineParameterTable.h"

#include "framework/processor/BaseAudioProcessor.h"

#include <algorithm>
#include <stdexcept>

namespace kelm::audio
{

namespace
{
// Shared by the definition lookup and the table's own lookup, so both report a bad index with the
// same text.
const char* const parameterIndexMessage = "Parameter index";

using Kind = EngineParameterKind;
constexpr int logScale = ProcessorParameter::logarithmicScale;

EngineParameterDefinition makeFloat (std::string name, std::string unit, float minimum, float maximum, float defaultValue,
                                     int decimals = 1, int scale = ProcessorParameter::linearScale)
{
    // The braces fill the struct by position, and three neighbouring fields are floats: swapping
    // minimum, maximum or defaultValue here or in the struct would still compile. The leading 0 is
    // a placeholder index that buildDefinitions overwrites.
    return { 0, std::move (name), Kind::floatValue, std::move (unit), minimum, maximum, defaultValue, decimals, scale };
}

EngineParameterDefinition makeBool (std::string name, bool defaultOn)
{
    return { 0, std::move (name), Kind::boolValue, "", 0.0f, 1.0f, defaultOn ? 1.0f : 0.0f, 0, ProcessorParameter::linearScale };
}

// A choice is stored as a float holding its position in the choice list, so the range follows from
// the count: 15 early-reflection patterns give 0 to 14, with wideMedium as 12.
EngineParameterDefinition makeChoice (std::string name, Kind kind, int choiceCount, int defaultChoice)
{
    return { 0,
             std::move (name),
             kind,
             "",
             0.0f,
             static_cast<float> (choiceCount - 1),
             static_cast<float> (defaultChoice),
             0,
             ProcessorParameter::linearScale };
}

enum class Equaliser
{
    decay,  // shapes the decay time: times in %, slopes in %/oct.
    output, // shapes the output: gains in dB, slopes in dB/oct.
    input   // as the output equaliser, but a plain low cut slope and no high cut by default
};

/** The 19 parameters of one equaliser, named after their group's prefix. */
void appendEqualiser (std::vector<EngineParameterDefinition>& table, Equaliser equaliser)
{
    const bool isDecay = equaliser == Equaliser::decay;
    const std::string prefix = isDecay ? "Decay " : (equaliser == Equaliser::output ? "EQ " : "In-EQ ");

    const auto frequency = [&] (const std::string& band, float defaultHz)
    { return makeFloat (prefix + band + " Frequency", "Hz", 20.0f, 20000.0f, defaultHz, 0, logScale); };

    // Decay slopes are in percent per octave; output and input slopes in dB per octave.
    const auto slope = [&] (const std::string& band, float decayMinimum, float decayDefault, float levelDefault, int decimals = 1)
    {
        // The decimals argument reaches the dB branch alone; decay slopes keep makeFloat's default
        // of one decimal.
        return isDecay ? makeFloat (prefix + band + " Slope", "%/oct.", decayMinimum, 99.0f, decayDefault)
                       : makeFloat (prefix + band + " Slope", "dB/oct.", 3.0f, 48.0f, levelDefault, decimals);
    };

    // Decay bands scale the decay time; output and input bands set a gain.
    const auto gainOrTime = [&] (const std::string& band, float decayDefault)
    {
        // decayDefault applies to the percent branch alone. Gains start at 0 dB whatever is
        // passed, so the 75 given for the high shelf shortens the decay band and leaves the other
        // two equalisers flat.
        return isDecay ? makeFloat (prefix + band + " Time", "%", 50.0f, 200.0f, decayDefault)
                       : makeFloat (prefix + band + " Gain", "dB", -12.0f, 12.0f, 0.0f);
    };

    table.push_back (makeBool (prefix + "Low Cut Enable", false));
    table.push_back (frequency ("Low Cut", 20.0f));
    // The input equaliser's low cut slope shows no decimals, the other two show one.
    table.push_back (slope ("Low Cut", 10.0f, 50.0f, 24.0f, equaliser == Equaliser::input ? 0 : 1));
    table.push_back (makeBool (prefix + "Low Shelf Enable", false));
    table.push_back (frequency ("Low Shelf", 200.0f));
    table.push_back (gainOrTime ("Low Shelf", 100.0f));
    table.push_back (slope ("Low Shelf", 10.0f, 50.0f, 12.0f));
    table.push_back (makeBool (prefix + "Peak Enable", false));
    table.push_back (frequency ("Peak", 2000.0f));
    table.push_back (gainOrTime ("Peak", 100.0f));
    // Two decimals, because the minimum of 0.01 octaves would show as 0.0 with the default of one.
    table.push_back (makeFloat (prefix + "Peak BandWidth", "oct.", 0.01f, 8.0f, 1.0f, 2));
    table.push_back (slope ("Peak", 25.0f, 75.0f, 12.0f));
    table.push_back (makeBool (prefix + "High Shelf Enable", false));
    table.push_back (frequency ("High Shelf", isDecay ? 5000.0f : 2000.0f));
    table.push_back (gainOrTime ("High Shelf", 75.0f));
    table.push_back (slope ("High Shelf", 10.0f, 50.0f, 12.0f));
    // On by default for the decay and output equalisers, off for the input equaliser.
    table.push_back (makeBool (prefix + "High Cut Enable", equaliser != Equaliser::input));
    table.push_back (frequency ("High Cut", 3500.0f));
    table.push_back (slope ("High Cut", 10.0f, 50.0f, 12.0f));
}

/** The 6 pan and divergence parameters of one signal path. */
void appendPanGroup (std::vector<EngineParameterDefinition>& table, const std::string& prefix)
{
    for (const auto* axis : { "Left/Right", "Back/Front", "Bottom/Top" })
        table.push_back (makeFloat (prefix + axis + " Pan", "%", -100.0f, 100.0f, 0.0f));
    for (const auto* axis : { "Left/Right", "Back/Front", "Bottom/Top" })
        table.push_back (makeFloat (prefix + axis + " Divergence", "%", 0.0f, 100.0f, 100.0f));
}

std::vector<EngineParameterDefinition> buildDefinitions()
{
    std::vector<EngineParameterDefinition> table;
    // Reserves room without creating entries; the size grows with the pushes: 18 single
    // parameters, 3 x 19 for the equalisers and 3 x 6 for the pan groups make 93.
    table.reserve (EngineParameter::totalCount);

    // Inserting, removing or moving a line here shifts every later index away from its constant in
    // EngineParameter.
    table.push_back (makeFloat ("Dry Level", "dB", -48.0f, 18.0f, 0.0f));
    table.push_back (makeBool ("Dry Mute", true));
    table.push_back (makeFloat ("Reverb Level", "dB", -48.0f, 18.0f, 0.0f));
    table.push_back (makeBool ("Reverb Mute", false));
    table.push_back (makeFloat ("ER Boost", "dB", -48.0f, 18.0f, 0.0f));
    table.push_back (makeBool ("ER Mute", false));
    table.push_back (makeChoice ("Algorithm", Kind::reverbAlgorithm, static_cast<int> (getReverbAlgorithmChoices().size()),
                                 static_cast<int> (ReverbAlgorithm::vividHall)));
    table.push_back (makeChoice ("EarlyReflectionsType", Kind::earlyReflectionsType,
                                 static_cast<int> (getEarlyReflectionsTypeChoices().size()),
                                 static_cast<int> (EarlyReflectionsType::wideMedium)));
    table.push_back (makeFloat ("Reverb Time", "s", 0.1f, 32.0f, 2.0f));
    table.push_back (makeBool ("Freeze", false));
    table.push_back (makeFloat ("Room Size", "%", 0.0f, 100.0f, 40.0f));
    table.push_back (makeFloat ("Pre-Delay", "ms", 0.0f, 500.0f, 0.0f));
    table.push_back (makeFloat ("Stereo Spread", "%", 0.0f, 150.0f, 100.0f));
    table.push_back (makeFloat ("Dispersion", "%", 0.0f, 100.0f, 0.0f));
    table.push_back (makeFloat ("Swirl", "%", -100.0f, 100.0f, 0.0f));
    table.push_back (makeFloat ("Bloom", "%", 25.0f, 200.0f, 100.0f));
    table.push_back (makeFloat ("Modulation Rate", "Hz", 0.1f, 5.0f, 1.0f));
    table.push_back (makeFloat ("Modulation Depth", "%", 0.0f, 100.0f, 0.0f));

    // The order of these calls sets the group starts: decay at 18, output at 37, input at 56.
    appendEqualiser (table, Equaliser::decay);
    appendEqualiser (table, Equaliser::output);
    appendEqualiser (table, Equaliser::input);

    // The pan groups follow at 75, 81 and 87.
    appendPanGroup (table, "Dry ");
    appendPanGroup (table, "Reverb ");
    appendPanGroup (table, "ER ");

    // Numbers the entries last, once their positions are final.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i].index = static_cast<int> (i);

    return table;
}

// Bool and choice objects are set up without the definition's minimum, maximum, decimals and
// scale; those fields reach the float object alone.
std::unique_ptr<ProcessorParameter> buildParameter (const EngineParameterDefinition& definition)
{
    switch (definition.kind)
    {
        case Kind::boolValue:
        {
            auto parameter = std::make_unique<BoolProcessorParameter>();
            parameter->setup (definition.name, definition.unit, definition.defaultValue != 0.0f);
            return parameter;
        }
        case Kind::reverbAlgorithm:
        {
            auto parameter = std::make_unique<TypedProcessorParameter<ReverbAlgorithm>>();
            // The float default goes back to its enum value here, which is exact for such small
            // whole numbers.
            parameter->setChoices (definition.name, definition.unit, getReverbAlgorithmChoices(),
                                   static_cast<ReverbAlgorithm> (definition.defaultValue));
            return parameter;
        }
        case Kind::earlyReflectionsType:
        {
            auto parameter = std::make_unique<TypedProcessorParameter<EarlyReflectionsType>>();
            parameter->setChoices (definition.name, definition.unit, getEarlyReflectionsTypeChoices(),
                                   static_cast<EarlyReflectionsType> (definition.defaultValue));
            return parameter;
        }
        case Kind::floatValue:
        // Shares the float branch so that every path returns an object.
        default:
        {
            auto parameter = std::make_unique<TypedProcessorParameter<float>>();
            parameter->setup (definition.name, definition.unit, definition.minimum, definition.maximum, definition.defaultValue,
                              definition.decimals, definition.scale);
            return parameter;
        }
    }
}

template <typename Parameter>
Parameter& castParameter (ProcessorParameter& parameter)
{
    // The pointer form of dynamic_cast yields null on a mismatch, which lets the error name the
    // parameter instead of surfacing as std::bad_cast.
    if (auto* typed = dynamic_cast<Parameter*> (&parameter))
        return *typed;
    throw std::logic_error ("Engine parameter of another kind: " + parameter.getName());
}
} // namespace

//==============================================================================
const std::vector<std::string>& getReverbAlgorithmChoices()
{
    // A text's position is its enum value, and the list's size sets the parameter's maximum, so a
    // new algorithm needs its enum value and its text at the same place.
    static const std::vector<std::string> choices { "Vivid Hall", "Legacy Hall" };
    return choices;
}

const std::vector<std::string>& getEarlyReflectionsTypeChoices()
{
    // Fifteen texts for values 0 to 14; "Wide (medium)" at position 12 is the default pattern.
    static const std::vector<std::string> choices {
        "Room",       "Hall (near)",  "Hall (middle)", "Hall (far)",        "Chamber",
        "Mono plate", "Stereo plate", "Outdoor",       "Digital 1 (short)", "Digital 2 (long)",
        "Tiled",      "Wide (short)", "Wide (medium)", "Wide (long)",       "Reverse"
    };
    return choices;
}

const std::vector<EngineParameterDefinition>& getEngineParameterDefinitions()
{
    // Initialising a function-local static is thread-safe, so concurrent first callers wait for
    // one build. The references handed out stay valid because the vector is not changed
    // afterwards.
    static const std::vector<EngineParameterDefinition> definitions = buildDefinitions();
    return definitions;
}

const EngineParameterDefinition& getEngineParameterDefinition (int index)
{
    const auto& definitions = getEngineParameterDefinitions();
    if (index < 0 || index >= static_cast<int> (definitions.size()))
        throw std::out_of_range (parameterIndexMessage);
    return definitions[static_cast<std::size_t> (index)];
}

//==============================================================================
EngineParameterTable::EngineParameterTable (const std::vector<int>& indices)
    : parameters (static_cast<std::size_t> (EngineParameter::totalCount))
{
    for (const int index : indices)
    {
        // Looked up before the slot is touched: this call rejects a bad index, and the unchecked
        // access below depends on it.
        const auto& definition = getEngineParameterDefinition (index);
        auto& slot = parameters[static_cast<std::size_t> (index)];
        // A repeated index keeps the object already built.
        if (slot == nullptr)
            slot = buildParameter (definition);
    }
}

std::vector<int> EngineParameterTable::indexRange (int first, int last)
{
    std::vector<int> indices;
    // Both ends are included, and first above last gives an empty list. Nothing is checked against
    // the table's range here; the constructor does that.
    for (int index = first; index <= last; ++index)
        indices.push_back (index);
    return indices;
}

void EngineParameterTable::registerWith (BaseAudioProcessor& processor)
{
    registerWith (processor, 0, EngineParameter::totalCount - 1);
}

void EngineParameterTable::registerWith (BaseAudioProcessor& processor, int first, int last)
{
    // The range is clipped to 0 to 92 instead of throwing, and slots that were not built are
    // skipped. A call for 50 to 200 covers 50 to 92.
    for (int index = std::max (first, 0); index <= last && index < EngineParameter::totalCount; ++index)
        if (auto& parameter = parameters[static_cast<std::size_t> (index)])
            processor.addParameter (index, parameter.get());
}

bool EngineParameterTable::contains (int index) const noexcept
{
    return index >= 0 && index < static_cast<int> (parameters.size()) && parameters[static_cast<std::size_t> (index)] != nullptr;
}

ProcessorParameter& EngineParameterTable::get (int index) const
{
    if (! contains (index))
        throw std::out_of_range (parameterIndexMessage);
    // The method is const but the object is not: constness stops at the unique_ptr, so callers can
    // change values through a const table.
    return *parameters[static_cast<std::size_t> (index)];
}

TypedProcessorParameter<float>& EngineParameterTable::getFloat (int index) const
{
    // The index is checked first, then the kind: asking for index 9, a bool, throws
    // std::logic_error if it was built and std::out_of_range if not.
    return castParameter<TypedProcessorParameter<float>> (get (index));
}

BoolProcessorParameter& EngineParameterTable::getBool (int index) const
{
    return castParameter<BoolProcessorParameter> (get (index));
}

TypedProcessorParameter<ReverbAlgorithm>& EngineParameterTable::getAlgorithm() const
{
    return castParameter<TypedProcessorParameter<ReverbAlgorithm>> (get (EngineParameter::algorithm));
}

TypedProcessorParameter<EarlyReflectionsType>& EngineParameterTable::getEarlyReflectionsType() const
{
    return castParameter<TypedProcessorParameter<EarlyReflectionsType>> (get (EngineParameter::earlyReflectionsType));
}

} // namespace kelm::audio
