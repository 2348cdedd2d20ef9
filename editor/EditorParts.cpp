#include "editor/EditorParts.h"

#include "framework/speakers/SpeakerConfiguration.h"
#include "host/editor/ProcessorUI.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

namespace kelm::editor
{
namespace
{
constexpr juce::uint32 labelEditorTextArgb = 0xff000000;
constexpr juce::uint32 labelEditorBackgroundArgb = 0x00000000;

constexpr int sliderTextBoxHeight = 20;

constexpr float peakHoldTimeSeconds = 5.0f;
constexpr float meterScaleBottomDb = -60.0f;
constexpr juce::uint32 meterBackgroundArgb = 0x1000000a;
} // namespace

namespace EditorParts
{
std::unique_ptr<ui::ProcessorHeaderComponent> makeHeader()
{
    auto header = std::make_unique<ui::ProcessorHeaderComponent>();
    header->setName ("header");
    return header;
}

void attachHeader (ui::ProcessorHeaderComponent& header, kelm::audio::ProcessorUI& editor)
{
    header.setProcessorUI (&editor);
    header.setPresetNavigationVisible (true, 20);
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text, const juce::Font& font,
                                        int justification)
{
    auto label = std::make_unique<juce::Label> (name, juce::translate (text));
    label->setFont (font);
    label->setJustificationType (juce::Justification (justification));
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (labelEditorTextArgb));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (labelEditorBackgroundArgb));
    return label;
}

std::unique_ptr<ui::ProcessorParameterSlider> makeParameterSlider (const juce::String& name,
                                                                   const juce::String& tooltip,
                                                                   juce::Slider::SliderStyle style, int textBoxWidth,
                                                                   double skew, juce::Slider::Listener& listener)
{
    auto slider = std::make_unique<ui::ProcessorParameterSlider> (name);
    slider->setTooltip (juce::translate (tooltip));
    slider->setRange (0.0, 100.0, 0.1);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, sliderTextBoxHeight);
    if (skew != 1.0)
        slider->setSkewFactor (skew, false);
    slider->addListener (&listener);
    return slider;
}

void setUpOutputMeter (ui::LevelMeter& meter, ui::Axis& axis, const kelm::audio::SpeakerConfiguration& output)
{
    axis.setRange (meterScaleBottomDb, 0.0);
    axis.setTitle (juce::translate ("Output level (dB)"));

    // Only the bars: the level axis beside the meter is its scale.
    meter.setScaleHidden (true);
    meter.setPeakHoldTime (peakHoldTimeSeconds);
    meter.setColour (ui::BaseTheme::meterBackgroundColourId, juce::Colour (meterBackgroundArgb));
    meter.prepare (output);
    meter.setScale (ui::LevelMeter::digitalFullScale, meterScaleBottomDb, meterScaleBottomDb);
    // Sample peaks: no converter is in use once the engine starts writing.
    meter.setTruePeakOversampling (1);
}
} // namespace EditorParts

} // namespace kelm::editor
