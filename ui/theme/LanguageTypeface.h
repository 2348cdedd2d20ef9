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

/** Makes the first face of a font collection (a "ttcf" file) the one at the index by swapping
    their entries in the collection's header; the faces' tables are addressed from the start of
    the data, so they stay valid. False, with the data unchanged, when it is no collection or has
    no such face. The framework reads only the first face of a collection given as data. */
bool moveCollectionFaceToFront (juce::MemoryBlock& collection, int faceIndex);

} // namespace kelm::ui
