/*
 * Sends pointer and key input to an X display and reads back its focus, windows and pixels, over
 * one connection that lives as long as the object. Input goes out as XTEST requests followed by a
 * round trip, so the server has handled it when the call returns. The reading methods turn the
 * server's answers into plain strings and vectors and free what Xlib allocated. They learn of
 * failed requests from return values, which needs prepareProcess to have replaced Xlib's fatal
 * error handler first.
 */
#include "tools/plugin-host/XDisplayInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fstream>
#include <stdexcept>

namespace kelm::pluginhost
{

namespace
{
// The header stores the connection as void*, which keeps Xlib's types and macros out of the files
// that include it.
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}
// Without a window manager the display lacks the atoms that the framework only looks up (of the
// window manager's protocol), and every request naming one fails harmlessly.
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void XDisplayInput::prepareProcess()
{
    // Xlib wants this before its other calls. The handler set next is process-wide and covers
    // errors of single requests, not the loss of the connection.
    XInitThreads();
    XSetErrorHandler (ignoreError);
}

XDisplayInput::XDisplayInput()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw std::runtime_error ("cannot open the X display (is DISPLAY set?)");

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor))
    {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here by hand.
        XCloseDisplay (asDisplay (display));
        throw std::runtime_error ("the X display has no XTEST extension");
    }
}

XDisplayInput::~XDisplayInput()
{
    XCloseDisplay (asDisplay (display));
}

void XDisplayInput::movePointer (int x, int y)
{
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, for
    // which CurrentTime serves as 0.
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XDisplayInput::setLeftButton (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), Button1, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XDisplayInput::typeKey (const std::string& keyName)
{
    auto* const connection = asDisplay (display);
    const auto symbol = XStringToKeysym (keyName.c_str());
    // An unknown name and a symbol that no key of the current layout produces both end as 0, which
    // is no valid keycode.
    const auto code = symbol == NoSymbol ? 0 : XKeysymToKeycode (connection, symbol);
    if (code == 0)
        throw std::invalid_argument ("no key called \"" + keyName + "\"");

    XTestFakeKeyEvent (connection, code, True, CurrentTime);
    XTestFakeKeyEvent (connection, code, False, CurrentTime);
    XSync (connection, False);
}

std::string XDisplayInput::describeKeyboardFocus (unsigned long window)
{
    auto* const connection = asDisplay (display);
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (connection, &focus, &revertTo);

    if (focus == PointerRoot)
        return "pointer-root";
    if (focus == None)
        return "none";

    const auto rootWindow = DefaultRootWindow (connection);
    // Climbs from the focused window towards the root. Meeting the given window at the first step
    // gives "window", at a later one "inside". With the focus on the root itself the loop does not
    // run.
    for (auto current = focus; current != 0 && current != rootWindow;)
    {
        if (current == window)
            return current == focus ? "window" : "inside";

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;
        if (XQueryTree (connection, current, &root, &parent, &children, &numChildren) == 0)
            break;
        if (children != nullptr)
            XFree (children);
        current = parent;
    }
    return focus == rootWindow ? "root" : "other";
}

std::vector<ScreenWindow> XDisplayInput::listWindows()
{
    auto* const connection = asDisplay (display);
    XSync (connection, False);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    std::vector<ScreenWindow> windows;

    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &numChildren) == 0)
        return windows;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};
        // A window may vanish between the listing and this query, which then returns 0; it is left
        // out like one that is not viewable.
        if (XGetWindowAttributes (connection, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        ScreenWindow window { {}, attributes.x, attributes.y, attributes.width, attributes.height };
        // The framework writes its window names as UTF-8 text, which XFetchName does not return.
        XTextProperty name {};
        if (XGetWMName (connection, children[i], &name) != 0 && name.value != nullptr)
        {
            window.name.assign (reinterpret_cast<const char*> (name.value), name.nitems);
            XFree (name.value);
        }
        windows.push_back (window);
    }

    if (children != nullptr)
        XFree (children);
    return windows;
}

std::vector<unsigned char> XDisplayInput::readScreen (int x, int y, int width, int height)
{
    auto* const connection = asDisplay (display);
    XSync (connection, False);
    XImage* image = XGetImage (connection, DefaultRootWindow (connection), x, y, static_cast<unsigned int> (width),
                               static_cast<unsigned int> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error ("cannot read the screen");

    std::vector<unsigned char> pixels;
    pixels.reserve (static_cast<std::size_t> (width) * static_cast<std::size_t> (height) * 3);
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699
            // gives 0x33, 0x66, 0x99.
            const auto pixel = XGetPixel (image, column, row);
            pixels.push_back (static_cast<unsigned char> ((pixel >> 16) & 0xff));
            pixels.push_back (static_cast<unsigned char> ((pixel >> 8) & 0xff));
            pixels.push_back (static_cast<unsigned char> (pixel & 0xff));
        }
    }
    XDestroyImage (image);
    return pixels;
}

void XDisplayInput::writeScreenshot (int x, int y, int width, int height, const std::string& path)
{
    const auto pixels = readScreen (x, y, width, height);
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    file.write (reinterpret_cast<const char*> (pixels.data()), static_cast<std::streamsize> (pixels.size()));
    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

} // namespace kelm::pluginhost
