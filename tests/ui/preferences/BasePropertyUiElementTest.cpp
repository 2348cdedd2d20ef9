/*
 * Tests the rows of a property editor: text fields, editable suggestion lists, choice lists,
 * headers and buttons. A typical test stores a value in a PropertyContainer, builds a row on it,
 * checks what the widget shows, changes the widget without notification and calls apply() to write
 * back. The order matters, because a row reads its value and picks its widget during construction;
 * later changes to the container are shown through update(). The type already held by the
 * container decides how typed text is parsed, so most tests store a value first. Edits made
 * through a widget's own notification are checked separately, with a listener on the
 * PropertyEditor.
 */
#include "ui/preferences/BasePropertyUiElement.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/IconButton.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelm::ui
{
namespace
{
using kelm::PropertyContainer;
using kelm::Variant::Value;

// Shared by the container calls and the representations, so that a row and the assertions address
// the same property.
constexpr int propertyId = 11;

// Without suggestions the row edits in a juce::TextEditor; with suggestions it uses a
// juce::ComboBox. The argument therefore also decides which accessor, field() or box(), fits the
// row.
std::shared_ptr<kelm::TextEditorRepresentation> textRepresentation (std::list<std::string> suggestions = {})
{
    return std::make_shared<kelm::TextEditorRepresentation> (propertyId, "Value", std::move (suggestions));
}

/** Installs translations for one scope. */
class ScopedTranslations
{
public:
    // Must be created before the row under test, since the row translates its text when it is
    // built.
    explicit ScopedTranslations (const juce::String& fileText)
    {
        // JUCE takes ownership of the raw pointer and deletes it when the mappings are replaced.
        // The false keeps the lookup of keys case-sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (fileText, false));
    }
    // Clears the mappings instead of restoring earlier ones, so nested scopes would leave the
    // outer one without its translations.
    ~ScopedTranslations() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

// Keeps a copy of each reported id and value, so a test can check them after the notification has
// returned.
class RecordingListener : public PropertyEditor::Listener
{
public:
    void propertyEdited (PropertyEditor&, int id, const Value& value) override { edits.emplace_back (id, value); }
    std::vector<std::pair<int, Value>> edits;
};

// Rows are constructed directly against owner and container and are not added to the editor, which
// lets a test drive a single row. GoogleTest builds a new fixture for each test, so no stored
// property carries over.
class PropertyUiElementTest : public theme_test::GuiTest
{
protected:
    PropertyContainer container;
    // Declared after container because it is given its address; members are destroyed in reverse
    // order, so the editor goes before the container.
    PropertyEditor owner { "Owner", &container, PropertyEditor::plainMode };
};

//==================================================================================================
// Text rows

class TextRowTest : public PropertyUiElementTest
{
protected:
    // Store the property before calling this if the row is to show it, because the text is filled
    // in during construction.
    std::unique_ptr<TextEditorUiElement> makeRow (std::list<std::string> suggestions = {})
    {
        return std::make_unique<TextEditorUiElement> (owner, &container, textRepresentation (std::move (suggestions)));
    }

    // Only for rows without suggestions. The cast result is dereferenced unchecked, so a row with
    // a combo box would give a null pointer here.
    static juce::TextEditor& field (TextEditorUiElement& row)
    {
        return *dynamic_cast<juce::TextEditor*> (row.getEditorComponent());
    }

    // Counterpart of field() for rows built with at least one suggestion.
    static juce::ComboBox& box (TextEditorUiElement& row) { return *dynamic_cast<juce::ComboBox*> (row.getEditorComponent()); }
};

TEST_F (TextRowTest, ShowsTheValueByItsType)
{
    struct Case
    {
        const char* what;
        std::function<void (PropertyContainer&)> store;
        juce::String expected;
    };

    // The literal picks the stored type: 2.5f is held as float, 0.125 as double and 7u as unsigned
    // int. That type, not the representation, selects the text conversion.
    const std::vector<Case> cases {
        { "float", [] (PropertyContainer& c) { c.setValue (propertyId, 2.5f, false); }, juce::String (2.5f) },
        { "double", [] (PropertyContainer& c) { c.setValue (propertyId, 0.125, false); }, juce::String (0.125) },
        { "int", [] (PropertyContainer& c) { c.setValue (propertyId, -42, false); }, "-42" },
        { "bool on", [] (PropertyContainer& c) { c.setValue (propertyId, true, false); }, "On" },
        { "bool off", [] (PropertyContainer& c) { c.setValue (propertyId, false, false); }, "Off" },
        { "std::string",
          [] (PropertyContainer& c)
          {
              // The literal is split because a hex escape takes every hex digit that follows:
              // "\x9fe" would be read as one oversized escape instead of the byte 9f and the
              // letter e.
              c.setValue (propertyId,
                          std::string ("Gr\xc3\xbc\xc3\x9f"
                                       "e"),
                          false);
          },
          juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                  "e") },
        { "juce::String", [] (PropertyContainer& c) { c.setValue (propertyId, juce::String ("plain"), false); }, "plain" },
        { "unsigned int (no text form here)", [] (PropertyContainer& c) { c.setValue (propertyId, 7u, false); }, "" },
        { "absent", [] (PropertyContainer&) {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new container for each case keeps the type stored by the previous one from affecting
        // the result, and leaves the last case with no property at all.
        PropertyContainer fresh;
        c.store (fresh);
        TextEditorUiElement row (owner, &fresh, textRepresentation());
        EXPECT_EQ (row.getValueText(), c.expected);
        EXPECT_EQ (field (row).getText(), c.expected); // shown at construction
    }
}

TEST_F (TextRowTest, AppliesTheTypedTextAsTheStoredType)
{
    struct Case
    {
        const char* what;
        std::function<void (PropertyContainer&)> store;
        const char* typed;
        std::function<void (const PropertyContainer&)> check;
    };

    // Numbers are read from the start of the text: "-3.5 dB" gives -3.5, "12abc" gives 12, and
    // "abc" gives 0 instead of keeping the old 1. The fallbacks passed to getValue differ from the
    // expected results, so a missing property would fail the check.
    const std::vector<Case> cases {
        { "float", [] (PropertyContainer& c) { c.setValue (propertyId, 1.0f, false); }, "2.25",
          [] (const PropertyContainer& c) { EXPECT_FLOAT_EQ (c.getValue (propertyId, -1.0f), 2.25f); } },
        { "float, leading number", [] (PropertyContainer& c) { c.setValue (propertyId, 1.0f, false); }, "-3.5 dB",
          [] (const PropertyContainer& c) { EXPECT_FLOAT_EQ (c.getValue (propertyId, -1.0f), -3.5f); } },
        { "float, no number", [] (PropertyContainer& c) { c.setValue (propertyId, 1.0f, false); }, "abc",
          [] (const PropertyContainer& c) { EXPECT_FLOAT_EQ (c.getValue (propertyId, -1.0f), 0.0f); } },
        { "double", [] (PropertyContainer& c) { c.setValue (propertyId, 1.0, false); }, "0.1",
          [] (const PropertyContainer& c) { EXPECT_DOUBLE_EQ (c.getValue (propertyId, -1.0), 0.1); } },
        { "int", [] (PropertyContainer& c) { c.setValue (propertyId, 1, false); }, "12abc",
          [] (const PropertyContainer& c) { EXPECT_EQ (c.getValue (propertyId, -1), 12); } },
        { "std::string", [] (PropertyContainer& c) { c.setValue (propertyId, std::string ("a"), false); }, "\xe2\x82\xac 5",
          [] (const PropertyContainer& c) { EXPECT_EQ (c.getValue (propertyId, ""), "\xe2\x82\xac 5"); } },
        { "juce::String", [] (PropertyContainer& c) { c.setValue (propertyId, juce::String ("a"), false); }, "b",
          [] (const PropertyContainer& c) { EXPECT_EQ (c.getValue (propertyId, juce::String()), "b"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PropertyContainer fresh;
        c.store (fresh);
        TextEditorUiElement row (owner, &fresh, textRepresentation());
        // The false suppresses the change message, which leaves the write to apply(). The text
        // goes through fromUTF8 because one case holds a multi-byte character.
        field (row).setText (juce::String::fromUTF8 (c.typed), false);
        row.apply();
        c.check (fresh);
    }
}

TEST_F (TextRowTest, BoolIsTrueOnlyForTheTranslatedOnInAnyCase)
{
    const ScopedTranslations german ("language: German\n\"On\" = \"Ein\"\n\"Off\" = \"Aus\"\n");

    struct Case
    {
        const char* typed;
        bool expected;
    };

    // With the German mappings the untranslated "On" no longer counts as true. Text that is not
    // recognised, including "1" and an empty field, means false and does not leave the old value
    // in place.
    const std::vector<Case> cases { { "Ein", true },  { "ein", true }, { "EIN", true }, { "On", false },
                                    { "Aus", false }, { "1", false },  { "", false } };

    container.setValue (propertyId, true, false);
    TextEditorUiElement row (owner, &container, textRepresentation());
    EXPECT_EQ (field (row).getText(), "Ein");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Stores the opposite of the expected result and uses it as the fallback below too. For
        // "EIN" the container starts at false, so only a real write of true passes. The field is
        // set afterwards, so it holds the typed text when apply() runs.
        container.setValue (propertyId, ! c.expected, false);
        field (row).setText (c.typed, false);
        row.apply();
        EXPECT_EQ (container.getValue (propertyId, ! c.expected), c.expected);
    }
}

TEST_F (TextRowTest, AnAbsentPropertyIsNeitherShownNorWritten)
{
    TextEditorUiElement row (owner, &container, textRepresentation());
    // With nothing stored there is no type to parse to: "5" could be an int, a float or a string.
    // The result is therefore null, and apply() must not create the property.
    EXPECT_EQ (row.parseValue ("5"), nullptr);
    field (row).setText ("5", false);
    row.apply();
    EXPECT_FALSE (container.hasProperty (propertyId));
}

TEST_F (TextRowTest, ApplyNotifiesTheContainerListeners)
{
    struct Spy : PropertyContainer::Listener
    {
        void propertyChanged (int id, const Value&) override { ids.push_back (id); }
        std::vector<int> ids;
    } spy;

    // Stored before the listener is added, so the single recorded id can only come from apply().
    // The field is left untouched, which shows that applying an unchanged value still notifies.
    container.setValue (propertyId, 1, false);
    container.addListener (&spy);
    TextEditorUiElement row (owner, &container, textRepresentation());
    row.apply();
    EXPECT_EQ (spy.ids, std::vector<int> { propertyId });
    // The container belongs to the fixture and outlives the local spy, so the spy has to be
    // removed before it goes out of scope.
    container.removeListener (&spy);
}

TEST_F (TextRowTest, SuggestionsFormAnEditableListWithIdsByPosition)
{
    container.setValue (propertyId, 3.0f, false);
    // An item's id is its position in this list plus one, counting the empty entry: "1" gets 1,
    // "3" gets 3 and "10" gets 4, although only three items are added.
    auto row = makeRow ({ "1", "", "3", "10" });
    auto& list = box (*row);

    EXPECT_TRUE (list.isTextEditable());
    ASSERT_EQ (list.getNumItems(), 3);
    EXPECT_EQ (list.getItemId (0), 1);
    EXPECT_EQ (list.getItemId (1), 3); // the empty suggestion used up id 2
    EXPECT_EQ (list.getItemId (2), 4);
}

TEST_F (TextRowTest, SuggestionListSelectsTheSuggestionThatMeansTheStoredValue)
{
    struct Case
    {
        float stored;
        int expectedId; // 0: no suggestion matches
        juce::String expectedText;
    };

    // Ids follow the list "1", "3", "48" used below, so 48 is expected at id 3. The value 7.5 has
    // no suggestion; the selection stays at 0 while the editable box still shows the number.
    const std::vector<Case> cases {
        { 3.0f, 2, "3" }, // "3" parses to the same float as 3.0
        { 48.0f, 3, "48" },
        { 7.5f, 0, juce::String (7.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        container.setValue (propertyId, c.stored, false);
        // Built anew for each case, after the store, because this test covers the selection made
        // at construction.
        auto row = makeRow ({ "1", "3", "48" });
        EXPECT_EQ (box (*row).getSelectedId(), c.expectedId);
        EXPECT_EQ (box (*row).getText(), c.expectedText);
    }
}

TEST_F (TextRowTest, SuggestionListAppliesTheTypedText)
{
    container.setValue (propertyId, 3.0f, false);
    auto row = makeRow ({ "3", "5" });
    // Matches neither suggestion, so the row has to parse the free text and not rely on a selected
    // id.
    box (*row).setText ("12.5", juce::dontSendNotification);
    row->apply();
    EXPECT_FLOAT_EQ (container.getValue (propertyId, 0.0f), 12.5f);

    // Id 2 is the second suggestion, "5"; selecting it replaces the text that apply() parses.
    box (*row).setSelectedId (2, juce::dontSendNotification);
    row->apply();
    EXPECT_FLOAT_EQ (container.getValue (propertyId, 0.0f), 5.0f);
}

TEST_F (TextRowTest, UpdateShowsTheContainersValue)
{
    container.setValue (propertyId, std::string ("before"), false);
    auto row = makeRow();
    // Never applied, so update() is expected to discard it in favour of the stored text.
    field (*row).setText ("typed", false);
    container.setValue (propertyId, std::string ("after"), false);
    row->update();
    EXPECT_EQ (field (*row).getText(), "after");
}

//==================================================================================================
// Choice rows

enum class Shape
{
    // Its value is 0, which juce::ComboBox reserves for "nothing selected". This enumerator
    // therefore exercises the special item id; square, with value 1, uses its own value as id.
    circle,
    square,
    triangle
};

class ChoiceRowTest : public PropertyUiElementTest
{
protected:
    using Choices = std::vector<std::pair<std::string, Shape>>;

    // The default choices include triangle with an empty label: a valid enumeration value that
    // gets no item in the list.
    std::unique_ptr<MultipleChoiceUiElement> makeRow (Choices choices = { { "Circle", Shape::circle },
                                                                          { "Square", Shape::square },
                                                                          { "", Shape::triangle } })
    {
        auto representation = std::make_shared<kelm::MultipleChoiceRepresentation<Shape>> (propertyId, "Shape", choices);
        return std::make_unique<MultipleChoiceUiElement> (owner, &container, representation);
    }

    static juce::ComboBox& box (MultipleChoiceUiElement& row)
    {
        return *dynamic_cast<juce::ComboBox*> (row.getEditorComponent());
    }
};

TEST_F (ChoiceRowTest, ItemsSkipEmptyLabelsAndMapZeroToTheLargestId)
{
    auto row = makeRow();
    auto& list = box (*row);
    ASSERT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (list.getItemText (0), "Circle");
    // Value 0 cannot be an item id, so it is moved to the largest int.
    EXPECT_EQ (list.getItemId (0), 2147483647);
    EXPECT_EQ (list.getItemText (1), "Square");
    EXPECT_EQ (list.getItemId (1), 1);
    EXPECT_EQ (row->getLabelComponent()->getText(), "Shape:");
}

TEST_F (ChoiceRowTest, ItemIdsRoundTrip)
{
    // Covers the remapped 0 as well as a negative value; both must come back unchanged from
    // valueForItemId.
    for (const int value : { 0, 1, -3, 77 })
    {
        SCOPED_TRACE (value);
        EXPECT_NE (MultipleChoiceUiElement::itemIdForValue (value), 0);
        EXPECT_EQ (MultipleChoiceUiElement::valueForItemId (MultipleChoiceUiElement::itemIdForValue (value)), value);
    }
}

TEST_F (ChoiceRowTest, ShowsAndAppliesTheChoiceOfValueZero)
{
    container.setValue (propertyId, Shape::square, false);
    auto row = makeRow();
    EXPECT_EQ (box (*row).getSelectedId(), 1);

    // Selects circle through its remapped id. The notification is suppressed, so the stored value
    // changes only when apply() runs.
    box (*row).setSelectedId (2147483647, juce::dontSendNotification);
    row->apply();
    ASSERT_TRUE (container.holdsType<Shape> (propertyId)); // stored as the enumeration, not as int
    // The fallback is triangle, which is neither the old nor the new value, so a missing property
    // cannot pass as circle.
    EXPECT_EQ (container.getValue (propertyId, Shape::triangle), Shape::circle);

    container.setValue (propertyId, Shape::square, false);
    row->update();
    EXPECT_EQ (box (*row).getSelectedId(), 1);
}

TEST_F (ChoiceRowTest, AStoredValueOutsideTheChoicesSelectsNothingAndIsKept)
{
    container.setValue (propertyId, Shape::triangle, false); // its label is empty: no item
    auto row = makeRow();
    EXPECT_EQ (box (*row).getSelectedId(), 0);
    // With no item selected apply() has nothing to write, so the stored triangle must survive. The
    // fallback circle below would reveal a lost property.
    row->apply();
    EXPECT_EQ (container.getValue (propertyId, Shape::circle), Shape::triangle);
}

TEST_F (ChoiceRowTest, ReportsEditsThatDifferFromTheContainer)
{
    struct Case
    {
        const char* what;
        bool storeFirst;
        int selectId;
        bool expectEdit;
    };

    // When storeFirst is set the container holds square, which has id 1. Picking circle then
    // differs and is reported, picking square is not; with no stored property, a pick counts as an
    // edit.
    const std::vector<Case> cases {
        { "other value", true, 2147483647, true },
        { "same value", true, 1, false },
        { "property absent", false, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PropertyContainer fresh;
        if (c.storeFirst)
            fresh.setValue (propertyId, Shape::square, false);
        PropertyEditor editor ("Owner", &fresh, PropertyEditor::plainMode);
        RecordingListener listener;
        editor.addListener (&listener);

        auto representation = std::make_shared<kelm::MultipleChoiceRepresentation<Shape>> (
            propertyId, "Shape", Choices { { "Circle", Shape::circle }, { "Square", Shape::square } });
        MultipleChoiceUiElement row (editor, &fresh, representation);
        // A combo box notifies only when its selection changes. Starting from circle makes the
        // later choice of id 1 a real change, and this preparatory step itself stays silent.
        if (! c.storeFirst)
            box (row).setSelectedId (2147483647, juce::dontSendNotification);

        // Synchronous notification calls the listeners before this returns, so the recorded edits
        // can be checked without running the message loop.
        box (row).setSelectedId (c.selectId, juce::sendNotificationSync);

        // An assertion and not an expectation, because edits[0] is read below and must exist.
        ASSERT_EQ (listener.edits.size(), c.expectEdit ? 1u : 0u);
        if (c.expectEdit)
        {
            EXPECT_EQ (listener.edits[0].first, propertyId);
            EXPECT_EQ (kelm::Variant::get<Shape> (listener.edits[0].second), c.selectId == 1 ? Shape::square : Shape::circle);
        }
    }
}

TEST_F (ChoiceRowTest, RejectsARepresentationWithoutChoices)
{
    // Reports the multiple choice kind through getType() but does not derive from
    // MultipleChoiceRepresentation, so it has no choices to offer. The row's constructor must
    // refuse it with an exception.
    struct FakeChoice : kelm::BasePropertyRepresentation
    {
        FakeChoice() : BasePropertyRepresentation (11, "Fake") {}
        int getType() const override { return multipleChoiceKind; }
    };

    EXPECT_THROW (MultipleChoiceUiElement (owner, &container, std::make_shared<FakeChoice>()), std::invalid_argument);
}

//==================================================================================================
// Header and button rows

TEST_F (PropertyUiElementTest, HeaderShowsItsTitleInBold16PointType)
{
    HeaderUiElement row (owner, &container, std::make_shared<kelm::HeaderRepresentation> ("Display"));
    ASSERT_NE (row.getLabelComponent(), nullptr);
    EXPECT_EQ (row.getEditorComponent(), nullptr);
    EXPECT_EQ (row.getLabelComponent()->getText(), "Display");

    const auto font = row.getLabelComponent()->getFont();
    EXPECT_TRUE (font.isBold());
    // Checked in points because JUCE's plain getHeight() uses a different unit and would give
    // another number.
    EXPECT_FLOAT_EQ (font.getHeightInPoints(), 16.0f);
    EXPECT_EQ (row.getPropertyId(), kelm::BasePropertyRepresentation::noProperty);
}

// An empty name yields a null label component, not an empty label, so code that uses
// getLabelComponent() must check for null.
TEST_F (PropertyUiElementTest, RowsWithoutANameHaveNoLabel)
{
    TextEditorUiElement text (owner, &container,
                              std::make_shared<kelm::TextEditorRepresentation> (propertyId, "", std::list<std::string> {}));
    HeaderUiElement header (owner, &container, std::make_shared<kelm::HeaderRepresentation> (""));
    EXPECT_EQ (text.getLabelComponent(), nullptr);
    EXPECT_EQ (header.getLabelComponent(), nullptr);
}

TEST_F (PropertyUiElementTest, ButtonRunsItsActionAndShowsItsGlyph)
{
    int clicks = 0;
    const auto glyph = juce::String::fromUTF8 ("\xef\x80\x82"); // U+F002
    ButtonUiElement row (owner, &container,
                         std::make_shared<kelm::ButtonRepresentation> (glyph.toStdString(), [&clicks] { ++clicks; }));

    EXPECT_EQ (row.getLabelComponent(), nullptr);
    auto* button = dynamic_cast<IconButton*> (row.getEditorComponent());
    // Stops the test here if the editor component is not an IconButton, since the pointer is
    // dereferenced below.
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->getButtonText().isEmpty());
    EXPECT_TRUE (button->getTooltip().isEmpty());
    EXPECT_GT (button->getIconWidth (20), 0); // the name is drawn as an icon

    // Calls the click handler directly, so no mouse event or message loop is needed. Two calls
    // must run the action twice.
    row.buttonClicked (button);
    row.buttonClicked (button);
    EXPECT_EQ (clicks, 2);

    row.apply(); // buttons write nothing
    EXPECT_FALSE (container.hasProperty (kelm::BasePropertyRepresentation::noProperty));
}

} // namespace
} // namespace kelm::ui
