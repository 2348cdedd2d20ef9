#include "editor/OmbrelBasicUI.h"

#include "EditorResources.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "platform/system/DesktopOpener.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <cmath>
#include <stdexcept>

using kelm::audio::OmbrelBasicProcessor;

namespace
{
using ReverbProgram = OmbrelBasicProcessor::ReverbProgram;

constexpr int programButtonY = 56;
constexpr int programButtonWidth = 120;
constexpr int programButtonHeight = 28;

constexpr int editorHeaderHeight = 48; // taller than the base's header over the preferences page
constexpr float peakHoldTimeSeconds = 5.0f;
constexpr float meterScaleBottomDb = -60.0f;
constexpr juce::uint32 meterBackgroundArgb = 0x1000000a;
constexpr juce::uint32 labelEditorTextArgb = 0xff000000;
constexpr juce::uint32 labelEditorBackgroundArgb = 0x00000000;

constexpr const char* awardTooltip =
    "Ombrel Dizez 2 is based on Ombrel 2, which was nominated for an award in the audio software category. "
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
    header = std::make_unique<ProcessorHeaderComponent>();
    addAndMakeVisible (*header);
    header->setName ("header");

    using Edges = juce::Button::ConnectedEdgeFlags;
    hallButton = makeProgramButton ("Hall", "Click to use a concert hall reverb simulation", 256,
                                    Edges::ConnectedOnLeft | Edges::ConnectedOnRight);
    plateButton = makeProgramButton ("Plate", "Click to use a mechanical plate reverb simulation", 16,
                                     Edges::ConnectedOnRight);
    roomButton = makeProgramButton ("Room", "Click to use a room reverb simulation", 136,
                                    Edges::ConnectedOnLeft | Edges::ConnectedOnRight);

    mixKnob = std::make_unique<ProcessorParameterSlider> ("Mix");
    addAndMakeVisible (*mixKnob);
    mixKnob->setTooltip (juce::translate ("The reverb mix in percent from dry at 0% to all wet at 100%"));
    mixKnob->setRange (0.0, 100.0, 0.1);
    mixKnob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    mixKnob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    mixKnob->addListener (this);
    mixKnob->setBounds (88, 136, 332, 304);

    mixLabel = makeLabel ("new label", "Reverb mix (%)", 20.0f, juce::Justification::centred, { 88, 104, 332, 24 });

    levelMeter = std::make_unique<LevelMeter>();
    addAndMakeVisible (*levelMeter);
    levelMeter->setName ("levelMeter");

    levelAxis = std::make_unique<Axis>();
    addAndMakeVisible (*levelAxis);
    levelAxis->setName ("levelAxis");

    dryLabel = makeLabel ("dryLabel", "Dry", 15.0f, juce::Justification::centredRight, { 96, 392, 72, 24 });
    wetLabel = makeLabel ("dryLabel", "Wet", 15.0f, juce::Justification::centredLeft, { 344, 392, 72, 24 });

    lushHallButton = makeProgramButton ("Lush hall", "Click to use a dreamy phantasy hall reverb simulation", 376,
                                        Edges::ConnectedOnLeft);

    imageButton = std::make_unique<juce::ImageButton> ("awardButton");
    addAndMakeVisible (*imageButton);
    imageButton->setButtonText (juce::translate ("new button"));
    imageButton->addListener (this);
    setUpImageButton (loadImage (EditorResources::badge_png, EditorResources::badge_pngSize));
    imageButton->setBounds (400, 336, 96, 96);

    header->setProcessorUI (this);
    header->setPresetNavigationVisible (true, 20);

    setSize (editorWidth, editorHeight);

    levelAxis->setRange (meterScaleBottomDb, 0.0);
    levelAxis->setTitle (juce::translate ("Output level (dB)"));

    setUpLevelMeter();

    header->setPresetNavigationVisible (false, 0);

    // From here on every rendered block reaches the meter, which is prepared by now.
    processor->addAudioWriter (levelMeter.get());

    // The image is chosen once, when the editor is built.
    if (offersUpgrade (juce::Time::currentTimeMillis()))
    {
        setUpImageButton (loadImage (EditorResources::upgrade_png, EditorResources::upgrade_pngSize));
        imageButton->setTooltip (juce::translate (upgradeTooltip));
    }
    else
    {
        imageButton->setTooltip (juce::translate (awardTooltip));
    }

    ioConfigurationChanged (processor->getInputConfiguration(), processor->getOutputConfiguration());

    disableResizing();
}

OmbrelBasicUI::~OmbrelBasicUI()
{
    // The engine must not hand another block to the meter once it starts going.
    if (auto* basicProcessor = dynamic_cast<OmbrelBasicProcessor*> (getProcessor()))
        basicProcessor->removeAudioWriter (levelMeter.get());

    header.reset();
    hallButton.reset();
    plateButton.reset();
    roomButton.reset();
    mixKnob.reset();
    mixLabel.reset();
    levelMeter.reset();
    levelAxis.reset();
    dryLabel.reset();
    wetLabel.reset();
    lushHallButton.reset();
    imageButton.reset();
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

    const auto reflect = [program] (juce::TextButton& button, ReverbProgram buttonProgram) {
        button.setToggleState (program == static_cast<float> (buttonProgram), juce::dontSendNotification);
    };
    reflect (*roomButton, ReverbProgram::room);
    reflect (*plateButton, ReverbProgram::plate);
    reflect (*hallButton, ReverbProgram::hall);
    reflect (*lushHallButton, ReverbProgram::lushHall);

    mixKnob->attachToParameter (processor, OmbrelBasicProcessor::mixParameterIndex);
}

void OmbrelBasicUI::ioConfigurationChanged (const kelm::audio::SpeakerConfiguration&,
                                            const kelm::audio::SpeakerConfiguration& output)
{
    levelMeter->prepare (output);
}

void OmbrelBasicUI::paint (juce::Graphics& g)
{
    paintBackground (g, getWidth(), getHeight());
}

void OmbrelBasicUI::resized()
{
    ProcessorUI::resized();

    // The base may lay out before the children exist.
    if (levelAxis == nullptr)
        return;

    const int width = getWidth();
    const int height = getHeight();
    header->setBounds (0, 0, width, editorHeaderHeight);
    levelMeter->setBounds (57, 111, 24, height - 151);
    levelAxis->setBounds (14, 95, 44, height - 119);
}

//==============================================================================
void OmbrelBasicUI::buttonClicked (juce::Button* button)
{
    auto& processor = getBasicProcessor();
    processor.pushUndoState();

    // Programs are set outside a gesture: the host is not told of them.
    const auto setProgram = [&processor] (ReverbProgram program) {
        processor.setParameterValue (OmbrelBasicProcessor::programParameterIndex, static_cast<float> (program), nullptr,
                                     true);
    };

    if (button == hallButton.get())
        setProgram (ReverbProgram::hall);
    else if (button == plateButton.get())
        setProgram (ReverbProgram::plate);
    else if (button == roomButton.get())
        setProgram (ReverbProgram::room);
    else if (button == lushHallButton.get())
        setProgram (ReverbProgram::lushHall);
    else if (button == imageButton.get())
        openWebPage (juce::translate (getUpgradePageAddress()));
}

void OmbrelBasicUI::sliderDragStarted (juce::Slider*)
{
    getBasicProcessor().pushUndoState();
}

juce::TextButton& OmbrelBasicUI::getProgramButton (int program) const
{
    switch (static_cast<ReverbProgram> (program))
    {
        case ReverbProgram::plate: return *plateButton;
        case ReverbProgram::room: return *roomButton;
        case ReverbProgram::hall: return *hallButton;
        case ReverbProgram::lushHall: return *lushHallButton;
    }
    throw std::out_of_range ("Program");
}

juce::String OmbrelBasicUI::getUpgradePageAddress()
{
    return juce::String (ProcessorHeaderComponent::makerWebAddress) + upgradePagePath;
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

std::unique_ptr<juce::TextButton> OmbrelBasicUI::makeProgramButton (const juce::String& text,
                                                                    const juce::String& tooltip, int x,
                                                                    int connectedEdges)
{
    auto button = std::make_unique<juce::TextButton> ("Program");
    addAndMakeVisible (*button);
    button->setTooltip (juce::translate (tooltip));
    button->setButtonText (juce::translate (text));
    button->setConnectedEdges (connectedEdges);
    button->addListener (this);
    button->setBounds (x, programButtonY, programButtonWidth, programButtonHeight);
    return button;
}

std::unique_ptr<juce::Label> OmbrelBasicUI::makeLabel (const juce::String& name, const juce::String& text,
                                                       float fontHeight, int justification,
                                                       juce::Rectangle<int> bounds)
{
    auto label = std::make_unique<juce::Label> (name, juce::translate (text));
    addAndMakeVisible (*label);
    label->setFont (juce::Font (fontHeight).withTypefaceStyle ("Bold"));
    label->setJustificationType (juce::Justification (justification));
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (labelEditorTextArgb));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (labelEditorBackgroundArgb));
    label->setBounds (bounds);
    return label;
}

void OmbrelBasicUI::setUpImageButton (const juce::Image& image)
{
    // Over and down draw the normal image under a light or dark veil.
    imageButton->setImages (false, true, true,
                            image, 1.0f, juce::Colour (0x00000000),
                            {}, 1.0f, juce::Colour (0x20ffffff),
                            {}, 1.0f, juce::Colour (0x20000000),
                            0.0f);
}

void OmbrelBasicUI::setUpLevelMeter()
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
