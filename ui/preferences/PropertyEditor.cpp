/*
 * Stacks property rows on a page, sizes the page to fit them and turns buttons and keys into
 * applying or closing. addProperty picks the row class from the representation's kind, keeps the
 * row in elements and lays the page out again. On OK or Return, apply lets the rows write to the
 * container and then tells the listeners, and only afterwards does close act according to the
 * mode. Changes in the container come back through propertyChanged and refresh the rows with that
 * id. Closing a dialog can delete the editor, so nothing may use its members after close.
 */
#include "ui/preferences/PropertyEditor.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "ui/preferences/BasePropertyUiElement.h"
#include "ui/theme/BaseTheme.h"

#include <algorithm>
#include <utility>

namespace kelm::ui
{

using kelm::BasePropertyRepresentation;

namespace
{
// Layout metrics in pixels.
constexpr int topMargin = 16;
constexpr int leftMargin = 16;
constexpr int labelWidth = 224;
// 16 + 224 = 240. On a page 600 wide this leaves 600 - 240 - 16 = 344 for the editing component.
constexpr int editorLeft = leftMargin + labelWidth;
constexpr int rightMargin = 16;
constexpr int minimumRowHeight = 24;
constexpr int rowGap = 8;
constexpr int headerHeight = 32;
constexpr int headerAdvance = headerHeight + 8;
constexpr int rowButtonWidth = 32;
constexpr int rowButtonGap = 8;
constexpr int autoSizeWidth = 600;
constexpr int buttonStripHeight = 48;
constexpr int buttonWidth = 96;
constexpr int buttonHeight = 28;
// The distance from one left edge to the next: a button of 96 and a gap of 8.
constexpr int buttonSpacing = 104;
// Measured to the top of the buttons: they start 4 below the top of the 48 high strip and, being
// 28 high, end 16 above the page's lower edge.
constexpr int buttonsFromBottom = 44;

std::unique_ptr<juce::TextButton> makeButton (const char* text, const char* tooltip)
{
    return std::make_unique<juce::TextButton> (juce::translate (text), juce::translate (tooltip));
}

// Keeps combinations such as shift and Return out of the OK and Cancel handling, so the component
// with the focus can use them.
bool hasNoModifier (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    return ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());
}
} // namespace

//==================================================================================================
void PropertyEditor::Listener::propertiesApplied (PropertyEditor&, kelm::PropertyContainer*) {}

void PropertyEditor::Listener::propertyEdited (PropertyEditor&, int, const kelm::Variant::Value&) {}

//==================================================================================================
PropertyEditor::PropertyEditor (const juce::String& name, kelm::PropertyContainer* editedContainer, int editorMode)
    : PropertyPageComponent (name),
      container (editedContainer),
      okButton (makeButton ("OK", "Applies changes and closes window")),
      cancelButton (makeButton ("Cancel", "Closes window without applying any changes")),
      applyButton (makeButton ("Apply", "Applies changes")),
      mode (editorMode)
{
    // The container calls back through this registration until the destructor removes it, so a
    // container that is given must outlive the editor.
    if (container != nullptr)
        container->addListener (this);

    addAndMakeVisible (*okButton);
    addAndMakeVisible (*cancelButton);
    // Added as a hidden child; addListener makes it visible.
    addChildComponent (*applyButton);

    for (auto* button : { okButton.get(), cancelButton.get(), applyButton.get() })
        button->addListener (this);

    // Keys that a child leaves unused travel up through its parents, so listening to itself brings
    // them to the keyPressed with two arguments.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

PropertyEditor::~PropertyEditor()
{
    if (container != nullptr)
        container->removeListener (this);

    removeKeyListener (this);
}

//==================================================================================================
void PropertyEditor::addProperty (std::shared_ptr<BasePropertyRepresentation> representation)
{
    if (representation == nullptr)
        return;

    std::shared_ptr<BasePropertyUiElement> element;
    switch (representation->getType())
    {
        case BasePropertyRepresentation::textEditorKind:
        case BasePropertyRepresentation::textListKind:
            element = std::make_shared<TextEditorUiElement> (*this, container, std::move (representation));
            break;
        case BasePropertyRepresentation::multipleChoiceKind:
            element = std::make_shared<MultipleChoiceUiElement> (*this, container, std::move (representation));
            break;
        case BasePropertyRepresentation::buttonKind:
            element = std::make_shared<ButtonUiElement> (*this, container, std::move (representation));
            break;
        case BasePropertyRepresentation::headerKind:
            element = std::make_shared<HeaderUiElement> (*this, container, std::move (representation));
            break;
        // Leaves before anything is stored, so every entry of elements is a real row and the loops
        // need no null check.
        default: return;
    }

    // Becoming a child passes no ownership: the row still owns its components, and elements keeps
    // the row alive.
    if (auto* editor = element->getEditorComponent())
        addAndMakeVisible (*editor);
    if (auto* label = element->getLabelComponent())
        addAndMakeVisible (*label);

    elements.push_back (std::move (element));
    updateLayout();
}

void PropertyEditor::addProperties (const Representations& representations)
{
    for (const auto& representation : representations)
        addProperty (representation);
    // Each addProperty has already laid out; this call covers a list that added no row.
    updateLayout();
}

void PropertyEditor::clearProperties()
{
    // Deleting a row's components takes them out of this editor.
    elements.clear();
    // With no rows left y stays at 16, so an automatically sized page becomes 16 high in plain
    // mode and 16 + 48 = 64 otherwise.
    updateLayout();
}

void PropertyEditor::disableAutoSize()
{
    // From here on the size comes from outside, and updateLayout only places the rows within it.
    autoSize = false;
    updateLayout();
}

// Walks down the rows with y as the next free top edge. A header followed by one row of minimum
// height gives 16 + 40 + 32 = 88, and the button strip raises the page to 136. It may run any
// number of times, as labelled rows get their full width again in each pass.
void PropertyEditor::updateLayout()
{
    const int width = getWidth();
    int y = topMargin;
    juce::Component* previousEditor = nullptr;

    for (const auto& element : elements)
    {
        auto* label = element->getLabelComponent();
        auto* editor = element->getEditorComponent();

        if (label != nullptr && editor != nullptr)
        {
            // A new component without a height gets 24. Later passes read back the height set
            // here, so a taller component keeps its own.
            const int height = std::max (editor->getHeight(), minimumRowHeight);
            label->setBounds (leftMargin, y, labelWidth, height);
            editor->setBounds (editorLeft, y, width - editorLeft - rightMargin, height);
            y += height + rowGap;
            previousEditor = editor;
        }
        else if (label != nullptr)
        {
            label->setBounds (leftMargin, y, width, headerHeight);
            y += headerAdvance;
            // A button after a header must not attach itself to the row above that header.
            previousEditor = nullptr;
        }
        else if (editor != nullptr)
        {
            // A row without a label shares the row above: it takes the right end of its editor.
            if (previousEditor != nullptr)
            {
                // At a page width of 600 the editor spans 240 to 584. The button takes 552 to 584,
                // and the editor shrinks to 344 - 32 - 8 = 304. previousEditor stays the same, so
                // a second button takes the end of the shortened editor, at 512.
                const auto area = previousEditor->getBounds();
                const int buttonWidthHere = std::min (area.getWidth(), rowButtonWidth);
                editor->setBounds (area.getRight() - buttonWidthHere, area.getY(), buttonWidthHere, area.getHeight());

                const int rest = area.getWidth() - buttonWidthHere;
                // Taking the smaller of rest and gap keeps the width from going negative: an
                // editor 20 wide gives all 20 to the button and ends at 0.
                previousEditor->setSize (rest - std::min (rest, rowButtonGap), area.getHeight());
            }
            else
            {
                const int height = std::max (editor->getHeight(), minimumRowHeight);
                editor->setBounds (width - rowButtonWidth - rightMargin, y, rowButtonWidth, height);
            }
        }
    }

    // setSize calls resized, which comes back here. The row heights do not depend on the width, so
    // the second pass asks for the same size, JUCE sees no change and the recursion ends.
    if (autoSize)
        setSize (autoSizeWidth, mode == plainMode ? y : y + buttonStripHeight);
}

void PropertyEditor::addListener (Listener* listener)
{
    applyButton->setVisible (true);
    // The pointer is used unchecked in apply and propertyEdited, so it must not be null;
    // createDialog tests for that first.
    listeners.push_back (listener);
}

//==================================================================================================
void PropertyEditor::apply()
{
    // All rows write before the first listener is called, so a listener finds the complete set of
    // new values in the container.
    for (const auto& element : elements)
        element->apply();

    for (auto* listener : listeners)
        listener->propertiesApplied (*this, container);
}

void PropertyEditor::propertyEdited (int propertyId, const kelm::Variant::Value& value)
{
    for (auto* listener : listeners)
        listener->propertyEdited (*this, propertyId, value);
}

void PropertyEditor::close (int result)
{
    switch (mode)
    {
        case panelMode: setVisible (false); break;

        case dialogMode:
        {
            // Report once; the owner may delete this dialog from its callback.
            const SafePointer<PropertyEditor> self (this);
            // The member is emptied before the call, so a close from inside the callback, or a
            // later one, finds nothing to run and the result is reported once.
            if (auto callback = std::exchange (onDialogClosed, nullptr))
                callback (result);
            // self turns null if the callback deleted the dialog, so it is tested before any
            // member is used. A dialog that was created but never shown is not modal and has no
            // state to leave.
            if (self != nullptr && isCurrentlyModal (false))
                exitModalState (result);
            break;
        }

        default: break;
    }
}

//==================================================================================================
std::unique_ptr<PropertyEditor> PropertyEditor::createDialog (const juce::String& title, kelm::PropertyContainer* container,
                                                              const Representations& representations, Listener* listener,
                                                              ResultCallback onClose)
{
    auto dialog = std::make_unique<PropertyEditor> (title, container, dialogMode);
    dialog->onDialogClosed = std::move (onClose);

    if (listener != nullptr)
        dialog->addListener (listener);

    if (representations.empty())
        dialog->addProperty (
            std::make_shared<kelm::HeaderRepresentation> (juce::translate ("No properties to edit... :(").toStdString()));
    else
        dialog->addProperties (representations);

    return dialog;
}

juce::Component::SafePointer<PropertyEditor> PropertyEditor::showDialog (const juce::String& title,
                                                                         kelm::PropertyContainer* container,
                                                                         const Representations& representations,
                                                                         Listener* listener, ResultCallback onClose)
{
    auto dialog = createDialog (title, container, representations, listener, std::move (onClose));

    dialog->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                          | juce::ComponentPeer::windowAppearsOnTaskbar);
    // The rows have already sized the dialog, so its own width and height are passed back and only
    // the position changes.
    dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
    dialog->setVisible (true);
    dialog->toFront (true);

    // Modal loops are not available in a plug-in: the modal manager owns the dialog from here
    // and deletes it once it has left its modal state.
    SafePointer<PropertyEditor> shown (dialog.get());
    // The pointer to return is taken first, because dialog is empty after release. It becomes null
    // once the dialog is deleted.
    dialog.release()->enterModalState (true, nullptr, true);
    return shown;
}

//==================================================================================================
void PropertyEditor::paint (juce::Graphics& g)
{
    // A plain page draws nothing itself, so whatever lies behind it stays visible.
    if (mode == plainMode)
        return;

    if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
        theme->drawBackground (g, getWidth(), getHeight());
}

void PropertyEditor::resized()
{
    // Goes first because automatic sizing can change the height from which placeButtons measures.
    updateLayout();
    placeButtons();
}

void PropertyEditor::placeButtons()
{
    const int y = getHeight() - buttonsFromBottom;
    int x = leftMargin;
    for (auto* button : { okButton.get(), cancelButton.get(), applyButton.get() })
    {
        // The left edges are 16, 120 and 224. Apply gets its place even while hidden, so
        // addListener only has to show it.
        button->setBounds (x, y, buttonWidth, buttonHeight);
        x += buttonSpacing;
    }
}

void PropertyEditor::userTriedToCloseWindow()
{
    // Hides the page directly in the other modes, because close would do nothing for a plain page.
    if (mode == dialogMode)
        close (cancelResult);
    else
        setVisible (false);
}

void PropertyEditor::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
    {
        // The values are stored before close runs, so a dialog's owner that hears okResult can
        // already read them from the container.
        apply();
        close (okResult);
    }
    else if (button == cancelButton.get())
    {
        close (cancelResult);
    }
    else if (button == applyButton.get())
    {
        apply();
    }
}

bool PropertyEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! hasNoModifier (key))
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        apply();
        close (okResult);
        // The editor may be gone after close, so only a constant is returned. A plain page
        // consumes the key too, although close does nothing there.
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        close (cancelResult);
        return true;
    }

    return false;
}

// Several rows may share an id, so the search does not stop at the first. The row reads the value
// from the container rather than from the argument, and an edit in it that was not yet applied is
// replaced.
void PropertyEditor::propertyChanged (int propertyId, const kelm::Variant::Value&)
{
    for (const auto& element : elements)
        if (element->getPropertyId() == propertyId)
            element->update();
}

} // namespace kelm::ui
