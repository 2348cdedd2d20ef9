/*
 * Turns property representations into the rows of a PropertyEditor and carries values between the
 * container and the components on screen. Reading goes through update, which asks the container
 * for the value by propertyId and shows it; writing waits for apply, which turns what is shown
 * back into a value and stores it. Text rows let the type held in the container decide both
 * directions, while choice rows map values to list ids and back. A choice made by the user is
 * reported to the editor through notifyIfChanged without being stored, and a button row runs its
 * action at once.
 */
#include "ui/preferences/BasePropertyUiElement.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/properties/PropertyContainer.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/IconButton.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kelm::ui
{

using kelm::BasePropertyRepresentation;

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// Runs in the initialiser list of MultipleChoiceUiElement, so a representation of another kind
// ends construction with the exception before the list is built. The reference points into the
// representation, which the row's shared_ptr keeps alive.
const kelm::MultipleChoiceBase& asMultipleChoice (const BasePropertyRepresentation& representation)
{
    if (const auto* choices = dynamic_cast<const kelm::MultipleChoiceBase*> (&representation))
        return *choices;
    throw std::invalid_argument ("MultipleChoiceUiElement: the representation has no choices");
}
} // namespace

//==================================================================================================
BasePropertyUiElement::BasePropertyUiElement (PropertyEditor& ownerEditor, kelm::PropertyContainer* editedContainer,
                                              std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : owner (ownerEditor),
      container (editedContainer),
      representation (std::move (representationToShow)),
      name (fromUtf8 (representation->getName())),
      propertyId (representation->getPropertyId())
{
    // Members are initialised in declaration order, so representation is already filled when name
    // and propertyId read it. It must not be null; addProperty drops null ones before it makes a
    // row.
    const int kind = representation->getType();

    // A button sits beside the row above it and names its glyph, not a label. The colon after a
    // name is translated too: Japanese and Chinese write a full-width one.
    if (name.isNotEmpty() && kind != BasePropertyRepresentation::buttonKind)
        label = std::make_unique<juce::Label> (
            name, kind == BasePropertyRepresentation::headerKind ? name : juce::translate ("#LABEL#:").replace ("#LABEL#", name));
}

BasePropertyUiElement::~BasePropertyUiElement() = default;

juce::Component* BasePropertyUiElement::getEditorComponent()
{
    return nullptr;
}

juce::Label* BasePropertyUiElement::getLabelComponent()
{
    return label.get();
}

void BasePropertyUiElement::apply() {}

void BasePropertyUiElement::update() {}

// A null value is ignored. With a null container there is nothing to compare with, so any other
// value is reported.
void BasePropertyUiElement::notifyIfChanged (const kelm::Variant::Value& value)
{
    if (value == nullptr)
        return;

    const auto stored = container != nullptr ? container->getProperty (propertyId) : nullptr;
    // Comparing the bytes makes two separate value objects with equal content count as unchanged.
    if (stored == nullptr || stored->toBytes() != value->toBytes())
        owner.propertyEdited (propertyId, value);
}

//==================================================================================================
HeaderUiElement::HeaderUiElement (PropertyEditor& ownerEditor, kelm::PropertyContainer* editedContainer,
                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerEditor, editedContainer, std::move (representationToShow))
{
    // A header with an empty name has no label. The height given to the constructor is replaced by
    // withPointHeight, which measures in points.
    if (label != nullptr)
        label->setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::bold).withPointHeight (16.0f));
}

//==================================================================================================
TextEditorUiElement::TextEditorUiElement (PropertyEditor& ownerEditor, kelm::PropertyContainer* editedContainer,
                                          std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerEditor, editedContainer, std::move (representationToShow))
{
    const auto* text = dynamic_cast<const kelm::TextEditorRepresentation*> (representation.get());

    // Exactly one of comboBox and textEditor is made here and the other stays null for the life of
    // the row. The other methods test one pointer and then use the other unchecked. A
    // representation that is no TextEditorRepresentation gets an editable text field.
    if (text != nullptr && ! text->getSuggestions().empty())
    {
        comboBox = std::make_unique<FocusReturningComboBox> (name);
        comboBox->setEditableText (true);

        // Ids follow the position in the list: an empty suggestion keeps its id unused.
        int itemId = 1;
        for (const auto& suggestion : text->getSuggestions())
        {
            // A ComboBox takes no item with an empty text. The suggestions "a", "" and "c" become
            // two items with the ids 1 and 3.
            if (! suggestion.empty())
                comboBox->addItem (fromUtf8 (suggestion), itemId);
            ++itemId;
        }

        comboBox->addKeyListener (&owner);
    }
    else
    {
        textEditor = std::make_unique<juce::TextEditor> (name);
        textEditor->setReadOnly (text != nullptr && text->isReadOnly());
        // JUCE asks a component's key listeners before its own keyPressed, so the owner sees
        // Return before the field can handle it.
        textEditor->addKeyListener (&owner);
    }

    update();
}

TextEditorUiElement::~TextEditorUiElement() = default;

juce::Component* TextEditorUiElement::getEditorComponent()
{
    if (comboBox != nullptr)
        return comboBox.get();
    return textEditor.get();
}

juce::String TextEditorUiElement::getValueText() const
{
    if (container == nullptr)
        return {};

    using kelm::Variant::getImpl;
    const auto value = container->getProperty (propertyId);
    // held points into the object that value owns, so value has to stay in scope while the types
    // are tried.
    const auto* held = value.get();

    if (const auto* flag = getImpl<bool> (held))
        return juce::translate (flag->getValue() ? "On" : "Off");
    if (const auto* number = getImpl<double> (held))
        return juce::String (number->getValue());
    if (const auto* number = getImpl<float> (held))
        return juce::String (number->getValue());
    if (const auto* number = getImpl<int> (held))
        return juce::String (number->getValue());
    if (const auto* text = getImpl<juce::String> (held))
        return text->getValue();
    if (const auto* text = getImpl<std::string> (held))
        return fromUtf8 (text->getValue());
    return {};
}

// The type comes from the value stored now, not from the text, so an edit keeps the property's
// type: "3" becomes 3.0 for a double, 3 for an int and the text "3" for a string.
kelm::Variant::Value TextEditorUiElement::parseValue (const juce::String& text) const
{
    if (container == nullptr)
        return {};

    using kelm::Variant::getImpl;
    using kelm::Variant::make;
    const auto value = container->getProperty (propertyId);
    const auto* held = value.get();

    // Any text but the translated "On" gives false, a misspelt one included.
    if (getImpl<bool> (held) != nullptr)
        return make (text.equalsIgnoreCase (juce::translate ("On")));
    if (getImpl<double> (held) != nullptr)
        return make (text.getDoubleValue());
    if (getImpl<float> (held) != nullptr)
        return make (static_cast<float> (text.getDoubleValue()));
    // Reading stops at the first character that cannot belong to an integer: "12.7" gives 12.
    if (getImpl<int> (held) != nullptr)
        return make (text.getIntValue());
    if (getImpl<juce::String> (held) != nullptr)
        return make (text);
    if (getImpl<std::string> (held) != nullptr)
        return make (text.toStdString());
    return {};
}

void TextEditorUiElement::update()
{
    if (textEditor != nullptr)
    {
        textEditor->setText (getValueText(), true);
        return;
    }

    // Prefer a suggestion that means the stored value, so "3" is picked for a stored 3.0.
    const auto stored = container != nullptr ? container->getProperty (propertyId) : nullptr;
    if (stored != nullptr)
    {
        const auto storedBytes = stored->toBytes();
        // Each suggestion is parsed to the stored type and compared by bytes, so the match depends
        // on the value and not on its spelling: "007" is picked for a stored int 7. The first
        // match wins.
        for (int index = 0; index < comboBox->getNumItems(); ++index)
        {
            const auto candidate = parseValue (comboBox->getItemText (index));
            if (candidate != nullptr && candidate->toBytes() == storedBytes)
            {
                // The id has to be looked up from the index because empty suggestions leave gaps:
                // in "a", "", "c" the item at index 1 has the id 3.
                comboBox->setSelectedId (comboBox->getItemId (index), juce::sendNotificationAsync);
                return;
            }
        }
    }

    // No suggestion matches, so the value appears as free text, which the list accepts because its
    // text is editable.
    comboBox->setText (getValueText(), juce::sendNotificationAsync);
}

juce::String TextEditorUiElement::getShownText() const
{
    return textEditor != nullptr ? textEditor->getText() : comboBox->getText();
}

void TextEditorUiElement::apply()
{
    if (container == nullptr)
        return;

    // parseValue gives nothing when the container lacks the property or holds a type it cannot
    // parse. The row then writes nothing, so it never adds a property.
    if (auto value = parseValue (getShownText()))
        container->setProperty (propertyId, std::move (value), true);
}

//==================================================================================================
MultipleChoiceUiElement::MultipleChoiceUiElement (PropertyEditor& ownerEditor, kelm::PropertyContainer* editedContainer,
                                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerEditor, editedContainer, std::move (representationToShow)),
      choices (asMultipleChoice (*representation)),
      comboBox (name)
{
    for (const auto& [choiceLabel, value] : choices.getChoices())
        if (! choiceLabel.empty())
            comboBox.addItem (fromUtf8 (choiceLabel), itemIdForValue (value));

    // Selected silently and before the listener is added, so building the row does not count as an
    // edit. A stored value that matches no item leaves the list without a selection.
    if (container != nullptr)
        comboBox.setSelectedId (itemIdForValue (choices.getSelectedValue (*container)), juce::dontSendNotification);

    comboBox.addListener (this);
    // The box keeps the keyboard focus after a choice; Return and Escape still mean OK and
    // Cancel rather than opening its list again.
    comboBox.addKeyListener (&owner);
}

MultipleChoiceUiElement::~MultipleChoiceUiElement()
{
    comboBox.removeListener (this);
}

// The inverse of valueForItemId: 5 stays 5, and 0 becomes 2147483647 and then 0 again. A choice
// must not use 2147483647 as its own value, since it would be read back as 0.
int MultipleChoiceUiElement::itemIdForValue (int choiceValue) noexcept
{
    return choiceValue == 0 ? zeroValueItemId : choiceValue;
}

int MultipleChoiceUiElement::valueForItemId (int itemId) noexcept
{
    return itemId == zeroValueItemId ? 0 : itemId;
}

juce::Component* MultipleChoiceUiElement::getEditorComponent()
{
    return &comboBox;
}

std::optional<int> MultipleChoiceUiElement::getSelectedValue() const
{
    const int itemId = comboBox.getSelectedId();
    // ComboBox answers 0 when nothing is selected, which is why the choice value 0 needs a
    // substitute id.
    if (itemId == 0)
        return std::nullopt;
    return valueForItemId (itemId);
}

void MultipleChoiceUiElement::update()
{
    // The notification reaches comboBoxChanged later. There notifyIfChanged compares the selection
    // with the container and stays silent when the bytes agree, so showing a stored value is not
    // reported as an edit.
    if (container != nullptr)
        comboBox.setSelectedId (itemIdForValue (choices.getSelectedValue (*container)), juce::sendNotificationAsync);
}

void MultipleChoiceUiElement::apply()
{
    // Nothing selected (the stored value is none of the choices): keep the stored value.
    const auto selected = getSelectedValue();
    if (container != nullptr && selected.has_value())
        container->setProperty (propertyId, choices.makeValue (*selected), true);
}

// Only tells the owner; the container keeps its value until apply. An empty selection is not
// reported.
void MultipleChoiceUiElement::comboBoxChanged (juce::ComboBox*)
{
    if (const auto selected = getSelectedValue())
        notifyIfChanged (choices.makeValue (*selected));
}

//==================================================================================================
ButtonUiElement::ButtonUiElement (PropertyEditor& ownerEditor, kelm::PropertyContainer* editedContainer,
                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerEditor, editedContainer, std::move (representationToShow)),
      button (std::make_unique<IconButton> (juce::String(), juce::String()))
{
    button->setIconText (name);
    button->addListener (this);
}

// Defined here because the header only declares IconButton, and unique_ptr needs the complete type
// to delete it.
ButtonUiElement::~ButtonUiElement()
{
    button->removeListener (this);
}

juce::Component* ButtonUiElement::getEditorComponent()
{
    return button.get();
}

void ButtonUiElement::buttonClicked (juce::Button*)
{
    // Runs straight from the click, without waiting for OK or Apply. A representation of another
    // type makes the click do nothing.
    if (const auto* action = dynamic_cast<const kelm::ButtonRepresentation*> (representation.get()))
        action->click();
}

} // namespace kelm::ui
