/*
 * Checks an about card from the outside: its size and children, its texts with and without
 * translations, its painting, and what its OK button hides. The tests build a dialog on the stack,
 * find its children by component name through the fixture's helpers, and compare colours, texts or
 * counts of snapshot pixels. Translations and the default look-and-feel are process-wide, so the
 * order in which a test sets them and builds the dialog matters. A triggered click travels through
 * the message queue, which must be delivered before its effect can be checked.
 */
#include "ui/widgets/AboutDialog.h"

#include "ui/theme/DarkTheme.h"

#include "tests/support/MessageDelivery.h"
#include "tests/ui/theme/ThemeTestHelpers.h"

#include <memory>
#include <vector>

namespace kelm::ui
{
namespace
{
using theme_test::countPixels;

// The two bytes are the UTF-8 form of U+00A9. The explicit CharPointer_UTF8 matters because
// juce::String expects plain ASCII from a bare char pointer.
const juce::String copyrightSign (juce::CharPointer_UTF8 ("\xc2\xa9"));

class AboutDialogTest : public theme_test::GuiTest
{
protected:
    // The mappings are global, so a test that installed some would otherwise change the texts seen
    // by the next one. Setting null also deletes the installed object.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    // Call this before building the dialog, whose texts are expected to be translated during
    // construction.
    static void installTranslations()
    {
        // JUCE takes ownership of the new object, so nothing here deletes it. The two keys
        // starting with # let a test tell a translated placeholder from a real text.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Test\n"
                                                                                "\"OK\" = \"Einverstanden\"\n"
                                                                                "\"Version\" = \"Fassung\"\n"
                                                                                "\"Kelm Digital\" = \"Kelm Digitaal\"\n"
                                                                                "\"Copyright\" = \"Urheberrecht\"\n"
                                                                                "\"#NAME\" = \"Produktname\"\n"
                                                                                "\"#VERSION\" = \"Versionsplatzhalter\"\n",
                                                                                false));
    }

    // Looks at direct children only and keeps their child order, so children sharing a name can be
    // told apart by index. A child with the right name but another type is left out.
    template <typename ComponentType>
    static std::vector<ComponentType*> childrenNamed (juce::Component& parent, const juce::String& name)
    {
        std::vector<ComponentType*> found;

        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                if (auto* typed = dynamic_cast<ComponentType*> (child))
                    found.push_back (typed);

        return found;
    }

    // A missing label is reported by the expectation, which does not stop the test; at() then
    // throws instead of reading past the end. ASSERT macros cannot be used here because the
    // function returns a value.
    static juce::Label& label (AboutDialog& dialog, const juce::String& name, size_t index = 0)
    {
        const auto labels = childrenNamed<juce::Label> (dialog, name);
        EXPECT_GT (labels.size(), index) << name;
        return *labels.at (index);
    }

    static juce::TextButton& okButton (AboutDialog& dialog)
    {
        const auto buttons = childrenNamed<juce::TextButton> (dialog, "okButton");
        EXPECT_EQ (buttons.size(), 1u);
        return *buttons.at (0);
    }
};

//==============================================================================
// Layout

TEST_F (AboutDialogTest, CardIs400By240AtTheOrigin)
{
    AboutDialog dialog;
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 400, 240));
}

TEST_F (AboutDialogTest, ChildrenHaveTheirNamesAndPlaces)
{
    AboutDialog dialog;

    // The index separates the two children that are both named kelmLabel.
    struct Expected
    {
        const char* name;
        size_t index;
        juce::Rectangle<int> bounds;
    };

    // The second kelmLabel starts 3 px further left than the other labels but ends at the same
    // right edge: 13 + 371 = 16 + 368 = 384.
    const Expected children[] = {
        { "okButton", 0, { 288, 200, 94, 24 } },       { "versionLabel", 0, { 16, 112, 368, 24 } },
        { "copyrightLabel", 0, { 16, 136, 368, 20 } }, { "kelmLabel", 0, { 16, 32, 368, 32 } },
        { "kelmLabel", 1, { 13, 64, 371, 48 } },
    };

    // The lookups below would miss an extra child, so the total is pinned first.
    ASSERT_EQ (dialog.getNumChildComponents(), 5);

    for (const auto& expected : children)
    {
        SCOPED_TRACE (expected.name);
        const auto named = childrenNamed<juce::Component> (dialog, expected.name);
        // Stops before the indexing below can run past the end of the list.
        ASSERT_GT (named.size(), expected.index);
        EXPECT_EQ (named[expected.index]->getBounds(), expected.bounds);
        EXPECT_TRUE (named[expected.index]->isVisible());
    }
}

TEST_F (AboutDialogTest, LabelsAreReadOnlyBlackTextInTheirFonts)
{
    AboutDialog dialog;

    struct Expected
    {
        const char* name;
        size_t index;
        float height;
        bool bold;
        juce::Justification justification;
    };

    const Expected labels[] = {
        { "versionLabel", 0, 15.0f, false, juce::Justification::centredLeft },
        { "kelmLabel", 0, 26.0f, true, juce::Justification::bottomLeft },
        { "kelmLabel", 1, 48.0f, false, juce::Justification::centredLeft },
    };

    for (const auto& expected : labels)
    {
        SCOPED_TRACE (testing::Message() << expected.name << " " << expected.index);
        auto& l = label (dialog, expected.name, expected.index);
        EXPECT_FALSE (l.isEditable());
        EXPECT_EQ (l.findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (l.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);
        EXPECT_FLOAT_EQ (l.getFont().getHeight(), expected.height);
        EXPECT_EQ (l.getFont().isBold(), expected.bold);
        EXPECT_EQ (l.getJustificationType(), expected.justification);
    }

    // JUCE returns a generic placeholder name here, not the name of an installed font, so the
    // comparison holds on any platform.
    EXPECT_EQ (label (dialog, "versionLabel").getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

// A TextButton has separate colours for its off and on states, so both have to be set to keep it
// from changing when toggled.
TEST_F (AboutDialogTest, OkButtonIsPaleGoldInBothStates)
{
    AboutDialog dialog;
    auto& ok = okButton (dialog);

    EXPECT_EQ (ok.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffda73u);
    EXPECT_EQ (ok.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffffda73u);
}

//==============================================================================
// Texts

TEST_F (AboutDialogTest, TextsWithoutTranslation)
{
    AboutDialog dialog;

    EXPECT_EQ (okButton (dialog).getButtonText(), "OK");
    EXPECT_EQ (label (dialog, "versionLabel").getText(), "Version 2.2.1");
    EXPECT_EQ (label (dialog, "copyrightLabel").getText(), "Copyright " + copyrightSign + " Kelm Digital");
    EXPECT_EQ (label (dialog, "kelmLabel", 0).getText(), "Kelm Digital");
    // Until setProductName is called, the second kelmLabel shows the raw placeholder.
    EXPECT_EQ (label (dialog, "kelmLabel", 1).getText(), "#NAME");
}

TEST_F (AboutDialogTest, TextsAreTranslatedWhenTheCardIsBuilt)
{
    installTranslations();
    AboutDialog dialog;

    EXPECT_EQ (okButton (dialog).getButtonText(), "Einverstanden");
    // The version is never the placeholder's translation, and the number is not translated.
    EXPECT_EQ (label (dialog, "versionLabel").getText(), "Fassung 2.2.1");
    // The line is joined from two separately translated parts with the sign between them, so a
    // changed key for either part shows up here.
    EXPECT_EQ (label (dialog, "copyrightLabel").getText(), "Urheberrecht " + copyrightSign + " Kelm Digitaal");
    EXPECT_EQ (label (dialog, "kelmLabel", 0).getText(), "Kelm Digitaal");
    EXPECT_EQ (label (dialog, "kelmLabel", 1).getText(), "Produktname");
}

TEST_F (AboutDialogTest, ProductNameReplacesThePlaceholderWithoutNotification)
{
    // Declared before the dialog, so it outlives the label it is registered with.
    struct CountingListener : juce::Label::Listener
    {
        int changes = 0;
        void labelTextChanged (juce::Label*) override { ++changes; }
    } listener;

    AboutDialog dialog;
    auto& name = label (dialog, "kelmLabel", 1);
    name.addListener (&listener);

    dialog.setProductName ("Ombrel Dizez 2");
    // A notification could also be sent asynchronously; delivering the queue makes such a late one
    // count before the check for zero.
    test::deliverQueuedMessages();

    EXPECT_EQ (name.getText(), "Ombrel Dizez 2");
    EXPECT_EQ (label (dialog, "kelmLabel", 0).getText(), "Kelm Digital");
    EXPECT_EQ (listener.changes, 0);
    name.removeListener (&listener);
}

//==============================================================================
// Theme and painting

TEST_F (AboutDialogTest, DrawsThroughItsOwnSteelThemeWhateverTheDefault)
{
    // The theme is declared before the scope object, so the default is reset first and the theme
    // destroyed afterwards.
    auto editorTheme = std::make_unique<DarkTheme>();
    const theme_test::ScopedDefaultLookAndFeel scopedDefault (*editorTheme);

    AboutDialog dialog;
    EXPECT_NE (dynamic_cast<SteelTheme*> (&dialog.getLookAndFeel()), nullptr);
    // A component without its own look-and-feel takes its parent's, so the button reaches the
    // global default only if the dialog sets none.
    EXPECT_EQ (&okButton (dialog).getLookAndFeel(), &dialog.getLookAndFeel());
    EXPECT_EQ (dialog.findColour (BaseTheme::backgroundColourId).getARGB(), 0xffffffffu);
}

TEST_F (AboutDialogTest, StillPaintsAfterTheEditorsThemeIsGone)
{
    // A host may close the editor (and the module its shared theme) while the box is open.
    AboutDialog dialog;
    {
        // The theme dies at the end of this block while still registered as the default, so a card
        // that kept using it would draw through a destroyed object.
        DarkTheme editorTheme;
        juce::LookAndFeel::setDefaultLookAndFeel (&editorTheme);
    }

    const auto snapshot = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    // This point lies left of and above the children, which start at x = 13 and y = 32, so it
    // shows the card's own background.
    EXPECT_EQ (snapshot.getPixelAt (2, 2).getARGB(), 0xffffffffu);
    EXPECT_NE (dynamic_cast<SteelTheme*> (&dialog.getLookAndFeel()), nullptr);
}

TEST_F (AboutDialogTest, PaintsAWhiteCardWithTheLogoBehindTheTexts)
{
    AboutDialog dialog;
    dialog.setProductName ("Ombrel Dizez 2");
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);

    const auto isWhite = [] (juce::Colour c) { return c.getARGB() == 0xffffffff; };
    // JUCE hues run from 0 to 1, so 25 degrees is about 0.07 and inside the limits, while 44
    // degrees is about 0.12 and outside. The saturation limit keeps out white and black, which
    // have no hue of their own.
    const auto isLogoColour = [] (juce::Colour c)
    {
        // The logo's chocolate (hue about 25 degrees), not the OK button's pale gold (44 degrees).
        return c.getSaturation() > 0.2f && c.getHue() > 0.02f && c.getHue() < 0.1f;
    };
    const auto isText = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };

    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 255; }), 0);
    // These two areas hold neither logo nor text: the strip above the logo, and the lower left
    // part that ends 8 px before the button.
    EXPECT_EQ (countPixels (image, { 0, 0, 400, 20 }, isWhite), 400 * 20);
    EXPECT_EQ (countPixels (image, { 0, 160, 280, 80 }, isWhite), 280 * 80);

    const juce::Rectangle<int> logoArea (48, 20, 352, 100);
    EXPECT_GT (countPixels (image, logoArea, isLogoColour), 300);
    // Equal counts for the whole card and for the logo area mean that no logo-coloured pixel lies
    // outside that area.
    EXPECT_EQ (countPixels (image, image.getBounds(), isLogoColour), countPixels (image, logoArea, isLogoColour));

    // The limits are lower bounds, not exact counts, since the number of dark pixels depends on
    // the font rendering.
    EXPECT_GT (countPixels (image, { 13, 64, 371, 48 }, isText), 500); // product name
    EXPECT_GT (countPixels (image, { 16, 32, 368, 32 }, isText), 200); // maker
    EXPECT_GT (countPixels (image, { 16, 112, 368, 24 }, isText), 50); // version

    // The OK button's steel fill: pale gold at rest.
    EXPECT_GT (countPixels (image, { 288, 200, 94, 24 },
                            [] (juce::Colour c) { return c.getHue() > 0.1f && c.getHue() < 0.15f && c.getSaturation() > 0.2f; }),
               500);
}

//==============================================================================
// Closing

TEST_F (AboutDialogTest, OkHidesTheParentOnly)
{
    juce::Component window;
    window.setVisible (true);
    AboutDialog dialog;
    window.addAndMakeVisible (dialog);

    // The handler is called directly with a foreign button first, to show that it checks which
    // button was clicked.
    juce::TextButton other ("other");
    dialog.buttonClicked (&other);
    EXPECT_TRUE (window.isVisible());

    dialog.buttonClicked (&okButton (dialog));
    EXPECT_FALSE (window.isVisible());
    // Only the parent's own visible flag is cleared; the dialog keeps its flag and so appears
    // again when the parent is shown.
    EXPECT_TRUE (dialog.isVisible());

    window.removeChildComponent (&dialog);
}

// With no parent there is nothing to hide, so the handler has to cope with a null parent and must
// not hide the dialog instead.
TEST_F (AboutDialogTest, OkWithoutAParentDoesNothing)
{
    AboutDialog dialog;
    dialog.setVisible (true);
    dialog.buttonClicked (&okButton (dialog));
    EXPECT_TRUE (dialog.isVisible());
}

TEST_F (AboutDialogTest, ClickingOkHidesTheWindowShowingTheBox)
{
    // A click arrives as a message; the box listens to its own button.
    juce::Component window;
    window.setVisible (true);
    AboutDialog dialog;
    window.addAndMakeVisible (dialog);

    // triggerClick only posts a message, so the window is still visible on the next line and is
    // hidden once the queue has been delivered.
    okButton (dialog).triggerClick();
    EXPECT_TRUE (window.isVisible());
    test::deliverQueuedMessages();
    EXPECT_FALSE (window.isVisible());

    window.removeChildComponent (&dialog);
}
} // namespace
} // namespace kelm::ui
