#pragma once

#include <string>

namespace kelm::platform
{

/** The desktop's opener: starts the user's default application for a file or an address. */
inline constexpr const char* desktopOpenerProgram = "xdg-open";

/** Environment variable that, when set and not empty, names the program used in place of
    desktopOpenerProgram (a path, or a name looked up in PATH), so that tests never start a real
    browser or viewer. */
inline constexpr const char* desktopOpenerVariable = "KELM_DESKTOP_OPENER";

/** True for an address that may be handed to the opener as a web page: "http://" or "https://"
    (any letter case) followed by at least one character, with no blank and no control character.
    Addresses can come from translation files, so anything else (other schemes, local files,
    texts that an opener would read as options) is refused. */
bool isWebPageAddress (const std::string& address);

/** Opens the help file with the desktop's opener, the path as its only argument (no shell sees
    it). The opener cannot address a page inside a compiled help file, so the file opens at its
    start; topic names the page ("OmbrelBasic2.html") for viewers that can, and is not used here.
    False when the path is not absolute or the opener cannot be started. Does not wait for the
    viewer. Message thread. */
bool openHelpFile (const std::string& helpFilePath, const std::string& topic);

/** Opens the address in the default browser through the desktop's opener, the address as its
    only argument. False for an address that isWebPageAddress refuses or when the opener cannot
    be started. Does not wait for the browser. Message thread. */
bool openWebPage (const std::string& address);

} // namespace kelm::platform
