// The product editor, its preferences page and its About box built in every interface language:
// every text they show must fit the component that shows it, in the font it is drawn in, and
// every character of it must have a glyph in that font.

#include "editor/OmbrelBasicUI.h"
#include "framework/properties/UILanguage.h"
#include "host/editor/NoticeBox.h"
#include "product/OmbrelBasicWrapper.h"
#include "tests/product/LocalisedProduct.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/widgets/AboutDialog.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProcessorHeaderComponent.h"
#include "tests/support/DisplayErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kelm::test
{
namespace
{

/** One text as it is drawn: in which font, the width it may take before it is squeezed or cut,
    and the height of the component that clips it. */
struct ShownText
{
    juce::String where;
    juce::String text;
    juce::Font font;
    float roomWidth = 0.0f;
    float roomHeight = 0.0f;
};

/** The component's class and name, for messages. */
juce::String describe (const juce::Component& component)
{
    int status = 0;
    const std::unique_ptr<char, void (*) (void*)> className (
        abi::__cxa_demangle (typeid (component).name(), nullptr, nullptr, &status), std::free);
    const auto name = component.getName();
    return juce::String (status == 0 ? className.get() : typeid (component).name())
           + (name.isNotEmpty() ? " \"" + name + "\"" : juce::String());
}

/** The width of a label's text area, as the framework's label drawing finds it. */
float labelTextWidth (juce::Label& label)
{
    return static_cast<float> (label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).getWidth());
}

/** The width of a text button's text area, as the framework's button drawing
    (LookAndFeel_V2::drawButtonText, which the themes keep) lays it out. */
float buttonTextWidth (juce::TextButton& button, const juce::Font& font)
{
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    return static_cast<float> (button.getWidth() - leftIndent - rightIndent);
}

/** The texts that the component and its visible children draw (the component itself may not be on
    the screen yet). */
void collectShownTexts (juce::Component& component, std::vector<ShownText>& shown)
{
    auto& lookAndFeel = component.getLookAndFeel();
    const auto where = describe (component);

    // Icon, image and drawing buttons draw pictures; their texts are names only.
    const bool drawsPicture = dynamic_cast<ui::IconButton*> (&component) != nullptr
                              || dynamic_cast<juce::ImageButton*> (&component) != nullptr
                              || dynamic_cast<juce::DrawableButton*> (&component) != nullptr;

    if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        shown.push_back ({ where, label->getText(), lookAndFeel.getLabelFont (*label), labelTextWidth (*label),
                           static_cast<float> (label->getHeight()) });
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&component); button != nullptr && ! drawsPicture)
    {
        const auto font = lookAndFeel.getTextButtonFont (*button, button->getHeight());
        shown.push_back (
            { where, button->getButtonText(), font, buttonTextWidth (*button, font), static_cast<float> (button->getHeight()) });
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
    {
        // Every choice appears in the box's own label once it is chosen.
        for (auto* child : box->getChildren())
            if (auto* boxLabel = dynamic_cast<juce::Label*> (child))
                for (int i = 0; i < box->getNumItems(); ++i)
                    shown.push_back ({ where + " item", box->getItemText (i), lookAndFeel.getLabelFont (*boxLabel),
                                       labelTextWidth (*boxLabel), static_cast<float> (boxLabel->getHeight()) });
    }
    else if (auto* axis = dynamic_cast<ui::Axis*> (&component))
    {
        // The title runs along the axis, centred.
        const bool vertical = axis->getPlacement() == ui::Axis::verticalRight || axis->getPlacement() == ui::Axis::verticalLeft;
        const auto length = static_cast<float> (vertical ? axis->getHeight() : axis->getWidth());
        shown.push_back ({ where + " title", axis->getTitle(), axis->getFont(), length,
                           static_cast<float> (vertical ? axis->getWidth() : axis->getHeight()) });
    }

    for (auto* child : component.getChildren())
        if (child->isVisible())
            collectShownTexts (*child, shown);
}

juce::String outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Path outline;
    typeface.getOutlineForGlyph (static_cast<int> (character), outline);
    return outline.toString();
}

/** Characters of the text that the font has no glyph for: they come out as its "missing glyph"
    box, or as nothing. */
juce::String charactersWithoutGlyph (const ShownText& shown)
{
    auto typeface = shown.font.getTypefacePtr();
    if (typeface == nullptr)
        return shown.text;

    // A character of the last private-use plane: no face draws it.
    const auto missingGlyph = outlineOf (*typeface, 0x10fffd);

    juce::String missing;
    for (auto characters = shown.text.getCharPointer(); ! characters.isEmpty();)
    {
        const auto character = characters.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace (character))
            continue;
        const auto outline = outlineOf (*typeface, character);
        if (outline.isEmpty() || outline == missingGlyph)
            missing += character;
    }
    return missing;
}

void expectEveryTextFits (const std::vector<ShownText>& shown)
{
    for (const auto& item : shown)
    {
        if (item.text.trim().isEmpty())
            continue;

        const auto width = item.font.getStringWidthFloat (item.text);
        EXPECT_LE (width, item.roomWidth + 0.5f)
            << item.where << ": \"" << item.text << "\" is " << width << " px wide in " << item.roomWidth << " px";
        EXPECT_LE (item.font.getHeight(), item.roomHeight + 0.5f)
            << item.where << ": \"" << item.text << "\" is " << item.font.getHeight() << " px high in " << item.roomHeight
            << " px";
        EXPECT_EQ (charactersWithoutGlyph (item), juce::String()) << item.where << ": \"" << item.text << "\"";
    }
}

/** KELM_SCREENSHOT_DIR, where screenshots go; empty when it is unset. */
juce::String screenshotFolder()
{
    const char* folder = std::getenv ("KELM_SCREENSHOT_DIR");
    return folder != nullptr ? juce::String::fromUTF8 (folder) : juce::String();
}

/** With KELM_SCREENSHOT_DIR set, the component is written there as <name>.png for a look. */
void saveScreenshot (juce::Component& component, const juce::String& name)
{
    if (screenshotFolder().isEmpty())
        return;

    const auto file = juce::File (screenshotFolder()).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds()), stream);
}

/** With KELM_SCREENSHOT_DIR set, the windows that the editor opens on the desktop: the display menu
    (with the About item) as <name>-menu.png and the notice of a new language as <name>-notice.png. */
void saveWindowScreenshots (editor::OmbrelBasicUI& editor, const juce::String& name)
{
    if (screenshotFolder().isEmpty())
        return;

    ignoreDisplayErrors();
    auto& window = *editor.getTopLevelComponent();
    window.addToDesktop (0);
    window.setVisible (true);

    editor.getHeader().showDisplayMenu();
    // The menu shows once the message loop has run.
    for (int i = 0; i < 100; ++i)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = desktop.getComponent (i); menu->getName() == "menu")
            saveScreenshot (*menu, name + "-menu");

    NoticeBox notice;
    notice.show (juce::translate ("Language changed"),
                 juce::translate ("The language will be changed when you restart #PLUGINNAME#.")
                     .replace ("#PLUGINNAME#", juce::translate (OmbrelBasicWrapper::productName)),
                 editor);
    saveScreenshot (*notice.getWindow(), name + "-notice");
    notice.close();

    window.removeFromDesktop();
}

std::vector<std::string> everyInterfaceLanguage()
{
    auto codes = translatedLanguageCodes();
    codes.insert (codes.begin(), "en");
    return codes;
}

TEST (TranslationFitTest, EveryTextFitsInEveryLanguage)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    for (const auto& code : everyInterfaceLanguage())
    {
        SCOPED_TRACE (code);
        const LocalisedProduct product (code);
        auto& editor = product.getEditor();

        // The product found and loaded the shipped file: the editor's own texts are translated.
        if (code != "en")
        {
            ASSERT_NE (juce::translate ("Reverb mix (%)"), "Reverb mix (%)");
        }

        std::vector<ShownText> shown;
        collectShownTexts (editor, shown);
        saveScreenshot (editor, juce::String (code) + "-editor");

        auto& preferences = product.showPreferences();
        collectShownTexts (preferences, shown);
        saveScreenshot (editor, juce::String (code) + "-preferences");

        juce::String aboutTitle;
        const auto about = product.makeAboutBox (aboutTitle);
        ASSERT_NE (about, nullptr);
        collectShownTexts (*about, shown);
        saveScreenshot (*about, juce::String (code) + "-about");

        // The display menu with the About item: a menu grows with its items, but its font must
        // have every glyph.
        const auto menu = editor.getHeader().buildDisplayMenu();
        const auto menuFont = editor.getLookAndFeel().getPopupMenuFont();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (! item.getItem().isSeparator)
                shown.push_back (
                    { "display menu", item.getItem().text, menuFont, std::numeric_limits<float>::max(), menuFont.getHeight() });
        saveWindowScreenshots (editor, juce::String (code));

        ASSERT_GT (shown.size(), 20u); // the walk reached the editor's controls
        expectEveryTextFits (shown);
    }
}

// Help without an installed page says where the page belongs: in a box inside the editor (not
// over the window's top), whose lines break in the path only after a separator, so that no folder
// name ("Kelm Digital", "Ombrel Dizez 2") is split across lines.
TEST (TranslationFitTest, TheHelpNoticeStandsInsideTheEditorAndSplitsItsPathOnlyBetweenParts)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ignoreDisplayErrors();
    const auto noBreakSpace = juce::String::charToString (0x00A0);

    for (const auto& code : everyInterfaceLanguage())
    {
        SCOPED_TRACE (code);
        const LocalisedProduct product (code);
        auto& editor = product.getEditor();
        const auto helpFolder = product.helpFolder().getFullPathName();
        ASSERT_TRUE (helpFolder.contains (" ")); // folder names with blanks, which must not split
        product.removeHelp();
        editor.getHeader().showHelp();

        const auto& notice = editor.getHeader().getHelpNotice();
        auto* window = notice.getWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getParentComponent(), &editor);
        EXPECT_TRUE (editor.getLocalBounds().contains (window->getBounds())) << window->getBounds().toString();

        const auto font = window->getLookAndFeel().getAlertWindowMessageFont();
        const auto shown = notice.getShownMessage();
        for (const auto& line : juce::StringArray::fromLines (shown))
            EXPECT_LE (font.getStringWidthFloat (line), NoticeBox::maximumLineWidth (editor.getWidth())) << line;

        const auto path = notice.getMessage().substring (notice.getMessage().indexOf (helpFolder));
        ASSERT_TRUE (notice.getMessage().endsWith (path) && path.startsWith (helpFolder)) << notice.getMessage();
        const auto asWritten = [&] (const juce::String& text) { return text.removeCharacters ("\n").replace (noBreakSpace, " "); };
        auto pathStart = shown.length();
        while (pathStart > 0 && asWritten (shown.substring (pathStart)) != path)
            --pathStart;
        const auto shownPath = shown.substring (pathStart);
        EXPECT_EQ (asWritten (shownPath), path) << shown;
        EXPECT_FALSE (shownPath.containsChar (' ')) << shownPath;
        for (int at = shownPath.indexOfChar ('\n'); at >= 0; at = shownPath.indexOfChar (at + 1, '\n'))
            EXPECT_EQ (shownPath[at - 1], '/') << shownPath;
        saveScreenshot (editor, juce::String (code) + "-help-notice");
    }
}

// The notice that a new language needs a restart names the product: its lines break anywhere but
// inside the name, however wide the user has made the editor (French once ended a line with
// "Ombrel Dizez" and began the next with "2.").
TEST (TranslationFitTest, TheLanguageNoticeNeverSplitsTheProductName)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ignoreDisplayErrors();
    const auto noBreakSpace = juce::String::charToString (0x00A0);
    const juce::String name (OmbrelBasicWrapper::productName);

    for (const auto& code : everyInterfaceLanguage())
    {
        SCOPED_TRACE (code);
        const LocalisedProduct product (code);
        auto& editor = product.getEditor();
        const int height = editor.getHeight();
        const int smallestWidth = editor.getWidth();

        // Each choice of another language than the last shows the notice again.
        std::vector<editing::UILanguage> others;
        for (const auto language : { editing::UILanguage::english, editing::UILanguage::german, editing::UILanguage::french })
            if (editing::getLanguageCode (language) != code)
                others.push_back (language);

        int notices = 0;
        for (int width = smallestWidth; width <= smallestWidth + 600; width += 3)
        {
            SCOPED_TRACE (width);
            editor.setSize (width, height);
            editor.setValue (audio::ProcessorUI::languagePropertyId, others[static_cast<std::size_t> (notices % 2)]);
            ASSERT_EQ (product.getRestartNoticeCount(), ++notices);

            const auto& notice = editor.getLanguageNotice();
            auto* window = notice.getWindow();
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (notice.getMessage().contains (name)) << notice.getMessage();

            const auto font = window->getLookAndFeel().getAlertWindowMessageFont();
            const auto shown = notice.getShownMessage();
            int linesWithTheName = 0;
            for (const auto& line : juce::StringArray::fromLines (shown))
            {
                EXPECT_LE (font.getStringWidthFloat (line), NoticeBox::maximumLineWidth (width)) << line;
                linesWithTheName += line.replace (noBreakSpace, " ").contains (name) ? 1 : 0;
            }
            ASSERT_EQ (linesWithTheName, 1) << shown;
        }
        editor.setSize (smallestWidth, height);
        editor.setValue (audio::ProcessorUI::languagePropertyId, others[0]);
        saveScreenshot (editor, juce::String (code) + "-language-notice");
    }
}

} // namespace
} // namespace kelm::test
