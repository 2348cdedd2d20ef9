/*
 * Builds the dark palette and the header's fixed shapes once, in the constructor, and then paints
 * editor backgrounds and header bars from them. Drawing reads the base background colour back by
 * id, so the palette has to be complete before anything is painted. The same scale factor goes
 * into the title font and the header's other fonts, and getTitleTextWidth measures with the stored
 * title font. Text in the default sans-serif font gets its glyphs from typefaces embedded in the
 * binary, joined by a second face when the interface language needs one.
 */
#include "ui/theme/DarkTheme.h"

#include "UiResources.h"
#include "ui/theme/LanguageTypeface.h"

#include <cmath>

namespace kelm::ui
{
namespace
{
// The header's label tag (a pentagon pointing right) and the bar beside it.
constexpr float tagBodyWidth = 96.0f;
constexpr float tagTipX = 112.0f;
constexpr float tagHeight = 40.0f;
// Eight pixels right of the tag's tip, so that the title and subtitle clear it.
constexpr int titleLeft = 120;

// The same value as the meter peak colour, but fixed here, so it does not follow the palette. It
// also colours the marker when the header has no accent.
constexpr juce::uint32 subtitleArgb = 0xffffde6f;
} // namespace

DarkTheme::DarkTheme()
{
    setPalette();

    // Laid out in header coordinates from the top left corner; drawHeader fills it as it is,
    // without scaling it to the bar's height.
    tagPath.startNewSubPath (0.0f, tagHeight);
    tagPath.lineTo (tagBodyWidth, tagHeight);
    tagPath.lineTo (tagTipX, tagHeight / 2.0f);
    tagPath.lineTo (tagBodyWidth, 0.0f);
    tagPath.lineTo (0.0f, 0.0f);
    tagPath.closeSubPath();

    // scaleFactor already holds its in-class value when the constructor body runs. A header
    // without a subtitle draws its title in this font, so measured and drawn widths agree; with a
    // subtitle the title is drawn at 20 instead of 24.
    titleFont = juce::Font (24.0f * scaleFactor, juce::Font::bold);
}

DarkTheme::~DarkTheme() = default;

void DarkTheme::setPalette()
{
    // The eight base colours go first: every other colour below is read back from them.
    setColour (foregroundColourId, juce::Colour (0xffc3c6cc));
    setColour (outlineColourId, juce::Colour (0xff000000));
    setColour (highlightColourId, juce::Colour (0xffeeac18));
    setColour (backgroundColourId, juce::Colour (0xff454954));
    setColour (meterBackgroundColourId, juce::Colour (0xff16161c));
    setColour (meterPeakColourId, juce::Colour (0xffffde6f));
    setColour (meterOverloadColourId, juce::Colour (0xffcd5c5c));
    setColour (meterLevelColourId, juce::Colour (0xff40d040));

    // These ids belong to the theme, so the framework has no value for them: read before being
    // set, they would trip a debug assertion and come back black, and the colours derived below
    // would be wrong.
    const auto foreground = findColour (foregroundColourId);
    const auto highlight = findColour (highlightColourId);
    const auto background = findColour (backgroundColourId);
    const auto meterBackground = findColour (meterBackgroundColourId);
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    const auto faintGrey = white.withBrightness (0.3f);

    setColour (axisLineColourId, foreground);
    setColour (axisTextColourId, foreground);
    setColour (curveEditorBackgroundColourId, juce::Colour (0xff232429));
    setColour (curveEditorOutlineColourId, faintGrey);
    setColour (curveEditorGridColourId, faintGrey);
    setColour (curveEditorPointColourId, white);
    setColour (equalizerCurveColourId, white);
    // The cast selects the overload that takes 0 to 255 instead of the float one that takes 0 to
    // 1. Here 38 means about 15 percent opacity.
    setColour (equalizerFillColourId, highlight.withAlpha ((juce::uint8) 38));

    setColour (juce::Label::textColourId, white);
    setColour (juce::Label::backgroundWhenEditingColourId, foreground);
    setColour (juce::Label::textWhenEditingColourId, black);

    setColour (juce::Slider::thumbColourId, foreground);
    setColour (juce::Slider::rotarySliderFillColourId, highlight);
    setColour (juce::Slider::textBoxHighlightColourId, highlight);
    setColour (juce::Slider::textBoxBackgroundColourId, foreground);
    setColour (juce::Slider::textBoxOutlineColourId, foreground.withMultipliedAlpha (0.2f));

    setColour (juce::TextButton::buttonColourId, foreground);
    setColour (juce::TextButton::buttonOnColourId, highlight);

    setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::DrawableButton::backgroundOnColourId, white.withAlpha ((juce::uint8) 26));
    setColour (juce::DrawableButton::textColourId, white);
    setColour (juce::DrawableButton::textColourOnId, white);

    setColour (juce::TextEditor::backgroundColourId, foreground);
    setColour (juce::TextEditor::highlightColourId, highlight);
    setColour (juce::TextEditor::focusedOutlineColourId, highlight);

    setColour (juce::ComboBox::buttonColourId, highlight);
    setColour (juce::ComboBox::backgroundColourId, foreground);

    // Written out although it equals the meter background, as the scroll bar thumb below equals
    // the foreground. A change to either base colour does not reach these two.
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff16161c));
    setColour (juce::ListBox::textColourId, white);

    setColour (juce::ToggleButton::textColourId, white);

    setColour (juce::GroupComponent::outlineColourId, juce::Colour (0x10ffffff));
    setColour (juce::GroupComponent::textColourId, white);

    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::headerTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlight);
    // darker (0.4f) divides each channel by 1.4, so the background's red of 69 becomes 49 and a
    // menu stands out from the panel behind it.
    setColour (juce::PopupMenu::backgroundColourId, background.darker (0.4f));
    setColour (juce::PopupMenu::textColourId, white);

    setColour (juce::Toolbar::backgroundColourId, foreground);
    setColour (juce::Toolbar::buttonMouseOverBackgroundColourId, highlight.withAlpha ((juce::uint8) 153));
    setColour (juce::Toolbar::buttonMouseDownBackgroundColourId, highlight);

    setColour (juce::AlertWindow::backgroundColourId, background);
    setColour (juce::AlertWindow::textColourId, white);

    setColour (juce::DocumentWindow::textColourId, white);

    setColour (juce::ProgressBar::backgroundColourId, background);
    setColour (juce::ProgressBar::foregroundColourId, highlight);

    setColour (juce::TreeView::backgroundColourId, meterBackground);
    setColour (juce::TreeView::linesColourId, foreground);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, highlight);
    setColour (juce::TreeView::selectedItemBackgroundColourId, highlight);

    setColour (juce::TabbedButtonBar::tabOutlineColourId, background.withMultipliedBrightness (0.8f));
    setColour (juce::TabbedButtonBar::tabTextColourId, white);
    setColour (juce::TabbedButtonBar::frontOutlineColourId, highlight);
    setColour (juce::TabbedButtonBar::frontTextColourId, highlight);

    setColour (juce::PropertyComponent::backgroundColourId, background);
    setColour (juce::PropertyComponent::labelTextColourId, white);

    setColour (juce::ScrollBar::backgroundColourId, white.withAlpha ((juce::uint8) 38));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffc3c6cc));

    setColour (juce::ResizableWindow::backgroundColourId, background.darker (0.1f));
}

//==============================================================================
void DarkTheme::drawBackground (juce::Graphics& g, int width, int height)
{
    // Read from the theme itself, as no component is passed in, so a colour set on an editor does
    // not alter its background here.
    const auto background = findColour (backgroundColourId);

    // The gradient starts half-way down, so the upper half is uniform.
    g.setGradientFill (juce::ColourGradient (background.withMultipliedBrightness (0.75f), 0.0f, (float) height / 2.0f,
                                             background.withMultipliedBrightness (0.5f), 0.0f, (float) height, false));
    g.fillRect (0, 0, width, height);
}

void DarkTheme::drawHeader (juce::Graphics& g, int width, int height, int titleRight, const juce::String& title,
                            const juce::String& subtitle, const juce::Colour& accent)
{
    const auto background = findColour (backgroundColourId);
    const auto white = juce::Colours::white;
    const auto h = (float) height;

    // Both gradient points share one x, so the shading runs straight down and the value 288 has no
    // effect on it.
    g.setGradientFill (
        juce::ColourGradient (background, 288.0f, 0.0f, background.withMultipliedBrightness (0.6f), 288.0f, h, false));
    // Starts where the tag's body ends, so the bar shows above and below the pointed tip, which is
    // painted over it next. The last pixel row is left for the line drawn at the end.
    g.fillRect ((int) tagBodyWidth, 0, width - (int) tagBodyWidth, height - 1);

    g.setGradientFill (juce::ColourGradient (white, 64.0f, 0.0f, white.withBrightness (0.8f), 64.0f, h, false));
    g.fillPath (tagPath);

    g.setColour (white);
    g.setFont (titleFont);

    if (subtitle.isEmpty())
    {
        // With no subtitle the title may run to the bar's right end; titleRight limits only the
        // two-line layout.
        g.drawText (title, titleLeft, 0, width - titleLeft, height - 2, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont (juce::Font (20.0f * scaleFactor, juce::Font::bold));
        g.drawText (title, titleLeft, 2, titleRight - titleLeft, height - 6, juce::Justification::topLeft, true);

        // A small triangle pointing right, in front of the subtitle.
        juce::Path marker;
        const auto markerCentreY = h - 12.0f;
        bool first = true;

        // Angles run clockwise from straight up, on a circle of radius 6 around x = 126. 90
        // degrees gives the tip at x = 132, and 210 and 330 give the two left corners at x = 123,
        // about 5.2 below and above the centre.
        for (const auto degrees : { 90.0f, 210.0f, 330.0f })
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto px = 126.0f + 6.0f * std::sin (a);
            const auto py = markerCentreY - 6.0f * std::cos (a);

            if (first)
                marker.startNewSubPath (px, py);
            else
                marker.lineTo (px, py);

            first = false;
        }

        marker.closeSubPath();

        const auto subtitleWidth = titleRight - titleLeft;
        // The indent leaves room for the marker: with titleRight at 300 the subtitle starts at 136
        // and is 164 wide. Capping it at the available width keeps the text width from going
        // negative; with titleRight at 130 it is 0.
        const auto indent = juce::jmin (subtitleWidth, 16);

        g.setColour (juce::Colour (subtitleArgb));
        g.setFont (juce::Font (17.0f * scaleFactor));
        g.drawText (subtitle, titleLeft + indent, 2, subtitleWidth - indent, height - 6, juce::Justification::bottomLeft, true);

        // Without an accent the marker keeps the subtitle's colour, which is still set from the
        // text above.
        if (accent.getAlpha() != 0)
            g.setColour (accent);

        g.fillPath (marker);
    }

    // Painted last and across the full width, so the line also covers the tag's bottom row if the
    // tag reaches that far.
    g.setColour (background.withMultipliedBrightness (0.9f));
    g.fillRect (0, height - 1, width, 1);
}

juce::Colour DarkTheme::getShadowColour()
{
    return juce::Colour (0x32000000);
}

float DarkTheme::getTitleTextWidth (const juce::String& text)
{
    return titleFont.getStringWidthFloat (text);
}

float DarkTheme::getScaleFactor()
{
    return scaleFactor;
}

float DarkTheme::getCurveThickness()
{
    return 1.5f;
}

// Alpha is scaled, not replaced, so a base that is already translucent gives fainter results. base
// is a copy, so a caller may pass the same variable as base and stroke without changing the fill.
void DarkTheme::getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill)
{
    stroke = base.withMultipliedAlpha (0.5f);
    fill = base.withMultipliedAlpha (0.2f);
}

//==============================================================================
juce::Typeface::Ptr DarkTheme::getTypefaceForFont (const juce::Font& font)
{
    // Matches the framework's placeholder name for its default sans-serif font, so a font that
    // names a specific face goes to the base class.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        // A substring test, so that a style such as "Bold Italic" also selects the bold data.
        const bool bold = font.getTypefaceStyle().contains ("Bold");
        auto roboto = bold ? juce::Typeface::createSystemTypefaceFor (UiResources::RobotoBold_ttf,
                                                                      (size_t) UiResources::RobotoBold_ttfSize)
                           : juce::Typeface::createSystemTypefaceFor (UiResources::RobotoRegular_ttf,
                                                                      (size_t) UiResources::RobotoRegular_ttfSize);

        // Roboto has no CJK glyphs: those interface languages draw them in a system face that has
        // them, and everything else in Roboto, as in English.
        if (auto face = makeLanguageTypeface (bold))
            return makeScriptSplitTypeface (std::move (roboto), std::move (face));
        // Reached only when there is no language face; roboto is moved from solely on the path
        // that has already returned.
        return roboto;
    }

    return BaseTheme::getTypefaceForFont (font);
}

} // namespace kelm::ui
