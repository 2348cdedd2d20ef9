#include "editor/OmbrelUI.h"

#include "EditorResources.h"
#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/util/BaseValueMapping.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <cmath>

using kelm::audio::OmbrelProcessor;
namespace EngineParameter = kelm::audio::EngineParameter;

namespace
{
constexpr int editorHeaderHeight = 48;
constexpr float labelFontHeight = 13.0f;
constexpr juce::uint32 labelEditorTextArgb = 0xff000000;
constexpr juce::uint32 labelEditorBackgroundArgb = 0x00000000;

constexpr float peakHoldTimeSeconds = 5.0f;
constexpr float meterScaleBottomDb = -60.0f;
constexpr juce::uint32 meterBackgroundArgb = 0x1000000a;

constexpr juce::juce_wchar lockGlyph = 0xf023;
constexpr float freezeIconPadding = 0.2f;

constexpr int linearTextBoxWidth = 50;
constexpr int rotaryTextBoxWidth = 60;
constexpr int textBoxHeight = 20;

constexpr const char* swirlTooltip =
    "The swirl effect smooths the frequency spectrum as the reverb tail fades out, thus giving it a vintage "
    "\"swirley\" or \"cloudy\" effect. You can specify the effect strength in percent. Positive Swirl values produce "
    "a more modulated reverb tail, whereas negative values calm down the fluctuations in the Vivid Hall algorithm.";

// Connected edges of the band switches: each row of five reads as one strip.
constexpr int stripStart = juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom;
constexpr int stripEnd = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom;
constexpr int stripMiddle = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                            | juce::Button::ConnectedOnBottom;

/** A proportion of the height, in single precision, rounded half to even as the layout wants. */
int scaledHeight (float proportion, int height)
{
    return static_cast<int> (std::nearbyint (proportion * static_cast<float> (height)));
}

std::unique_ptr<juce::Drawable> makeIcon (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}
} // namespace

//==============================================================================
OmbrelUI::OmbrelUI (OmbrelProcessor* processor) : ProcessorUI (processor)
{
    header = std::make_unique<ProcessorHeaderComponent>();
    addAndMakeVisible (*header);
    header->setName ("header");

    lowerPanel = std::make_unique<juce::Component> ("lowerPanel");
    addAndMakeVisible (*lowerPanel);
    upperPanel = std::make_unique<juce::Component> ("upperPanel");
    addAndMakeVisible (*upperPanel);

    timeAxis = makeAxis ("timeAxis");

    erLevelSlider = makeSlider ("ER Boost", "The amount of early reflections relative to the ombrel level in dB.",
                                false, linearTextBoxWidth, 1.0);
    reverbLevelSlider = makeSlider ("Reverb Level", "The amount of reverberation in the output mix in dB.", false,
                                    linearTextBoxWidth, 1.0);
    reverbLevelLabel = makeLabel ("reverbLevelLabel", "Reverb\nlevel (dB)");
    reverbLevelLabel->setBounds (100, 48, 72, 32);

    roomSizeKnob = makeSlider ("Room Size", "The size of the room", true, rotaryTextBoxWidth, 0.7);
    roomSizeLabel = makeLabel ("roomSizeLabel", "Room size (%)");
    modulationRateKnob = makeSlider ("Modulation Rate", "The output modulation rate in Hertz", true,
                                     rotaryTextBoxWidth, 0.7);
    modulationRateLabel = makeLabel ("modulationRateLabel", "Modulation\nrate (Hz)");
    modulationDepthKnob = makeSlider ("Modulation Depth", "The output modulation depth in percent", true,
                                      rotaryTextBoxWidth, 0.7);
    modulationDepthLabel = makeLabel ("modulationDepthLabel", "Modulation\ndepth (%)");
    preDelayKnob = makeSlider ("Pre-Delay", "The pre-delay in milliseconds", true, rotaryTextBoxWidth, 0.4);
    preDelayLabel = makeLabel ("preDelayLabel", "Pre-delay\n(ms)");

    earlyReflectionsChooser = makeChooser ("EarlyReflectionsType", "List of available early reflection models",
                                           { "Room", "Hall (near)", "Hall (middle)", "Hall (far)", "Chamber",
                                             "Mono plate", "Stereo plate", "Outdoor", "Digital 1 (short)",
                                             "Digital 2 (long)", "Tiles", "Wide (short)", "Wide (medium)",
                                             "Wide (long)", "Reverse" });
    earlyReflectionsLabel = makeLabel ("earlyReflectionsModeLabel", "Early reflections:",
                                       juce::Justification::centredLeft);

    stereoSpreadKnob = makeSlider ("Stereo Spread", "The stereo width in percent (0% = mono)", true,
                                   rotaryTextBoxWidth, 1.0);
    stereoSpreadLabel = makeLabel ("stereoSpreadLabel", "Stereo\nspread (%)");

    dryLevelSlider = makeSlider ("Dry Level", "The amount of dry signal in the output mix in dB.", false,
                                 linearTextBoxWidth, 1.0);
    dryLevelLabel = makeLabel ("dryLevelLabel", "Dry level\n(dB)");
    dryLevelLabel->setBounds (20, 48, 72, 32);

    rtFrequencyAxis = makeAxis ("rtFrequencyAxis");
    reverbTimeEditor = std::make_unique<ReverbTimeEditor>();
    addAndMakeVisible (*reverbTimeEditor);
    reverbTimeEditor->setName ("reverbTimeEditor");
    gainAxis = makeAxis ("gainAxis");
    eqFrequencyAxis = makeAxis ("eqFrequencyAxis");
    equalizerEditor = std::make_unique<EqualizerCurveEditor>();
    addAndMakeVisible (*equalizerEditor);
    equalizerEditor->setName ("equalizerEditor");
    reverbTimeEditorLabel = makeLabel ("reverbTimeEditorLabel", "Decay Editor", juce::Justification::centredLeft);
    equalizerLabel = makeLabel ("equalizerLabel", "Output Equalizer", juce::Justification::centredLeft);

    reverbTimeKnob = makeSlider ("Reverb Time", "The reverberation time in seconds", true, rotaryTextBoxWidth, 0.5);
    reverbTimeLabel = makeLabel ("reverbTimeLabel", "Reverb time (s)");
    erLevelLabel = makeLabel ("erLevelLabel", "ER\nboost (dB)");
    erLevelLabel->setBounds (180, 48, 72, 32);

    drySwitch = makeToggle ("Dry Mute", "Enable or disable the dry signal");
    reverbSwitch = makeToggle ("Reverb Mute", "Enable or disable the late reverberation");
    erSwitch = makeToggle ("ER Mute", "Enable or disable the early reflections");

    ignoreLevelsButton = makeIconButton ("ignoreLevelsButton", "L",
                                         "Activate this if you don't want the ombrel and dry levels to be affected "
                                         "by the presets",
                                         0);
    ignoreLevelsButton->setBounds (264, 8, 24, 24);
    lockLevelsButton = makeIconButton ("lockLevelsButton", "L",
                                       "Activate this to lock the relationship between the dry and the ombrel level.",
                                       0);

    eqLowCutSwitch = makeIconButton ("EQ Low Cut Enable", "LC", "Low cut filter", stripStart);
    eqHighCutSwitch = makeIconButton ("EQ High Cut Enable", "HC", "High cut filter", stripEnd);
    eqLowShelfSwitch = makeIconButton ("EQ Low Shelf Enable", "LS", "Low shelf filter", stripMiddle);
    eqHighShelfSwitch = makeIconButton ("EQ High Shelf Enable", "HS", "High shelf filter", stripMiddle);
    eqPeakSwitch = makeIconButton ("EQ Peak Enable", "P", "Peak filter", stripMiddle);
    decayLowCutSwitch = makeIconButton ("Decay Low Cut Enable", "LC", "Low cut filter", stripStart);
    decayHighCutSwitch = makeIconButton ("Decay High Cut Enable", "HC", "High cut filter", stripEnd);
    decayLowShelfSwitch = makeIconButton ("Decay Low Shelf Enable", "LS", "Low shelf filter", stripMiddle);
    decayHighShelfSwitch = makeIconButton ("Decay High Shelf Enable", "HS", "High shelf filter", stripMiddle);
    decayPeakSwitch = makeIconButton ("Decay Peak Enable", "P", "Peak filter", stripMiddle);

    swirlLabel = makeLabel ("swirlLabel", "Swirl\n(%)");
    algorithmLabel = makeLabel ("lateReverbModeLabel", "Algorithm:", juce::Justification::centredLeft);
    algorithmChooser = makeChooser ("Algorithm", "List of available reverb algorithms", { "Vivid Hall", "Legacy Hall" });
    swirlKnob = makeSlider ("Swirl", swirlTooltip, true, rotaryTextBoxWidth, 1.0);
    freezeSwitch = makeIconButton ("Freeze", "", "Freeze reverb (infinte reverb time)", 0);
    bloomLabel = makeLabel ("bloomLabel", "Bloom\n(%)");
    bloomKnob = makeSlider ("Bloom",
                            "The bloom parameter changes build-up time of the reverb and is specified in percent "
                            "relative to the room size.",
                            true, rotaryTextBoxWidth, 1.0);
    dispersionLabel = makeLabel ("dispersionLabel", "Dispersion\n(%)");
    dispersionKnob = makeSlider ("Dispersion", "Controls the frequency dispersion effect of real plate reverbs.", true,
                                 rotaryTextBoxWidth, 1.0);

    levelMeter = std::make_unique<LevelMeter>();
    addAndMakeVisible (*levelMeter);
    levelMeter->setName ("levelMeter");
    levelAxis = makeAxis ("levelAxis");

    header->setProcessorUI (this);
    header->setPresetNavigationVisible (true, 20);

    setSize (initialWidth, initialHeight);

    // Saved settings arrive later through the editor shell and run the same rules.
    setDefaultValue (ignoreLevelsPropertyId, false);
    setDefaultValue (lockLevelsPropertyId, false);
    levelDifference = 0.0f;

    const auto lock = juce::String::charToString (lockGlyph);
    ignoreLevelsButton->setIconText (lock);
    lockLevelsButton->setIconText (lock);
    processor->getParameterRange (EngineParameter::decayLowShelfTime, minimumDecayTime, maximumDecayTime);

    eqFrequencyAxis->setPlacement (Axis::horizontalTop);
    eqFrequencyAxis->setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    eqFrequencyAxis->setTitle (juce::translate ("Frequency (Hz)"));
    updateFrequencyRange();

    float minimumGain = -12.0f, maximumGain = 12.0f;
    processor->getParameterRange (EngineParameter::eqLowShelfGain, minimumGain, maximumGain);
    gainAxis->setRange (minimumGain, maximumGain);
    gainAxis->setTitle (juce::translate ("Gain (dB)"));
    levelAxis->setRange (meterScaleBottomDb, 0.0);
    levelAxis->setTitle (juce::translate ("Output level (dB)"));

    setUpLevelMeter();
    // From here on every rendered block reaches the meter, which is prepared by now.
    processor->addAudioWriter (levelMeter.get());

    setUpEqualiser (*equalizerEditor, minimumGain, maximumGain);
    setUpEqualiser (*reverbTimeEditor, 20.0f * std::log10 (minimumDecayTime / 100.0f),
                    20.0f * std::log10 (maximumDecayTime / 100.0f));

    rtFrequencyAxis->setPlacement (Axis::horizontalTop);
    rtFrequencyAxis->setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    rtFrequencyAxis->setTitle (juce::translate ("Frequency (Hz)"));
    timeAxis->setRange (minimumDecayTime, maximumDecayTime);
    timeAxis->setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    timeAxis->setTitle (juce::translate ("Decay (% of reverb time)"));

    setUpIcons();

    updateControls();
    applyIgnoredParameters();
    ioConfigurationChanged (processor->getInputConfiguration(), processor->getOutputConfiguration());
}

OmbrelUI::~OmbrelUI()
{
    // A locked fader's drag cut short by closing the editor ends before its fader goes (the
    // curve editors' held gestures end with their holds).
    endLedDrag();

    // The engine must not hand another block to the meter once it starts going.
    if (auto* ombrelProcessor = dynamic_cast<OmbrelProcessor*> (getProcessor()))
        ombrelProcessor->removeAudioWriter (levelMeter.get());

    header.reset();
    lowerPanel.reset();
    upperPanel.reset();
    timeAxis.reset();
    erLevelSlider.reset();
    reverbLevelSlider.reset();
    reverbLevelLabel.reset();
    roomSizeKnob.reset();
    roomSizeLabel.reset();
    modulationRateKnob.reset();
    modulationRateLabel.reset();
    modulationDepthKnob.reset();
    modulationDepthLabel.reset();
    preDelayKnob.reset();
    preDelayLabel.reset();
    earlyReflectionsChooser.reset();
    earlyReflectionsLabel.reset();
    stereoSpreadKnob.reset();
    stereoSpreadLabel.reset();
    dryLevelSlider.reset();
    dryLevelLabel.reset();
    rtFrequencyAxis.reset();
    reverbTimeEditor.reset();
    gainAxis.reset();
    eqFrequencyAxis.reset();
    equalizerEditor.reset();
    reverbTimeEditorLabel.reset();
    equalizerLabel.reset();
    reverbTimeKnob.reset();
    reverbTimeLabel.reset();
    erLevelLabel.reset();
    drySwitch.reset();
    reverbSwitch.reset();
    erSwitch.reset();
    ignoreLevelsButton.reset();
    lockLevelsButton.reset();
    eqLowCutSwitch.reset();
    eqHighCutSwitch.reset();
    eqLowShelfSwitch.reset();
    eqHighShelfSwitch.reset();
    eqPeakSwitch.reset();
    decayLowCutSwitch.reset();
    decayHighCutSwitch.reset();
    decayLowShelfSwitch.reset();
    decayHighShelfSwitch.reset();
    decayPeakSwitch.reset();
    swirlLabel.reset();
    algorithmLabel.reset();
    algorithmChooser.reset();
    swirlKnob.reset();
    freezeSwitch.reset();
    bloomLabel.reset();
    bloomKnob.reset();
    dispersionLabel.reset();
    dispersionKnob.reset();
    levelMeter.reset();
    levelAxis.reset();
}

//==============================================================================
void OmbrelUI::paint (juce::Graphics& g)
{
    paintBackground (g, getWidth(), getHeight());
}

void OmbrelUI::resized()
{
    ProcessorUI::resized();

    // The base may lay out before the children exist.
    if (levelAxis == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();
    const int a = scaledHeight (0.45f, h);
    const int b = scaledHeight (0.5397f, h);

    header->setBounds (0, 0, w, editorHeaderHeight);
    lowerPanel->setBounds (320, b, w - 320, a);
    upperPanel->setBounds (320, 48, w - 320, a);
    timeAxis->setBounds (320, 56, 44, a - 32);

    erLevelSlider->setBounds (180, 84, 72, h - 420);
    reverbLevelSlider->setBounds (100, 84, 72, h - 420);
    dryLevelSlider->setBounds (20, 84, 72, h - 420);

    roomSizeKnob->setBounds (132, h - 232, 96, 96);
    roomSizeLabel->setBounds (132, h - 256, 96, 16);
    reverbTimeKnob->setBounds (24, h - 232, 96, 96);
    reverbTimeLabel->setBounds (24, h - 256, 96, 16);
    preDelayKnob->setBounds (248, h - 208, 72, 72);
    preDelayLabel->setBounds (240, h - 248, 88, 32);

    earlyReflectionsChooser->setBounds (136, h - 290, 176, 22);
    earlyReflectionsLabel->setBounds (16, h - 292, 120, 24);
    algorithmChooser->setBounds (136, h - 318, 176, 22);
    algorithmLabel->setBounds (16, h - 320, 120, 24);

    stereoSpreadKnob->setBounds (8, h - 88, 72, 72);
    stereoSpreadLabel->setBounds (0, h - 120, 88, 32);
    dispersionKnob->setBounds (88, h - 88, 72, 72);
    dispersionLabel->setBounds (80, h - 120, 88, 32);
    modulationRateKnob->setBounds (168, h - 88, 72, 72);
    swirlKnob->setBounds (168, h - 88, 72, 72);
    modulationRateLabel->setBounds (160, h - 120, 88, 32);
    swirlLabel->setBounds (160, h - 120, 88, 32);
    modulationDepthKnob->setBounds (248, h - 88, 72, 72);
    bloomKnob->setBounds (248, h - 88, 72, 72);
    modulationDepthLabel->setBounds (240, h - 120, 88, 32);
    bloomLabel->setBounds (240, h - 120, 88, 32);

    drySwitch->setBounds (8, h - 358, 24, 24);
    reverbSwitch->setBounds (88, h - 358, 24, 24);
    erSwitch->setBounds (168, h - 358, 24, 24);
    lockLevelsButton->setBounds (84, (h - 420) / 2 + 62, 20, 20);
    freezeSwitch->setBounds (12, h - 158, 24, 24);

    rtFrequencyAxis->setBounds (348, a + 8, w - 348, 40);
    reverbTimeEditor->setBounds (364, 72, w - 380, a - 64);
    reverbTimeEditorLabel->setBounds (360, 50, w - 528, 24);
    gainAxis->setBounds (320, b + 4, 44, a - 28);
    eqFrequencyAxis->setBounds (348, b + a - 40, w - 348, 40);
    equalizerEditor->setBounds (364, b + 21, w - 380, a - 61);
    equalizerLabel->setBounds (360, b - 1, w - 528, 24);

    const int decayX[] = { w - 157, w - 129, w - 101, w - 73, w - 45 };
    IconButton* const decaySwitches[] = { decayLowCutSwitch.get(), decayLowShelfSwitch.get(), decayPeakSwitch.get(),
                                          decayHighShelfSwitch.get(), decayHighCutSwitch.get() };
    const int outputX[] = { w - 158, w - 130, w - 102, w - 74, w - 46 };
    IconButton* const outputSwitches[] = { eqLowCutSwitch.get(), eqLowShelfSwitch.get(), eqPeakSwitch.get(),
                                           eqHighShelfSwitch.get(), eqHighCutSwitch.get() };
    for (int band = 0; band < 5; ++band)
    {
        decaySwitches[band]->setBounds (decayX[band], 52, 28, 20);
        outputSwitches[band]->setBounds (outputX[band], b, 28, 20);
    }

    levelMeter->setBounds (286, 62, 24, h - 404);
    levelAxis->setBounds (243, 46, 44, h - 372);

    // Just left of the header's preset area, which the header has laid out by now.
    ignoreLevelsButton->setBounds (header->getPresetAreaX() - 32, ignoreLevelsButton->getY(),
                                   ignoreLevelsButton->getWidth(), ignoreLevelsButton->getHeight());
}

//==============================================================================
void OmbrelUI::updateControls()
{
    auto* processor = getProcessor();

    const std::pair<ProcessorParameterSlider*, int> sliders[] = {
        { dryLevelSlider.get(), EngineParameter::dryLevel },
        { reverbLevelSlider.get(), EngineParameter::reverbLevel },
        { erLevelSlider.get(), EngineParameter::erBoost },
        { reverbTimeKnob.get(), EngineParameter::reverbTime },
        { preDelayKnob.get(), EngineParameter::preDelay },
        { roomSizeKnob.get(), EngineParameter::roomSize },
        { stereoSpreadKnob.get(), EngineParameter::stereoSpread },
        { modulationRateKnob.get(), EngineParameter::modulationRate },
        { modulationDepthKnob.get(), EngineParameter::modulationDepth },
        { swirlKnob.get(), EngineParameter::swirl },
        { bloomKnob.get(), EngineParameter::bloom },
        { dispersionKnob.get(), EngineParameter::dispersion },
    };
    for (const auto& [slider, index] : sliders)
        slider->attachToParameter (processor, index);

    const auto value = [processor] (int index) { return processor->getParameterValue (index); };
    const auto isOn = [&value] (int index) { return value (index) >= 0.5f; };

    algorithmChooser->setSelectedId (static_cast<int> (value (EngineParameter::algorithm) + 1.5f),
                                     juce::dontSendNotification);
    earlyReflectionsChooser->setSelectedId (static_cast<int> (value (EngineParameter::earlyReflectionsType) + 1.5f),
                                            juce::dontSendNotification);

    // A mute switch is on while its signal sounds.
    drySwitch->setToggleState (value (EngineParameter::dryMute) < 0.5f, juce::dontSendNotification);
    reverbSwitch->setToggleState (value (EngineParameter::reverbMute) < 0.5f, juce::dontSendNotification);
    erSwitch->setToggleState (value (EngineParameter::erMute) < 0.5f, juce::dontSendNotification);

    eqLowCutSwitch->setToggleState (isOn (EngineParameter::eqLowCutEnable), juce::dontSendNotification);
    eqLowShelfSwitch->setToggleState (isOn (EngineParameter::eqLowShelfEnable), juce::dontSendNotification);
    eqPeakSwitch->setToggleState (isOn (EngineParameter::eqPeakEnable), juce::dontSendNotification);
    eqHighShelfSwitch->setToggleState (isOn (EngineParameter::eqHighShelfEnable), juce::dontSendNotification);
    eqHighCutSwitch->setToggleState (isOn (EngineParameter::eqHighCutEnable), juce::dontSendNotification);

    const bool vividHall = std::nearbyint (value (EngineParameter::algorithm)) == 0.0f;

    for (auto* component : { static_cast<juce::Component*> (swirlKnob.get()), static_cast<juce::Component*> (swirlLabel.get()),
                             static_cast<juce::Component*> (bloomKnob.get()), static_cast<juce::Component*> (bloomLabel.get()) })
        component->setVisible (vividHall);
    for (auto* component : { static_cast<juce::Component*> (modulationRateKnob.get()),
                             static_cast<juce::Component*> (modulationRateLabel.get()),
                             static_cast<juce::Component*> (modulationDepthKnob.get()),
                             static_cast<juce::Component*> (modulationDepthLabel.get()) })
        component->setVisible (! vividHall);

    // Legacy Hall has only the two decay shelves.
    const std::pair<IconButton*, int> vividOnlySwitches[] = {
        { decayLowCutSwitch.get(), EngineParameter::decayLowCutEnable },
        { decayPeakSwitch.get(), EngineParameter::decayPeakEnable },
        { decayHighCutSwitch.get(), EngineParameter::decayHighCutEnable },
    };
    for (const auto& [button, index] : vividOnlySwitches)
    {
        button->setEnabled (vividHall);
        button->setToggleState (vividHall && isOn (index), juce::dontSendNotification);
    }
    decayLowShelfSwitch->setToggleState (isOn (EngineParameter::decayLowShelfEnable), juce::dontSendNotification);
    decayHighShelfSwitch->setToggleState (isOn (EngineParameter::decayHighShelfEnable), juce::dontSendNotification);
    freezeSwitch->setToggleState (isOn (EngineParameter::freeze), juce::dontSendNotification);

    pushOutputBands();
    pushDecayBands();
    updateFrequencyRange();
}

void OmbrelUI::getPersistentProperties (kelm::PropertyNameList& properties)
{
    ProcessorUI::getPersistentProperties (properties);
    properties.emplace_back ("LockLevels", lockLevelsPropertyId);
    properties.emplace_back ("IgnoreLevels", ignoreLevelsPropertyId);
}

void OmbrelUI::ioConfigurationChanged (const kelm::audio::SpeakerConfiguration&,
                                       const kelm::audio::SpeakerConfiguration& output)
{
    levelMeter->prepare (output);
}

void OmbrelUI::propertyChanged (int propertyId, const kelm::Variant::Value& value)
{
    ProcessorUI::propertyChanged (propertyId, value);

    // The base's own defaults arrive while this editor's children do not exist yet.
    if (lockLevelsButton == nullptr)
        return;

    if (propertyId == ignoreLevelsPropertyId)
    {
        ignoreLevelsButton->setToggleState (getValue<bool> (ignoreLevelsPropertyId, false), juce::dontSendNotification);
        applyIgnoredParameters();
    }
    else if (propertyId == lockLevelsPropertyId)
    {
        lockLevelsButton->setToggleState (getValue<bool> (lockLevelsPropertyId, false), juce::dontSendNotification);
        levelDifference = static_cast<float> (dryLevelSlider->getValue() - reverbLevelSlider->getValue());
    }
}

//==============================================================================
void OmbrelUI::sliderValueChanged (juce::Slider* slider)
{
    // The partner's own change comes back here; it must not move the fader that leads it.
    if (! lockLevelsButton->getToggleState() || slider == ledSlider)
        return;

    // At once, inside the partner's drag that follows the leading fader's, so the partner sends
    // its parameter inside a gesture that ends with the leader's.
    if (slider == reverbLevelSlider.get())
        dryLevelSlider->setValue (reverbLevelSlider->getValue() + levelDifference, juce::sendNotificationSync);
    else if (slider == dryLevelSlider.get())
        reverbLevelSlider->setValue (dryLevelSlider->getValue() - levelDifference, juce::sendNotificationSync);
}

void OmbrelUI::sliderDragStarted (juce::Slider* slider)
{
    // The partner's drag that follows a leading fader belongs to the leader's undo step.
    if (slider == ledSlider)
        return;

    const bool levelFader = slider == dryLevelSlider.get() || slider == reverbLevelSlider.get();
    if (levelFader)
        levelDifference = static_cast<float> (dryLevelSlider->getValue() - reverbLevelSlider->getValue());

    pushUndoState();

    if (levelFader && lockLevelsButton->getToggleState())
    {
        endLedDrag();
        ledSlider = slider == dryLevelSlider.get() ? reverbLevelSlider.get() : dryLevelSlider.get();
        leadingSlider = slider;
        ledSliderDrag = std::make_unique<juce::Slider::ScopedDragNotification> (*ledSlider);
    }
}

void OmbrelUI::sliderDragEnded (juce::Slider* slider)
{
    if (slider == leadingSlider)
        endLedDrag();
}

void OmbrelUI::endLedDrag()
{
    // The partner's drag end comes back through sliderDragEnded while ledSlider is still set.
    ledSliderDrag.reset();
    ledSlider = nullptr;
    leadingSlider = nullptr;
}

void OmbrelUI::comboBoxChanged (juce::ComboBox* box)
{
    pushUndoState();

    auto* processor = getProcessor();
    const auto value = static_cast<float> (box->getSelectedId() - 1);

    if (box == earlyReflectionsChooser.get())
    {
        processor->setParameterValueAsGesture (EngineParameter::earlyReflectionsType, value);
    }
    else if (box == algorithmChooser.get())
    {
        processor->setParameterValueAsGesture (EngineParameter::algorithm, value);
        // The controls that depend on the algorithm change at once, not when the message comes.
        updateControls();
    }
}

void OmbrelUI::buttonClicked (juce::Button* button)
{
    pushUndoState();

    // The icon buttons do not toggle themselves: the setting flips and shows on them.
    if (button == ignoreLevelsButton.get())
    {
        setValue (ignoreLevelsPropertyId, ! button->getToggleState());
        return;
    }
    if (button == lockLevelsButton.get())
    {
        setValue (lockLevelsPropertyId, ! button->getToggleState());
        return;
    }

    // Toggle buttons have flipped by now and icon buttons have not: in both cases a switch that
    // shows on asks for 0 (not muted, or a band switched off by a click on its lit switch).
    const int index = switchParameterIndex (button);
    if (index >= 0)
        getProcessor()->setParameterValueAsGesture (index, button->getToggleState() ? 0.0f : 1.0f);
}

juce::Component* OmbrelUI::findChild (const juce::String& name) const
{
    for (auto* child : getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

//==============================================================================
OmbrelProcessor& OmbrelUI::getOmbrelProcessor() const
{
    // The constructor takes only the full processor.
    return *static_cast<OmbrelProcessor*> (getProcessor());
}

void OmbrelUI::pushUndoState()
{
    getOmbrelProcessor().pushUndoState();
}

int OmbrelUI::switchParameterIndex (const juce::Button* button) const
{
    const std::pair<const juce::Button*, int> switches[] = {
        { drySwitch.get(), EngineParameter::dryMute },
        { reverbSwitch.get(), EngineParameter::reverbMute },
        { erSwitch.get(), EngineParameter::erMute },
        { eqLowCutSwitch.get(), EngineParameter::eqLowCutEnable },
        { eqHighCutSwitch.get(), EngineParameter::eqHighCutEnable },
        { eqLowShelfSwitch.get(), EngineParameter::eqLowShelfEnable },
        { eqHighShelfSwitch.get(), EngineParameter::eqHighShelfEnable },
        { eqPeakSwitch.get(), EngineParameter::eqPeakEnable },
        { decayLowCutSwitch.get(), EngineParameter::decayLowCutEnable },
        { decayHighCutSwitch.get(), EngineParameter::decayHighCutEnable },
        { decayLowShelfSwitch.get(), EngineParameter::decayLowShelfEnable },
        { decayHighShelfSwitch.get(), EngineParameter::decayHighShelfEnable },
        { decayPeakSwitch.get(), EngineParameter::decayPeakEnable },
        { freezeSwitch.get(), EngineParameter::freeze },
    };
    for (const auto& [candidate, index] : switches)
        if (candidate == button)
            return index;
    return -1;
}

void OmbrelUI::applyIgnoredParameters()
{
    // Presets, preset navigation and reset then leave the dry and reverb levels alone.
    if (ignoreLevelsButton->getToggleState())
        getOmbrelProcessor().setIgnoredParameters ({ EngineParameter::dryLevel, EngineParameter::dryMute,
                                                     EngineParameter::reverbLevel });
    else
        getOmbrelProcessor().setIgnoredParameters ({});
}

std::unique_ptr<ProcessorParameterSlider> OmbrelUI::makeSlider (const juce::String& name, const juce::String& tooltip,
                                                                bool rotary, int textBoxWidth, double skew)
{
    auto slider = std::make_unique<ProcessorParameterSlider> (name);
    addAndMakeVisible (*slider);
    slider->setTooltip (juce::translate (tooltip));
    // A placeholder: the parameter's range replaces it when the slider is attached, the skew stays.
    slider->setRange (0.0, 100.0, 0.1);
    slider->setSliderStyle (rotary ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearVertical);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    if (skew != 1.0)
        slider->setSkewFactor (skew, false);
    slider->addListener (this);
    return slider;
}

std::unique_ptr<juce::Label> OmbrelUI::makeLabel (const juce::String& name, const juce::String& text, int justification)
{
    auto label = std::make_unique<juce::Label> (name, juce::translate (text));
    addAndMakeVisible (*label);
    label->setFont (juce::Font (labelFontHeight).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification (justification));
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (labelEditorTextArgb));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (labelEditorBackgroundArgb));
    return label;
}

std::unique_ptr<Axis> OmbrelUI::makeAxis (const juce::String& name)
{
    auto axis = std::make_unique<Axis>();
    addAndMakeVisible (*axis);
    axis->setName (name);
    return axis;
}

std::unique_ptr<juce::ToggleButton> OmbrelUI::makeToggle (const juce::String& name, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::ToggleButton> (name);
    addAndMakeVisible (*button);
    button->setButtonText ({});
    button->setTooltip (juce::translate (tooltip));
    button->addListener (this);
    return button;
}

std::unique_ptr<IconButton> OmbrelUI::makeIconButton (const juce::String& name, const juce::String& text,
                                                      const juce::String& tooltip, int connectedEdges)
{
    auto button = std::make_unique<IconButton> (name, juce::translate (tooltip));
    addAndMakeVisible (*button);
    button->setButtonText (text.isEmpty() ? juce::String() : juce::translate (text));
    button->setTooltip (juce::translate (tooltip));
    button->setConnectedEdges (connectedEdges);
    button->addListener (this);
    return button;
}

std::unique_ptr<juce::ComboBox> OmbrelUI::makeChooser (const juce::String& name, const juce::String& tooltip,
                                                       const std::vector<const char*>& items)
{
    auto box = std::make_unique<juce::ComboBox> (name);
    addAndMakeVisible (*box);
    box->setTooltip (juce::translate (tooltip));
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centredLeft);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    // Item id = parameter value + 1.
    int id = 1;
    for (const auto* item : items)
        box->addItem (juce::translate (item), id++);
    box->addListener (this);
    return box;
}

void OmbrelUI::setUpLevelMeter()
{
    // Only the bars: the level axis beside the meter is its scale.
    levelMeter->setScaleHidden (true);
    levelMeter->setPeakHoldTime (peakHoldTimeSeconds);
    levelMeter->setColour (BaseTheme::meterBackgroundColourId, juce::Colour (meterBackgroundArgb));
    levelMeter->prepare (getProcessor()->getOutputConfiguration());
    levelMeter->setScale (LevelMeter::digitalFullScale, meterScaleBottomDb, meterScaleBottomDb);
    // Sample peaks: no converter is in use once the engine starts writing.
    levelMeter->setTruePeakOversampling (1);
}

void OmbrelUI::setUpIcons()
{
    using namespace EditorResources;
    const auto setIcon = [] (IconButton& button, const char* data, int size) { button.setIconDrawable (makeIcon (data, size)); };

    for (auto* button : { eqLowCutSwitch.get(), decayLowCutSwitch.get() })
        setIcon (*button, band_lowcut_svg, band_lowcut_svgSize);
    for (auto* button : { eqLowShelfSwitch.get(), decayLowShelfSwitch.get() })
        setIcon (*button, band_lowshelf_svg, band_lowshelf_svgSize);
    for (auto* button : { eqPeakSwitch.get(), decayPeakSwitch.get() })
        setIcon (*button, band_peak_svg, band_peak_svgSize);
    for (auto* button : { eqHighShelfSwitch.get(), decayHighShelfSwitch.get() })
        setIcon (*button, band_highshelf_svg, band_highshelf_svgSize);
    for (auto* button : { eqHighCutSwitch.get(), decayHighCutSwitch.get() })
        setIcon (*button, band_highcut_svg, band_highcut_svgSize);

    setIcon (*freezeSwitch, freeze_svg, freeze_svgSize);
    freezeSwitch->setIconPadding (freezeIconPadding);
}
