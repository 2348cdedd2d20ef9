// Every text the product's editor, its header and display menu, the preferences page and the
// About box ask to be translated must have a translation in every shipped file. The texts are not
// listed here: they are recorded while the product builds those parts, so a text added later
// without translations fails.

#include "editor/OmbrelBasicUI.h"
#include "framework/properties/UILanguage.h"
#include "host/editor/ProcessorUI.h"
#include "host/wrapper/LocalisationFile.h"
#include "tests/host/product/LocalisedProduct.h"
#include "tests/host/product/TranslationRecorder.h"
#include "tests/support/MessageDelivery.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/AboutDialog.h"
#include "ui/widgets/ProcessorHeaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace kelm::test
{
namespace
{

/** Everything the product asks to have translated while a user goes through the editor, its
    display menu, the preferences page (down to the notice that a new language needs a restart)
    and the About box. */
std::set<juce::String> textsTheProductTranslates()
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TranslationRecorder recorder;
    {
        const LocalisedProduct product ("en");
        auto& editor = product.getEditor();

        // Painting too: some parts choose their texts when they draw.
        editor.createComponentSnapshot (editor.getLocalBounds());

        editor.getHeader().buildDisplayMenu();

        juce::String aboutTitle;
        const auto about = product.makeAboutBox (aboutTitle);
        about->createComponentSnapshot (about->getLocalBounds());

        auto& preferences = product.showPreferences();
        preferences.createComponentSnapshot (preferences.getLocalBounds());

        // Choosing another language on the page shows the restart notice.
        editor.setValue (audio::ProcessorUI::languagePropertyId, editing::UILanguage::german);
    }
    deliverQueuedMessages();
    return recorder.getTexts();
}

class TranslationCoverageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { texts = new std::set<juce::String> (textsTheProductTranslates()); }
    static void TearDownTestSuite()
    {
        delete texts;
        texts = nullptr;
    }

    static std::set<juce::String>* texts;
};

std::set<juce::String>* TranslationCoverageTest::texts = nullptr;

TEST_F (TranslationCoverageTest, TheRecordingReachesEveryPartOfTheInterface)
{
    // One text of each part: the recording itself is what the other tests rely on.
    for (const char* text : { "Reverb mix (%)", "Output level (dB)", "Display menu", "Help...", "Show Preferences...",
                              "About", "Version", "UI language", "Applies changes", "Language changed" })
        EXPECT_EQ (texts->count (text), 1u) << text;
}

TEST_F (TranslationCoverageTest, EveryShippedFileTranslatesEveryText)
{
    for (const auto& code : translatedLanguageCodes())
    {
        SCOPED_TRACE (code);
        const auto file = shippedTranslationFile (code);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

        const auto strings = readLocalisationFile (file);
        ASSERT_NE (strings, nullptr);
        const auto& mappings = strings->getMappings();

        for (const auto& text : *texts)
        {
            EXPECT_TRUE (mappings.containsKey (text)) << "no translation of \"" << text << "\"";
            EXPECT_TRUE (strings->translate (text).trim().isNotEmpty()) << "empty translation of \"" << text << "\"";
        }
    }
}

TEST_F (TranslationCoverageTest, FilesHoldTheSameTextsAndKeepTheirPlaceholders)
{
    const auto reference = readLocalisationFile (shippedTranslationFile (translatedLanguageCodes().front()));
    ASSERT_NE (reference, nullptr);

    for (const auto& code : translatedLanguageCodes())
    {
        SCOPED_TRACE (code);
        const auto strings = readLocalisationFile (shippedTranslationFile (code));
        ASSERT_NE (strings, nullptr);
        const auto& mappings = strings->getMappings();

        EXPECT_EQ (mappings.getAllKeys(), reference->getMappings().getAllKeys());
        for (const auto& key : mappings.getAllKeys())
        {
            EXPECT_TRUE (mappings[key].trim().isNotEmpty()) << key;

            // A placeholder the program replaces must survive translation.
            for (const char* placeholder : { "#PLUGINNAME#", "#NAME" })
            {
                if (key.contains (placeholder))
                {
                    EXPECT_TRUE (mappings[key].contains (placeholder)) << key;
                }
            }
        }
    }
}

} // namespace
} // namespace kelm::test
