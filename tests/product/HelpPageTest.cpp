// The help page against the plug-in it describes: the words it marks (see the comment at the top of
// the page) must be what the English editor shows, what hosts show, the interface languages and the
// plug-in's own numbers.

#include "editor/OmbrelBasicUI.h"
#include "framework/processor/BaseAudioProcessor.h"
#include "product/OmbrelBasicWrapper.h"
#include "host/wrapper/ProcessorWrapper.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "tests/product/LocalisedProduct.h"
#include "ui/analyser/LevelMeter.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/ProcessorHeaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

/** A word the page marks: its kind (the class), the fact it states (data-fact) and its text. */
struct MarkedWord
{
    std::string kind;
    // Empty when the element has no data-fact attribute.
    std::string fact;
    std::string text;
};

std::vector<MarkedWord> markedWords (const std::string& page)
{
    // The class has to come first and data-fact directly after it, and the text may hold no nested
    // element, since it stops at the next opening bracket. The back reference makes the closing
    // tag match the opening one. An element of class "fact" with data-fact "mix-step" and the text
    // 0.1 becomes { fact, mix-step, 0.1 }.
    static const std::regex pattern (R"re(<(\w+) class="([\w-]+)"(?: data-fact="([\w-]+)")?>([^<]*)</\1>)re");
    std::vector<MarkedWord> words;
    for (auto match = std::sregex_iterator (page.begin(), page.end(), pattern); match != std::sregex_iterator(); ++match)
        words.push_back ({ (*match)[2].str(), (*match)[3].str(), (*match)[4].str() });
    return words;
}

// A text ending in a colon goes in twice: "Mix:" is stored as "Mix:" and as "Mix", so the page may
// use either form.
void addText (std::set<juce::String>& texts, const juce::String& text)
{
    texts.insert (text);
    // A preferences label adds a colon to the name it shows.
    if (text.endsWithChar (':'))
        texts.insert (text.dropLastCharacters (1));
}

/** Every text the component and its visible children show: labels, button texts, tooltips, list
    items and axis titles. */
void collectTexts (juce::Component& component, std::set<juce::String>& texts)
{
    // These are separate tests rather than an else chain because one component can pass several: a
    // JUCE button, for instance, also carries a tooltip.
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        addText (texts, label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        addText (texts, button->getButtonText());
    if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&component))
        addText (texts, tooltip->getTooltip());
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < box->getNumItems(); ++i)
            addText (texts, box->getItemText (i));
    if (auto* axis = dynamic_cast<ui::Axis*> (&component))
        addText (texts, axis->getTitle());

    // Visibility is asked of the children only, so the component first passed in is read even when
    // it is hidden, while a hidden child leaves out everything below it.
    for (auto* child : component.getChildren())
        if (child->isVisible())
            collectTexts (*child, texts);
}

// Gathers both sides of the comparison before each test: the words marked in the page and the
// texts found in an English editor, its display menu and its preferences.
class HelpPageTest : public ::testing::Test
{
protected:
    HelpPageTest()
    {
        const auto page = juce::File (KELM_HELP_DIR).getChildFile ("OmbrelDizez2_en.html");
        words = markedWords (page.loadFileAsString().toStdString());

        auto& editor = product.getEditor();
        collectTexts (editor, shown);
        // The menu is built but not opened, so its items are read from the menu itself;
        // collectTexts() would not meet them among the editor's children. The iterator stays on
        // the top level and does not enter submenus.
        const auto menu = editor.getHeader().buildDisplayMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            addText (shown, item.getItem().text);
        collectTexts (product.showPreferences(), shown);
    }

    // Keeps the page's order and its repeats; tests that allow a word to be marked more than once
    // turn the result into a set.
    std::vector<std::string> wordsOfKind (const std::string& kind) const
    {
        std::vector<std::string> texts;
        for (const auto& word : words)
            if (word.kind == kind)
                texts.push_back (word.text);
        return texts;
    }

    // Declared before the product so that JUCE is running when the editor is made and is shut down
    // only after the editor has gone.
    const juce::ScopedJuceInitialiser_GUI gui;
    const LocalisedProduct product { "en" };
    std::vector<MarkedWord> words;
    std::set<juce::String> shown;
};

TEST_F (HelpPageTest, EveryControlItNamesIsInTheEditor)
{
    const auto controls = wordsOfKind ("control");
    // Without a minimum, a page in which the pattern found no controls would pass, as the loop
    // below would have nothing to check.
    EXPECT_GE (controls.size(), 20u);
    for (const auto& text : controls)
        EXPECT_EQ (shown.count (juce::String::fromUTF8 (text.c_str())), 1u) << "\"" << text << "\" is not shown";
}

TEST_F (HelpPageTest, EveryParameterItNamesIsTheHosts)
{
    std::set<std::string> parameterNames;
    for (auto* parameter : product.getPlugin().getParameters())
        parameterNames.insert (parameter->getName (100).toStdString());

    const auto named = wordsOfKind ("parameter");
    // The page must mark exactly these two names, however often; the loop then checks that the
    // plug-in reports each of them to hosts.
    EXPECT_EQ (std::set<std::string> (named.begin(), named.end()), (std::set<std::string> { "Program", "Mix" }));
    for (const auto& name : named)
        EXPECT_EQ (parameterNames.count (name), 1u) << name;
}

TEST_F (HelpPageTest, ItNamesEveryInterfaceLanguageByItsCode)
{
    auto codes = translatedLanguageCodes();
    // translatedLanguageCodes() leaves English out, as it has no translation, but the page has to
    // name it too.
    codes.push_back ("en");
    const auto named = wordsOfKind ("language");
    EXPECT_EQ (std::set<std::string> (named.begin(), named.end()), std::set<std::string> (codes.begin(), codes.end()));
}

TEST_F (HelpPageTest, ItNamesTheSettingsFile)
{
    const auto file = ProcessorWrapper::getSettingsFileLocation (OmbrelBasicWrapper::settingsName,
                                                                 juce::String (OmbrelBasicWrapper::versionText).getIntValue());
    // Compared as a list, so the page must mark the file name exactly once.
    EXPECT_EQ (wordsOfKind ("settings-file"), std::vector<std::string> { file.getFileName().toStdString() });
}

TEST_F (HelpPageTest, ItsNumbersAreThePlugInsOwn)
{
    auto& editor = product.getEditor();
    const auto mix = editor.getProcessor()->getParameterInfo (audio::OmbrelBasicProcessor::mixParameterIndex);
    const auto [meterBottom, meterTop] = editor.getLevelAxis().getRange();
    // Keyed by the data-fact names used in the page. The step of the mix follows from its number
    // of decimals: 1 gives 0.1 and 2 gives 0.01.
    const std::map<std::string, double> facts {
        { "mix-minimum", mix.minimum },
        { "mix-maximum", mix.maximum },
        { "mix-default", mix.defaultValue },
        { "mix-step", std::pow (0.1, mix.decimals) },
        { "meter-bottom", meterBottom },
        { "meter-top", meterTop },
        { "meter-drop", editor.getLevelMeter().getDropRate() },
        { "meter-hold", editor.getLevelMeter().getPeakHoldTime() },
    };

    std::set<std::string> stated;
    for (const auto& word : words)
    {
        if (word.kind != "fact")
            continue;
        SCOPED_TRACE (word.fact);
        const auto fact = facts.find (word.fact);
        // Has to stop the test here, since the next line reads through the iterator.
        ASSERT_NE (fact, facts.end()) << "a fact the test does not know";
        // std::stod reads the leading number and ignores what follows, so a unit may stand after
        // it; a text that does not start with a number throws and fails the test.
        EXPECT_NEAR (std::stod (word.text), fact->second, 1e-6);
        stated.insert (word.fact);
    }
    // Unknown facts have already failed and repeats count once in the set, so equal sizes mean
    // that no fact is left out of the page.
    EXPECT_EQ (stated.size(), facts.size()) << "every fact is stated";
}

} // namespace
} // namespace kelm::test
