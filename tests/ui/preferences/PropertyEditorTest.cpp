/*
 * Exercises PropertyEditor from outside: tests build it over a container holding three known
 * values, find its widgets among its child components, and act on them by setting text or calling
 * the editor's button, key and close handlers directly. Results are read back from the container,
 * from component bounds and visibility, and from a listener that records callbacks. Text put into
 * a field stays in that widget until an apply path runs, so many tests compare the two sides. The
 * container belongs to the fixture and therefore outlives the editors, which are locals in the
 * test bodies.
 */
#include "ui/preferences/PropertyEditor.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "ui/theme/DarkTheme.h"
#include "ui/widgets/IconButton.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelm::ui::property_editor_test
{
namespace
{
using kelm::BasePropertyRepresentation;
using kelm::PropertyContainer;

// The ids are arbitrary but must differ, since one container holds all three values. The fixture
// stores a float under the first, a string under the second and an int under the third, and tests
// read them back with matching types.
constexpr int volumeId = 3;
constexpr int nameId = 5;
constexpr int choiceId = 7;

/** The editor's direct children of type T, in child order. */
template <typename T>
std::vector<T*> childrenOfType (juce::Component& parent)
{
    // The pointers are borrowed from the parent and go stale once the child is deleted, for
    // example after clearing rows. Only direct children are searched, so the label inside an
    // editable combo box is not mistaken for a row label. The dynamic_cast also accepts classes
    // derived from T.
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
    return found;
}

juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    // Matches the button text exactly and returns the first hit, or null if there is none. Most
    // callers use the result unchecked, so renaming a button in the editor breaks them at run time
    // rather than at compile time.
    for (auto* button : childrenOfType<juce::TextButton> (parent))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

/** Labels of the rows (the buttons have none). */
std::vector<juce::Label*> rowLabels (juce::Component& parent)
{
    return childrenOfType<juce::Label> (parent);
}

std::shared_ptr<BasePropertyRepresentation> header (const std::string& title)
{
    return std::make_shared<kelm::HeaderRepresentation> (title);
}

std::shared_ptr<BasePropertyRepresentation> textRow (int id, const std::string& name, std::list<std::string> suggestions = {})
{
    // The suggestions decide which widget the row gets: an empty list, the default here, gives a
    // plain text field, while a filled one gives an editable combo box. Tests that look for a
    // juce::TextEditor child therefore have to leave the list empty.
    return std::make_shared<kelm::TextEditorRepresentation> (id, name, std::move (suggestions));
}

std::shared_ptr<BasePropertyRepresentation> choiceRow (int id, const std::string& name)
{
    // The stored values start at 0 and follow the order of the names, so the fixture's stored 1
    // corresponds to "One".
    return std::make_shared<kelm::MultipleChoiceRepresentation<int>> (
        id, name, std::vector<std::pair<std::string, int>> { { "Zero", 0 }, { "One", 1 }, { "Two", 2 } });
}

std::shared_ptr<BasePropertyRepresentation> buttonRow (const std::string& glyph, std::function<void()> action = {})
{
    // The default action is an empty std::function. No test here clicks such a button; they check
    // only its type and position.
    return std::make_shared<kelm::ButtonRepresentation> (glyph, std::move (action));
}

// Counts applies and keeps the last arguments, so a test can check both that a callback came and
// which editor and container it carried. The two pointers are kept for comparison only and are not
// owned. Edits are kept as a full list, because one test needs to show that a second change added
// nothing.
class RecordingListener : public PropertyEditor::Listener
{
public:
    void propertiesApplied (PropertyEditor& editor, PropertyContainer* container) override
    {
        ++applied;
        lastEditor = &editor;
        lastContainer = container;
    }

    void propertyEdited (PropertyEditor&, int propertyId, const kelm::Variant::Value& value) override
    {
        edits.emplace_back (propertyId, value);
    }

    int applied = 0;
    PropertyEditor* lastEditor = nullptr;
    PropertyContainer* lastContainer = nullptr;
    std::vector<std::pair<int, kelm::Variant::Value>> edits;
};

class PropertyEditorTest : public theme_test::GuiTest
{
protected:
    // GoogleTest constructs a new fixture for each test, so every test starts from 0.5, "first"
    // and 1. Cases looped inside one test share the container, which is why loops that apply
    // changes write the starting value again on each pass.
    PropertyEditorTest()
    {
        container.setValue (volumeId, 0.5f, false);
        container.setValue (nameId, std::string ("first"), false);
        container.setValue (choiceId, 1, false);
    }

    /** The text row's editor showing text, as if the user typed it. */
    static void type (juce::TextEditor& field, const juce::String& text) { field.setText (text, false); }

    PropertyContainer container;
};

//==================================================================================================
TEST_F (PropertyEditorTest, BuildsOneRowPerRepresentationByKind)
{
    // One row kind and what it should produce. The check receives the row's non-label child, or
    // null if the row has none, as for a header.
    struct Case
    {
        const char* what;
        std::shared_ptr<BasePropertyRepresentation> representation;
        std::function<bool (juce::Component*)> isExpectedEditor;
        const char* labelText; // null: no label
    };

    // Text and choice rows get a colon after their name, a header shows its title unchanged, and a
    // button row has no label. Both the suggestion row and the choice row use a combo box, so they
    // are told apart by whether the text is editable and by the item count, 2 against 3.
    const std::vector<Case> cases {
        { "header", header ("Section"), [] (juce::Component* c) { return c == nullptr; }, "Section" },
        { "text", textRow (nameId, "Name"), [] (juce::Component* c) { return dynamic_cast<juce::TextEditor*> (c) != nullptr; },
          "Name:" },
        { "text with suggestions", textRow (volumeId, "Volume", { "0.5", "1" }),
          [] (juce::Component* c)
          {
              auto* box = dynamic_cast<juce::ComboBox*> (c);
              return box != nullptr && box->isTextEditable() && box->getNumItems() == 2;
          },
          "Volume:" },
        { "choice", choiceRow (choiceId, "Mode"),
          [] (juce::Component* c)
          {
              auto* box = dynamic_cast<juce::ComboBox*> (c);
              return box != nullptr && ! box->isTextEditable() && box->getNumItems() == 3;
          },
          "Mode:" },
        { "button", buttonRow ("G"), [] (juce::Component* c) { return dynamic_cast<IconButton*> (c) != nullptr; }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
        // The editor already has children of its own, such as the OK and Cancel buttons.
        // Remembering the count lets the loop below look only at what the row added, which relies
        // on new children being appended at the end.
        const auto before = editor.getNumChildComponents();

        editor.addProperty (c.representation);

        juce::Component* rowEditor = nullptr;
        juce::Label* label = nullptr;
        for (int index = before; index < editor.getNumChildComponents(); ++index)
        {
            auto* child = editor.getChildComponent (index);
            EXPECT_TRUE (child->isVisible());
            if (auto* asLabel = dynamic_cast<juce::Label*> (child))
                label = asLabel;
            else
                rowEditor = child;
        }

        EXPECT_TRUE (c.isExpectedEditor (rowEditor));
        if (c.labelText == nullptr)
        {
            EXPECT_EQ (label, nullptr);
        }
        else
        {
            ASSERT_NE (label, nullptr) << "no label";
            EXPECT_EQ (label->getText(), c.labelText);
        }
    }
}

TEST_F (PropertyEditorTest, UnknownKindsAndNullRepresentationsAddNoRow)
{
    // A representation whose type number, 9, must stay outside the kinds the editor builds rows
    // for. If a new kind ever takes that number, this test needs another one.
    struct OddRepresentation : BasePropertyRepresentation
    {
        OddRepresentation() : BasePropertyRepresentation (1, "Odd") {}
        int getType() const override { return 9; }
    };

    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    const auto before = editor.getNumChildComponents();
    editor.addProperty (std::make_shared<OddRepresentation>());
    editor.addProperty (nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), before);
}

//==================================================================================================
TEST_F (PropertyEditorTest, LaysOutHeaderAndRowsAndSizesItself)
{
    // Vertical positions add up from a 16-pixel top margin with 8 pixels after each row: the
    // header is 32 high, so 16 + 32 + 8 = 56 for the first choice, 56 + 24 + 8 = 88 for the
    // second, and 120 after it. Adding 48 for the button strip gives the height of 168. The width
    // becomes 600 even though 300 was set before.
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.setSize (300, 100);
    editor.addProperties ({ header ("Section"), choiceRow (choiceId, "First"), choiceRow (choiceId, "Second") });

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 168));

    const auto labels = rowLabels (editor);
    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels[0]->getBounds(), juce::Rectangle<int> (16, 16, 600, 32));
    EXPECT_EQ (labels[1]->getBounds(), juce::Rectangle<int> (16, 56, 224, 24));
    EXPECT_EQ (labels[2]->getBounds(), juce::Rectangle<int> (16, 88, 224, 24));

    const auto boxes = childrenOfType<juce::ComboBox> (editor);
    ASSERT_EQ (boxes.size(), 2u);
    // Labels span 16 to 240 and editors start where they end. The 256 is those 240 pixels plus the
    // 16-pixel right margin, leaving 344 for the editor.
    EXPECT_EQ (boxes[0]->getBounds(), juce::Rectangle<int> (240, 56, 600 - 256, 24));
    EXPECT_EQ (boxes[1]->getBounds(), juce::Rectangle<int> (240, 88, 600 - 256, 24));
}

TEST_F (PropertyEditorTest, AutoSizeByMode)
{
    struct Case
    {
        int mode;
        bool disableAutoSize;
        juce::Rectangle<int> expected;
    };

    // One text row: y ends at 16 + 24 + 8 = 48.
    const std::vector<Case> cases {
        { PropertyEditor::panelMode, false, { 0, 0, 600, 96 } },
        { PropertyEditor::dialogMode, false, { 0, 0, 600, 96 } },
        { PropertyEditor::plainMode, false, { 0, 0, 600, 48 } },
        { PropertyEditor::panelMode, true, { 0, 0, 320, 200 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        PropertyEditor editor ("Page", &container, c.mode);
        // Has to come before the row is added, because adding a property is what triggers the
        // resize.
        if (c.disableAutoSize)
            editor.disableAutoSize();
        editor.setSize (320, 200);
        editor.addProperty (textRow (nameId, "Name"));
        EXPECT_EQ (editor.getBounds(), c.expected);
    }
}

TEST_F (PropertyEditorTest, ButtonRowTakesTheRightEndOfTheEditorAbove)
{
    // The first button shares its row with the text field and takes no height of its own. The
    // header therefore starts at 16 + 24 + 8 = 48, and the second button at 48 + 32 + 8 = 88. Had
    // the first button used up a row, the second would sit lower.
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.disableAutoSize();
    editor.setSize (600, 300);
    editor.addProperties ({ textRow (nameId, "Name"), buttonRow ("G"), header ("Section"), buttonRow ("H") });

    const auto buttons = childrenOfType<IconButton> (editor);
    ASSERT_EQ (buttons.size(), 2u);
    const auto fields = childrenOfType<juce::TextEditor> (editor);
    ASSERT_EQ (fields.size(), 1u);

    // The field was 344 wide: the button takes 32 of it, and an 8-pixel gap separates them.
    EXPECT_EQ (fields[0]->getBounds(), juce::Rectangle<int> (240, 16, 304, 24));
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (552, 16, 32, 24));

    // After a header there is no editor to share: the button sits at the right margin and the
    // next row would start at the same y.
    EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (552, 88, 32, 24));

    // Laying out again does not shrink the field further.
    editor.updateLayout();
    EXPECT_EQ (fields[0]->getWidth(), 304);
}

TEST_F (PropertyEditorTest, ButtonsSitAtTheBottomAndApplyShowsWithTheFirstListener)
{
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.disableAutoSize();
    editor.setSize (500, 300);

    auto* ok = findButton (editor, "OK");
    auto* cancel = findButton (editor, "Cancel");
    auto* apply = findButton (editor, "Apply");
    ASSERT_TRUE (ok != nullptr && cancel != nullptr && apply != nullptr);

    // The buttons are placed from the bottom edge: 300 - 16 - 28 = 256. Horizontally they start at
    // the 16-pixel margin and advance by 96 + 8, which gives 16, 120 and 224.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (16, 256, 96, 28));
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (120, 256, 96, 28));
    EXPECT_EQ (apply->getBounds(), juce::Rectangle<int> (224, 256, 96, 28));
    EXPECT_EQ (ok->getTooltip(), "Applies changes and closes window");
    EXPECT_EQ (cancel->getTooltip(), "Closes window without applying any changes");
    EXPECT_EQ (apply->getTooltip(), "Applies changes");

    EXPECT_TRUE (ok->isVisible());
    EXPECT_TRUE (cancel->isVisible());
    EXPECT_FALSE (apply->isVisible());

    RecordingListener listener;
    editor.addListener (&listener);
    EXPECT_TRUE (apply->isVisible());
}

//==================================================================================================
TEST_F (PropertyEditorTest, OkCancelAndApplyOnAPanel)
{
    struct Case
    {
        const char* button;
        float expectedVolume;
        int expectedApplied;
        bool visibleAfter;
    };

    // OK writes and hides, Cancel hides without writing, and Apply writes and stays open. The
    // listener is told only when something was applied, so Cancel expects a count of 0.
    const std::vector<Case> cases {
        { "OK", 0.25f, 1, false },
        { "Cancel", 0.5f, 0, false },
        { "Apply", 0.25f, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        container.setValue (volumeId, 0.5f, false);

        PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
        // A JUCE component starts out invisible. Without this call the Apply case would fail, and
        // the OK and Cancel cases would pass without proving that anything was hidden.
        editor.setVisible (true);
        RecordingListener listener;
        editor.addListener (&listener);
        editor.addProperty (textRow (volumeId, "Volume"));

        auto fields = childrenOfType<juce::TextEditor> (editor);
        ASSERT_EQ (fields.size(), 1u);
        type (*fields[0], "0.25");

        // Typing alone changes nothing.
        EXPECT_FLOAT_EQ (container.getValue (volumeId, -1.0f), 0.5f);

        // Calling the handler directly runs it at once, so the results can be checked on the next
        // lines without a running message loop.
        editor.buttonClicked (findButton (editor, c.button));

        EXPECT_FLOAT_EQ (container.getValue (volumeId, -1.0f), c.expectedVolume);
        EXPECT_EQ (listener.applied, c.expectedApplied);
        EXPECT_EQ (editor.isVisible(), c.visibleAfter);
        if (c.expectedApplied > 0)
        {
            EXPECT_EQ (listener.lastEditor, &editor);
            EXPECT_EQ (listener.lastContainer, &container);
        }
    }
}

TEST_F (PropertyEditorTest, ApplyWritesRowsInOrderAndNotifiesContainerListeners)
{
    struct ContainerSpy : PropertyContainer::Listener
    {
        void propertyChanged (int propertyId, const kelm::Variant::Value&) override { ids.push_back (propertyId); }
        std::vector<int> ids;
    } spy;
    // The spy is a local while the container lives in the fixture, so it is unregistered at the
    // end of the test, before it goes out of scope.
    container.addListener (&spy);

    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.addProperties ({ textRow (nameId, "Name"), header ("Section"), textRow (volumeId, "Volume") });
    auto fields = childrenOfType<juce::TextEditor> (editor);
    ASSERT_EQ (fields.size(), 2u);
    type (*fields[0], "second");

    editor.apply();

    // Both ids are expected although only the name was changed, so apply also writes rows the user
    // left alone. The header between them contributes no id.
    EXPECT_EQ (spy.ids, (std::vector<int> { nameId, volumeId }));
    EXPECT_EQ (container.getValue (nameId, ""), "second");
    container.removeListener (&spy);
}

TEST_F (PropertyEditorTest, ReturnAndEscapeWithoutModifiers)
{
    struct Case
    {
        const char* what;
        int mode;
        juce::KeyPress key;
        bool consumed;
        bool applied;
        bool visibleAfter;
    };

    using juce::KeyPress;
    using juce::ModifierKeys;
    // Modified keys must come back unconsumed and leave everything as it was. In plain mode Return
    // still applies and both keys are still consumed, but the editor stays visible.
    const std::vector<Case> cases {
        { "return", PropertyEditor::panelMode, KeyPress (KeyPress::returnKey), true, true, false },
        { "escape", PropertyEditor::panelMode, KeyPress (KeyPress::escapeKey), true, false, false },
        { "shift return", PropertyEditor::panelMode, KeyPress (KeyPress::returnKey, ModifierKeys::shiftModifier, 0), false, false,
          true },
        { "ctrl escape", PropertyEditor::panelMode, KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false, false,
          true },
        { "alt return", PropertyEditor::panelMode, KeyPress (KeyPress::returnKey, ModifierKeys::altModifier, 0), false, false,
          true },
        { "a letter", PropertyEditor::panelMode, KeyPress ('a'), false, false, true },
        { "return, plain", PropertyEditor::plainMode, KeyPress (KeyPress::returnKey), true, true, true },
        { "escape, plain", PropertyEditor::plainMode, KeyPress (KeyPress::escapeKey), true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        container.setValue (nameId, std::string ("first"), false);
        PropertyEditor editor ("Page", &container, c.mode);
        editor.setVisible (true);
        editor.addProperty (textRow (nameId, "Name"));
        type (*childrenOfType<juce::TextEditor> (editor).front(), "typed");

        EXPECT_EQ (editor.keyPressed (c.key, &editor), c.consumed);
        EXPECT_EQ (container.getValue (nameId, ""), c.applied ? "typed" : "first");
        EXPECT_EQ (editor.isVisible(), c.visibleAfter);
    }
}

TEST_F (PropertyEditorTest, WindowCloseButtonHidesAPanel)
{
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.setVisible (true);
    editor.userTriedToCloseWindow();
    EXPECT_FALSE (editor.isVisible());
}

//==================================================================================================
TEST_F (PropertyEditorTest, RowsFollowContainerChanges)
{
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.addProperties ({ textRow (nameId, "Name"), textRow (volumeId, "Volume") });
    auto fields = childrenOfType<juce::TextEditor> (editor);
    ASSERT_EQ (fields.size(), 2u);
    // This text cannot be read as a volume, which does no harm because it is never applied. It
    // serves as a marker that would vanish if a change to one property refreshed all rows.
    type (*fields[1], "typed but not applied");

    container.setValue (nameId, std::string ("changed elsewhere"), true);

    EXPECT_EQ (fields[0]->getText(), "changed elsewhere");
    EXPECT_EQ (fields[1]->getText(), "typed but not applied"); // other rows keep what they show
}

TEST_F (PropertyEditorTest, ListenersHearEditsThatDifferFromTheContainer)
{
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    RecordingListener listener;
    editor.addListener (&listener);
    editor.addProperty (choiceRow (choiceId, "Mode"));
    auto* box = childrenOfType<juce::ComboBox> (editor).front();

    // Synchronous notification makes the combo box call its listeners before setSelectedId
    // returns, so the recorded edit can be checked straight away. In this test ids 1 and 2
    // correspond to the stored values 1 and 2.
    box->setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits[0].first, choiceId);
    EXPECT_EQ (kelm::Variant::get<int> (listener.edits[0].second), 2);
    EXPECT_EQ (container.getValue (choiceId, -1), 1); // not applied

    // Back to the stored value: nothing to report.
    box->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (listener.edits.size(), 1u);
}

TEST_F (PropertyEditorTest, ClearPropertiesRemovesEveryRow)
{
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    const auto buttonsOnly = editor.getNumChildComponents();
    editor.addProperties ({ header ("Section"), textRow (nameId, "Name"), choiceRow (choiceId, "Mode") });
    ASSERT_GT (editor.getNumChildComponents(), buttonsOnly);

    editor.clearProperties();
    EXPECT_EQ (editor.getNumChildComponents(), buttonsOnly);
    // With no rows left, only the top margin and the button strip remain, so clearing also shrinks
    // the editor to 64.
    EXPECT_EQ (editor.getHeight(), 16 + 48);

    // Container changes no longer reach removed rows.
    container.setValue (nameId, std::string ("after clear"), true);
}

TEST_F (PropertyEditorTest, AnEditorWithoutContainerEditsNothing)
{
    // With a null container, building rows, showing their values and applying must all work
    // without one. The fixture's container is checked at the end to show that it was not touched.
    PropertyEditor editor ("Page", nullptr, PropertyEditor::panelMode);
    editor.addProperties ({ textRow (nameId, "Name"), choiceRow (choiceId, "Mode") });
    auto* field = childrenOfType<juce::TextEditor> (editor).front();
    EXPECT_TRUE (field->getText().isEmpty());
    type (*field, "anything");
    editor.apply();
    EXPECT_EQ (container.getValue (nameId, ""), "first");
}

//==================================================================================================
TEST_F (PropertyEditorTest, DialogWithoutRepresentationsSaysSoAndCancelsOnEscape)
{
    // Results are collected in a list so the test can check the value and also that closing a
    // second time adds no entry.
    std::vector<int> results;
    auto dialog = PropertyEditor::createDialog ("Settings", &container, {}, nullptr,
                                                [&results] (int result) { results.push_back (result); });

    EXPECT_EQ (dialog->getName(), "Settings");
    EXPECT_EQ (dialog->getMode(), PropertyEditor::dialogMode);
    const auto labels = rowLabels (*dialog);
    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (labels[0]->getText(), "No properties to edit... :(");
    EXPECT_FALSE (findButton (*dialog, "Apply")->isVisible());
    EXPECT_EQ (dialog->getWidth(), 600);

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), dialog.get()));
    EXPECT_EQ (results, std::vector<int> { PropertyEditor::cancelResult });

    // The result is reported once.
    dialog->userTriedToCloseWindow();
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (PropertyEditorTest, DialogReportsItsResult)
{
    struct Case
    {
        const char* what;
        std::function<void (PropertyEditor&)> close;
        int expectedResult;
        const char* expectedName;
        int expectedApplied;
    };

    // Both ways of confirming apply the typed text before reporting okResult; both ways of
    // dismissing leave "first" in place and do not notify the listener.
    const std::vector<Case> cases {
        { "OK", [] (PropertyEditor& d) { d.buttonClicked (findButton (d, "OK")); }, PropertyEditor::okResult, "typed", 1 },
        { "Return", [] (PropertyEditor& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &d); },
          PropertyEditor::okResult, "typed", 1 },
        { "Cancel", [] (PropertyEditor& d) { d.buttonClicked (findButton (d, "Cancel")); }, PropertyEditor::cancelResult, "first",
          0 },
        { "close button", [] (PropertyEditor& d) { d.userTriedToCloseWindow(); }, PropertyEditor::cancelResult, "first", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        container.setValue (nameId, std::string ("first"), false);
        // The listener and the result are declared before the dialog, so they outlive it. The
        // callback holds the result by reference and the dialog is given the listener's address.
        RecordingListener listener;
        int result = 0;
        auto dialog = PropertyEditor::createDialog ("Settings", &container, { textRow (nameId, "Name") }, &listener,
                                                    [&result] (int r) { result = r; });
        EXPECT_TRUE (findButton (*dialog, "Apply")->isVisible());
        type (*childrenOfType<juce::TextEditor> (*dialog).front(), "typed");

        c.close (*dialog);

        EXPECT_EQ (result, c.expectedResult);
        EXPECT_EQ (container.getValue (nameId, ""), c.expectedName);
        EXPECT_EQ (listener.applied, c.expectedApplied);
    }
}

TEST_F (PropertyEditorTest, DialogApplyKeepsItOpen)
{
    int calls = 0;
    RecordingListener listener;
    auto dialog = PropertyEditor::createDialog ("Settings", &container, { textRow (nameId, "Name") }, &listener,
                                                [&calls] (int) { ++calls; });
    type (*childrenOfType<juce::TextEditor> (*dialog).front(), "applied");
    dialog->buttonClicked (findButton (*dialog, "Apply"));

    EXPECT_EQ (container.getValue (nameId, ""), "applied");
    EXPECT_EQ (listener.applied, 1);
    // Apply must not report a result, because the callback signals that the dialog is finished.
    EXPECT_EQ (calls, 0);
}

//==================================================================================================
TEST_F (PropertyEditorTest, PaintsTheThemeBackgroundExceptWhenPlain)
{
    // Declared outside the loop so that it outlives each parent component, since setLookAndFeel
    // does not take ownership.
    DarkTheme theme;

    for (const int mode : { PropertyEditor::panelMode, PropertyEditor::dialogMode, PropertyEditor::plainMode })
    {
        SCOPED_TRACE (mode);
        juce::Component parent;
        parent.setLookAndFeel (&theme); // found through the ancestor
        PropertyEditor editor ("Page", &container, mode);
        parent.addChildComponent (editor);
        editor.disableAutoSize();
        editor.setSize (200, 120);

        // Calling paint directly draws only the editor's own background and not its child buttons.
        // That is why plain mode can expect exactly 0 inked pixels and the other modes all 24000.
        const auto image = theme_test::render (200, 120, [&] (juce::Graphics& g) { editor.paint (g); });
        const auto inked = theme_test::countPixels (image, { 0, 0, 200, 120 }, theme_test::isInked);
        if (mode == PropertyEditor::plainMode)
            EXPECT_EQ (inked, 0);
        else
            EXPECT_EQ (inked, 200 * 120);

        parent.removeChildComponent (&editor);
        parent.setLookAndFeel (nullptr);
    }
}

TEST_F (PropertyEditorTest, PaintsNothingUnderAnotherLookAndFeel)
{
    // The editor has no parent and no theme set here, so it falls back to the default look and
    // feel. It must then skip its background rather than assume the theme is present.
    PropertyEditor editor ("Page", &container, PropertyEditor::panelMode);
    editor.setSize (100, 80);
    const auto image = theme_test::render (100, 80, [&] (juce::Graphics& g) { editor.paint (g); });
    EXPECT_EQ (theme_test::countPixels (image, { 0, 0, 100, 80 }, theme_test::isInked), 0);
}

} // namespace
} // namespace kelm::ui::property_editor_test
