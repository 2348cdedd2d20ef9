#include "tests/support/DisplayErrors.h"

#include <dlfcn.h>

namespace kelm::test
{

namespace
{
// Xlib's handler type, without Xlib's headers (the framework loads the library itself).
using ErrorHandler = int (*) (void* display, void* errorEvent);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

int ignoreError (void*, void*)
{
    return 0;
}
} // namespace

void ignoreDisplayErrors()
{
    // The same library the framework loads; it stays loaded for the life of the process.
    if (void* library = ::dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto setHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
            setHandler (ignoreError);
}

} // namespace kelm::test
