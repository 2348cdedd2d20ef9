/*
 * Builds the constant table that describes the full editor's children: kind, name, engine
 * parameter, texts, bounds and the algorithm each one belongs to. Small constexpr helpers fill in
 * one family of rows each, so a row in the table states just what differs from its family. Nothing
 * here creates a component; other code reads the rows through ombrelControlRow. Bounds are
 * anchored to the window, panel or fader layout rather than fixed, so the table holds no finished
 * rectangles. The order of the rows is part of the contract, because a row is found by its
 * enumerator's position, and a compile-time check guards it.
 */
#include "editor/OmbrelUIControls.h"

#include "editor/OwnedControls.h"
#include "engine/reverb/EngineParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::editor
{
namespace P = kelm::audio::EngineParameter;
using C = OmbrelControl;
using A = LayoutAnchor;

namespace
{
// As a width, the offset normally cancels the x position: the panels start at 320 and are
// fromWidth (-320) wide, so they end exactly at the right edge. As an x, a negative offset counts
// back from that edge.
constexpr LayoutCoordinate fromWidth (int pixels)
{
    return { A::width, pixels };
}
// Used for both y positions and heights. A knob at fromHeight (-88) that is 72 high ends 16 pixels
// above the bottom; a fader at y 84 with height fromHeight (-420) ends 336 pixels above it, so the
// faders take up the change when the window grows and the knobs keep their size.
constexpr LayoutCoordinate fromHeight (int pixels)
{
    return { A::height, pixels };
}
// Also serves as a y position: the decay curve's frequency axis starts at fromPanelHeight (8) and
// is 40 high, so it ends at the panel height plus 48, which is the bottom of the upper panel that
// starts at 48.
constexpr LayoutCoordinate fromPanelHeight (int pixels)
{
    return { A::panelHeight, pixels };
}
// Keeps the output equaliser's parts attached to the lower panel. Its band switches sit at offset
// 0 and are 20 high, so the curve at offset 21 starts one pixel below them; change the two
// together.
constexpr LayoutCoordinate fromLowerPanelTop (int pixels)
{
    return { A::lowerPanelTop, pixels };
}

constexpr float labelFontHeight = 13.0f;
constexpr int linearTextBoxWidth = 50;
constexpr int rotaryTextBoxWidth = 60;

// The justification flags are held as plain ints because that is how the label helper takes them
// and passes them to its row.
constexpr int centred = juce::Justification::centred;
constexpr int centredLeft = juce::Justification::centredLeft;

// Connected edges of the band switches: each row of five reads as one strip.
constexpr int stripStart = juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom;
constexpr int stripEnd = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom;
// Which of the three a switch gets depends on its x position, not on its place in the table. The
// rows run low cut, high cut, low shelf, high shelf, peak, but from left to right the strip reads
// low cut, low shelf, peak, high shelf, high cut.
constexpr int stripMiddle = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom;

// The chooser row takes its item count from this array, so adding an entry needs no other change
// here. Reordering entries changes which name stands at each position.
constexpr const char* earlyReflectionsItems[] = {
    "Room",       "Hall (near)",  "Hall (middle)", "Hall (far)",        "Chamber",
    "Mono plate", "Stereo plate", "Outdoor",       "Digital 1 (short)", "Digital 2 (long)",
    "Tiles",      "Wide (short)", "Wide (medium)", "Wide (long)",       "Reverse"
};
// The order agrees with pushDecayBands, which takes a nonzero algorithm parameter to mean Legacy
// Hall.
constexpr const char* algorithmItems[] = { "Vivid Hall", "Legacy Hall" };

constexpr const char* swirlTooltip =
    "The swirl effect smooths the frequency spectrum as the reverb tail fades out, thus giving it a vintage "
    "\"swirley\" or \"cloudy\" effect. You can specify the effect strength in percent. Positive Swirl values produce "
    "a more modulated reverb tail, whereas negative values calm down the fluctuations in the Vivid Hall algorithm.";
constexpr const char* bloomTooltip = "The bloom parameter changes build-up time of the reverb and is specified in "
                                     "percent relative to the room size.";
constexpr const char* ignoreLevelsTooltip = "Activate this if you don't want the ombrel and dry levels to be affected by the presets";
constexpr const char* lockLevelsTooltip = "Activate this to lock the relationship between the dry and the ombrel level.";

// For children that carry neither a parameter nor any text: the parameter index is -1 and both
// strings are empty. Fields not named here keep the defaults of ControlRow.
constexpr OmbrelControlRow plain (C id, ControlKind kind, const char* name, ControlBounds bounds)
{
    return { { kind, name, -1, "", "", bounds }, id };
}

// The algorithm use comes before the justification, so a left-aligned label that applies to both
// algorithms still has to pass `both` explicitly.
constexpr OmbrelControlRow label (C id, const char* name, const char* text, ControlBounds bounds,
                                  AlgorithmUse use = AlgorithmUse::both, int justification = centred)
{
    OmbrelControlRow row { { ControlKind::label, name, -1, "", text, bounds }, id };
    row.fontHeight = labelFontHeight;
    row.justification = justification;
    row.use = use;
    return row;
}

constexpr OmbrelControlRow control (C id, ControlKind kind, const char* name, int parameter, const char* tooltip,
                                    ControlBounds bounds, double skew = 1.0, AlgorithmUse use = AlgorithmUse::both)
{
    OmbrelControlRow row { { kind, name, parameter, tooltip, "", bounds }, id };
    row.skew = skew;
    // Any kind other than a knob gets the narrower width, including the mute switches that are
    // built through this helper.
    row.textBoxWidth = kind == ControlKind::knob ? rotaryTextBoxWidth : linearTextBoxWidth;
    row.use = use;
    return row;
}

// Taking the items as a reference to an array lets the compiler deduce the count, 15 for the early
// reflections and 2 for the algorithms, so it can't drift from the list. A plain pointer would not
// compile here.
template <int count>
constexpr OmbrelControlRow chooser (C id, const char* name, int parameter, const char* tooltip, const char* const (&items)[count],
                                    ControlBounds bounds)
{
    OmbrelControlRow row { { ControlKind::chooser, name, parameter, tooltip, "", bounds }, id };
    // The row refers to the caller's array instead of holding its own copy, so the items must have
    // static storage, as the two lists above do.
    row.items = items;
    row.itemCount = count;
    return row;
}

// A parameter of -1 marks a button that is not tied to an engine parameter, as the two level
// buttons are. Pass 0 for the connected edges of a button that stands alone.
constexpr OmbrelControlRow iconButton (C id, ControlKind kind, const char* name, int parameter, const char* text,
                                       const char* tooltip, int connectedEdges, ControlBounds bounds,
                                       ControlIcon icon = ControlIcon::none, AlgorithmUse use = AlgorithmUse::both)
{
    // The row stores the tooltip before the text, while this helper takes the text first. Both are
    // const char*, so a swap would compile without complaint and show the wrong string.
    OmbrelControlRow row { { kind, name, parameter, tooltip, text, bounds }, id };
    row.connectedEdges = connectedEdges;
    row.icon = icon;
    row.use = use;
    return row;
}

constexpr auto K = ControlKind::knob;
constexpr auto F = ControlKind::fader;
constexpr auto band = ControlKind::bandSwitch;
// On the decay switches this has to agree with pushDecayBands, which shows no low cut, peak or
// high cut for Legacy Hall. The two decay shelves work in both algorithms and so keep the default.
constexpr auto vivid = AlgorithmUse::vividHall;
constexpr auto legacy = AlgorithmUse::legacyHall;
constexpr auto both = AlgorithmUse::both;

// Some rows share a place on purpose: swirl and modulation rate have the same knob bounds, as do
// bloom and modulation depth, and only their algorithm use tells them apart. Move such pairs
// together. Switches in a strip are 28 wide and step by 28, for example -157, -129, -101, -73 and
// -45 for the decay bands, so they touch without overlapping; a new width means new offsets for
// the whole strip.
constexpr OmbrelControlRow rows[] = {
    plain (C::header, ControlKind::header, "header", { 0, 0, fromWidth (0), 48 }),
    plain (C::lowerPanel, ControlKind::panel, "lowerPanel", { 320, fromLowerPanelTop (0), fromWidth (-320), fromPanelHeight (0) }),
    plain (C::upperPanel, ControlKind::panel, "upperPanel", { 320, 48, fromWidth (-320), fromPanelHeight (0) }),
    plain (C::timeAxis, ControlKind::axis, "timeAxis", { 320, 56, 44, fromPanelHeight (-32) }),
    control (C::erLevelSlider, F, "ER Boost", P::erBoost, "The amount of early reflections relative to the ombrel level in dB.",
             { 180, 84, 72, fromHeight (-420) }),
    control (C::reverbLevelSlider, F, "Reverb Level", P::reverbLevel, "The amount of reverberation in the output mix in dB.",
             { 100, 84, 72, fromHeight (-420) }),
    label (C::reverbLevelLabel, "reverbLevelLabel", "Reverb\nlevel (dB)", { 100, 48, 72, 32 }),
    control (C::roomSizeKnob, K, "Room Size", P::roomSize, "The size of the room", { 132, fromHeight (-232), 96, 96 }, 0.7),
    label (C::roomSizeLabel, "roomSizeLabel", "Room size (%)", { 132, fromHeight (-256), 96, 16 }),
    control (C::modulationRateKnob, K, "Modulation Rate", P::modulationRate, "The output modulation rate in Hertz",
             { 168, fromHeight (-88), 72, 72 }, 0.7, legacy),
    label (C::modulationRateLabel, "modulationRateLabel", "Modulation\nrate (Hz)", { 160, fromHeight (-120), 88, 32 }, legacy),
    control (C::modulationDepthKnob, K, "Modulation Depth", P::modulationDepth, "The output modulation depth in percent",
             { 248, fromHeight (-88), 72, 72 }, 0.7, legacy),
    label (C::modulationDepthLabel, "modulationDepthLabel", "Modulation\ndepth (%)", { 240, fromHeight (-120), 88, 32 }, legacy),
    control (C::preDelayKnob, K, "Pre-Delay", P::preDelay, "The pre-delay in milliseconds", { 248, fromHeight (-208), 72, 72 }, 0.4),
    label (C::preDelayLabel, "preDelayLabel", "Pre-delay\n(ms)", { 240, fromHeight (-248), 88, 32 }),
    chooser (C::earlyReflectionsChooser, "EarlyReflectionsType", P::earlyReflectionsType,
             "List of available early reflection models", earlyReflectionsItems, { 136, fromHeight (-290), 176, 22 }),
    label (C::earlyReflectionsLabel, "earlyReflectionsModeLabel", "Early reflections:", { 16, fromHeight (-292), 120, 24 }, both,
           centredLeft),
    control (C::stereoSpreadKnob, K, "Stereo Spread", P::stereoSpread, "The stereo width in percent (0% = mono)",
             { 8, fromHeight (-88), 72, 72 }),
    label (C::stereoSpreadLabel, "stereoSpreadLabel", "Stereo\nspread (%)", { 0, fromHeight (-120), 88, 32 }),
    control (C::dryLevelSlider, F, "Dry Level", P::dryLevel, "The amount of dry signal in the output mix in dB.",
             { 20, 84, 72, fromHeight (-420) }),
    label (C::dryLevelLabel, "dryLevelLabel", "Dry level\n(dB)", { 20, 48, 72, 32 }),
    plain (C::rtFrequencyAxis, ControlKind::axis, "rtFrequencyAxis", { 348, fromPanelHeight (8), fromWidth (-348), 40 }),
    plain (C::reverbTimeEditor, ControlKind::decayCurve, "reverbTimeEditor", { 364, 72, fromWidth (-380), fromPanelHeight (-64) }),
    plain (C::gainAxis, ControlKind::axis, "gainAxis", { 320, fromLowerPanelTop (4), 44, fromPanelHeight (-28) }),
    plain (C::eqFrequencyAxis, ControlKind::axis, "eqFrequencyAxis", { 348, { A::lowerPanelBottom, -40 }, fromWidth (-348), 40 }),
    plain (C::equalizerEditor, ControlKind::outputCurve, "equalizerEditor",
           { 364, fromLowerPanelTop (21), fromWidth (-380), fromPanelHeight (-61) }),
    label (C::reverbTimeEditorLabel, "reverbTimeEditorLabel", "Decay Editor", { 360, 50, fromWidth (-528), 24 }, both, centredLeft),
    label (C::equalizerLabel, "equalizerLabel", "Output Equalizer", { 360, fromLowerPanelTop (-1), fromWidth (-528), 24 }, both,
           centredLeft),
    control (C::reverbTimeKnob, K, "Reverb Time", P::reverbTime, "The reverberation time in seconds",
             { 24, fromHeight (-232), 96, 96 }, 0.5),
    label (C::reverbTimeLabel, "reverbTimeLabel", "Reverb time (s)", { 24, fromHeight (-256), 96, 16 }),
    label (C::erLevelLabel, "erLevelLabel", "ER\nboost (dB)", { 180, 48, 72, 32 }),
    control (C::drySwitch, ControlKind::muteSwitch, "Dry Mute", P::dryMute, "Enable or disable the dry signal",
             { 8, fromHeight (-358), 24, 24 }),
    control (C::reverbSwitch, ControlKind::muteSwitch, "Reverb Mute", P::reverbMute, "Enable or disable the late reverberation",
             { 88, fromHeight (-358), 24, 24 }),
    control (C::erSwitch, ControlKind::muteSwitch, "ER Mute", P::erMute, "Enable or disable the early reflections",
             { 168, fromHeight (-358), 24, 24 }),
    // Just left of the header's preset area.
    iconButton (C::ignoreLevelsButton, ControlKind::settingButton, "ignoreLevelsButton", -1, "L", ignoreLevelsTooltip, 0,
                { { A::presetAreaX, -32 }, 8, 24, 24 }),
    iconButton (C::lockLevelsButton, ControlKind::settingButton, "lockLevelsButton", -1, "L", lockLevelsTooltip, 0,
                { 84, { A::faderMiddle, 62 }, 20, 20 }),
    iconButton (C::eqLowCutSwitch, band, "EQ Low Cut Enable", P::eqLowCutEnable, "LC", "Low cut filter", stripStart,
                { fromWidth (-158), fromLowerPanelTop (0), 28, 20 }, ControlIcon::lowCut),
    iconButton (C::eqHighCutSwitch, band, "EQ High Cut Enable", P::eqHighCutEnable, "HC", "High cut filter", stripEnd,
                { fromWidth (-46), fromLowerPanelTop (0), 28, 20 }, ControlIcon::highCut),
    iconButton (C::eqLowShelfSwitch, band, "EQ Low Shelf Enable", P::eqLowShelfEnable, "LS", "Low shelf filter", stripMiddle,
                { fromWidth (-130), fromLowerPanelTop (0), 28, 20 }, ControlIcon::lowShelf),
    iconButton (C::eqHighShelfSwitch, band, "EQ High Shelf Enable", P::eqHighShelfEnable, "HS", "High shelf filter", stripMiddle,
                { fromWidth (-74), fromLowerPanelTop (0), 28, 20 }, ControlIcon::highShelf),
    iconButton (C::eqPeakSwitch, band, "EQ Peak Enable", P::eqPeakEnable, "P", "Peak filter", stripMiddle,
                { fromWidth (-102), fromLowerPanelTop (0), 28, 20 }, ControlIcon::peak),
    iconButton (C::decayLowCutSwitch, band, "Decay Low Cut Enable", P::decayLowCutEnable, "LC", "Low cut filter", stripStart,
                { fromWidth (-157), 52, 28, 20 }, ControlIcon::lowCut, vivid),
    iconButton (C::decayHighCutSwitch, band, "Decay High Cut Enable", P::decayHighCutEnable, "HC", "High cut filter", stripEnd,
                { fromWidth (-45), 52, 28, 20 }, ControlIcon::highCut, vivid),
    iconButton (C::decayLowShelfSwitch, band, "Decay Low Shelf Enable", P::decayLowShelfEnable, "LS", "Low shelf filter",
                stripMiddle, { fromWidth (-129), 52, 28, 20 }, ControlIcon::lowShelf),
    iconButton (C::decayHighShelfSwitch, band, "Decay High Shelf Enable", P::decayHighShelfEnable, "HS", "High shelf filter",
                stripMiddle, { fromWidth (-73), 52, 28, 20 }, ControlIcon::highShelf),
    iconButton (C::decayPeakSwitch, band, "Decay Peak Enable", P::decayPeakEnable, "P", "Peak filter", stripMiddle,
                { fromWidth (-101), 52, 28, 20 }, ControlIcon::peak, vivid),
    label (C::swirlLabel, "swirlLabel", "Swirl\n(%)", { 160, fromHeight (-120), 88, 32 }, vivid),
    label (C::algorithmLabel, "lateReverbModeLabel", "Algorithm:", { 16, fromHeight (-320), 120, 24 }, both, centredLeft),
    chooser (C::algorithmChooser, "Algorithm", P::algorithm, "List of available reverb algorithms", algorithmItems,
             { 136, fromHeight (-318), 176, 22 }),
    control (C::swirlKnob, K, "Swirl", P::swirl, swirlTooltip, { 168, fromHeight (-88), 72, 72 }, 1.0, vivid),
    iconButton (C::freezeSwitch, band, "Freeze", P::freeze, "", "Freeze reverb (infinte reverb time)", 0,
                { 12, fromHeight (-158), 24, 24 }, ControlIcon::freeze),
    label (C::bloomLabel, "bloomLabel", "Bloom\n(%)", { 240, fromHeight (-120), 88, 32 }, vivid),
    control (C::bloomKnob, K, "Bloom", P::bloom, bloomTooltip, { 248, fromHeight (-88), 72, 72 }, 1.0, vivid),
    label (C::dispersionLabel, "dispersionLabel", "Dispersion\n(%)", { 80, fromHeight (-120), 88, 32 }),
    control (C::dispersionKnob, K, "Dispersion", P::dispersion, "Controls the frequency dispersion effect of real plate reverbs.",
             { 88, fromHeight (-88), 72, 72 }),
    plain (C::levelMeter, ControlKind::levelMeter, "levelMeter", { 286, 62, 24, fromHeight (-404) }),
    plain (C::levelAxis, ControlKind::axis, "levelAxis", { 243, 46, 44, fromHeight (-372) }),
};

// A lookup trusts the position alone, so a misplaced row would give one control another's
// parameter and bounds. To add a control, put its enumerator and its row at the same place in both
// lists, before `count`; otherwise the build stops here.
static_assert (rowsFollowTheirIds (rows, ombrelControlCount), "one row per control, in the order of OmbrelControl");
} // namespace

// The index is the enumerator's value: roomSizeKnob is 7 and gives the eighth row. The table has
// static storage, so the reference stays valid and callers need not copy the row.
const OmbrelControlRow& ombrelControlRow (std::size_t index)
{
    return tableRow (rows, index);
}

} // namespace kelm::editor
