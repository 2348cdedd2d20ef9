/*
 * Holds the int fallback of makeValue, which typed choices override, and the framework's template
 * instantiations.
 */
#include "framework/properties/MultipleChoiceRepresentation.h"

#include "framework/properties/UILanguage.h"

namespace kelm
{

MultipleChoiceBase::MultipleChoiceBase (int id, std::string label) : BasePropertyRepresentation (id, std::move (label)) {}

Variant::Value MultipleChoiceBase::makeValue (int choiceValue) const
{
    return Variant::make (choiceValue);
}

// The header declares these three extern, so their code has to be made here.
template class MultipleChoiceRepresentation<int>;
template class MultipleChoiceRepresentation<bool>;
template class MultipleChoiceRepresentation<editing::UILanguage>;

} // namespace kelm
