/*
 * Asks fontconfig for a sans-serif face for a language tag and weight, and accepts the answer only
 * when the face lists that language. The pattern is built, substituted and matched in that order
 * under one process-wide mutex. A failed match, a missing language or a missing file gives
 * nothing, and the owning pointers free both patterns on every return path.
 */
#include "platform/system/LanguageFont.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace kelm::platform
{

namespace
{
struct PatternDeleter
{
    void operator() (FcPattern* pattern) const noexcept { FcPatternDestroy (pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::mutex& fontConfigMutex()
{
    // The library's default configuration is shared; one query at a time keeps it consistent.
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::optional<FontFace> findSansSerifFaceForLanguage (const std::string& language, bool bold)
{
    const std::lock_guard<std::mutex> lock (fontConfigMutex());
    if (language.empty() || FcInit() == FcFalse)
        return std::nullopt;

    const auto* languageTag = reinterpret_cast<const FcChar8*> (language.c_str());
    const Pattern wanted (FcPatternCreate());
    if (wanted == nullptr)
        return std::nullopt;
    FcPatternAddString (wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddString (wanted.get(), FC_LANG, languageTag);
    FcPatternAddInteger (wanted.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // FcFontMatch expects both substitutions to be done first: the configuration's rules, then
    // defaults for whatever is still unset.
    FcConfigSubstitute (nullptr, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute (wanted.get());

    FcResult result = FcResultNoMatch;
    const Pattern match (FcFontMatch (nullptr, wanted.get(), &result));
    if (match == nullptr || result != FcResultMatch)
        return std::nullopt;

    // The configuration always answers with some face; only one that covers the language serves.
    FcLangSet* languages = nullptr;
    // FcLangEqual is the strict outcome: a face that has the language only for another territory
    // is refused.
    if (FcPatternGetLangSet (match.get(), FC_LANG, 0, &languages) != FcResultMatch
        || FcLangSetHasLang (languages, languageTag) != FcLangEqual)
        return std::nullopt;

    FcChar8* file = nullptr;
    if (FcPatternGetString (match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
        return std::nullopt;

    int index = 0;
    if (FcPatternGetInteger (match.get(), FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;

    // The file text belongs to the matched pattern, so it is copied into the result before match
    // is destroyed.
    return FontFace { reinterpret_cast<const char*> (file), index };
}

} // namespace kelm::platform
