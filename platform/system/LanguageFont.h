#pragma once

#include <optional>
#include <string>

namespace kelm::platform
{

/** Where a font face lies: its file and, for a font collection, the face's index in it. */
struct FontFace
{
    std::string file; ///< UTF-8 path
    int index = 0;    ///< 0 for a file with one face
};

/** The system's sans-serif face for a language (a fontconfig language tag such as "ja", "zh-cn"
    or "zh-tw"), regular or bold, as the desktop's font configuration picks it; nothing when no
    installed face covers the language. Any thread; allocates; reads the font configuration. */
std::optional<FontFace> findSansSerifFaceForLanguage (const std::string& language, bool bold);

} // namespace kelm::platform
