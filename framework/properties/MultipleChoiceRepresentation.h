#pragma once

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/PropertyContainer.h"
#include "framework/properties/Variant.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm
{

/** A drop-down list of choices. The dialog works with the choices' values as int and asks the
    representation to turn a chosen int into a value of the represented type, so it never needs
    to know that type. */
class MultipleChoiceBase : public BasePropertyRepresentation
{
public:
    /** (label, value as int) in display order. */
    using Choices = std::vector<std::pair<std::string, int>>;

    MultipleChoiceBase (int propertyId, std::string name);

    int getType() const override { return multipleChoiceKind; }

    /** A new value of the represented type for the choice value; the base makes an int. */
    virtual Variant::Value makeValue (int choiceValue) const;

    /** The container's current value of the property as int. */
    virtual int getSelectedValue (const PropertyContainer& container) const = 0;

    const Choices& getChoices() const noexcept { return choices; }

protected:
    Choices choices;
};

/** Choices over values of T: int, bool, or any enumeration, which is handled as int. The framework
    instantiates int, bool and editing::UILanguage; a library with its own enumeration
    instantiates it where the enumeration lives. */
template <typename T>
class MultipleChoiceRepresentation final : public MultipleChoiceBase
{
    static_assert (std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_enum_v<T>,
                   "choices are ints, bools or enumerations");

public:
    MultipleChoiceRepresentation (int propertyId, std::string name, const std::vector<std::pair<std::string, T>>& typedChoices)
        : MultipleChoiceBase (propertyId, std::move (name))
    {
        choices.reserve (typedChoices.size());
        for (const auto& [label, value] : typedChoices)
            choices.emplace_back (label, static_cast<int> (value));
    }

    Variant::Value makeValue (int choiceValue) const override
    {
        if constexpr (std::is_same_v<T, bool>)
            return Variant::make (choiceValue != 0);
        else
            return Variant::make (static_cast<T> (choiceValue));
    }

    /** 0 (false, the first enumerator) when the property is absent or holds another type. */
    int getSelectedValue (const PropertyContainer& container) const override
    {
        return static_cast<int> (container.getValue<T> (getPropertyId(), T {}));
    }
};

namespace editing
{
enum class UILanguage : int;
}

extern template class MultipleChoiceRepresentation<int>;
extern template class MultipleChoiceRepresentation<bool>;
extern template class MultipleChoiceRepresentation<editing::UILanguage>;

} // namespace kelm
