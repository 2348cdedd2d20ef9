#pragma once

#include "ui/theme/BaseTheme.h"

#include <memory>

namespace kelm::ui
{

/** The light theme of the about box: a white palette with a chocolate accent, a tiled
    brushed-steel background, a header with a drawn wave motif, and "steel" button backgrounds
    shaded by two crossing gradients.

    Each about box owns its own instance, so the box looks the same whatever theme the editor
    uses. Construction sets the whole palette and loads the built-in artwork; nothing changes
    afterwards. Message thread only. */
class SteelTheme : public BaseTheme
{
public:
    SteelTheme();
    ~SteelTheme() override;

    //==============================================================================
    // Theme operations
    void drawBackground (juce::Graphics& g, int width, int height) override;

    /** White bar, the wave motif and the title; subtitle, title limit and accent are not used. */
    void drawHeader (juce::Graphics& g, int width, int height, int titleRight, const juce::String& title,
                     const juce::String& subtitle, const juce::Colour& accent) override;
    float getTitleTextWidth (const juce::String& text) override;
    float getCurveThickness() override;
    void getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill) override;

    //==============================================================================
    /** Steel shading: full colour towards the bottom and right edges, mirrored to the top and
        left edges while the button is pressed. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The background texture (350 x 350), from the framework's image cache; invalid only when the
        built-in data could not be decoded, in which case the background is plain white. */
    const juce::Image& getBackgroundTile() const noexcept { return backgroundTile; }

private:
    void setPalette();

    juce::Font titleFont;                          ///< header title, bold 24
    juce::Image backgroundTile;                    ///< brushed-steel texture, tiled from (0, 0)
    std::unique_ptr<juce::Drawable> headerDrawing; ///< wave motif behind the header title

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SteelTheme)
};

} // namespace kelm::ui
