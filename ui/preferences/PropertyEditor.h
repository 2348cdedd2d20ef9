#pragma once

#include "framework/properties/PropertyContainer.h"
#include "framework/properties/Variant.h"
#include "host/editor/PropertyPageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <memory>

namespace kelm
{
class BasePropertyRepresentation;
}

namespace kelm::ui
{

class BasePropertyUiElement;

/** The settings dialog: one row per property representation over one PropertyContainer, and the
    buttons "OK", "Cancel" and "Apply". Rows only show values; the container changes only when
    the user applies them (OK, Return or Apply), so Cancel, Escape and the window's close button
    leave it as it was.

    Three modes: a panel inside an editor (OK and Cancel hide it), a dialog window on the desktop
    (showDialog; OK and Cancel close it and report the result) and a plain page that paints no
    background and leaves no room for the buttons when it sizes itself.

    Listens to its container, so rows follow values that change elsewhere. Message thread only:
    container notifications must come from the message thread too. */
class PropertyEditor : public PropertyPageComponent,
                       public juce::Button::Listener,
                       public juce::KeyListener,
                       public kelm::PropertyContainer::Listener
{
public:
    /** Observes an editor; both operations are empty by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After every apply (OK, Return or Apply), once the rows have written their values. */
        virtual void propertiesApplied (PropertyEditor& editor, kelm::PropertyContainer* container);

        /** The user changed a row to a value that differs from the container's (nothing has been
            written yet). */
        virtual void propertyEdited (PropertyEditor& editor, int propertyId, const kelm::Variant::Value& value);
    };

    enum Mode
    {
        panelMode = 0,  ///< a page inside an editor: OK and Cancel hide it
        dialogMode = 1, ///< a dialog window: OK and Cancel close it with a result
        plainMode = 2   ///< no background, no room for the buttons in the automatic size
    };

    /** Results reported when a dialog closes. */
    static constexpr int okResult = 1;
    static constexpr int cancelResult = 2;

    using Representations = std::list<std::shared_ptr<kelm::BasePropertyRepresentation>>;

    /** A page named name over container (null: the rows edit nothing) in mode (a Mode value).
        Apply stays hidden until the first listener is added. */
    PropertyEditor (const juce::String& name, kelm::PropertyContainer* container, int mode);
    ~PropertyEditor() override;

    //==============================================================================
    /** Appends the row for the representation's kind (text, choice, button or header) and lays
        out. A null representation or an unknown kind adds no row. */
    void addProperty (std::shared_ptr<kelm::BasePropertyRepresentation> representation) override;

    /** addProperty for each in order. */
    void addProperties (const Representations& representations);

    void clearProperties() override;
    void disableAutoSize() override;

    /** Places the rows top-down from y 16: label at x 16 (224 wide), editing component from
        x 240 to the right margin, a header across the width, a button at the right end of the
        editing component above it. With auto-size the page then becomes 600 wide and as high as
        its rows (plus the button strip, except in plain mode). */
    void updateLayout() override;

    /** Appends the listener (not owned; it must outlive the editor or never be called again)
        and shows Apply. */
    void addListener (Listener* listener);

    //==============================================================================
    /** Every row writes its value to the container, in row order; then every listener hears
        propertiesApplied. */
    virtual void apply();

    /** Tells every listener that a row was edited to value. Rows call it. */
    virtual void propertyEdited (int propertyId, const kelm::Variant::Value& value);

    /** Ends the page with a result (okResult or cancelResult): a panel hides; a dialog reports
        the result to its owner once and leaves its modal state; a plain page does nothing. */
    void close (int result);

    int getMode() const noexcept { return mode; }

    //==============================================================================
    /** What a dialog's owner hears when it closes: okResult or cancelResult. */
    using ResultCallback = std::function<void (int result)>;

    /** A dialog-mode editor titled title over container with the representations' rows (or, for
        an empty list, one header saying that there is nothing to edit), the listener added when
        given, sized to its rows. onClose runs once, when OK, Cancel, Return, Escape or the
        window's close button closes it. Not yet on the desktop: showDialog puts it there. */
    static std::unique_ptr<PropertyEditor> createDialog (const juce::String& title, kelm::PropertyContainer* container,
                                                         const Representations& representations, Listener* listener,
                                                         ResultCallback onClose);

    /** createDialog, then shows the dialog as a window with a title bar and a close button,
        centred, in front, with focus, modal to the other windows of the program. Returns at
        once: the result arrives through onClose, and the dialog deletes itself after it has
        closed. The returned pointer lets an owner that goes away first delete the dialog (the
        container and listener it points to go with the owner). */
    static juce::Component::SafePointer<PropertyEditor> showDialog (const juce::String& title, kelm::PropertyContainer* container,
                                                                    const Representations& representations, Listener* listener,
                                                                    ResultCallback onClose);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void userTriedToCloseWindow() override;
    void buttonClicked (juce::Button* button) override;

    /** Return (as OK) and Escape (as Cancel) without shift, control or alt are consumed in every
        mode; other keys are left to the components. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

private:
    void propertyChanged (int propertyId, const kelm::Variant::Value& value) override;
    void placeButtons();

    kelm::PropertyContainer* container;
    std::list<std::shared_ptr<BasePropertyUiElement>> elements;
    std::list<Listener*> listeners;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> applyButton;
    int mode;
    bool autoSize = true;
    ResultCallback onDialogClosed; // dialog mode: the owner's result callback, run once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyEditor)
};

} // namespace kelm::ui
