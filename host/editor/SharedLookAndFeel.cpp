#include "host/editor/SharedLookAndFeel.h"

#include "host/editor/EditorToolkit.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kelm
{

namespace
{
struct SharedState
{
    std::mutex lock;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::atomic<juce::LookAndFeel*> current { nullptr };
    std::atomic<int> users { 0 };
};

SharedState& sharedState()
{
    static SharedState state;
    return state;
}

/** Takes the look-and-feel out of the shared slot (lock held) and deletes it after it stopped
    being the framework's default, so that nothing keeps drawing through a deleted object. */
void destroyLookAndFeel (SharedState& state) noexcept
{
    auto doomed = std::move (state.lookAndFeel);
    state.current.store (nullptr);
    if (doomed == nullptr)
        return;

    // The default may only be changed on the message thread; elsewhere the framework's weak
    // reference to the look-and-feel empties itself when it is deleted.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread()
        && &juce::LookAndFeel::getDefaultLookAndFeel() == doomed.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace

juce::LookAndFeel* sharedLookAndFeel() noexcept
{
    return sharedState().current.load();
}

int sharedLookAndFeelUsers() noexcept
{
    return sharedState().users.load();
}

void addSharedLookAndFeelUser()
{
    auto& state = sharedState();
    const std::lock_guard<std::mutex> guard (state.lock);

    state.users.fetch_add (1);
    if (state.lookAndFeel != nullptr)
        return;

    if (auto* toolkit = EditorToolkit::get())
    {
        state.lookAndFeel = toolkit->createLookAndFeel();
        state.current.store (state.lookAndFeel.get());
    }
}

void removeSharedLookAndFeelUser() noexcept
{
    auto& state = sharedState();
    const std::lock_guard<std::mutex> guard (state.lock);

    if (state.users.load() <= 0)
        return;
    if (state.users.fetch_sub (1) == 1)
        destroyLookAndFeel (state);
}

void deleteSharedLookAndFeel() noexcept
{
    auto& state = sharedState();
    const std::lock_guard<std::mutex> guard (state.lock);

    state.users.store (0);
    destroyLookAndFeel (state);
}

} // namespace kelm
