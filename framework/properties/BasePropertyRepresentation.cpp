/*
 * Builds the rows of a settings page by moving labels and contents into them; headers and buttons
 * pass noProperty as their id, while text editors keep the caller's.
 */
#include "framework/properties/BasePropertyRepresentation.h"

#include <utility>

namespace kelm
{

BasePropertyRepresentation::BasePropertyRepresentation (int id, std::string label) : propertyId (id), name (std::move (label)) {}

HeaderRepresentation::HeaderRepresentation (std::string title) : BasePropertyRepresentation (noProperty, std::move (title)) {}

TextEditorRepresentation::TextEditorRepresentation (int id, std::string label, std::list<std::string> suggestionTexts)
    : BasePropertyRepresentation (id, std::move (label)),
      suggestions (std::move (suggestionTexts))
{
}

ButtonRepresentation::ButtonRepresentation (std::string label, std::function<void()> onClick)
    : BasePropertyRepresentation (noProperty, std::move (label)),
      action (std::move (onClick))
{
}

void ButtonRepresentation::click() const
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (action)
        action();
}

} // namespace kelm
