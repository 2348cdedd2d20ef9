#include "editor/OwnedControls.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace kelm::editor
{
namespace
{

/** A control that writes its name into a log when it goes. */
class LoggedControl : public juce::Component
{
public:
    explicit LoggedControl (std::vector<std::string>& logToWrite) : log (logToWrite) {}
    ~LoggedControl() override { log.push_back (getName().toStdString()); }

private:
    std::vector<std::string>& log;
};

class OwnedControlsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::string> released;
    juce::Component parent;
};

// An editor relies on the first control made (its header) going first and on each control
// leaving its parent before the parent goes.
TEST_F (OwnedControlsTest, ReleasesInTheOrderMadeAndLeavesTheParent)
{
    {
        OwnedControls controls;
        for (const char* name : { "header", "fader", "meter" })
            controls.add (std::make_unique<LoggedControl> (released), name, parent);
        EXPECT_EQ (parent.getNumChildComponents(), 3);
    }

    EXPECT_EQ (released, (std::vector<std::string> { "header", "fader", "meter" }));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_F (OwnedControlsTest, StacksNamedVisibleChildrenAndFindsThemByIndex)
{
    OwnedControls controls;
    controls.add (std::make_unique<juce::Component>(), "lower", parent);
    controls.add (std::make_unique<juce::Label>(), "upper", parent);

    ASSERT_EQ (controls.size(), 2u);
    auto& upper = controls.get<juce::Label> (1);
    EXPECT_EQ (upper.getName(), "upper");
    EXPECT_TRUE (upper.isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (&upper), 1);

    EXPECT_EQ (controls.indexOf (&upper), 1);
    EXPECT_EQ (controls.indexOf (&parent), -1);
    EXPECT_EQ (controls.indexOf (nullptr), -1);
    // A control asked for as a type it is not, or past the end, is an error rather than a wild cast.
    EXPECT_THROW (controls.get<juce::Label> (0), std::bad_cast);
    EXPECT_THROW (controls.get<juce::Component> (2), std::out_of_range);
}

} // namespace
} // namespace kelm::editor
