#include "ui/theme/BaseTheme.h"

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
    void drawHeader (juce::Graphics&, int, int, int, const juce::String&, const juce::String&,
                     const juce::Colour&) override {}
    float getTitleTextWidth (const juce::String&) override { return 0.0f; }
    float getCurveThickness() override { return 1.0f; }
    void getCurveColours (juce::Colour base, juce::Colour& stroke, juce::Colour& fill) override
    {
        stroke = fill = base;
    }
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
} // namespace
} // namespace kelm::ui
