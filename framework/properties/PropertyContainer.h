#pragma once

#include "framework/properties/Variant.h"

#include <list>
#include <map>
#include <memory>
#include <string>

namespace kelm
{

namespace editing
{
enum class UILanguage : int;
}

/** A map from integer property id to one typed value, with change notification.

    Nothing here locks: callers keep a container to one thread at a time (the message thread for
    editors and the global settings). Notifications run on the calling thread before the setter
    returns. */
class PropertyContainer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void propertyChanged (int propertyId, const Variant::Value& value) = 0;
    };

    PropertyContainer() = default;
    virtual ~PropertyContainer() = default;

    // Copies would carry the listener registrations of the original.
    PropertyContainer (const PropertyContainer&) = delete;
    PropertyContainer& operator= (const PropertyContainer&) = delete;

    //==============================================================================
    /** Stores value under the id (replacing any value of any type), then always runs this
        container's own propertyChanged, then, when notify is true, every listener in registration
        order. Equal values notify as well. */
    void setProperty (int propertyId, Variant::Value value, bool notify);

    /** Variant::make (value), then setProperty with the given notify flag. */
    template <typename T>
    void setValue (int propertyId, const T& value, bool notify)
    {
        setProperty (propertyId, Variant::make (value), notify);
    }

    // The forms with a fixed notification: texts, languages and bools notify; floats only run the
    // container's own propertyChanged. Ints, unsigned ints and other enumerations always pass a flag.
    void setValue (int propertyId, const std::string& value) { setValue (propertyId, value, true); }
    void setValue (int propertyId, const char* value) { setValue (propertyId, std::string (value), true); }
    void setValue (int propertyId, editing::UILanguage value);
    void setValue (int propertyId, bool value) { setValue (propertyId, value, true); }
    void setValue (int propertyId, float value) { setValue (propertyId, value, false); }

    /** Stores value (with notification) only when the id is absent; a present id keeps its value
        whatever its type. */
    void setDefaultValue (int propertyId, bool value);

    //==============================================================================
    /** The stored value when the id holds exactly a T, otherwise defaultValue. Never throws. */
    template <typename T>
    T getValue (int propertyId, T defaultValue) const
    {
        if (const auto* impl = Variant::getImpl<T> (findValue (propertyId)))
            return impl->getValue();
        return defaultValue;
    }

    std::string getValue (int propertyId, const char* defaultValue) const
    {
        return getValue<std::string> (propertyId, defaultValue);
    }

    /** The stored text itself. The id must be present (test with holdsType first); a value of
        another type throws std::runtime_error with Variant::invalidTypeMessage. */
    const std::string& get (int propertyId) const;

    /** True when the id is present and its value has exactly the type T. */
    template <typename T>
    bool holdsType (int propertyId) const
    {
        return Variant::getImpl<T> (findValue (propertyId)) != nullptr;
    }

    bool hasProperty (int propertyId) const { return values.count (propertyId) != 0; }

    /** The shared value stored under the id, or null. Changing it in place (fromString) changes
        the container's value; call setProperty with it to announce the change. */
    Variant::Value getProperty (int propertyId) const;

    //==============================================================================
    /** Appends the listener; the same pointer may be registered more than once. */
    void addListener (Listener* listener);
    /** Removes every registration of the listener; unknown pointers are ignored. */
    void removeListener (Listener* listener);

protected:
    /** Runs on every setProperty, before the listeners; owners react to their own settings here. */
    virtual void propertyChanged (int propertyId, const Variant::Value& value);

private:
    const Variant::BaseVariantImpl* findValue (int propertyId) const;

    std::list<Listener*> listeners;
    std::map<int, Variant::Value> values;
};

} // namespace kelm
