/*
 * Builds one shared typeface from the embedded font data on first request and hands it to later
 * callers; releasing empties the holder, so a request after that would build the typeface again.
 */
#include "ui/theme/IconFont.h"

#include "UiResources.h"

namespace kelm::ui
{
namespace
{
juce::Typeface::Ptr& iconFontHolder()
{
    static juce::Typeface::Ptr typeface;
    return typeface;
}
} // namespace

juce::Typeface::Ptr iconFontTypeface()
{
    auto& typeface = iconFontHolder();

    if (typeface == nullptr)
        typeface = juce::Typeface::createSystemTypefaceFor (UiResources::fontawesomewebfont_ttf,
                                                            (size_t) UiResources::fontawesomewebfont_ttfSize);
    return typeface;
}

void releaseIconFontTypeface()
{
    iconFontHolder() = nullptr;
}

juce::String iconGlyphText (juce::juce_wchar codePoint)
{
    return juce::String::charToString (codePoint);
}

} // namespace kelm::ui
