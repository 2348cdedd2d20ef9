#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelm::ui
{

/** The typeface for the themes' default sans-serif text where their embedded Roboto lacks the
    script of the current interface language (Japanese, Simplified and Traditional Chinese): the
    system's sans-serif face for that language, regular or bold. Null for the other languages, and
    when no installed face covers the language (the text then falls back to Roboto, as before).

    Called by a theme when the framework's typeface cache has no face for a font; reads a font
    file of several megabytes, so the result is worth that cache. Message thread; allocates. */
juce::Typeface::Ptr makeLanguageTypeface (bool bold);

/** A typeface that draws each character in latinFace, save those of the scripts it lacks, from
    U+2E80 on (CJK ideographs and punctuation, kana, Hangul, full-width forms), which it draws in
    languageFace. So Latin text (program names, values, numbers) keeps the size and weight it has
    in English, beside text in the language's own face. The line metrics are languageFace's, so
    that lines of the language's text stand as they do in that face alone. Both faces must number
    their glyphs by character, as the framework's typefaces made from font data do. */
juce::Typeface::Ptr makeScriptSplitTypeface (juce::Typeface::Ptr latinFace, juce::Typeface::Ptr languageFace);

/** Makes the first face of a font collection (a "ttcf" file) the one at the index by swapping
    their entries in the collection's header; the faces' tables are addressed from the start of
    the data, so they stay valid. False, with the data unchanged, when it is no collection or has
    no such face. The framework reads only the first face of a collection given as data. */
bool moveCollectionFaceToFront (juce::MemoryBlock& collection, int faceIndex);

} // namespace kelm::ui
