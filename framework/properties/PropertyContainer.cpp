/*
 * Keeps one shared value per id and announces each change. The setters end in setProperty, which
 * stores before it announces, so the container's own hook already finds the new value in place.
 * Typed reads go through findValue, whose null for an absent id counts as a type mismatch.
 */
#include "framework/properties/PropertyContainer.h"

#include "framework/properties/UILanguage.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelm
{

void PropertyContainer::setProperty (int propertyId, Variant::Value value, bool notify)
{
    values[propertyId] = value;

    propertyChanged (propertyId, value);

    if (! notify)
        return;

    // A listener may remove itself or another listener while it is notified: walk a copy, and
    // skip entries that are no longer registered when their turn comes.
    const std::vector<Listener*> snapshot (listeners.begin(), listeners.end());
    // A listener added during the walk is not in the copy and first hears the next change.
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->propertyChanged (propertyId, value);
}

void PropertyContainer::setValue (int propertyId, editing::UILanguage value)
{
    // The third argument selects the template; without it this overload would call itself.
    setValue (propertyId, value, true);
}

void PropertyContainer::setDefaultValue (int propertyId, bool value)
{
    if (! hasProperty (propertyId))
        setValue (propertyId, value);
}

const std::string& PropertyContainer::get (int propertyId) const
{
    // An absent id gives null and so throws too. The returned reference lies inside the stored
    // value and is valid only while that value lives.
    if (const auto* impl = Variant::getImpl<std::string> (findValue (propertyId)))
        return impl->getValue();
    throw std::runtime_error (Variant::invalidTypeMessage);
}

Variant::Value PropertyContainer::getProperty (int propertyId) const
{
    const auto found = values.find (propertyId);
    return found != values.end() ? found->second : nullptr;
}

void PropertyContainer::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void PropertyContainer::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void PropertyContainer::propertyChanged (int, const Variant::Value&) {}

const Variant::BaseVariantImpl* PropertyContainer::findValue (int propertyId) const
{
    const auto found = values.find (propertyId);
    return found != values.end() ? found->second.get() : nullptr;
}

} // namespace kelm
