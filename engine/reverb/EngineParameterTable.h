#pragma once

#include "framework/processor/BoolProcessorParameter.h"
#include "framework/processor/TypedProcessorParameter.h"

#include <memory>
#include <string>
#include <vector>

namespace kelm::audio
{

class BaseAudioProcessor;

/** The late-reverb algorithm ("Algorithm", engine parameter 6). */
enum class ReverbAlgorithm : int
{
    vividHall = 0, // "Vivid Hall": the short-time spectral reverb (RandomReverb)
    legacyHall = 1 // "Legacy Hall": the feedback delay network (FdnReverb)
};

/** The early-reflection pattern ("EarlyReflectionsType", engine parameter 7). */
enum class EarlyReflectionsType : int
{
    room = 0,          // "Room"
    hallNear = 1,      // "Hall (near)"
    hallMiddle = 2,    // "Hall (middle)"
    hallFar = 3,       // "Hall (far)"
    chamber = 4,       // "Chamber"
    monoPlate = 5,     // "Mono plate"
    stereoPlate = 6,   // "Stereo plate"
    outdoor = 7,       // "Outdoor"
    digital1Short = 8, // "Digital 1 (short)"
    digital2Long = 9,  // "Digital 2 (long)"
    tiled = 10,        // "Tiled"
    wideShort = 11,    // "Wide (short)"
    wideMedium = 12,   // "Wide (medium)"
    wideLong = 13,     // "Wide (long)"
    reverse = 14       // "Reverse"
};

/** The choice texts of the two enumerations, in value order. */
const std::vector<std::string>& getReverbAlgorithmChoices();
const std::vector<std::string>& getEarlyReflectionsTypeChoices();

/** The engine parameter index: one numbering shared by the engine, its sub-processors, the
    processors that drive it, the editors, preset documents and saved state. 0 to 55 are the
    engine's registered parameters; 56 to 92 exist only inside the engine. */
namespace EngineParameter
{
constexpr int dryLevel = 0;
constexpr int dryMute = 1;
constexpr int reverbLevel = 2;
constexpr int reverbMute = 3;
constexpr int erBoost = 4;
constexpr int erMute = 5;
constexpr int algorithm = 6;
constexpr int earlyReflectionsType = 7;
constexpr int reverbTime = 8;
constexpr int freeze = 9;
constexpr int roomSize = 10;
constexpr int preDelay = 11;
constexpr int stereoSpread = 12;
constexpr int dispersion = 13;
constexpr int swirl = 14;
constexpr int bloom = 15;
constexpr int modulationRate = 16;
constexpr int modulationDepth = 17;

// The three equalisers share one layout of 19 parameters: first index plus offset.
constexpr int decayFirst = 18;
constexpr int eqFirst = 37;
constexpr int inEqFirst = 56;
constexpr int equaliserParameterCount = 19;

constexpr int lowCutEnableOffset = 0;
constexpr int lowCutFrequencyOffset = 1;
constexpr int lowCutSlopeOffset = 2;
constexpr int lowShelfEnableOffset = 3;
constexpr int lowShelfFrequencyOffset = 4;
constexpr int lowShelfGainOrTimeOffset = 5;
constexpr int lowShelfSlopeOffset = 6;
constexpr int peakEnableOffset = 7;
constexpr int peakFrequencyOffset = 8;
constexpr int peakGainOrTimeOffset = 9;
constexpr int peakBandWidthOffset = 10;
constexpr int peakSlopeOffset = 11;
constexpr int highShelfEnableOffset = 12;
constexpr int highShelfFrequencyOffset = 13;
constexpr int highShelfGainOrTimeOffset = 14;
constexpr int highShelfSlopeOffset = 15;
constexpr int highCutEnableOffset = 16;
constexpr int highCutFrequencyOffset = 17;
constexpr int highCutSlopeOffset = 18;

// "Decay " group: the decay-time equaliser.
constexpr int decayLowCutEnable = 18;
constexpr int decayLowCutFrequency = 19;
constexpr int decayLowCutSlope = 20;
constexpr int decayLowShelfEnable = 21;
constexpr int decayLowShelfFrequency = 22;
constexpr int decayLowShelfTime = 23;
constexpr int decayLowShelfSlope = 24;
constexpr int decayPeakEnable = 25;
constexpr int decayPeakFrequency = 26;
constexpr int decayPeakTime = 27;
constexpr int decayPeakBandWidth = 28;
constexpr int decayPeakSlope = 29;
constexpr int decayHighShelfEnable = 30;
constexpr int decayHighShelfFrequency = 31;
constexpr int decayHighShelfTime = 32;
constexpr int decayHighShelfSlope = 33;
constexpr int decayHighCutEnable = 34;
constexpr int decayHighCutFrequency = 35;
constexpr int decayHighCutSlope = 36;

// "EQ " group: the output equaliser.
constexpr int eqLowCutEnable = 37;
constexpr int eqLowCutFrequency = 38;
constexpr int eqLowCutSlope = 39;
constexpr int eqLowShelfEnable = 40;
constexpr int eqLowShelfFrequency = 41;
constexpr int eqLowShelfGain = 42;
constexpr int eqLowShelfSlope = 43;
constexpr int eqPeakEnable = 44;
constexpr int eqPeakFrequency = 45;
constexpr int eqPeakGain = 46;
constexpr int eqPeakBandWidth = 47;
constexpr int eqPeakSlope = 48;
constexpr int eqHighShelfEnable = 49;
constexpr int eqHighShelfFrequency = 50;
constexpr int eqHighShelfGain = 51;
constexpr int eqHighShelfSlope = 52;
constexpr int eqHighCutEnable = 53;
constexpr int eqHighCutFrequency = 54;
constexpr int eqHighCutSlope = 55;

// "In-EQ " group: the input equaliser.
constexpr int inEqLowCutEnable = 56;
constexpr int inEqLowCutFrequency = 57;
constexpr int inEqLowCutSlope = 58;
constexpr int inEqLowShelfEnable = 59;
constexpr int inEqLowShelfFrequency = 60;
constexpr int inEqLowShelfGain = 61;
constexpr int inEqLowShelfSlope = 62;
constexpr int inEqPeakEnable = 63;
constexpr int inEqPeakFrequency = 64;
constexpr int inEqPeakGain = 65;
constexpr int inEqPeakBandWidth = 66;
constexpr int inEqPeakSlope = 67;
constexpr int inEqHighShelfEnable = 68;
constexpr int inEqHighShelfFrequency = 69;
constexpr int inEqHighShelfGain = 70;
constexpr int inEqHighShelfSlope = 71;
constexpr int inEqHighCutEnable = 72;
constexpr int inEqHighCutFrequency = 73;
constexpr int inEqHighCutSlope = 74;

constexpr int dryLeftRightPan = 75;
constexpr int dryBackFrontPan = 76;
constexpr int dryBottomTopPan = 77;
constexpr int dryLeftRightDivergence = 78;
constexpr int dryBackFrontDivergence = 79;
constexpr int dryBottomTopDivergence = 80;

constexpr int reverbLeftRightPan = 81;
constexpr int reverbBackFrontPan = 82;
constexpr int reverbBottomTopPan = 83;
constexpr int reverbLeftRightDivergence = 84;
constexpr int reverbBackFrontDivergence = 85;
constexpr int reverbBottomTopDivergence = 86;

constexpr int erLeftRightPan = 87;
constexpr int erBackFrontPan = 88;
constexpr int erBottomTopPan = 89;
constexpr int erLeftRightDivergence = 90;
constexpr int erBackFrontDivergence = 91;
constexpr int erBottomTopDivergence = 92;

// The three pan groups share one layout of 6 parameters: first index plus offset.
constexpr int dryPanFirst = 75;
constexpr int reverbPanFirst = 81;
constexpr int erPanFirst = 87;
constexpr int panParameterCount = 6;

constexpr int leftRightPanOffset = 0;
constexpr int backFrontPanOffset = 1;
constexpr int bottomTopPanOffset = 2;
constexpr int leftRightDivergenceOffset = 3;
constexpr int backFrontDivergenceOffset = 4;
constexpr int bottomTopDivergenceOffset = 5;

/** The engine's registered parameters are 0 to registeredCount - 1. */
constexpr int registeredCount = 56;
/** Every index of the table is below totalCount. */
constexpr int totalCount = 93;
} // namespace EngineParameter

/** The kind of parameter object an engine index is built as. */
enum class EngineParameterKind
{
    floatValue,          // TypedProcessorParameter<float>
    boolValue,           // BoolProcessorParameter ("Off", "On")
    reverbAlgorithm,     // TypedProcessorParameter<ReverbAlgorithm>
    earlyReflectionsType // TypedProcessorParameter<EarlyReflectionsType>
};

/** What the engine parameter at one index is. Ranges and defaults of bool and enumeration
    parameters are their choice indices (bool: 0 off, 1 on). */
struct EngineParameterDefinition
{
    int index = 0;
    std::string name;
    EngineParameterKind kind = EngineParameterKind::floatValue;
    std::string unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    int decimals = 0;
    int scale = ProcessorParameter::linearScale;
};

/** The definitions of indices 0 to 92, in index order. Any thread (built once, then read-only). */
const std::vector<EngineParameterDefinition>& getEngineParameterDefinitions();

/** The definition of one index; throws std::out_of_range "Parameter index" outside 0 to 92. */
const EngineParameterDefinition& getEngineParameterDefinition (int index);

/** The parameter objects of some engine indices, each built and set up from its definition, for
    a processor that keeps them as members and registers them by index. Sub-processors that show
    another name for an index rename its object (get (index).setName) in their constructor.

    Built and registered on the constructing thread; afterwards the objects are read and set as
    any processor parameter (values atomic, any thread). Construction allocates. */
class EngineParameterTable
{
public:
    /** Builds the objects of the given indices (each 0 to 92; duplicates are built once). Throws
        std::out_of_range "Parameter index" for any other index. */
    explicit EngineParameterTable (const std::vector<int>& indices);

    /** The indices first to last, for the constructor. */
    static std::vector<int> indexRange (int first, int last);

    EngineParameterTable (EngineParameterTable&&) noexcept = default;
    EngineParameterTable& operator= (EngineParameterTable&&) noexcept = default;

    /** Registers every built object with the processor under its index. */
    void registerWith (BaseAudioProcessor& processor);

    /** Registers the built objects with an index from first to last. */
    void registerWith (BaseAudioProcessor& processor, int first, int last);

    bool contains (int index) const noexcept;

    /** The object of an index; these throw std::out_of_range "Parameter index" when the index
        was not built, and std::logic_error when it is of another kind. */
    ProcessorParameter& get (int index) const;
    TypedProcessorParameter<float>& getFloat (int index) const;
    BoolProcessorParameter& getBool (int index) const;
    TypedProcessorParameter<ReverbAlgorithm>& getAlgorithm() const;
    TypedProcessorParameter<EarlyReflectionsType>& getEarlyReflectionsType() const;

private:
    // Indexed by engine index; null for indices not built.
    std::vector<std::unique_ptr<ProcessorParameter>> parameters;
};

} // namespace kelm::audio
