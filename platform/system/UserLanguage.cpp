/*
 * Turns the locale named by the environment into the product's language code. The first non-empty
 * variable is cut at its codeset or modifier, split at the underscore, and each part is checked
 * before its letter case is normalised. An unusable language part gives the default, while an
 * unusable region is merely dropped.
 */
#include "platform/system/UserLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kelm::platform
{

namespace
{
constexpr const char* unknownLanguage = "en";

/** The product names Japanese "jp" (its stored setting and its translation files use that code),
    not the "ja" of the locale. */
constexpr const char* localeJapanese = "ja";
constexpr const char* productJapanese = "jp";

bool isAsciiLetter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlphanumeric (char c)
{
    return isAsciiLetter (c) || (c >= '0' && c <= '9');
}

std::string toAsciiCase (std::string text, bool upper)
{
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // values other than EOF.
    for (auto& c : text)
        c = static_cast<char> (upper ? std::toupper (static_cast<unsigned char> (c))
                                     : std::tolower (static_cast<unsigned char> (c)));
    return text;
}
} // namespace

std::string userLanguageFromLocaleName (const std::string& localeName)
{
    // language[_territory][.codeset][@modifier]
    const auto end = localeName.find_first_of (".@");
    // Without a '.' or '@', end is npos and substr keeps the whole name.
    const auto name = localeName.substr (0, end);
    const auto separator = name.find ('_');
    const auto language = name.substr (0, separator);
    const auto region = separator == std::string::npos ? std::string() : name.substr (separator + 1);

    // ISO 639 codes have two or three letters; this also rules out "C" and "POSIX".
    const bool languageValid = (language.size() == 2 || language.size() == 3)
                               && std::all_of (language.begin(), language.end(), isAsciiLetter);
    if (! languageValid)
        return unknownLanguage;

    auto code = toAsciiCase (language, false);
    // Compared after lowering, so "JA_JP" also becomes "jp-JP".
    if (code == localeJapanese)
        code = productJapanese;

    // Digits are allowed because regions can be numeric: "es_419" gives "es-419".
    const bool regionValid = (region.size() == 2 || region.size() == 3)
                             && std::all_of (region.begin(), region.end(), isAsciiAlphanumeric);
    if (! regionValid)
        return code;

    return code + "-" + toAsciiCase (region, true);
}

std::string getUserLanguage()
{
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* value = std::getenv (variable);
        // The first non-empty variable decides even when it names no language: LC_ALL=C gives "en"
        // whatever LANG says.
        if (value != nullptr && *value != '\0')
            return userLanguageFromLocaleName (value);
    }
    return unknownLanguage;
}

} // namespace kelm::platform
