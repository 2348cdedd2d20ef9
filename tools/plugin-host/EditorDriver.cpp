#include "tools/plugin-host/EditorDriver.h"

#include "tools/plugin-host/XDisplayInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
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
constexpr int afterKeyMs = 300;
// How often awaitChange looks at the screen.
constexpr int changePollMs = 50;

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

    /** The newest window called "menu" on the screen. */
    ScreenWindow findMenu()
    {
        const auto windows = input.listWindows();
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            if (window->name == "menu")
                return *window;
        throw std::runtime_error ("no popup menu is open");
    }

    juce::Point<int> toScreen (int x, int y) const
    {
        if (editor == nullptr)
            throw std::runtime_error ("the editor is not open");
        const auto origin = editor->getScreenPosition();
        return { origin.x + (x < 0 ? editor->getWidth() + x : x), origin.y + y };
    }

    std::vector<unsigned char> readPicture()
    {
        const auto origin = toScreen (0, 0);
        return input.readScreen (origin.x, origin.y, editor->getWidth(), editor->getHeight());
    }

    /** One pixel in a hundred or more differs from the marked picture: more than a button's
        hover highlight, which follows the pointer at its own pace. */
    bool changedFromMark (const std::vector<unsigned char>& picture) const
    {
        if (picture.size() != markedPicture.size())
            return true;
        std::size_t differing = 0;
        for (std::size_t i = 0; i + 2 < picture.size(); i += 3)
            if (picture[i] != markedPicture[i] || picture[i + 1] != markedPicture[i + 1] || picture[i + 2] != markedPicture[i + 2])
                ++differing;
        return differing * 100 >= picture.size() / 3;
    }

    PluginHost& host;
    XDisplayInput input;
    std::vector<unsigned char> markedPicture;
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

void EditorDriver::movePointer (int x, int y)
{
    const auto point = impl->toScreen (x, y);
    impl->input.movePointer (point.x, point.y);
    pump (pointerSettleMs);
}

void EditorDriver::typeKey (const std::string& keyName)
{
    impl->input.typeKey (keyName);
    pump (afterKeyMs);
}

std::string EditorDriver::describeKeyboardFocus()
{
    if (impl->editor == nullptr)
        throw std::runtime_error ("the editor is not open");
    return impl->input.describeKeyboardFocus (reinterpret_cast<unsigned long> (impl->editor->getWindowHandle()));
}

void EditorDriver::clickMenuItem (bool last)
{
    const auto menu = impl->findMenu();
    impl->clickOnScreen ({ menu.x + menu.width / 2, last ? menu.y + menu.height - menuItemInset : menu.y + menuItemInset }, *this);
}

void EditorDriver::clickMenuAt (int offsetFromTop)
{
    const auto menu = impl->findMenu();
    impl->clickOnScreen ({ menu.x + menu.width / 2, menu.y + offsetFromTop }, *this);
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

void EditorDriver::markPicture()
{
    impl->markedPicture = impl->readPicture();
}

bool EditorDriver::awaitChange (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (std::max (timeoutMs, 0));
    for (;;)
    {
        if (impl->changedFromMark (impl->readPicture()))
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        pump (changePollMs);
    }
}

std::vector<std::string> EditorDriver::listWindows()
{
    std::vector<std::string> names;
    for (const auto& window : impl->input.listWindows())
        names.push_back (window.name);
    return names;
}

} // namespace kelm::pluginhost
