#pragma once

#include <string>
#include <vector>

namespace kelm::pluginhost
{

/** A top-level window on the X display. */
struct ScreenWindow
{
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

/** User input on the X display through the XTEST extension, on a connection of its own: the
    pointer really moves and its buttons really press, so every client sees ordinary input.
    Kept apart from the framework's headers, which share names with Xlib's macros. */
class XDisplayInput
{
public:
    /** Sets up Xlib for the whole process as a host must before any X call: thread support
        (a VST2 plug-in runs its own message thread), and errors ignored instead of ending the
        process (plug-ins in a host install no handler of their own). Call first thing in main. */
    static void prepareProcess();

    /** Opens $DISPLAY; throws std::runtime_error without a display or without XTEST. */
    XDisplayInput();
    ~XDisplayInput();

    XDisplayInput (const XDisplayInput&) = delete;
    XDisplayInput& operator= (const XDisplayInput&) = delete;

    /** Moves the pointer to the screen point. */
    void movePointer (int x, int y);

    /** Presses or releases the left button where the pointer is. */
    void setLeftButton (bool down);

    /** Presses and releases the key of that X key name ("Return", "Escape", "a"), which goes
        wherever the display sends keys now; throws std::invalid_argument for a name the display
        has no key for. */
    void typeKey (const std::string& keyName);

    /** Where the display sends keys: "pointer-root", "none", "root", "window" (the window
        itself), "inside" (a window inside it, such as an embedded plug-in's) or "other". */
    std::string describeKeyboardFocus (unsigned long window);

    /** The mapped top-level windows, bottom first, with their names (empty without one). */
    std::vector<ScreenWindow> listWindows();

    /** What the screen shows in the rectangle, row by row, 8-bit RGB; throws std::runtime_error
        when it cannot read it. */
    std::vector<unsigned char> readScreen (int x, int y, int width, int height);

    /** Writes what the screen shows in the rectangle as a binary PPM image (8-bit RGB); throws
        std::runtime_error when it cannot. */
    void writeScreenshot (int x, int y, int width, int height, const std::string& path);

private:
    void* display = nullptr;
};

} // namespace kelm::pluginhost
