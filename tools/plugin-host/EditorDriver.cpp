#include "tools/plugin-host/EditorDriver.h"

#include "tools/plugin-host/XDisplayInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>

namespace kelm::pluginhost
{

namespace
{
// Where the editor's window goes on the screen.
constexpr int windowLeft = 40;
constexpr int windowTop = 40;

// How long the plug-in gets to build, show or take down its windows.
constexpr int settleMs = 1500;
// Between the steps of a click: the framework polls the pointer, and a menu ignores releases in
// its first quarter of a second.
constexpr int pointerSettleMs = 150;
constexpr int afterClickMs = 600;

// From the menu window's edge to the middle of its first or last item.
constexpr int menuItemInset = 10;
} // namespace

struct EditorDriver::Impl
{
    explicit Impl (PluginHost& pluginHost) : host (pluginHost) {}

    /** Moves the pointer to the screen point, clicks there and lets the click take effect. */
    void clickOnScreen (juce::Point<int> point, EditorDriver& driver)
    {
        input.movePointer (point.x, point.y);
        driver.pump (pointerSettleMs);
        input.setLeftButton (true);
        driver.pump (pointerSettleMs / 3);
        input.setLeftButton (false);
        driver.pump (afterClickMs);
    }

    void pressOnScreen (juce::Point<int> point, EditorDriver& driver)
    {
        input.movePointer (point.x, point.y);
        driver.pump (pointerSettleMs);
        input.setLeftButton (true);
        buttonHeld = true;
        driver.pump (pointerSettleMs);
    }

    juce::Point<int> toScreen (int x, int y) const
    {
        if (editor == nullptr)
            throw std::runtime_error ("the editor is not open");
        const auto origin = editor->getScreenPosition();
        return { origin.x + (x < 0 ? editor->getWidth() + x : x), origin.y + y };
    }

    PluginHost& host;
    XDisplayInput input;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool buttonHeld = false;
};

EditorDriver::EditorDriver (PluginHost& host) : impl (std::make_unique<Impl> (host)) {}

EditorDriver::~EditorDriver()
{
    impl->editor.reset();
    if (impl->buttonHeld)
        impl->input.setLeftButton (false);
}

void EditorDriver::open()
{
    auto& instance = impl->host.getInstance();
    if (! instance.hasEditor())
        throw std::runtime_error ("the plug-in has no editor");

    impl->editor.reset (instance.createEditor());
    if (impl->editor == nullptr)
        throw std::runtime_error ("the plug-in made no editor");

    impl->editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    impl->editor->setTopLeftPosition (windowLeft, windowTop);
    impl->editor->setVisible (true);
    pump (settleMs);
}

void EditorDriver::close()
{
    impl->editor.reset();
    pump (settleMs / 5);
}

void EditorDriver::click (int x, int y)
{
    impl->clickOnScreen (impl->toScreen (x, y), *this);
}

void EditorDriver::press (int x, int y)
{
    impl->pressOnScreen (impl->toScreen (x, y), *this);
}

void EditorDriver::clickMenuItem (bool last)
{
    const auto windows = impl->input.listWindows();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
    {
        if (window->name != "menu")
            continue;

        const auto y = last ? window->y + window->height - menuItemInset : window->y + menuItemInset;
        impl->clickOnScreen ({ window->x + window->width / 2, y }, *this);
        return;
    }
    throw std::runtime_error ("no popup menu is open");
}

void EditorDriver::pump (int milliseconds)
{
    impl->host.dispatchMessages (milliseconds / 1000.0);
}

void EditorDriver::writeScreenshot (const std::string& path)
{
    const auto origin = impl->toScreen (0, 0);
    impl->input.writeScreenshot (origin.x, origin.y, impl->editor->getWidth(), impl->editor->getHeight(), path);
}

std::vector<std::string> EditorDriver::listWindows()
{
    std::vector<std::string> names;
    for (const auto& window : impl->input.listWindows())
        names.push_back (window.name);
    return names;
}

} // namespace kelm::pluginhost
