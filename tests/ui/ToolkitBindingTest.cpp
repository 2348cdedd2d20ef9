/*
 * Checks that ToolkitBinding gives out a separate DarkTheme per request, fills the background for
 * that theme but not for a plain look-and-feel, and makes PropertyEditor pages in the requested
 * mode. The background tests paint into an image in memory and count its opaque pixels, so they
 * need no window.
 */
#include "ui/ToolkitBinding.h"

#include "framework/properties/PropertyContainer.h"
#include "ui/preferences/PropertyEditor.h"
#include "ui/theme/DarkTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace kelm::ui
{
namespace
{

class ToolkitBindingTest : public ::testing::Test
{
protected:
    static juce::Image paintBackground (ToolkitBinding& toolkit, juce::LookAndFeel& lookAndFeel)
    {
        // The last argument clears the image to transparent, so opaque pixels can come only from
        // drawBackground.
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        toolkit.drawBackground (lookAndFeel, g, image.getWidth(), image.getHeight());
        return image;
    }

    static int opaquePixels (const juce::Image& image)
    {
        int count = 0;
        // A pixel counts only at full alpha, so a translucent fill would not pass; full cover of
        // 40 x 30 gives 1200.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).isOpaque();
        return count;
    }

    // Declared before the toolkit so that JUCE is running when the toolkit is made and until after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitBinding toolkit;
};

TEST_F (ToolkitBindingTest, TheSharedLookAndFeelIsANewDarkTheme)
{
    const auto first = toolkit.createLookAndFeel();
    const auto second = toolkit.createLookAndFeel();

    EXPECT_NE (dynamic_cast<DarkTheme*> (first.get()), nullptr);
    // Both objects are still alive here, so different addresses prove two instances.
    EXPECT_NE (first.get(), second.get());
}

TEST_F (ToolkitBindingTest, ThemesPaintTheWholeBackground)
{
    DarkTheme theme;
    const auto image = paintBackground (toolkit, theme);

    EXPECT_EQ (opaquePixels (image), image.getWidth() * image.getHeight());
}

TEST_F (ToolkitBindingTest, OtherLookAndFeelsPaintNothing)
{
    juce::LookAndFeel_V4 plain;

    EXPECT_EQ (opaquePixels (paintBackground (toolkit, plain)), 0);
}

TEST_F (ToolkitBindingTest, SettingsPagesArePropertyEditors)
{
    kelm::PropertyContainer settings;
    const auto page = toolkit.createPropertyPage ("Preferences", &settings, PropertyEditor::panelMode);

    const auto* editor = dynamic_cast<const PropertyEditor*> (page.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Preferences");
    EXPECT_EQ (editor->getMode(), PropertyEditor::panelMode);

    const auto dialog = toolkit.createPropertyPage ("Dialog", nullptr, PropertyEditor::dialogMode);
    // Checked first because the reference cast below would throw std::bad_cast on another type.
    ASSERT_NE (dynamic_cast<const PropertyEditor*> (dialog.get()), nullptr);
    EXPECT_EQ (dynamic_cast<const PropertyEditor&> (*dialog).getMode(), PropertyEditor::dialogMode);
}

} // namespace
} // namespace kelm::ui
