#include "editor/OmbrelUI.h"

#include "editor/EditorParts.h"
#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "framework/util/BaseValueMapping.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <cmath>

namespace kelm::editor
{

using kelm::audio::OmbrelProcessor;
namespace EngineParameter = kelm::audio::EngineParameter;

namespace
{
constexpr juce::juce_wchar lockGlyph = 0xf023;

/** A proportion of the height, in single precision, rounded half to even as the layout wants. */
int scaledHeight (float proportion, int height)
{
    return static_cast<int> (std::nearbyint (proportion * static_cast<float> (height)));
}

bool isSlider (ControlKind kind) noexcept
{
    return kind == ControlKind::fader || kind == ControlKind::knob;
}
} // namespace

//==============================================================================
OmbrelUI::OmbrelUI (OmbrelProcessor* processor) : ProcessorUI (processor)
{
    for (std::size_t index = 0; index < ombrelControlCount; ++index)
    {
        const auto& row = ombrelControlRow (index);
        controls.add (EditorParts::makeControl (row, { this, this, this }), row.name, *this);
    }

    EditorParts::attachHeader (getHeader(), *this);

    setSize (initialWidth, initialHeight);

    // Saved settings arrive later through the editor shell and run the same rules.
    setDefaultValue (ignoreLevelsPropertyId, false);
    setDefaultValue (lockLevelsPropertyId, false);
    levelDifference = 0.0f;

    const auto lock = juce::String::charToString (lockGlyph);
    control<ui::IconButton> (OmbrelControl::ignoreLevelsButton).setIconText (lock);
    control<ui::IconButton> (OmbrelControl::lockLevelsButton).setIconText (lock);
    processor->getParameterRange (EngineParameter::decayLowShelfTime, minimumDecayTime, maximumDecayTime);

    auto& eqFrequencyAxis = control<ui::Axis> (OmbrelControl::eqFrequencyAxis);
    eqFrequencyAxis.setPlacement (ui::Axis::horizontalTop);
    eqFrequencyAxis.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    eqFrequencyAxis.setTitle (juce::translate ("Frequency (Hz)"));
    updateFrequencyRange();

    float minimumGain = -12.0f, maximumGain = 12.0f;
    processor->getParameterRange (EngineParameter::eqLowShelfGain, minimumGain, maximumGain);
    auto& gainAxis = control<ui::Axis> (OmbrelControl::gainAxis);
    gainAxis.setRange (minimumGain, maximumGain);
    gainAxis.setTitle (juce::translate ("Gain (dB)"));

    EditorParts::setUpOutputMeter (getLevelMeter(), control<ui::Axis> (OmbrelControl::levelAxis),
                                   processor->getOutputConfiguration());
    // From here on every rendered block reaches the meter, which is prepared by now.
    processor->addAudioWriter (&getLevelMeter());

    setUpEqualiser (getEqualizerEditor(), minimumGain, maximumGain);
    setUpDecayEqualiser();

    auto& rtFrequencyAxis = control<ui::Axis> (OmbrelControl::rtFrequencyAxis);
    rtFrequencyAxis.setPlacement (ui::Axis::horizontalTop);
    rtFrequencyAxis.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    rtFrequencyAxis.setTitle (juce::translate ("Frequency (Hz)"));
    auto& timeAxis = control<ui::Axis> (OmbrelControl::timeAxis);
    timeAxis.setRange (minimumDecayTime, maximumDecayTime);
    timeAxis.setValueMapping (std::make_shared<kelm::LogarithmicValueMapping>());
    timeAxis.setTitle (juce::translate ("Decay (% of reverb time)"));

    updateControls();
    applyIgnoredParameters();
    ioConfigurationChanged (processor->getInputConfiguration(), processor->getOutputConfiguration());
}

OmbrelUI::~OmbrelUI()
{
    // The configuration callback prepares the meter: no notification may reach it from here on.
    stopListening();

    // A locked fader's drag cut short by closing the editor ends before its fader goes (the
    // curve editors' held gestures end with their holds).
    endLedDrag();

    // The engine must not hand another block to the meter once it starts going.
    if (auto* ombrelProcessor = dynamic_cast<OmbrelProcessor*> (getProcessor()))
        ombrelProcessor->removeAudioWriter (&getLevelMeter());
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
    if (! controlsMade())
        return;

    LayoutFrame frame;
    frame.width = getWidth();
    frame.height = getHeight();
    frame.panelHeight = scaledHeight (0.45f, frame.height);
    frame.lowerPanelTop = scaledHeight (0.5397f, frame.height);
    frame.faderMiddle = (frame.height - 420) / 2;

    // In table order: the header lays out its preset area, which a later row is placed by.
    for (std::size_t index = 0; index < ombrelControlCount; ++index)
    {
        const auto& row = ombrelControlRow (index);
        frame.presetAreaX = getHeader().getPresetAreaX();
        controls.get<juce::Component> (index).setBounds (frame.resolve (row.bounds));
    }
}

//==============================================================================
void OmbrelUI::updateControls()
{
    auto* processor = getProcessor();
    const auto value = [processor] (int index) { return processor->getParameterValue (index); };
    const bool vividHall = std::nearbyint (value (EngineParameter::algorithm)) == 0.0f;

    for (std::size_t index = 0; index < ombrelControlCount; ++index)
    {
        const auto& row = ombrelControlRow (index);
        auto& component = controls.get<juce::Component> (index);
        const bool available = row.use == AlgorithmUse::both || (row.use == AlgorithmUse::vividHall) == vividHall;

        if (isSlider (row.kind))
            control<ui::ProcessorParameterSlider> (row.id).attachToParameter (processor, row.parameter);
        else if (row.kind == ControlKind::chooser)
            control<juce::ComboBox> (row.id).setSelectedId (static_cast<int> (value (row.parameter) + 1.5f),
                                                            juce::dontSendNotification);
        // A mute switch is on while its signal sounds.
        else if (row.kind == ControlKind::muteSwitch)
            control<juce::Button> (row.id).setToggleState (value (row.parameter) < 0.5f, juce::dontSendNotification);
        else if (row.kind == ControlKind::bandSwitch)
            control<juce::Button> (row.id).setToggleState (available && value (row.parameter) >= 0.5f, juce::dontSendNotification);

        // Legacy Hall has only the two decay shelves: its other band switches stay, disabled.
        if (row.use == AlgorithmUse::both)
            continue;
        if (row.kind == ControlKind::bandSwitch)
            component.setEnabled (available);
        else
            component.setVisible (available);
    }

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

void OmbrelUI::ioConfigurationChanged (const kelm::audio::SpeakerConfiguration&, const kelm::audio::SpeakerConfiguration& output)
{
    getLevelMeter().prepare (output);
}

void OmbrelUI::propertyChanged (int propertyId, const kelm::Variant::Value& value)
{
    ProcessorUI::propertyChanged (propertyId, value);

    // The base's own defaults arrive while this editor's children do not exist yet.
    if (! controlsMade())
        return;

    auto& ignoreLevelsButton = control<juce::Button> (OmbrelControl::ignoreLevelsButton);
    auto& lockLevelsButton = control<juce::Button> (OmbrelControl::lockLevelsButton);

    if (propertyId == ignoreLevelsPropertyId)
    {
        ignoreLevelsButton.setToggleState (getValue<bool> (ignoreLevelsPropertyId, false), juce::dontSendNotification);
        applyIgnoredParameters();
    }
    else if (propertyId == lockLevelsPropertyId)
    {
        lockLevelsButton.setToggleState (getValue<bool> (lockLevelsPropertyId, false), juce::dontSendNotification);
        levelDifference = static_cast<float> (control<juce::Slider> (OmbrelControl::dryLevelSlider).getValue()
                                              - control<juce::Slider> (OmbrelControl::reverbLevelSlider).getValue());
    }
}

//==============================================================================
void OmbrelUI::sliderValueChanged (juce::Slider* slider)
{
    // The partner's own change comes back here; it must not move the fader that leads it.
    if (! control<juce::Button> (OmbrelControl::lockLevelsButton).getToggleState() || slider == ledSlider)
        return;

    auto& dryLevelSlider = control<juce::Slider> (OmbrelControl::dryLevelSlider);
    auto& reverbLevelSlider = control<juce::Slider> (OmbrelControl::reverbLevelSlider);

    // At once, inside the partner's drag that follows the leading fader's, so the partner sends
    // its parameter inside a gesture that ends with the leader's.
    if (slider == &reverbLevelSlider)
        dryLevelSlider.setValue (reverbLevelSlider.getValue() + levelDifference, juce::sendNotificationSync);
    else if (slider == &dryLevelSlider)
        reverbLevelSlider.setValue (dryLevelSlider.getValue() - levelDifference, juce::sendNotificationSync);
}

void OmbrelUI::sliderDragStarted (juce::Slider* slider)
{
    // The partner's drag that follows a leading fader belongs to the leader's undo step.
    if (slider == ledSlider)
        return;

    auto& dryLevelSlider = control<ui::ProcessorParameterSlider> (OmbrelControl::dryLevelSlider);
    auto& reverbLevelSlider = control<ui::ProcessorParameterSlider> (OmbrelControl::reverbLevelSlider);
    const bool levelFader = slider == &dryLevelSlider || slider == &reverbLevelSlider;
    if (levelFader)
        levelDifference = static_cast<float> (dryLevelSlider.getValue() - reverbLevelSlider.getValue());

    pushUndoState();

    if (levelFader && control<juce::Button> (OmbrelControl::lockLevelsButton).getToggleState())
    {
        endLedDrag();
        ledSlider = slider == &dryLevelSlider ? &reverbLevelSlider : &dryLevelSlider;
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

    const auto* row = rowOf (box);
    if (row == nullptr || row->kind != ControlKind::chooser)
        return;

    getProcessor()->setParameterValueAsGesture (row->parameter, static_cast<float> (box->getSelectedId() - 1));
    // The controls that depend on the algorithm change at once, not when the message comes.
    if (row->parameter == EngineParameter::algorithm)
        updateControls();
}

void OmbrelUI::buttonClicked (juce::Button* button)
{
    pushUndoState();

    const auto* row = rowOf (button);
    if (row == nullptr)
        return;

    // The icon buttons do not toggle themselves: the setting flips and shows on them.
    if (row->id == OmbrelControl::ignoreLevelsButton)
        setValue (ignoreLevelsPropertyId, ! button->getToggleState());
    else if (row->id == OmbrelControl::lockLevelsButton)
        setValue (lockLevelsPropertyId, ! button->getToggleState());
    // Toggle buttons have flipped by now and icon buttons have not: in both cases a switch that
    // shows on asks for 0 (not muted, or a band switched off by a click on its lit switch).
    else if (row->kind == ControlKind::muteSwitch || row->kind == ControlKind::bandSwitch)
        getProcessor()->setParameterValueAsGesture (row->parameter, button->getToggleState() ? 0.0f : 1.0f);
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

const OmbrelControlRow* OmbrelUI::rowOf (const juce::Component* component) const noexcept
{
    const int index = controls.indexOf (component);
    return index < 0 ? nullptr : &ombrelControlRow (static_cast<std::size_t> (index));
}

ui::ProcessorHeaderComponent& OmbrelUI::getHeader() const
{
    return control<ui::ProcessorHeaderComponent> (OmbrelControl::header);
}

ui::LevelMeter& OmbrelUI::getLevelMeter() const
{
    return control<ui::LevelMeter> (OmbrelControl::levelMeter);
}

void OmbrelUI::applyIgnoredParameters()
{
    // Presets, preset navigation and reset then leave the dry and reverb levels alone.
    if (control<juce::Button> (OmbrelControl::ignoreLevelsButton).getToggleState())
        getOmbrelProcessor().setIgnoredParameters (
            { EngineParameter::dryLevel, EngineParameter::dryMute, EngineParameter::reverbLevel });
    else
        getOmbrelProcessor().setIgnoredParameters ({});
}

} // namespace kelm::editor
