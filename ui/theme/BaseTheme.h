#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::ui
{

/** The theme interface that every editor draws through: the framework's look-and-feel plus a
    few operations of its own (editor background, header bar, metrics and curve colours) and a
    block of colour ids next to the framework's.

    Components never hold a concrete theme. One that needs a theme operation casts its current
    look-and-feel to BaseTheme and keeps its own fallback for any other look-and-feel. Colours are
    read by id through Component::findColour, so a colour set on a component overrides the
    theme's for that component only.

    Message thread only. A theme holds no data of its own here; derived themes set their colours
    in their constructors and never change afterwards. */
class BaseTheme : public juce::LookAndFeel_V3
{
public:
    /** The theme's own colour ids, in the framework's colour-id scheme. */
    enum ColourIds
    {
        foregroundColourId = 0x2001000, ///< text and symbols
        outlineColourId = 0x2001001,    ///< outlines and glyphs on light fills
        highlightColourId = 0x2001002,  ///< accent: switched-on, active and pressed states
        backgroundColourId = 0x2001003, ///< panel background (editor, header bar)
        meterBackgroundColourId = 0x2001004,
        meterPeakColourId = 0x2001005,
        meterOverloadColourId = 0x2001006,
        meterLevelColourId = 0x2001007,

        axisLineColourId = 0x2001100,
        axisTextColourId = 0x2001101,

        curveEditorBackgroundColourId = 0x2001300,
        curveEditorOutlineColourId = 0x2001301,
        curveEditorGridColourId = 0x2001302,
        curveEditorPointColourId = 0x2001303,

        equalizerCurveColourId = 0x2001400, ///< summed equaliser response
        equalizerFillColourId = 0x2001401   ///< fill under the summed response
    };

    BaseTheme() = default;

    /** A theme deleted while it is still the framework's default look-and-feel stops being the
        default first, so nothing is left drawing through a dead theme. */
    ~BaseTheme() override;

    //==============================================================================
    /** Fills an editor's whole area (0, 0, width, height). */
    virtual void drawBackground (juce::Graphics& g, int width, int height) = 0;

    /** Draws the editor header bar. titleRight is the x where the title area ends; subtitle may
        be empty; a fully transparent accent means "no accent". */
    virtual void drawHeader (juce::Graphics& g, int width, int height, int titleRight, const juce::String& title,
                             const juce::String& subtitle, const juce::Colour& accent) = 0;

    /** Colour of the inner shadows that some components draw; fully transparent means none. */
    virtual juce::Colour getShadowColour();

    /** Width of text in the header's title font. */
    virtual float getTitleTextWidth (const juce::String& text) = 0;

    /** Factor applied to every font height that the theme chooses. */
    virtual float getScaleFactor();

    /** Line thickness for response curves. */
    virtual float getCurveThickness() = 0;

    /** Stroke and fill colours for a curve drawn in the base colour. */
    virtual void getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill) = 0;

    /** A message box: background, the icon inside the column that the framework leaves left of
        the text (the framework's own drawing makes it 130 pixels, cut by the box's left edge and
        running under the title), the title and message, and the outline. */
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    /** The width of the column left of a message box's text that the framework keeps for the icon. */
    static constexpr int alertIconColumnWidth = 80;

    /** Where drawAlertBox draws the icon of a box whose text area is textArea: a square of up to
        48 pixels inside the icon column, level with the title. */
    static juce::Rectangle<int> getAlertIconArea (const juce::Rectangle<int>& textArea);

protected:
    /** A button's body: the rounded rectangle its background fills and its outline strokes. The
        outline is thinner on a disabled button and thicker while it is hovered or pressed; the body
        is inset by half of it, except that connected edges run to the border, their corners square,
        so that a row of buttons reads as one strip. */
    struct ButtonBody
    {
        float outlineThickness;
        juce::Rectangle<float> area;
        juce::Path shape;
    };

    static ButtonBody makeButtonBody (const juce::Button& button, bool highlighted, bool down, float cornerSize);

private:
    JUCE_DECLARE_NON_COPYABLE (BaseTheme)
};

} // namespace kelm::ui
