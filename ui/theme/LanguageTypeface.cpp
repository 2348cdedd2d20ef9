/*
 * Finds a typeface for interface languages whose script the Latin face lacks, and can join such a
 * face with a Latin one. makeLanguageTypeface turns the interface language into a font language,
 * asks the platform for an installed face and loads its file, first moving the wanted face of a
 * collection to the front. ScriptSplitTypeface lays out and draws text with two faces; both steps
 * choose the face through isLanguageScript, so a glyph is drawn by the face that measured it.
 */
#include "ui/theme/LanguageTypeface.h"

#include "framework/properties/UILanguage.h"
#include "platform/system/LanguageFont.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelm::ui
{
namespace
{
constexpr std::size_t collectionHeaderBytes = 12; // tag, version, face count
constexpr std::size_t collectionEntryBytes = 4;   // offset of one face's table directory

/** The font configuration's language tag for an interface language Roboto cannot show. */
const char* fontLanguageFor (const std::string& languageCode)
{
    if (languageCode == "jp")
        return "ja";
    if (languageCode == "zh-hans")
        return "zh-cn";
    if (languageCode == "zh-hant")
        return "zh-tw";
    // Null tells makeLanguageTypeface to stop before it searches for or loads a font.
    return nullptr;
}
/** The first character of the scripts that the interface's Latin face lacks. */
constexpr juce::juce_wchar firstLanguageScriptCharacter = 0x2E80;

bool isLanguageScript (juce::juce_wchar c)
{
    // For example, 'A' (0x41) and a curly quote (0x2019) stay with the Latin face, while the kana
    // 0x3042 goes to the language face.
    return c >= firstLanguageScriptCharacter;
}

// Keeps no table of which face a glyph came from: glyph numbers are character codes, so the number
// alone leads back to the face.
class ScriptSplitTypeface final : public juce::Typeface
{
public:
    // Both faces must be non-null. The base class is initialised before the members, so the name
    // and style are read before latin is moved from.
    ScriptSplitTypeface (juce::Typeface::Ptr latin, juce::Typeface::Ptr language)
        : juce::Typeface (latin->getName(), latin->getStyle()),
          latinFace (std::move (latin)),
          languageFace (std::move (language))
    {
    }

    float getAscent() const override { return languageFace->getAscent(); }
    float getDescent() const override { return languageFace->getDescent(); }
    float getHeightToPointsFactor() const override { return languageFace->getHeightToPointsFactor(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        // The last offset is the end of the last glyph. Empty text still has the leading 0, so its
        // width is 0.
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        // Each run of one face is laid out by that face, so kerning inside a run stays.
        xOffsets.add (0.0f);
        // Where the current run starts, as the sum of the widths of the runs before it.
        float x = 0.0f;
        for (auto run = text.getCharPointer(); ! run.isEmpty();)
        {
            const bool language = isLanguageScript (*run);
            auto end = run;
            while (! end.isEmpty() && isLanguageScript (*end) == language)
                ++end;

            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            faceFor (language).getGlyphPositions (juce::String (run, end), runGlyphs, runOffsets);
            glyphs.addArray (runGlyphs);
            // A run of n glyphs has n + 1 offsets, and its first equals the previous run's end,
            // which is already stored. Runs with offsets 0, 7 and 0, 12 therefore give 0, 7, 19.
            for (int i = 1; i < runOffsets.size(); ++i)
                xOffsets.add (x + runOffsets[i]);
            x += runOffsets.getLast();
            run = end;
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        return faceFor (isLanguageScript (static_cast<juce::juce_wchar> (glyph))).getOutlineForGlyph (glyph, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        return faceFor (isLanguageScript (static_cast<juce::juce_wchar> (glyph))).getEdgeTableForGlyph (glyph, transform, fontHeight);
    }

private:
    juce::Typeface& faceFor (bool languageScript) const { return languageScript ? *languageFace : *latinFace; }

    const juce::Typeface::Ptr latinFace;
    const juce::Typeface::Ptr languageFace;
};
} // namespace

juce::Typeface::Ptr makeScriptSplitTypeface (juce::Typeface::Ptr latinFace, juce::Typeface::Ptr languageFace)
{
    // With one face missing there is nothing to split, so the other is returned as it is; with
    // both missing the result is null.
    if (latinFace == nullptr || languageFace == nullptr)
        return latinFace != nullptr ? latinFace : languageFace;
    return new ScriptSplitTypeface (std::move (latinFace), std::move (languageFace));
}

bool moveCollectionFaceToFront (juce::MemoryBlock& collection, int faceIndex)
{
    auto* bytes = static_cast<juce::uint8*> (collection.getData());
    // The size is tested before the tag, so memcmp reads its 4 bytes only when a whole header is
    // there.
    if (faceIndex < 0 || collection.getSize() < collectionHeaderBytes || std::memcmp (bytes, "ttcf", 4) != 0)
        return false;

    const auto faceCount = static_cast<std::size_t> (juce::ByteOrder::bigEndianInt (bytes + 8));
    const auto index = static_cast<std::size_t> (faceIndex);
    // The whole entry table must fit, not just the wanted entry: 4 faces need 12 + 4 * 4 = 28
    // bytes.
    if (index >= faceCount || collection.getSize() < collectionHeaderBytes + faceCount * collectionEntryBytes)
        return false;

    auto* entries = bytes + collectionHeaderBytes;
    // For index 2 this swaps bytes 12 to 15 with bytes 20 to 23.
    std::swap_ranges (entries, entries + collectionEntryBytes, entries + index * collectionEntryBytes);
    return true;
}

juce::Typeface::Ptr makeLanguageTypeface (bool bold)
{
    const auto* fontLanguage = fontLanguageFor (kelm::getUILanguageCode());
    if (fontLanguage == nullptr)
        return nullptr;

    const auto face = kelm::platform::findSansSerifFaceForLanguage (fontLanguage, bold);
    if (! face)
        return nullptr;

    juce::MemoryBlock data;
    if (! juce::File (juce::String::fromUTF8 (face->file.c_str())).loadFileAsData (data))
        return nullptr;
    // Index 0 skips the call, which would reject a plain font file for not being a collection.
    if (face->index != 0 && ! moveCollectionFaceToFront (data, face->index))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

} // namespace kelm::ui
