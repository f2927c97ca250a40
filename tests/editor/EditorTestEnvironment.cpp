// The GUI tests run under Xvfb, which has no window manager, so the window-manager atoms that
// JUCE's X11 code asks about (WM_STATE among them) do not exist and the server answers with
// BadAtom. A JUCE program that is not a standalone application leaves X error handling to its host,
// and Xlib's default handler ends the process. Hosts keep running over such errors; so do the tests.

#include <dlfcn.h>

namespace
{
using ErrorHandler = int (*)(void* display, void* event);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

int ignoreXError(void*, void*)
{
    return 0;
}

// Installed before main, so before JUCE opens the display. The library is the one JUCE loads
// itself later; the handler is process-wide.
const bool installed = [] {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;
    auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
    if (setHandler == nullptr)
        return false;
    setHandler(ignoreXError);
    return true;
}();
} // namespace
