/*
 * Checks that plug-in instances share one look-and-feel, made by the installed toolkit for the
 * first user and deleted with the last. A counting toolkit tells how many were made and how many
 * are alive, so a leak or a second creation shows up as a number. Users are added either by
 * building wrappers or by calling the add and remove functions directly. Toolkit and shared
 * look-and-feel are global state, so each test has to leave both empty for the next.
 */
#include "host/editor/SharedLookAndFeel.h"

#include "host/editor/EditorToolkit.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelm::test
{
namespace
{

/** A toolkit that makes plain look-and-feels and counts the live ones. */
class CountingToolkit : public EditorToolkit
{
public:
    // Raises the counter while it exists and lowers it on destruction. The counter is held by
    // reference and has to outlive each of these objects.
    struct CountedLookAndFeel : juce::LookAndFeel_V4
    {
        explicit CountedLookAndFeel (int& liveCount) : live (liveCount) { ++live; }
        ~CountedLookAndFeel() override { --live; }
        int& live;
    };

    explicit CountingToolkit (int& liveCount) : live (liveCount) {}

    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override
    {
        // Counts creations and does not go down again, unlike the live count, so deleting and
        // remaking the look-and-feel would be noticed.
        ++made;
        return std::make_unique<CountedLookAndFeel> (live);
    }

    void drawBackground (juce::LookAndFeel&, juce::Graphics&, int, int) override {}

    // The page type belongs to the editor base; these tests never ask for a page.
    std::unique_ptr<PropertyPageComponent> createPropertyPage (const juce::String&, PropertyContainer*, int) override
    {
        throw std::logic_error ("no preferences page in these tests");
    }

    int made = 0;
    int& live;
};

class SharedLookAndFeelTest : public WrapperTest
{
protected:
    SharedLookAndFeelTest()
    {
        // The raw pointer is taken before ownership moves to install, so tests can still read the
        // creation count. It stays usable until another toolkit, or none, is installed.
        auto counting = std::make_unique<CountingToolkit> (liveLookAndFeels);
        toolkit = counting.get();
        EditorToolkit::install (std::move (counting));
    }

    ~SharedLookAndFeelTest() override
    {
        // The look-and-feel goes while the toolkit that made it is still installed. Both go in the
        // destructor body, when the counter they refer to is still a live member.
        deleteSharedLookAndFeel();
        EditorToolkit::install (nullptr);
    }

    int liveLookAndFeels = 0;
    CountingToolkit* toolkit = nullptr;
};

TEST_F (SharedLookAndFeelTest, InstancesShareOneLookAndFeelThatGoesWithTheLast)
{
    auto first = makeWrapper (std::make_shared<FakeProcessor>());
    auto* shared = sharedLookAndFeel();
    ASSERT_NE (shared, nullptr);

    auto second = makeWrapper (std::make_shared<FakeProcessor>());
    EXPECT_EQ (sharedLookAndFeel(), shared);
    EXPECT_EQ (sharedLookAndFeelUsers(), 2);
    EXPECT_EQ (toolkit->made, 1);

    // The second instance still uses the look-and-feel, so it has to survive the one that caused
    // its creation.
    first.reset();
    EXPECT_EQ (sharedLookAndFeel(), shared);
    EXPECT_EQ (liveLookAndFeels, 1);

    second.reset();
    EXPECT_EQ (sharedLookAndFeel(), nullptr);
    EXPECT_EQ (sharedLookAndFeelUsers(), 0);
    EXPECT_EQ (liveLookAndFeels, 0);
}

TEST_F (SharedLookAndFeelTest, ALookAndFeelDeletedWhileItIsTheDefaultStopsBeingTheDefault)
{
    addSharedLookAndFeelUser();
    juce::LookAndFeel::setDefaultLookAndFeel (sharedLookAndFeel());

    // The single user leaves, which deletes the object that JUCE currently holds as its default.
    removeSharedLookAndFeelUser();
    EXPECT_EQ (liveLookAndFeels, 0);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr);
    // Actually uses the default, since a dangling reference would still have a non-null address.
    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}

TEST_F (SharedLookAndFeelTest, TheModuleCleanUpDeletesALookAndFeelStillAlive)
{
    addSharedLookAndFeelUser();
    addSharedLookAndFeelUser();
    // Deletes regardless of the two users still counted and resets the count to 0.
    deleteSharedLookAndFeel();
    EXPECT_EQ (liveLookAndFeels, 0);
    EXPECT_EQ (sharedLookAndFeelUsers(), 0);

    removeSharedLookAndFeelUser(); // a late user going away changes nothing
    // The count stops at 0 instead of going negative, which would upset the next first user.
    EXPECT_EQ (sharedLookAndFeelUsers(), 0);
}

TEST (SharedLookAndFeelWithoutToolkit, CountsUsersButMakesNothing)
{
    // A plain TEST installs nothing. This confirms that earlier tests removed their toolkits.
    ASSERT_EQ (EditorToolkit::get(), nullptr);
    addSharedLookAndFeelUser();
    EXPECT_EQ (sharedLookAndFeel(), nullptr);
    // The user is counted although nothing was made, so that its later removal balances.
    EXPECT_EQ (sharedLookAndFeelUsers(), 1);
    removeSharedLookAndFeelUser();
    EXPECT_EQ (sharedLookAndFeelUsers(), 0);
}

TEST (EditorToolkitInstall, ReplacesAndRemovesTheToolkit)
{
    int live = 0;
    auto first = std::make_unique<CountingToolkit> (live);
    auto* firstPointer = first.get();
    EditorToolkit::install (std::move (first));
    EXPECT_EQ (EditorToolkit::get(), firstPointer);

    // The first toolkit is replaced while installed. Its pointer must not be used from here on.
    auto second = std::make_unique<CountingToolkit> (live);
    auto* secondPointer = second.get();
    EditorToolkit::install (std::move (second));
    EXPECT_EQ (EditorToolkit::get(), secondPointer);

    // Removes the toolkit before the local counter it refers to goes out of scope.
    EditorToolkit::install (nullptr);
    EXPECT_EQ (EditorToolkit::get(), nullptr);
}

} // namespace
} // namespace kelm::test
