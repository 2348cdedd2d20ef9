#pragma once

#include <string>
#include <vector>

namespace kelm::test
{

/** A preset document's bytes in one of the forms they may reach the reader in from outside (a
    file, the clipboard, a program), and whether the reader takes them. Every way in must judge
    a form alike; for the document "<a/>" the refused forms are byte for byte the texts that once
    got through one way and not another. */
struct PresetByteForm
{
    const char* what;
    std::string (*bytesOf) (const std::string& asciiDocument);
    bool read;
};

/** UTF-16 of ASCII text and then of the extra characters, without a byte-order mark. */
inline std::string utf16Units (const std::string& ascii, const std::u32string& extra = {}, bool bigEndian = false)
{
    std::string bytes;
    const auto unit = [&] (char32_t value)
    {
        const auto high = static_cast<char> (value >> 8), low = static_cast<char> (value & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    };
    const auto character = [&] (char32_t c)
    {
        if (c < 0x10000)
            return unit (c);
        unit (0xD800 + ((c - 0x10000) >> 10));
        unit (0xDC00 + ((c - 0x10000) & 0x3FF));
    };
    for (const char c : ascii)
        character (static_cast<unsigned char> (c));
    for (const char32_t c : extra)
        character (c);
    return bytes;
}

inline std::vector<PresetByteForm> presetByteForms()
{
    using namespace std::string_literals;
    return {
        { "UTF-8", [] (const std::string& d) { return d; }, true },
        { "UTF-8 after a byte-order mark", [] (const std::string& d) { return "\xef\xbb\xbf" + d; }, true },
        { "UTF-16 little-endian after a byte-order mark", [] (const std::string& d) { return "\xff\xfe" + utf16Units (d); }, true },
        { "UTF-16 big-endian after a byte-order mark",
          [] (const std::string& d) { return "\xfe\xff" + utf16Units (d, {}, true); }, true },
        { "UTF-16 with a character past U+FFFF, as a surrogate pair",
          [] (const std::string& d) { return "\xff\xfe" + utf16Units (d + "<!-- ", U"\U0001F3B5 -->"); }, true },
        { "a 0 byte, then more", [] (const std::string& d) { return d + "\0<b"s; }, false },
        { "two UTF-8 byte-order marks", [] (const std::string& d) { return "\xef\xbb\xbf\xef\xbb\xbf" + d; }, false },
        { "two UTF-16 byte-order marks", [] (const std::string& d) { return "\xff\xfe\xff\xfe" + utf16Units (d); }, false },
        { "a UTF-16 zero unit, then more",
          [] (const std::string& d) { return "\xff\xfe" + utf16Units (d) + "\0\0"s + utf16Units ("<"); }, false },
        { "UTF-16 with an odd final byte", [] (const std::string& d) { return "\xff\xfe" + utf16Units (d) + "<"; }, false },
    };
}

} // namespace kelm::test
