// Every text the product's editor, its header and display menu, the value box's menu, the help
// notices, the preferences page and the About box ask to be translated must have a translation in
// every shipped file. The texts are not listed here: they are recorded while the product builds
// those parts, so a text added later without translations fails.

#include "editor/OmbrelBasicUI.h"
#include "editor/OmbrelBasicUIControls.h"
#include "framework/properties/UILanguage.h"
#include "host/editor/ProcessorUI.h"
#include "host/wrapper/LocalisationFile.h"
#include "tests/product/LocalisedProduct.h"
#include "tests/product/TranslationRecorder.h"
#include "tests/support/MessageDelivery.h"
#include "tests/support/DisplayErrors.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "platform/system/DesktopOpener.h"
#include "ui/widgets/ProcessorParameterSlider.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/AboutDialog.h"
#include "ui/widgets/ProcessorHeaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelm::test
{
namespace
{

/** The box below the "Mix" knob that shows its value and takes a typed one. */
juce::Label& knobValueBox (editor::OmbrelBasicUI& editor)
{
    for (auto* child : editor.getMixKnob().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("the knob has no value box");
}

/** The name a label gives its control: its text without a unit in brackets at the end. */
juce::String controlNameOf (const juce::String& labelText)
{
    auto name = labelText.trim();
    for (const auto& [open, close] : { std::pair<const char*, const char*> { "(", ")" },
                                       std::pair<const char*, const char*> { "\xef\xbc\x88", "\xef\xbc\x89" } })
    {
        const auto openText = juce::String::fromUTF8 (open);
        if (name.endsWith (juce::String::fromUTF8 (close)) && name.contains (openText))
            name = name.upToLastOccurrenceOf (openText, false, false).trim();
    }
    return name;
}

/** The translation of an English text in a language; the text itself in English. */
juce::String translated (const juce::LocalisedStrings* strings, const char* text)
{
    return strings != nullptr ? strings->translate (text) : juce::String (text);
}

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

        // The menu of the knob's value box, which a right-click on it opens while the user types.
        auto& valueBox = knobValueBox (editor);
        valueBox.showEditor();
        if (auto* typing = valueBox.getCurrentTextEditor())
        {
            juce::PopupMenu menu;
            typing->addPopupMenuItems (menu, nullptr);
        }
        valueBox.hideEditor (true);

        // Help without a program to open the page, then with no page installed: each says so in
        // a message box on the desktop.
        ignoreDisplayErrors();
        {
            const ScopedEnvironmentVariable noOpener (platform::desktopOpenerVariable, "/nonexistent/opener");
            editor.getHeader().showHelp();
        }
        product.removeHelp();
        editor.getHeader().showHelp();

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
    for (const char* text :
         { "Reverb mix (%)", "Output level (dB)", "Display menu", "Help...", "Show Preferences...", "About #PLUGINNAME#...",
           "About #PLUGINNAME#", "Version", "UI language", "#LABEL#:", "Applies changes", "Language changed", "Cut", "Redo",
           "Help", "No program to show the help page was found (xdg-open). Open it in your browser: #PATH#",
           "No help page of #PLUGINNAME# is installed. It belongs here: #PATH#" })
        EXPECT_EQ (texts->count (text), 1u) << text;
}

// The label names the knob with the same words as the knob's tooltip, in every language: a user
// reading one finds the other.
TEST_F (TranslationCoverageTest, TheKnobIsNamedAlikeInItsLabelAndItsTooltip)
{
    const auto& label = editor::basicControlRow (static_cast<std::size_t> (editor::BasicControl::mixLabel));
    const auto& knob = editor::basicControlRow (static_cast<std::size_t> (editor::BasicControl::mixKnob));
    ASSERT_EQ (texts->count (label.text), 1u);
    ASSERT_EQ (texts->count (knob.tooltip), 1u);

    auto codes = translatedLanguageCodes();
    codes.insert (codes.begin(), "en");
    for (const auto& code : codes)
    {
        SCOPED_TRACE (code);
        const auto strings = code == "en" ? nullptr : readLocalisationFile (shippedTranslationFile (code));
        ASSERT_TRUE (code == "en" || strings != nullptr);

        const auto name = controlNameOf (translated (strings.get(), label.text));
        const auto tooltip = translated (strings.get(), knob.tooltip);
        ASSERT_TRUE (name.isNotEmpty());
        EXPECT_TRUE (tooltip.containsIgnoreCase (name)) << "label \"" << name << "\", tooltip \"" << tooltip << "\"";
    }
}

// Japanese and Chinese write the ellipsis and the colon full width.
TEST_F (TranslationCoverageTest, JapaneseAndChineseUseFullWidthEllipsisAndColon)
{
    for (const auto* code : { "jp", "zh-hans", "zh-hant" })
    {
        SCOPED_TRACE (code);
        const auto strings = readLocalisationFile (shippedTranslationFile (code));
        ASSERT_NE (strings, nullptr);
        const auto& mappings = strings->getMappings();
        for (const auto& key : mappings.getAllKeys())
        {
            const auto text = mappings[key];
            EXPECT_FALSE (text.contains ("...")) << key << ": " << text;
            // Addresses keep theirs.
            EXPECT_FALSE (text.removeCharacters (" ").replace ("://", "").contains (":")) << key << ": " << text;
        }
    }
}

// French and Italian drop the vowel of some short words before a name that starts with a vowel
// (as the product's names do): "d'Ombrel Dizez 2", "l'Ombrel", never "de Ombrel Dizez 2".
TEST_F (TranslationCoverageTest, FrenchAndItalianElideBeforeTheProductsNames)
{
    const std::vector<std::pair<const char*, std::regex>> rules {
        { "fr",
          std::regex ("(^|[^[:alpha:]])(de|le|la|que|ne|se|ce|je|me|te|jusque|lorsque|puisque)\\s+Ombrel", std::regex::icase) },
        { "it",
          std::regex (
              "(^|[^[:alpha:]])(lo|la|una|dello|della|allo|alla|dallo|dalla|nello|nella|sullo|sulla|quello|quella|questo|questa)\\s+Ombrel",
              std::regex::icase) },
    };
    for (const auto& [code, mustElide] : rules)
    {
        SCOPED_TRACE (code);
        const auto strings = readLocalisationFile (shippedTranslationFile (code));
        ASSERT_NE (strings, nullptr);
        const auto& mappings = strings->getMappings();
        for (const auto& key : mappings.getAllKeys())
        {
            const auto text = mappings[key].replace ("#PLUGINNAME#", "Ombrel Dizez 2").toStdString();
            EXPECT_FALSE (std::regex_search (text, mustElide)) << text;
        }
    }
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
            for (const char* placeholder : { "#PLUGINNAME#", "#NAME", "#PATH#", "#LABEL#" })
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
