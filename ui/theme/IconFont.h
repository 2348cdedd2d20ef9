#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelm::ui
{

/** The module's icon font: FontAwesome 4.7, built into the program.

    iconFontTypeface() makes the typeface from the embedded font data on its first call and
    returns the same typeface afterwards; module start-up calls it once at its documented place
    so that it exists before any editor. releaseIconFontTypeface() drops the module's reference at
    unload (fonts still holding the typeface keep it alive until they go). Message thread or
    module load/unload only: neither function locks.

    Fonts are built as juce::Font (iconFontTypeface()) and then given a height. */
juce::Typeface::Ptr iconFontTypeface();

void releaseIconFontTypeface();

/** Code points of the icon-font glyphs the editors use, named after the font's own glyphs. */
namespace IconGlyph
{
constexpr juce::juce_wchar off = 0xf011; ///< power symbol: toggle without text
constexpr juce::juce_wchar caret_up = 0xf0d8;
constexpr juce::juce_wchar caret_right = 0xf0da;
constexpr juce::juce_wchar caret_down = 0xf0d7;
constexpr juce::juce_wchar caret_left = 0xf0d9;
constexpr juce::juce_wchar remove = 0xf00d;      ///< window close
constexpr juce::juce_wchar minus = 0xf068;       ///< window minimise
constexpr juce::juce_wchar check_empty = 0xf096; ///< window maximise
constexpr juce::juce_wchar arrow_left = 0xf060;
constexpr juce::juce_wchar arrow_right = 0xf061;
constexpr juce::juce_wchar chevron_left = 0xf053;
constexpr juce::juce_wchar chevron_right = 0xf054;
constexpr juce::juce_wchar search = 0xf002;
constexpr juce::juce_wchar lock = 0xf023;
constexpr juce::juce_wchar wrench = 0xf0ad;
} // namespace IconGlyph

/** The glyph string of one icon-font code point (its UTF-8 encoding, three bytes). */
juce::String iconGlyphText (juce::juce_wchar codePoint);

} // namespace kelm::ui
