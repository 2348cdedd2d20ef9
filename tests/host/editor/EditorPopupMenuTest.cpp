#include "host/editor/EditorPopupMenu.h"

#include "tests/support/DisplayErrors.h"
#include "tests/support/host/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kelm::test
{
namespace
{

class EditorPopupMenuTest : public ::testing::Test
{
protected:
    EditorPopupMenuTest()
    {
        ignoreDisplayErrors(); // the menu goes on the desktop
        target.setSize (200, 100);
        target.addToDesktop (0);
        menu.addItem (1, "First");
        menu.addItem (2, "Second");
    }

    juce::PopupMenu::Options options() { return juce::PopupMenu::Options().withTargetComponent (&target); }

    /** Records each choice with the number of menu windows on screen when it arrived. */
    EditorPopupMenu::ChoiceCallback recorder()
    {
        return [this] (int itemId) { choices.push_back ({ itemId, countDesktopWindows ("menu") }); };
    }

    static juce::Component* findMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu")
                return desktop.getComponent (i);
        return nullptr;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component target;
    juce::PopupMenu menu;
    std::vector<std::pair<int, int>> choices; // item id, menu windows then
};

// Closing, or deleting the object, takes the window down at once; its choice reaches nobody.
TEST_F (EditorPopupMenuTest, ClosingDeletesTheWindowNowAndDropsTheChoice)
{
    for (const bool byDestructor : { false, true })
    {
        SCOPED_TRACE (byDestructor ? "destructor" : "close");
        auto shown = std::make_unique<EditorPopupMenu>();
        shown->show (menu, options(), recorder());
        ASSERT_TRUE (shown->isOpen());
        ASSERT_EQ (countDesktopWindows ("menu"), 1);

        if (byDestructor)
            shown.reset();
        else
            shown->close();

        EXPECT_EQ (countDesktopWindows ("menu"), 0);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        deliverQueuedMessages();
        EXPECT_TRUE (choices.empty());
    }
}

// A chosen item arrives once, when the menu is no longer on screen.
TEST_F (EditorPopupMenuTest, ChoiceArrivesAfterTheWindowIsGone)
{
    EditorPopupMenu shown;
    shown.show (menu, options(), recorder());
    auto* window = findMenuWindow();
    ASSERT_NE (window, nullptr);

    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverQueuedMessages();

    EXPECT_EQ (choices, (std::vector<std::pair<int, int>> { { 2, 0 } }));
    EXPECT_FALSE (shown.isOpen());
}

// Showing again replaces the open menu; the first one's choice reaches nobody.
TEST_F (EditorPopupMenuTest, ShowingAgainReplacesTheOpenMenu)
{
    EditorPopupMenu shown;
    std::vector<int> firstChoices;
    shown.show (menu, options(), [&firstChoices] (int itemId) { firstChoices.push_back (itemId); });
    shown.show (menu, options(), recorder());

    EXPECT_EQ (countDesktopWindows ("menu"), 1);
    shown.close();
    deliverQueuedMessages();
    EXPECT_TRUE (firstChoices.empty());
    EXPECT_TRUE (choices.empty());
}

} // namespace
} // namespace kelm::test
