#pragma once

#include <functional>
#include <string>

namespace kelm
{

/** Turns a user-visible UTF-8 text into the text of the current language. */
using TranslationHook = std::function<std::string (const std::string&)>;

/** The module's current translation hook (a copy); empty until one is installed. Any thread. */
TranslationHook translationHook();

/** Replaces the module's translation hook; an empty function removes it. Any thread; the host
    adapter installs it while it creates an instance. */
void setTranslationHook (TranslationHook hook);

/** The text passed through the installed hook, or a copy of the text when there is none.
    Every user-visible text of the framework goes through here. Any thread. */
std::string translate (const std::string& text);

/** Looks the text up in the framework's current localised strings (under their lock); the text
    itself when there is no entry and no fallback, or no translation loaded. */
std::string translateWithLocalisedStrings (const std::string& text);

} // namespace kelm
