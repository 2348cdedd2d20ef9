#pragma once

#include <string>

namespace kelm
{

/** Wide text as UTF-8. wchar_t holds whole code points here (32 bits); a UTF-16 surrogate pair
    stored in two wchar_t is joined into one code point as well.
    Throws std::range_error for a lone surrogate or a value beyond U+10FFFF. */
std::string toUtf8 (const std::wstring& text);

/** The system's folder for temporary files, UTF-8, with its trailing separator. */
std::string getTemporaryFolderPath();

} // namespace kelm
