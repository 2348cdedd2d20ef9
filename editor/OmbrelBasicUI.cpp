#include "editor/OmbrelBasicUI.h"

#include "EditorResources.h"
#include "editor/EditorParts.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "platform/system/DesktopOpener.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <cmath>
#include <stdexcept>

namespace kelm::editor
{

using kelm::audio::OmbrelBasicProcessor;

namespace
{
constexpr const char* awardTooltip = "Ombrel Dizez 2 is based on Ombrel 2, which was nominated for an award in the audio software category. "
                                     "Click here to vote for it!";
constexpr const char* upgradeTooltip = "Click here to learn more about the full version of Ombrel 2 and how to upgrade";

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

//==============================================================================
OmbrelBasicUI::OmbrelBasicUI (OmbrelBasicProcessor* processor) : ProcessorUI (processor)
{
    for (std::size_t index = 0; index < basicControlCount; ++index)
    {
        const auto& row = basicControlRow (index);
        controls.add (EditorParts::makeControl (row, { this, this, nullptr }), row.name, *this);
    }

    // An undo step for each edit of the knob that changes "Mix", made before the change: a press
    // or a double-click's first click that changes nothing is none.
    getMixKnob().onEditStart = [this] { getBasicProcessor().pushUndoState(); };

    setUpImageButton (loadImage (EditorResources::badge_png, EditorResources::badge_pngSize));

    EditorParts::attachHeader (getHeader(), *this);

    setSize (editorWidth, editorHeight);

    EditorParts::setUpOutputMeter (getLevelMeter(), getLevelAxis(), processor->getOutputConfiguration());

    getHeader().setPresetNavigationVisible (false, 0);

    // From here on every rendered block reaches the meter, which is prepared by now.
    processor->addAudioWriter (&getLevelMeter());

    // The image is chosen once, when the editor is built.
    if (offersUpgrade (juce::Time::currentTimeMillis()))
    {
        setUpImageButton (loadImage (EditorResources::upgrade_png, EditorResources::upgrade_pngSize));
        getImageButton().setTooltip (juce::translate (upgradeTooltip));
    }
    else
    {
        getImageButton().setTooltip (juce::translate (awardTooltip));
    }

    ioConfigurationChanged (processor->getInputConfiguration(), processor->getOutputConfiguration());

    disableResizing();
}

OmbrelBasicUI::~OmbrelBasicUI()
{
    // The configuration callback prepares the meter: no notification may reach it from here on.
    stopListening();

    // The engine must not hand another block to the meter once it starts going.
    if (auto* basicProcessor = dynamic_cast<OmbrelBasicProcessor*> (getProcessor()))
        basicProcessor->removeAudioWriter (&getLevelMeter());
}

bool OmbrelBasicUI::offersUpgrade (juce::int64 nowMilliseconds)
{
    const juce::Time reference (2020, 0, 1, 0, 0, 0, 0, true);
    const double elapsedDays = static_cast<double> (nowMilliseconds - reference.toMilliseconds()) * 0.001 / 86400.0;
    return elapsedDays > 0.0;
}

//==============================================================================
void OmbrelBasicUI::updateControls()
{
    auto* processor = getProcessor();
    const auto program = std::nearbyint (processor->getParameterValue (OmbrelBasicProcessor::programParameterIndex));

    for (std::size_t index = 0; index < basicControlCount; ++index)
    {
        const auto& row = basicControlRow (index);
        if (row.kind == ControlKind::programButton)
            control<juce::Button> (row.id).setToggleState (program == static_cast<float> (row.value), juce::dontSendNotification);
        else if (row.kind == ControlKind::knob)
            control<ui::ProcessorParameterSlider> (row.id).attachToParameter (processor, row.parameter);
    }
}

void OmbrelBasicUI::ioConfigurationChanged (const kelm::audio::SpeakerConfiguration&,
                                            const kelm::audio::SpeakerConfiguration& output)
{
    getLevelMeter().prepare (output);
}

void OmbrelBasicUI::paint (juce::Graphics& g)
{
    paintBackground (g, getWidth(), getHeight());
}

void OmbrelBasicUI::resized()
{
    ProcessorUI::resized();

    // The base may lay out before the children exist.
    if (controls.size() < basicControlCount)
        return;

    const LayoutFrame frame { getWidth(), getHeight() };
    for (std::size_t index = 0; index < basicControlCount; ++index)
        controls.get<juce::Component> (index).setBounds (frame.resolve (basicControlRow (index).bounds));
}

//==============================================================================
void OmbrelBasicUI::buttonClicked (juce::Button* button)
{
    const int index = controls.indexOf (button);
    if (index < 0)
        return;
    const auto& row = basicControlRow (static_cast<std::size_t> (index));

    // Only a change of the settings is an undo step: the picture's page, opened or not, and the
    // program already in force change nothing.
    if (row.kind == ControlKind::programButton)
    {
        auto& processor = getBasicProcessor();
        const auto program = static_cast<float> (row.value);
        if (processor.getParameterValue (OmbrelBasicProcessor::programParameterIndex) == program)
            return;
        processor.pushUndoState();
        // Programs are set outside a gesture: the host is not told of them.
        processor.setParameterValue (OmbrelBasicProcessor::programParameterIndex, program, nullptr, true);
    }
    else if (row.kind == ControlKind::imageButton)
        openWebPage (juce::translate (getUpgradePageAddress()));
}

juce::TextButton& OmbrelBasicUI::getProgramButton (int program) const
{
    for (std::size_t index = 0; index < basicControlCount; ++index)
    {
        const auto& row = basicControlRow (index);
        if (row.kind == ControlKind::programButton && row.value == program)
            return control<juce::TextButton> (row.id);
    }
    throw std::out_of_range ("Program");
}

ui::ProcessorParameterSlider& OmbrelBasicUI::getMixKnob() const
{
    return control<ui::ProcessorParameterSlider> (BasicControl::mixKnob);
}

ui::LevelMeter& OmbrelBasicUI::getLevelMeter() const
{
    return control<ui::LevelMeter> (BasicControl::levelMeter);
}

ui::Axis& OmbrelBasicUI::getLevelAxis() const
{
    return control<ui::Axis> (BasicControl::levelAxis);
}

ui::ProcessorHeaderComponent& OmbrelBasicUI::getHeader() const
{
    return control<ui::ProcessorHeaderComponent> (BasicControl::header);
}

juce::String OmbrelBasicUI::getUpgradePageAddress()
{
    return juce::String (ui::ProcessorHeaderComponent::makerWebAddress) + upgradePagePath;
}

void OmbrelBasicUI::openWebPage (const juce::String& address)
{
    // The page is a courtesy: a missing browser is not worth a message.
    kelm::platform::openWebPage (address.toStdString());
}

//==============================================================================
OmbrelBasicProcessor& OmbrelBasicUI::getBasicProcessor() const
{
    // The constructor takes only the product processor.
    return *static_cast<OmbrelBasicProcessor*> (getProcessor());
}

void OmbrelBasicUI::setUpImageButton (const juce::Image& image)
{
    // Over and down draw the normal image under a light or dark veil.
    getImageButton().setImages (false, true, true, image, 1.0f, juce::Colour (0x00000000), {}, 1.0f, juce::Colour (0x20ffffff),
                                {}, 1.0f, juce::Colour (0x20000000), 0.0f);
}

} // namespace kelm::editor
