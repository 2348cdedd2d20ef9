#pragma once

#include <string>

namespace kelm::platform
{

/** The user's interface language as "lang-REGION" (for example "de-AT", "zh-TW"), or "lang" alone
    when the locale names no region; "en" when the locale does not tell (unset, "C", "POSIX").
    Japanese comes back as "jp" ("jp-JP"), the product's own code for it, not the locale's "ja".
    Read from LC_ALL, then LC_MESSAGES, then LANG: the first one that is set and not empty. */
std::string getUserLanguage();

/** The "lang-REGION" form of one POSIX locale name ("pt_BR.UTF-8@euro" gives "pt-BR",
    "ja_JP.UTF-8" gives "jp-JP"); "en" for names that carry no language. */
std::string userLanguageFromLocaleName (const std::string& localeName);

} // namespace kelm::platform
