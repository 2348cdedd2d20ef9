#include "framework/properties/Translation.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <utility>

namespace kelm
{

namespace
{
using SharedHook = std::shared_ptr<const TranslationHook>;

// The hook is swapped as a whole through an atomic shared pointer, so a reader on another thread
// either sees the old function or the new one, never half of an assignment.
SharedHook& hookSlot()
{
    static SharedHook slot;
    return slot;
}

SharedHook loadHook()
{
    return std::atomic_load (&hookSlot());
}
} // namespace

TranslationHook translationHook()
{
    const auto hook = loadHook();
    return hook != nullptr ? *hook : TranslationHook {};
}

void setTranslationHook (TranslationHook hook)
{
    SharedHook replacement;
    if (hook)
        replacement = std::make_shared<const TranslationHook> (std::move (hook));
    std::atomic_store (&hookSlot(), std::move (replacement));
}

std::string translate (const std::string& text)
{
    const auto hook = loadHook();
    return hook != nullptr ? (*hook) (text) : text;
}

std::string translateWithLocalisedStrings (const std::string& text)
{
    // juce::translate takes the localisation lock and falls back to the text itself.
    return juce::translate (juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()))).toStdString();
}

} // namespace kelm
