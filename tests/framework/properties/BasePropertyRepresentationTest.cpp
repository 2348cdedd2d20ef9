/*
 * Checks the rows of a settings page: headers, text editors and buttons share a base that gives a
 * property id, a name and a type number. Rows tied to no property report the id -1, and a button
 * adds an action that click runs.
 */
#include "framework/properties/BasePropertyRepresentation.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelm
{
namespace
{

TEST (BasePropertyRepresentationTest, HeaderEditsNoPropertyAndIsKindFour)
{
    const HeaderRepresentation header ("Processing Settings");
    EXPECT_EQ (header.getPropertyId(), -1);
    EXPECT_EQ (header.getName(), "Processing Settings");
    EXPECT_EQ (header.getType(), 4);
}

TEST (BasePropertyRepresentationTest, TextEditorKeepsSuggestionsInOrder)
{
    const TextEditorRepresentation none (12, "Folder", {});
    EXPECT_EQ (none.getType(), 0);
    EXPECT_EQ (none.getPropertyId(), 12);
    EXPECT_TRUE (none.getSuggestions().empty());
    EXPECT_FALSE (none.isReadOnly());

    // The suggestions are unsorted and repeat "b", so a container that sorted or dropped
    // duplicates would fail.
    const TextEditorRepresentation some (3, "Name", { "b", "a", "b" });
    EXPECT_EQ (some.getSuggestions(), (std::list<std::string> { "b", "a", "b" }));
}

TEST (BasePropertyRepresentationTest, ButtonRunsItsActionOnEveryClick)
{
    int clicks = 0;
    const ButtonRepresentation button ("Reset meters", [&clicks] { ++clicks; });
    EXPECT_EQ (button.getType(), 3);
    EXPECT_EQ (button.getPropertyId(), -1);
    button.click();
    button.click();
    EXPECT_EQ (clicks, 2);

    // Calling an empty std::function throws std::bad_function_call, so click has to test for an
    // action first.
    const ButtonRepresentation idle ("Nothing", {});
    idle.click(); // no action: no crash
}

TEST (BasePropertyRepresentationTest, KindsAreReadThroughTheBase)
{
    // The list hides the concrete types; the numbers 4, 0 and 3 must come through the base
    // interface, in page order.
    const std::list<std::shared_ptr<BasePropertyRepresentation>> page {
        std::make_shared<HeaderRepresentation> ("Title"),
        std::make_shared<TextEditorRepresentation> (1, "Text", std::list<std::string> {}),
        std::make_shared<ButtonRepresentation> ("Go", [] {}),
    };
    std::vector<int> kinds;
    for (const auto& row : page)
        kinds.push_back (row->getType());
    EXPECT_EQ (kinds, (std::vector<int> { 4, 0, 3 }));
}

} // namespace
} // namespace kelm
