// The preferences offer English and every language whose translation file ships, in a fixed order;
// in each of them the box shows the current language selected, and choosing another stores it and
// announces the restart once.

#include "framework/properties/UILanguage.h"
#include "tests/product/LocalisedProduct.h"
#include "ui/preferences/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace kelm::test
{
namespace
{

/** A language of the box: its code and the English text of its item. */
struct OfferedLanguage
{
    const char* code;
    const char* item;
};

// The box's fixed order.
const OfferedLanguage offeredLanguages[] = {
    { "en", "English (US)" },
    { "de", "German (DE)" },
    { "fr", "French (FR)" },
    { "es", "Spanish (ES)" },
    { "it", "Italian (IT)" },
    { "jp", "Japanese (JP)" },
    { "zh-hans", "Simplified Chinese (ZH-HANS)" },
    { "zh-hant", "Traditional Chinese (ZH-HANT)" },
};
constexpr int offeredCount = static_cast<int> (std::size (offeredLanguages));

/** The page's language box: the one whose first item is English, in the page's language. */
juce::ComboBox& languageBox (ui::PropertyEditor& page)
{
    for (auto* child : page.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            if (box->getNumItems() > 0 && box->getItemText (0) == juce::translate ("English (US)"))
                return *box;
    throw std::runtime_error ("the preferences have no language box");
}

class LanguageChoiceTest : public ::testing::Test
{
protected:
    ~LanguageChoiceTest() override { setUILanguageFromCode ("en"); }

    const juce::ScopedJuceInitialiser_GUI gui;
};

// A translation file added to the product must be offered too, and nothing is offered without one.
TEST_F (LanguageChoiceTest, TheOfferedLanguagesAreTheShippedTranslations)
{
    std::set<std::string> shipped;
    for (const auto& file : shippedTranslationFolder().findChildFiles (juce::File::findFiles, false, "*.loc"))
        shipped.insert (file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("_", false, false).toStdString());

    std::set<std::string> offered;
    for (const auto& language : offeredLanguages)
        if (std::string (language.code) != "en")
            offered.insert (language.code);

    EXPECT_EQ (shipped, offered);
}

TEST_F (LanguageChoiceTest, EveryLanguageIsOfferedInItsOrderAndShownSelected)
{
    for (const auto& current : offeredLanguages)
    {
        SCOPED_TRACE (current.code);
        const LocalisedProduct product (current.code);
        auto& box = languageBox (product.showPreferences());

        ASSERT_EQ (box.getNumItems(), offeredCount);
        for (int i = 0; i < offeredCount; ++i)
            EXPECT_EQ (box.getItemText (i), juce::translate (offeredLanguages[i].item)) << i;

        EXPECT_EQ (box.getText(), juce::translate (current.item));
    }
}

TEST_F (LanguageChoiceTest, ChoosingAnotherLanguageStoresItAndAnnouncesTheRestartOnce)
{
    for (int index = 0; index < offeredCount; ++index)
    {
        const auto& chosen = offeredLanguages[(index + 1) % offeredCount];
        SCOPED_TRACE (std::string (offeredLanguages[index].code) + " to " + chosen.code);
        const LocalisedProduct product (offeredLanguages[index].code);
        auto& page = product.showPreferences();
        auto& box = languageBox (page);

        box.setSelectedItemIndex ((index + 1) % offeredCount, juce::sendNotificationSync);
        page.apply();

        EXPECT_EQ (getUILanguageCode(), chosen.code);
        EXPECT_EQ (product.getRestartNoticeCount(), 1);

        // Applying the page again changes nothing: no second notice.
        page.apply();
        EXPECT_EQ (product.getRestartNoticeCount(), 1);
    }
}

} // namespace
} // namespace kelm::test
