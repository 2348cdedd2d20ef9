#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

namespace kelm::files
{

/** What a reader of outside text takes as text. Every choice takes UTF-8 and skips a leading
    UTF-8 byte-order mark. */
enum class TextEncodings
{
    utf8,                    ///< UTF-8 only; any other bytes are refused
    utf8OrUtf16,             ///< also UTF-16 after a byte-order mark of either order
    utf8OrUtf16OrWindows1252 ///< as utf8OrUtf16; bytes that are not UTF-8 are read as Windows-1252,
                             ///< as the framework's own file reading does
};

/** The one way bytes from outside (files, the clipboard, stored state) become text: every code
    point it gives is a Unicode scalar value (no surrogate, none past U+10FFFF) and none is 0.

    - UTF-8 strictly: no overlong form, no surrogate, nothing past U+10FFFF, no sequence cut
      short and no continuation byte on its own;
    - UTF-16 (utf8OrUtf16 and up) after a byte-order mark of either order: a surrogate pair
      becomes one code point; a lone surrogate or an odd number of bytes is refused;
    - Windows-1252 (utf8OrUtf16OrWindows1252) for bytes that are not UTF-8, byte by byte as the
      framework maps them;
    - a 0 anywhere refuses the text, rather than ending it and losing what follows unseen.
    The byte-order mark is not part of the text. Nullopt for bytes the encodings do not take.
    Any thread; allocates. */
std::optional<std::u32string> decodeText (std::string_view bytes, TextEncodings encodings);

/** The bytes a juce::String holds, up to its terminating 0, when they are UTF-8 by decodeText's
    rules; nullopt otherwise. A juce::String keeps whatever bytes its maker gave it (the
    framework's String::fromUTF8 copies them unchecked), so text of unknown origin is read
    through this, never character by character by the framework. A string is text already: a
    leading U+FEFF is a character of it, not a byte-order mark (bytes lose theirs in decodeText,
    once). The view lives as long as the string is left unchanged. */
std::optional<std::string_view> strictUtf8Bytes (const juce::String& text);

/** Appends a Unicode scalar value as UTF-8. */
void appendUtf8 (std::string& utf8, char32_t codePoint);

/** Decoded text as the framework's string. */
juce::String makeString (std::u32string_view text);

} // namespace kelm::files
