#pragma once

#include "framework/properties/Variant.h"
#include "ui/widgets/FocusReturningComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace kelm
{
class BasePropertyRepresentation;
class ButtonRepresentation;
class MultipleChoiceBase;
class PropertyContainer;
class TextEditorRepresentation;
} // namespace kelm

namespace kelm::ui
{

class IconButton;
class PropertyEditor;

/** One row of a PropertyEditor: a label and an editing component for one property
    representation. The row owns both components; the editor shows them as its children.

    A row shows the container's value (update) and writes the value shown back to the container
    (apply) only when the editor applies. A null container makes a row that shows and writes
    nothing. Message thread only. */
class BasePropertyUiElement
{
public:
    /** The label shows the representation's name (a header's as it is, every other row's
        followed by ":", through the translation of "#LABEL#:"); a row without a name, or a
        button row, has no label. */
    BasePropertyUiElement (PropertyEditor& owner, kelm::PropertyContainer* container,
                           std::shared_ptr<kelm::BasePropertyRepresentation> representation);
    virtual ~BasePropertyUiElement();

    /** The editing component; none in the base. */
    virtual juce::Component* getEditorComponent();

    /** The label, or null. */
    virtual juce::Label* getLabelComponent();

    /** Writes the value shown to the container; nothing in the base. */
    virtual void apply();

    /** Shows the container's value; nothing in the base. */
    virtual void update();

    int getPropertyId() const noexcept { return propertyId; }

protected:
    /** Tells the owner that the row now shows value, when the container lacks the property or
        holds a value of other bytes. */
    void notifyIfChanged (const kelm::Variant::Value& value);

    PropertyEditor& owner;
    kelm::PropertyContainer* container;
    std::shared_ptr<kelm::BasePropertyRepresentation> representation;
    juce::String name;
    std::unique_ptr<juce::Label> label;
    int propertyId;

private:
    JUCE_DECLARE_NON_COPYABLE (BasePropertyUiElement)
};

//==================================================================================================
/** A section title in bold 16-point type; edits nothing. */
class HeaderUiElement : public BasePropertyUiElement
{
public:
    HeaderUiElement (PropertyEditor& owner, kelm::PropertyContainer* container,
                     std::shared_ptr<kelm::BasePropertyRepresentation> representation);
};

//==================================================================================================
/** A text field for a bool, number or text property, or an editable list when the
    representation has suggestions. The value is shown and parsed by the type that the container
    holds for the property. */
class TextEditorUiElement : public BasePropertyUiElement
{
public:
    /** Shows the container's value at once. Return and Escape typed into the field reach the
        owner (OK and Cancel). */
    TextEditorUiElement (PropertyEditor& owner, kelm::PropertyContainer* container,
                         std::shared_ptr<kelm::BasePropertyRepresentation> representation);
    ~TextEditorUiElement() override;

    juce::Component* getEditorComponent() override;
    void apply() override;
    void update() override;

    /** The container's value as text: a bool as the translated "On" or "Off", a number as the
        framework's number text, a text as it is; empty for an absent property or another type. */
    juce::String getValueText() const;

    /** A new value of the type the container holds for the property: a bool is true exactly for
        the translated "On" in any letter case, numbers take the text's leading number (0 when it
        has none), texts take the text. Empty for an absent property or another type. */
    kelm::Variant::Value parseValue (const juce::String& text) const;

private:
    juce::String getShownText() const;

    std::unique_ptr<FocusReturningComboBox> comboBox; // with suggestions
    std::unique_ptr<juce::TextEditor> textEditor;     // without
};

//==================================================================================================
/** A list of the representation's choices. Choice values are the list's item ids, except that
    value 0 uses the id 2147483647 (item ids cannot be 0). */
class MultipleChoiceUiElement : public BasePropertyUiElement, public juce::ComboBox::Listener
{
public:
    /** Made with the container's value selected. The representation must be a multiple-choice
        one. */
    MultipleChoiceUiElement (PropertyEditor& owner, kelm::PropertyContainer* container,
                             std::shared_ptr<kelm::BasePropertyRepresentation> representation);
    ~MultipleChoiceUiElement() override;

    juce::Component* getEditorComponent() override;
    void apply() override;
    void update() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    static constexpr int zeroValueItemId = 2147483647;
    static int itemIdForValue (int choiceValue) noexcept;
    static int valueForItemId (int itemId) noexcept;

private:
    /** The selected choice's value; empty while nothing is selected. */
    std::optional<int> getSelectedValue() const;

    const kelm::MultipleChoiceBase& choices;
    FocusReturningComboBox comboBox;
};

//==================================================================================================
/** A button that runs the representation's function; its name is the icon-font glyph it shows.
    Has no label: it sits at the right end of the row above it. */
class ButtonUiElement : public BasePropertyUiElement, public juce::Button::Listener
{
public:
    ButtonUiElement (PropertyEditor& owner, kelm::PropertyContainer* container,
                     std::shared_ptr<kelm::BasePropertyRepresentation> representation);
    ~ButtonUiElement() override;

    juce::Component* getEditorComponent() override;

    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<IconButton> button;
};

} // namespace kelm::ui
