#pragma once

#include "ui/theme/BaseTheme.h"

namespace kelm::ui
{

/** The theme of every editor: a dark grey palette with an amber highlight, flat shaded fills
    in place of the framework's glass look, icon-font glyphs for toggles, scrollbar buttons and
    window buttons, and the embedded Roboto typefaces for all default text.

    One instance is shared by every plug-in instance of a module (the host adapter owns it and
    makes it the default look-and-feel while editors are open). Construction sets the whole
    palette and nothing changes afterwards, so drawing needs no lock. It may be constructed and
    destroyed any number of times. Drawing runs on the message thread only.

    The palette, background, header and fonts are in DarkTheme.cpp; the widget drawing is in
    DarkThemeWidgets.cpp. */
class DarkTheme : public BaseTheme
{
public:
    DarkTheme();
    ~DarkTheme() override;

    //==============================================================================
    // Theme operations
    void drawBackground (juce::Graphics& g, int width, int height) override;
    void drawHeader (juce::Graphics& g, int width, int height, int titleRight, const juce::String& title,
                     const juce::String& subtitle, const juce::Colour& accent) override;
    juce::Colour getShadowColour() override;
    float getTitleTextWidth (const juce::String& text) override;
    float getScaleFactor() override;
    float getCurveThickness() override;
    void getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill) override;

    /** Roboto Bold or Regular (from the embedded data) for the default sans-serif font, or a
        system face with the glyphs of a Japanese or Chinese interface language; every other
        font as the framework resolves it. Made anew on each call: the framework's
        typeface cache keeps the result, so this runs once per distinct font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    //==============================================================================
    // Buttons
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Sliders
    int getSliderThumbRadius (juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                     float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    // Combo boxes
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;

    // Popup menus and menu bars
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBar) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    int getDefaultMenuBarHeight() override;
    void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;

    // Scrollbars
    bool areScrollbarButtonsVisible() override;
    int getDefaultScrollbarWidth() override;
    void drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& scrollbar, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    // Labels and group boxes
    juce::Font getLabelFont (juce::Label& label) override;
    void drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                    const juce::Justification& position, juce::GroupComponent& group) override;

    // Tables, toolbars, progress bars
    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;
    void paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;

    // Windows
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    /** Flat icon buttons for close (4), minimise (1) and maximise (2); null for other types.
        The caller owns the button. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

private:
    void setPalette();

    float baseFontSize = 14.0f; ///< toggle and group-box fonts derive from it
    float scaleFactor = 1.0f;   ///< multiplies every font height the theme chooses
    juce::Font titleFont;       ///< header titles
    juce::Path tagPath;         ///< label tag at the left end of the header bar

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkTheme)
};

} // namespace kelm::ui
