#include "ui/theme/LanguageTypeface.h"

#include "framework/properties/UILanguage.h"
#include "platform/system/LanguageFont.h"

#include <algorithm>
#include <cstring>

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
    return nullptr;
}
} // namespace

bool moveCollectionFaceToFront (juce::MemoryBlock& collection, int faceIndex)
{
    auto* bytes = static_cast<juce::uint8*> (collection.getData());
    if (faceIndex < 0 || collection.getSize() < collectionHeaderBytes || std::memcmp (bytes, "ttcf", 4) != 0)
        return false;

    const auto faceCount = static_cast<std::size_t> (juce::ByteOrder::bigEndianInt (bytes + 8));
    const auto index = static_cast<std::size_t> (faceIndex);
    if (index >= faceCount || collection.getSize() < collectionHeaderBytes + faceCount * collectionEntryBytes)
        return false;

    auto* entries = bytes + collectionHeaderBytes;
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
    if (face->index != 0 && ! moveCollectionFaceToFront (data, face->index))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

} // namespace kelm::ui
