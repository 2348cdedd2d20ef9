#include "ui/theme/BaseTheme.h"

#include "tests/support/DisplayErrors.h"
#include "tests/ui/theme/ThemeTestHelpers.h"

#include <memory>

namespace kelm::ui
{
namespace
{
/** The smallest theme: only what BaseTheme leaves open. */
class MinimalTheme : public BaseTheme
{
public:
    void drawBackground (juce::Graphics&, int, int) override {}
    void drawHeader (juce::Graphics&, int, int, int, const juce::String&, const juce::String&, const juce::Colour&) override {}
    float getTitleTextWidth (const juce::String&) override { return 0.0f; }
    float getCurveThickness() override { return 1.0f; }
    void getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill) override { stroke = fill = base; }
};

using BaseThemeTest = theme_test::GuiTest;

TEST_F (BaseThemeTest, DefaultsAreNoShadowAndUnitScale)
{
    MinimalTheme theme;
    EXPECT_EQ (theme.getShadowColour().getARGB(), 0x00000000u);
    EXPECT_FLOAT_EQ (theme.getScaleFactor(), 1.0f);
}

TEST_F (BaseThemeTest, ComponentsFindTheThemeThroughTheirLookAndFeel)
{
    MinimalTheme theme;
    juce::Component parent, child;
    parent.addChildComponent (child);
    parent.setLookAndFeel (&theme);

    EXPECT_NE (dynamic_cast<BaseTheme*> (&child.getLookAndFeel()), nullptr);

    parent.setLookAndFeel (nullptr);
    EXPECT_EQ (dynamic_cast<BaseTheme*> (&child.getLookAndFeel()), nullptr);
}

TEST_F (BaseThemeTest, DeletingAThemeThatIsNotTheDefaultLeavesTheDefaultAlone)
{
    MinimalTheme keeper;
    juce::LookAndFeel::setDefaultLookAndFeel (&keeper);

    std::make_unique<MinimalTheme>().reset();

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &keeper);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
// A message box's icon stays inside the box and left of its text: the framework's own drawing
// makes it 130 pixels, cut off by the box's left and top edges and running under the title.
TEST_F (BaseThemeTest, MessageBoxIconLiesInsideTheBoxLeftOfTheText)
{
    test::ignoreDisplayErrors(); // a message box is a window on the desktop from the start
    MinimalTheme theme;
    juce::AlertWindow box ("Language changed", "The language will be changed when you restart Ombrel Dizez 2.",
                           juce::MessageBoxIconType::InfoIcon);
    box.setLookAndFeel (&theme);
    // Text and outline in the background's colour: every other pixel is the icon's.
    for (const int id :
         { juce::AlertWindow::backgroundColourId, juce::AlertWindow::textColourId, juce::AlertWindow::outlineColourId })
        box.setColour (id, juce::Colours::black);
    box.setSize (420, 140);

    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    juce::Rectangle<int> icon;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.1f)
                icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (icon.isEmpty());
    EXPECT_GE (icon.getX(), 8) << icon.toString();
    EXPECT_GE (icon.getY(), 8) << icon.toString();
    // The text begins right of the icon column, 10 pixels in from the box's edge.
    EXPECT_LE (icon.getRight(), 10 + BaseTheme::alertIconColumnWidth - 4) << icon.toString();
    EXPECT_LE (icon.getHeight(), 48) << icon.toString();
    EXPECT_GE (icon.getHeight(), 24) << icon.toString();
    box.setLookAndFeel (nullptr);
}
} // namespace
} // namespace kelm::ui
