/*
 * Checks the resolution reported for the main display, with and without JUCE's message manager
 * running.
 */
#include "platform/system/DisplayInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace kelm::platform
{
namespace
{

TEST (DisplayInfoTest, WithoutTheGuiSideTheDefaultResolution)
{
    // The message manager is shared by the whole process, so this case can be tested only while
    // none exists.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        GTEST_SKIP() << "another test of this process left the message manager running";

    EXPECT_EQ (getMainDisplayDpi(), defaultDisplayDpi);
    // Asking must not have started the GUI side.
    EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

TEST (DisplayInfoTest, TheMainDisplaysResolutionOrTheDefaultWithoutAScreen)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // A display that reports zero dots per inch is treated like no display at all.
    const auto expected = display != nullptr && display->dpi > 0.0 ? display->dpi : defaultDisplayDpi;

    EXPECT_DOUBLE_EQ (getMainDisplayDpi(), expected);
    EXPECT_GT (getMainDisplayDpi(), 0.0);
}

} // namespace
} // namespace kelm::platform
