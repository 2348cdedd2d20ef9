/*
 * Checks typed multiple-choice rows, which translate between a property's own type and the int
 * values used for choices. Construction turns each typed choice into a name and an int, makeValue
 * turns an int back into a value of the represented type, and getSelectedValue reads the property
 * from a container as an int. A property that is absent or holds another type counts as 0.
 */
#include "framework/properties/MultipleChoiceRepresentation.h"

#include "framework/properties/UILanguage.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm
{
namespace
{

// An enumeration the framework does not know, as a toolkit library would bring its own.
enum class MeterScale
{
    // The gaps matter: musical is 7, so a row that numbered its choices by position instead of by
    // enumerator would fail the checks below.
    digital = 0,
    broadcast = 3,
    musical = 7
};

using Choices = MultipleChoiceBase::Choices;

TEST (MultipleChoiceRepresentationTest, BoolChoicesAreStoredAsOneAndZero)
{
    const MultipleChoiceRepresentation<bool> yesNo (20, "Tooltips", { { "Yes", true }, { "No", false } });
    EXPECT_EQ (yesNo.getType(), 2);
    EXPECT_EQ (yesNo.getChoices(), (Choices { { "Yes", 1 }, { "No", 0 } }));

    // 5 is not a listed choice, yet becomes true as a non-zero number. getImpl returns null when
    // the held type differs, so the type is confirmed before the value is read.
    const auto value = yesNo.makeValue (5);
    ASSERT_NE (Variant::getImpl<bool> (value.get()), nullptr);
    EXPECT_TRUE (Variant::get<bool> (value));
    EXPECT_FALSE (Variant::get<bool> (yesNo.makeValue (0)));
}

TEST (MultipleChoiceRepresentationTest, MadeValuesHaveTheRepresentedType)
{
    const MultipleChoiceRepresentation<int> latency (8192, "Latency", { { "None", 0 }, { "512", 512 } });
    EXPECT_EQ (Variant::get<int> (latency.makeValue (512)), 512);

    const MultipleChoiceRepresentation<editing::UILanguage> language (
        4, "Language", { { "English", editing::UILanguage::english }, { "Deutsch", editing::UILanguage::german } });
    EXPECT_EQ (language.getChoices(), (Choices { { "English", 0 }, { "Deutsch", 1 } }));
    // 7 is not among the two choices offered, and neither is 3 for the scale further down:
    // makeValue converts the number without checking it against the list.
    EXPECT_EQ (Variant::get<editing::UILanguage> (language.makeValue (7)), editing::UILanguage::japanese);

    const MultipleChoiceRepresentation<MeterScale> scale (
        30, "Scale", { { "Digital", MeterScale::digital }, { "Musical", MeterScale::musical } });
    EXPECT_EQ (scale.getChoices(), (Choices { { "Digital", 0 }, { "Musical", 7 } }));
    EXPECT_EQ (Variant::get<MeterScale> (scale.makeValue (3)), MeterScale::broadcast);
    // Another enumeration's value is not this one's, even at the same number.
    EXPECT_EQ (Variant::getImpl<int> (scale.makeValue (3).get()), nullptr);

    // The base makes ints.
    struct PlainChoice : MultipleChoiceBase
    {
        PlainChoice() : MultipleChoiceBase (1, "Plain") {}
        int getSelectedValue (const PropertyContainer&) const override { return 0; }
    };
    EXPECT_EQ (Variant::get<int> (PlainChoice().makeValue (9)), 9);
}

TEST (MultipleChoiceRepresentationTest, SelectedValueReadsTheContainer)
{
    PropertyContainer container;
    container.setValue (1, true);
    container.setValue (2, 1024, false);
    container.setValue (3, editing::UILanguage::french);
    container.setValue (4, MeterScale::musical, false);
    container.setValue (5, std::string ("text"));

    // These rows are built without choices, so the result comes from the container alone: true
    // gives 1, french gives 2 and musical keeps its number 7.
    EXPECT_EQ (MultipleChoiceRepresentation<bool> (1, "", {}).getSelectedValue (container), 1);
    EXPECT_EQ (MultipleChoiceRepresentation<int> (2, "", {}).getSelectedValue (container), 1024);
    EXPECT_EQ (MultipleChoiceRepresentation<editing::UILanguage> (3, "", {}).getSelectedValue (container), 2);
    EXPECT_EQ (MultipleChoiceRepresentation<MeterScale> (4, "", {}).getSelectedValue (container), 7);
}

TEST (MultipleChoiceRepresentationTest, AbsentOrForeignTypedPropertyGivesZero)
{
    // The stored values look convertible, yet nothing is converted: true is not read as 1, nor the
    // text "3" as 3. Because 0 is also a regular choice, such as No or English above, the result
    // alone does not tell a missing property from one set to 0.
    PropertyContainer container;
    container.setValue (1, 3, false);                     // int, read as bool
    container.setValue (2, true);                         // bool, read as int
    container.setValue (3, MeterScale::broadcast, false); // enum, read as language
    container.setValue (4, std::string ("3"));            // text, read as int

    EXPECT_EQ (MultipleChoiceRepresentation<bool> (1, "", {}).getSelectedValue (container), 0);
    EXPECT_EQ (MultipleChoiceRepresentation<int> (2, "", {}).getSelectedValue (container), 0);
    EXPECT_EQ (MultipleChoiceRepresentation<editing::UILanguage> (3, "", {}).getSelectedValue (container), 0);
    EXPECT_EQ (MultipleChoiceRepresentation<int> (4, "", {}).getSelectedValue (container), 0);
    EXPECT_EQ (MultipleChoiceRepresentation<int> (99, "", {}).getSelectedValue (container), 0);
}

TEST (MultipleChoiceRepresentationTest, DialogWritesAChosenValueBack)
{
    PropertyContainer container;
    // std::make_shared cannot deduce a type from a bare braced list, so the vector is spelled out.
    const auto choice = std::make_shared<MultipleChoiceRepresentation<MeterScale>> (
        6, "Scale", std::vector<std::pair<std::string, MeterScale>> { { "Broadcast", MeterScale::broadcast } });
    const std::shared_ptr<MultipleChoiceBase> row = choice;

    // makeValue has to reach the typed row through the base pointer. The base version would store
    // a plain int 3, and the reads below would then fall back to digital and 0.
    container.setProperty (row->getPropertyId(), row->makeValue (row->getChoices().front().second), true);
    EXPECT_EQ (container.getValue (6, MeterScale::digital), MeterScale::broadcast);
    EXPECT_EQ (row->getSelectedValue (container), 3);
}

} // namespace
} // namespace kelm
