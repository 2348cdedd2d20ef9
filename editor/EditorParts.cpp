/*
 * Turns rows of a control table into configured components and sets up the output meter with its
 * axis. makeControl switches on the row's kind, builds the matching component through the helpers
 * above it, connects the listener for that sort of control and hands ownership to the caller.
 * Attaching the header to its editor and preparing the meter are separate steps, because they need
 * objects that a table row does not hold.
 */
#include "editor/EditorParts.h"

#include "EditorResources.h"
#include "editor/EqualizerCurveEditor.h"
#include "editor/ReverbTimeEditor.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "host/editor/ProcessorUI.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "ui/widgets/ProcessorParameterSlider.h"

namespace kelm::editor
{
namespace
{
constexpr juce::uint32 labelEditorTextArgb = 0xff000000;
// An alpha of zero makes this background fully transparent.
constexpr juce::uint32 labelEditorBackgroundArgb = 0x00000000;

constexpr int sliderTextBoxHeight = 20;

constexpr float peakHoldTimeSeconds = 5.0f;
// Shared by the axis and the meter in setUpOutputMeter, so that the printed scale and the bars end
// at the same level.
constexpr float meterScaleBottomDb = -60.0f;
// The leading byte is alpha: 0x10 is 16 of 255, about 6% opaque.
constexpr juce::uint32 meterBackgroundArgb = 0x1000000a;

constexpr float freezeIconPadding = 0.2f;

// Parses the embedded image on each call, so every button owns its own drawable. Returns null for
// ControlIcon::none, which makeControl takes as no icon to set.
std::unique_ptr<juce::Drawable> makeIcon (ControlIcon icon)
{
    using namespace EditorResources;
    const auto fromData = [] (const char* data, int size)
    { return juce::Drawable::createFromImageData (data, static_cast<size_t> (size)); };
    switch (icon)
    {
        case ControlIcon::lowCut: return fromData (band_lowcut_svg, band_lowcut_svgSize);
        case ControlIcon::lowShelf: return fromData (band_lowshelf_svg, band_lowshelf_svgSize);
        case ControlIcon::peak: return fromData (band_peak_svg, band_peak_svgSize);
        case ControlIcon::highShelf: return fromData (band_highshelf_svg, band_highshelf_svgSize);
        case ControlIcon::highCut: return fromData (band_highcut_svg, band_highcut_svgSize);
        case ControlIcon::freeze: return fromData (freeze_svg, freeze_svgSize);
        case ControlIcon::none: break;
    }
    return nullptr;
}

/** The editor header, named "header", not yet tied to its editor. */
std::unique_ptr<ui::ProcessorHeaderComponent> makeHeader()
{
    auto header = std::make_unique<ui::ProcessorHeaderComponent>();
    header->setName ("header");
    return header;
}

/** A read-only label with the translated text in the font, drawn over the editor's background. */
std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text, const juce::Font& font,
                                        int justification)
{
    // Only the text is translated; the component name stays as given, so finding a label by name
    // does not depend on the language.
    auto label = std::make_unique<juce::Label> (name, juce::translate (text));
    label->setFont (font);
    label->setJustificationType (juce::Justification (justification));
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (labelEditorTextArgb));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (labelEditorBackgroundArgb));
    return label;
}

/** A parameter slider with its text box below and the listener (if any) added. Its range is a
    placeholder that the parameter's own replaces when the slider is attached; the skew stays. */
std::unique_ptr<ui::ProcessorParameterSlider> makeParameterSlider (const juce::String& name, const juce::String& tooltip,
                                                                   juce::Slider::SliderStyle style, int textBoxWidth, double skew,
                                                                   juce::Slider::Listener* listener)
{
    auto slider = std::make_unique<ui::ProcessorParameterSlider> (name);
    slider->setTooltip (juce::translate (tooltip));
    slider->setRange (0.0, 100.0, 0.1);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, sliderTextBoxHeight);
    // A factor of 1.0 is the linear default and needs no call. Otherwise false selects a skew that
    // runs from one end of the range to the other, not symmetrically about its middle.
    if (skew != 1.0)
        slider->setSkewFactor (skew, false);
    if (listener != nullptr)
        slider->addListener (listener);
    return slider;
}

// Accepts a null listener, so an editor without buttons of its own can leave that field of
// ControlListeners empty.
void addListener (juce::Button& button, juce::Button::Listener* listener)
{
    if (listener != nullptr)
        button.addListener (listener);
}
} // namespace

namespace EditorParts
{
std::unique_ptr<juce::Component> makeControl (const ControlSpec& row, const ControlListeners& listeners)
{
    std::unique_ptr<juce::Component> made;
    // There is no default case: a new ControlKind needs its own case here, or made stays null and
    // the caller receives no component.
    switch (row.kind)
    {
        case ControlKind::header: made = makeHeader(); break;
        case ControlKind::panel: made = std::make_unique<juce::Component> (row.name); break;
        // The axis, both curves and the meter are built without reading row.name, and the header
        // takes a fixed name, so a name in those rows has no effect here.
        case ControlKind::axis: made = std::make_unique<ui::Axis>(); break;
        case ControlKind::decayCurve: made = std::make_unique<ReverbTimeEditor>(); break;
        case ControlKind::outputCurve: made = std::make_unique<EqualizerCurveEditor>(); break;
        case ControlKind::levelMeter: made = std::make_unique<ui::LevelMeter>(); break;
        case ControlKind::label:
            made = makeLabel (row.name, row.text,
                              juce::Font (row.fontHeight).withTypefaceStyle (row.boldFont ? "Bold" : "Regular"), row.justification);
            break;
        case ControlKind::fader:
        case ControlKind::knob:
        {
            // Faders and knobs differ in nothing but the slider style; text box, skew and listener
            // are handled alike.
            const bool rotary = row.kind == ControlKind::knob;
            made = makeParameterSlider (row.name, row.tooltip,
                                        rotary ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearVertical,
                                        row.textBoxWidth, row.skew, listeners.sliders);
            break;
        }
        case ControlKind::chooser:
        {
            // JUCE reserves item id 0 for no selection, hence the shift by one: three items get
            // ids 1 to 3 for parameter values 0 to 2. With itemCount 0 the loop never reads items,
            // which may then be null.
            auto box = std::make_unique<juce::ComboBox> (row.name);
            box->setTooltip (juce::translate (row.tooltip));
            box->setEditableText (false);
            box->setJustificationType (juce::Justification::centredLeft);
            box->setTextWhenNothingSelected ({});
            box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
            // Item id = parameter value + 1.
            for (int item = 0; item < row.itemCount; ++item)
                box->addItem (juce::translate (row.items[item]), item + 1);
            // Added after the items, so filling the box cannot reach the listener.
            if (listeners.choosers != nullptr)
                box->addListener (listeners.choosers);
            made = std::move (box);
            break;
        }
        case ControlKind::muteSwitch:
        {
            auto button = std::make_unique<juce::ToggleButton> (row.name);
            button->setButtonText ({});
            button->setTooltip (juce::translate (row.tooltip));
            addListener (*button, listeners.buttons);
            made = std::move (button);
            break;
        }
        case ControlKind::bandSwitch:
        // Both kinds are built the same way; what a click does is left to the shared button
        // listener.
        case ControlKind::settingButton:
        {
            auto button = std::make_unique<ui::IconButton> (row.name, juce::translate (row.tooltip));
            const juce::String text (row.text);
            // An empty text bypasses the translation lookup, since there is nothing to look up for
            // an icon without a caption.
            button->setButtonText (text.isEmpty() ? juce::String() : juce::translate (text));
            button->setTooltip (juce::translate (row.tooltip));
            button->setConnectedEdges (row.connectedEdges);
            addListener (*button, listeners.buttons);
            if (auto icon = makeIcon (row.icon))
                button->setIconDrawable (std::move (icon));
            // The freeze icon alone gets extra padding; the band icons keep the button's own.
            if (row.icon == ControlIcon::freeze)
                button->setIconPadding (freezeIconPadding);
            made = std::move (button);
            break;
        }
        case ControlKind::programButton:
        {
            // row.value is not read here: the button reports a click, and whoever handles it has
            // to look up the row to learn which value to set.
            auto button = std::make_unique<juce::TextButton> (row.name);
            button->setTooltip (juce::translate (row.tooltip));
            button->setButtonText (juce::translate (row.text));
            button->setConnectedEdges (row.connectedEdges);
            addListener (*button, listeners.buttons);
            made = std::move (button);
            break;
        }
        case ControlKind::imageButton:
        {
            // Neither images nor a tooltip are set here, so the owner has to supply the images,
            // and row.tooltip is ignored for this kind.
            auto button = std::make_unique<juce::ImageButton> (row.name);
            button->setButtonText (juce::translate (row.text));
            addListener (*button, listeners.buttons);
            made = std::move (button);
            break;
        }
    }
    // The caller becomes the sole owner; listeners are held as plain pointers, so they have to
    // outlive the control or be removed first.
    return made;
}

void attachHeader (ui::ProcessorHeaderComponent& header, kelm::audio::ProcessorUI& editor)
{
    header.setProcessorUI (&editor);
    header.setPresetNavigationVisible (true, 20);
}

void setUpOutputMeter (ui::LevelMeter& meter, ui::Axis& axis, const kelm::audio::SpeakerConfiguration& output)
{
    // The axis spans -60 to 0 dB, the same bottom that setScale gives the meter below; change them
    // together or the bars no longer match the scale.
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
