#pragma once

#include "tools/plugin-host/PluginHost.h"

#include <memory>
#include <string>
#include <vector>

namespace kelm::pluginhost
{

/** Opens the editor of a hosted plug-in in a window of its own and works it as a user would:
    real pointer motion and clicks on the X display (through the XTEST extension), so that the
    plug-in's own framework sees ordinary input, and the framework's message loop pumped in
    between. Needs an X display ($DISPLAY).

    Everything runs on the host's message thread, the thread that made the PluginHost. Failures
    throw std::runtime_error. */
class EditorDriver
{
public:
    explicit EditorDriver (PluginHost& host);

    /** Deletes the editor if it is still open. */
    ~EditorDriver();

    EditorDriver (const EditorDriver&) = delete;
    EditorDriver& operator= (const EditorDriver&) = delete;

    /** Creates the editor, shows it at the top left of the screen and lets it settle. */
    void open();

    /** Deletes the editor, as a host does when the user closes its window. */
    void close();

    /** Moves the pointer to the point (editor coordinates; a negative x counts from the right
        edge) and clicks the left button there. */
    void click (int x, int y);

    /** Moves the pointer to the point and presses the left button there, leaving it down (a drag
        that has started); the button is let go when the driver is deleted. */
    void press (int x, int y);

    /** Moves the pointer to the point (as click; a negative y lies above the editor) and lets the
        editor see it there. */
    void movePointer (int x, int y);

    /** Presses and releases the key of that X key name ("Return", "Escape"), as the user types
        it: it goes wherever the display sends keys. */
    void typeKey (const std::string& keyName);

    /** Where the display sends keys, as XDisplayInput::describeKeyboardFocus says it for the
        host's window that holds the editor ("inside" when the plug-in's window in it has them). */
    std::string describeKeyboardFocus();

    /** Clicks the first or the last item of the popup menu on screen (the newest window called
        "menu"); throws when no menu is open. */
    void clickMenuItem (bool last);

    /** Clicks the popup menu on screen this far below its top edge, in the middle of its width
        (an item that neither end reaches); throws when no menu is open. */
    void clickMenuAt (int offsetFromTop);

    /** Runs the message loop for this long. */
    void pump (int milliseconds);

    /** The names of the top-level windows on the screen, the newest last. */
    std::vector<std::string> listWindows();

    /** Writes what the screen shows of the editor as a binary PPM image. */
    void writeScreenshot (const std::string& path);

    /** Notes what the screen shows of the editor now, for awaitChange. */
    void markPicture();

    /** Runs the message loop until the screen shows the editor otherwise than when markPicture
        last noted it (one pixel in a hundred or more differs), for timeoutMs at most; true when
        it changed. */
    bool awaitChange (int timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace kelm::pluginhost
