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
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XDisplayInput::setLeftButton (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), Button1, down ? True : False, CurrentTime);
    XSync (asDisplay (display), False);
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

void XDisplayInput::writeScreenshot (int x, int y, int width, int height, const std::string& path)
{
    auto* const connection = asDisplay (display);
    XSync (connection, False);
    XImage* image = XGetImage (connection, DefaultRootWindow (connection), x, y, static_cast<unsigned int> (width),
                               static_cast<unsigned int> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error ("cannot read the screen");

    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            const char rgb[] = { static_cast<char> ((pixel >> 16) & 0xff), static_cast<char> ((pixel >> 8) & 0xff),
                                 static_cast<char> (pixel & 0xff) };
            file.write (rgb, sizeof (rgb));
        }
    }
    XDestroyImage (image);

    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

} // namespace kelm::pluginhost
