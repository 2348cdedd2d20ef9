/*
 * Exercises the reordering of faces in a font collection's header and the typeface made for the
 * current interface language. The reordering tests build a small header in memory, change it in
 * place and read the offsets back, so they need no font file. The language test depends on
 * installed fonts and switches the shared interface language as it goes, so it saves the current
 * code first and puts it back at the end.
 */
#include "ui/theme/LanguageTypeface.h"

#include "framework/properties/UILanguage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelm::ui
{
namespace
{

/** A font collection header: "ttcf", version 1.0, and one table-directory offset per face. */
juce::MemoryBlock makeCollectionHeader (const std::vector<juce::uint32>& offsets)
{
    juce::MemoryOutputStream stream;
    stream.write ("ttcf", 4);
    stream.writeIntBigEndian (0x00010000);
    stream.writeIntBigEndian (static_cast<int> (offsets.size()));
    for (const auto offset : offsets)
        stream.writeIntBigEndian (static_cast<int> (offset));
    return stream.getMemoryBlock();
}

// The offsets start at byte 12, after the four-byte tag, version and face count, so entry 2 is
// read from byte 20. Nothing checks the block's size, so count must not exceed the offsets really
// present.
std::vector<juce::uint32> offsetsIn (const juce::MemoryBlock& collection, std::size_t count)
{
    std::vector<juce::uint32> offsets;
    const auto* bytes = static_cast<const juce::uint8*> (collection.getData());
    for (std::size_t i = 0; i < count; ++i)
        offsets.push_back (juce::ByteOrder::bigEndianInt (bytes + 12 + 4 * i));
    return offsets;
}

TEST (LanguageTypefaceTest, TheWantedFaceOfACollectionComesFirst)
{
    auto collection = makeCollectionHeader ({ 100, 200, 300, 400 });
    ASSERT_TRUE (moveCollectionFaceToFront (collection, 2));
    // The wanted face trades places with the first: 300 and 100 swap while 200 and 400 stay put.
    // Shifting the others along would give 300, 100, 200, 400 instead.
    EXPECT_EQ (offsetsIn (collection, 4), (std::vector<juce::uint32> { 300, 200, 100, 400 }));

    // Asking for the face already in front succeeds and changes nothing.
    ASSERT_TRUE (moveCollectionFaceToFront (collection, 0));
    EXPECT_EQ (offsetsIn (collection, 4), (std::vector<juce::uint32> { 300, 200, 100, 400 }));
}

TEST (LanguageTypefaceTest, DataThatIsNoCollectionWithThatFaceStaysAsItWas)
{
    // Three offsets make 24 bytes. Cutting two leaves the count at 3 but only half of the last
    // offset, which is the one face 2 needs.
    auto truncated = makeCollectionHeader ({ 100, 200, 300 });
    truncated.setSize (truncated.getSize() - 2);
    // Only the tag is replaced; the count and both offsets stay well formed, so the refusal must
    // come from the tag.
    auto singleFont = makeCollectionHeader ({ 100, 200 });
    singleFont.copyFrom ("OTTO", 0, 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        int faceIndex;
    };
    const std::vector<Case> cases {
        { "a face past the last", makeCollectionHeader ({ 100, 200 }), 2 },
        { "a negative index", makeCollectionHeader ({ 100, 200 }), -1 },
        { "a header cut short", truncated, 2 },
        { "a font of one face", singleFont, 1 },
        { "too short for a header", juce::MemoryBlock ("ttcf", 4), 0 },
    };
    for (const auto& c : cases)
    {
        auto data = c.data;
        EXPECT_FALSE (moveCollectionFaceToFront (data, c.faceIndex)) << c.what;
        EXPECT_EQ (data, c.data) << c.what;
    }
}

TEST (LanguageTypefaceTest, OnlyJapaneseAndChineseInterfacesGetAFaceOfTheirOwn)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto saved = kelm::getUILanguageCode();

    for (const std::string code : { "en", "de", "fr", "es", "it" })
    {
        kelm::setUILanguageFromCode (code);
        EXPECT_EQ (makeLanguageTypeface (false), nullptr) << code;
    }

    const struct
    {
        const char* code;
        const char* text;
    } cjk[] = { { "jp", "\xe5\x87\xba\xe5\x8a\x9b" },
                { "zh-hans", "\xe8\xbe\x93\xe5\x87\xba" },
                { "zh-hant", "\xe8\xbc\xb8\xe5\x87\xba" } };
    std::set<juce::String> faceNames;
    for (const auto& [code, text] : cjk)
    {
        kelm::setUILanguageFromCode (code);
        // A null face is passed over here because the assertion in the loop below reports it with
        // its language code.
        if (const auto face = makeLanguageTypeface (false))
            faceNames.insert (face->getName());
        for (const bool bold : { false, true })
        {
            const auto face = makeLanguageTypeface (bold);
            ASSERT_NE (face, nullptr) << code;
            EXPECT_GT (face->getStringWidth (juce::String::fromUTF8 (text)), 0.0f) << code;

            // The face has real glyphs for the language, not its "missing glyph" box.
            juce::Path glyph, missing;
            // The character code itself is passed as the glyph number, so this check relies on a
            // typeface that numbers its glyphs by character.
            face->getOutlineForGlyph (static_cast<int> (juce::String::fromUTF8 (text)[0]), glyph);
            face->getOutlineForGlyph (0x10fffd, missing);
            EXPECT_FALSE (glyph.isEmpty()) << code;
            EXPECT_NE (glyph.toString(), missing.toString()) << code;
        }
    }

    // The installed family has a face per language, each with that language's own glyph forms:
    // the one the font configuration names is used, not just the first of its collection.
    EXPECT_EQ (faceNames.size(), 3u);

    kelm::setUILanguageFromCode (saved);
}

} // namespace
} // namespace kelm::ui
