/*
 * Converts between languages and codes through one table and keeps the chosen language in the
 * global settings. A code is turned into an enumeration value before it is stored, so "xx" reads
 * back as "en".
 */
#include "framework/properties/UILanguage.h"

#include "framework/properties/GlobalSettings.h"

#include <array>
#include <utility>

namespace kelm
{
namespace editing
{

namespace
{
// Both searches stop at the first match, so each value and each code may appear only once.
constexpr std::array<std::pair<UILanguage, const char*>, 8> languageCodes { {
    { UILanguage::english, "en" },
    { UILanguage::german, "de" },
    { UILanguage::french, "fr" },
    { UILanguage::spanish, "es" },
    { UILanguage::italian, "it" },
    { UILanguage::simplifiedChinese, "zh-hans" },
    { UILanguage::traditionalChinese, "zh-hant" },
    { UILanguage::japanese, "jp" },
} };
} // namespace

std::string getLanguageCode (UILanguage language)
{
    for (const auto& [value, code] : languageCodes)
        if (value == language)
            return code;
    return "en";
}

UILanguage getLanguageFromCode (const std::string& code)
{
    for (const auto& [value, languageCode] : languageCodes)
        if (code == languageCode)
            return value;
    return UILanguage::english;
}

} // namespace editing

std::string getUILanguageCode()
{
    // The typed read also gives English when the id holds a plain int, even 1.
    const auto language = getGlobalSettings().getValue (uiLanguagePropertyId, editing::UILanguage::english);
    return editing::getLanguageCode (language);
}

void setUILanguageFromCode (const std::string& code)
{
    getGlobalSettings().setValue (uiLanguagePropertyId, editing::getLanguageFromCode (code));
}

} // namespace kelm
