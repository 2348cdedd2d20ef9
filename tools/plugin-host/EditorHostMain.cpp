// kelm-editor-host: loads a built VST3 or VST2 module, opens the plug-in's editor on the X
// display and works it through a list of steps, then deletes the editor and releases the
// plug-in as a host closing a project does. Run it with --help for the steps.

#include "tools/plugin-host/EditorDriver.h"
#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/ToolMain.h"
#include "tools/plugin-host/XDisplayInput.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace kelm::pluginhost;

const char* const usage = R"(Usage: kelm-editor-host MODULE STEP...

Loads MODULE (a .vst3 bundle or a VST2 .so), runs the steps in order, then deletes the editor
if it is still open and releases the plug-in. Needs an X display with the XTEST extension.

  open                 create the editor and show it on the screen
  click:X,Y            click at X,Y in the editor (a negative X counts from its right edge)
  press:X,Y            press the left button at X,Y and keep it down (a drag under way)
  move:X,Y             move the pointer to X,Y without a click (a negative Y lies above the
                       editor, out of its window)
  key:NAME             press and release the key of that X name (Return, Escape), which goes
                       wherever the display sends keys
  focus                print where the display sends keys: "focus: window" (the host's window
                       that holds the editor), "inside" (a window in it: the plug-in's),
                       "root", "pointer-root", "none" or "other"
  menu-item:first      click the first item of the open popup menu
  menu-item:last       click its last item
  menu-item:+DY        click the open popup menu DY pixels below its top edge
  wait:MS              run the message loop for MS milliseconds
  windows              print the names of the top-level windows on the screen, one
                       "window: NAME" a line, the newest last
  screenshot:FILE      write what the screen shows of the editor to FILE (binary PPM)
  mark                 note what the screen shows of the editor now
  await-change:MS      run the message loop until the editor looks otherwise than at the last
                       "mark" (a pixel in a hundred differs), for MS milliseconds at most;
                       prints "change: yes" or "change: no"
  close                delete the editor, as a host does when its window is closed

Prints "released" once the plug-in is released. Exit status: 0 done, 1 bad arguments, 2 failure
(with a message on the standard error stream).
)";

// Accepts a whole decimal number with an optional sign, so "-10" passes for a coordinate counted
// from the right edge, while "12px" stops at the "p" and is a UsageError. The step is passed along
// only for the message.
int parseNumber (const std::string& text, const std::string& step)
{
    char* end = nullptr;
    const auto value = std::strtol (text.c_str(), &end, 10);
    // The empty text needs its own test: strtol would leave end at the terminator and return 0, so
    // "wait:" would otherwise pass as a wait of 0 ms.
    if (text.empty() || *end != '\0')
        throw UsageError (step + ": not a number: \"" + text + "\"");
    return static_cast<int> (value);
}

// Steps without an argument are compared whole, so "open:1" matches nothing and ends in the last
// branch. Steps with an argument are matched by name plus the form of the argument, so "key:" or
// "click:5" also ends there as an unknown step. For "menu-item:+40" the plus sign is cut off and
// 40 is the offset.
void runStep (EditorDriver& driver, const std::string& step)
{
    // Only the first colon splits: "click:-10,20" gives "click" and "-10,20", and a screenshot
    // path may hold further colons. Without a colon, substr takes the whole step as the name and
    // the argument is empty.
    const auto colon = step.find (':');
    const auto name = step.substr (0, colon);
    const auto argument = colon == std::string::npos ? std::string() : step.substr (colon + 1);

    if (step == "open")
        driver.open();
    else if (step == "close")
        driver.close();
    else if (step == "windows")
    {
        for (const auto& window : driver.listWindows())
            std::cout << "window: " << window << '\n';
        std::cout.flush();
    }
    else if (step == "focus")
        std::cout << "focus: " << driver.describeKeyboardFocus() << std::endl;
    else if (name == "key" && ! argument.empty())
        driver.typeKey (argument);
    else if (name == "screenshot" && ! argument.empty())
        driver.writeScreenshot (argument);
    else if (step == "mark")
        driver.markPicture();
    else if (name == "await-change")
        std::cout << "change: " << (driver.awaitChange (parseNumber (argument, step)) ? "yes" : "no") << std::endl;
    else if (name == "wait")
        driver.pump (parseNumber (argument, step));
    else if (name == "menu-item" && (argument == "first" || argument == "last"))
        driver.clickMenuItem (argument == "last");
    else if (name == "menu-item" && argument.rfind ('+', 0) == 0)
        driver.clickMenuAt (parseNumber (argument.substr (1), step));
    else if ((name == "click" || name == "press" || name == "move") && argument.find (',') != std::string::npos)
    {
        // Splits at the first comma, so in "click:1,2,3" the second part is "2,3", which
        // parseNumber refuses.
        const auto comma = argument.find (',');
        const auto x = parseNumber (argument.substr (0, comma), step);
        const auto y = parseNumber (argument.substr (comma + 1), step);
        if (name == "click")
            driver.click (x, y);
        else if (name == "press")
            driver.press (x, y);
        else
            driver.movePointer (x, y);
    }
    else
        throw UsageError ("unknown step " + step);
}

// The inner block ends the lives of the driver and the host before the last line is printed, so
// "released" appears only after both destructors have run. An exception from a step skips that
// line.
int run (const std::string& modulePath, const std::vector<std::string>& steps)
{
    {
        // The order of these two matters: the driver is declared last and so destroyed first,
        // which deletes an editor still open while its plug-in is alive.
        PluginHost host (modulePath);
        EditorDriver driver (host);

        for (const auto& step : steps)
        {
            // std::endl flushes before the step starts, so the output names the step under way
            // even if the plug-in hangs or crashes in it.
            std::cout << "step: " << step << std::endl;
            runStep (driver, step);
        }
    }

    std::cout << "released" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.empty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usage;
        // Asking for help is a success; calling without arguments prints the same text but reports
        // bad arguments.
        return args.empty() ? exitBadArguments : 0;
    }

    // Must stay ahead of runTool, whose callback makes the PluginHost and with it starts JUCE's
    // GUI side.
    XDisplayInput::prepareProcess();

    return runTool ("kelm-editor-host", "(kelm-editor-host --help lists the steps)",
                    [&] {
                        // The first argument is the module and the rest are steps. With no steps
                        // the plug-in is just loaded and released.
                        return run (args[0], { args.begin() + 1, args.end() });
                    });
}
