#pragma once

#include <string>

namespace kelm
{
namespace editing
{

/** The user-interface language; the comment gives each value's language code. */
enum class UILanguage : int
{
    english = 0,            // "en" (the default)
    german = 1,             // "de"
    french = 2,             // "fr"
    spanish = 3,            // "es"
    italian = 4,            // "it"
    simplifiedChinese = 5,  // "zh-hans"
    traditionalChinese = 6, // "zh-hant"
    japanese = 7            // "jp"
};

/** The language's code; "en" for values outside the enumeration. */
std::string getLanguageCode (UILanguage language);

/** The language of an exact, case-sensitive code; English for any other text. */
UILanguage getLanguageFromCode (const std::string& code);

} // namespace editing

/** The code of the global settings' user-interface language; "en" when none is set. */
std::string getUILanguageCode();

/** Stores the language of the code (English for unknown codes) in the global settings, with
    notification. Message thread. */
void setUILanguageFromCode (const std::string& code);

} // namespace kelm
