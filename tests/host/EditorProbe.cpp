// The host side of the bare-display editor test: a process that creates and destroys a plug-in's
// editor the way a validator does before it has opened a window of its own. It installs no X
// error handler, so an X error that the plug-in causes ends it with Xlib's default handler, as it
// ends such a host.
//
//   unspiller_editor_probe <VST3|VST2> <plug-in shared object> [--wm-atoms] [--show]
//
// --wm-atoms  first makes the window-manager atoms exist on the display, as a desktop session has
//             them (a bare X server has none until some client asks for them)
// --show      between creating and destroying, shows the editor inside a window of the probe's own
//
// It prints "key=value" lines: whether the editor was made, the top-level windows (children of the
// root window that can show something, the probe's own excepted) after each step, and
// "finished=1" once everything is torn down.

#include "RawVst3Plugin.h"

#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
// One plug-in's editor, driven through the plug-in's own format interface.
class EditorUnderTest
{
public:
    virtual ~EditorUnderTest() = default;
    virtual const std::string& Error() const = 0;
    virtual bool Create() = 0;
    virtual bool ShowIn(Window parent) = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

class Vst3Editor final : public EditorUnderTest
{
public:
    explicit Vst3Editor(const char* binary) : plugin(binary) {}
    ~Vst3Editor() override { Destroy(); }

    const std::string& Error() const override { return plugin.Error(); }

    // Hosts ask the controller for its view; JUCE's wrapper builds the editor right there.
    bool Create() override
    {
        if (! plugin.IsReady())
            return false;
        view = plugin.Controller()->createView(Steinberg::Vst::ViewType::kEditor);
        return view != nullptr;
    }

    bool ShowIn(Window parent) override
    {
        using namespace Steinberg;
        return view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue
               && view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    void Hide() override { view->removed(); }

    void Destroy() override
    {
        if (view != nullptr)
            view->release();
        view = nullptr;
    }

private:
    RawVst3Plugin plugin;
    Steinberg::IPlugView* view = nullptr;
};

Vst2::VstIntPtr Vst2HostCallback(Vst2::AEffect*, int opcode, int, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

class Vst2Editor final : public EditorUnderTest
{
public:
    explicit Vst2Editor(const char* binary)
    {
        using PluginMain = Vst2::AEffect* (*)(Vst2::audioMasterCallback);
        void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
        const auto pluginMain = library != nullptr ? reinterpret_cast<PluginMain>(dlsym(library, "VSTPluginMain")) : nullptr;
        effect = pluginMain != nullptr ? pluginMain(Vst2HostCallback) : nullptr;
        if (effect == nullptr)
            error = "no effect from VSTPluginMain";
        else
            Dispatch(Vst2::effOpen);
    }

    ~Vst2Editor() override
    {
        if (effect != nullptr)
            Dispatch(Vst2::effClose);
    }

    const std::string& Error() const override { return error; }

    // Hosts ask for the editor's size before they make its window; JUCE's wrapper builds the
    // editor to answer.
    bool Create() override
    {
        Vst2::ERect* rect = nullptr;
        return effect != nullptr && Dispatch(Vst2::effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr;
    }

    bool ShowIn(Window parent) override { return Dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0; }

    // A VST 2.4 host closes the editor's window and the editor together.
    void Hide() override {}

    void Destroy() override
    {
        if (effect != nullptr)
            Dispatch(Vst2::effEditClose);
    }

private:
    Vst2::VstIntPtr Dispatch(int opcode, int index = 0, Vst2::VstIntPtr value = 0, void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }

    Vst2::AEffect* effect = nullptr;
    std::string error;
};

// The atoms a window manager and a desktop session put on the display.
void InternWindowManagerAtoms(Display* display)
{
    const char* const names[] = { "WM_PROTOCOLS",        "WM_DELETE_WINDOW",     "WM_TAKE_FOCUS",
                                  "WM_STATE",            "WM_CHANGE_STATE",      "_NET_WM_PING",
                                  "_NET_WM_STATE",       "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS",
                                  "_NET_WORKAREA",       "_MOTIF_WM_HINTS",      "_NET_WM_ALLOWED_ACTIONS" };
    for (const auto* name : names)
        XInternAtom(display, name, False);
    XSync(display, False);
}

// The windows of the display that could ever be shown as windows of their own: children of the
// root window of the InputOutput class (JUCE's hidden message window is InputOnly), other than
// `own`. Each as "<id> <title>".
std::vector<std::string> TopLevelWindows(Display* display, Window own)
{
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<std::string> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (children[i] == own || XGetWindowAttributes(display, children[i], &attributes) == 0
            || attributes.c_class != InputOutput)
            continue;
        char* title = nullptr;
        XFetchName(display, children[i], &title);
        char id[32];
        std::snprintf(id, sizeof(id), "0x%lx", children[i]);
        found.push_back(std::string(id) + " \"" + (title != nullptr ? title : "") + "\"");
        if (title != nullptr)
            XFree(title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

int ChildWindowCount(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

void Report(const char* step, const std::vector<std::string>& windows)
{
    std::cout << "windows." << step << "=" << windows.size() << std::endl;
    for (const auto& window : windows)
        std::cout << "window." << step << "=" << window << std::endl;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " <VST3|VST2> <plug-in shared object> [--wm-atoms] [--show]\n";
        return 2;
    }
    const std::string format = argv[1];
    bool wmAtoms = false, show = false;
    for (int i = 3; i < argc; ++i)
    {
        wmAtoms = wmAtoms || std::strcmp(argv[i], "--wm-atoms") == 0;
        show = show || std::strcmp(argv[i], "--show") == 0;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::cerr << "cannot open the display\n";
        return 2;
    }
    if (wmAtoms)
        InternWindowManagerAtoms(display);

    std::unique_ptr<EditorUnderTest> editor;
    if (format == "VST3")
        editor = std::make_unique<Vst3Editor>(argv[2]);
    else
        editor = std::make_unique<Vst2Editor>(argv[2]);

    const bool created = editor->Create();
    std::cout << "created=" << (created ? 1 : 0) << std::endl;
    if (! created)
    {
        std::cout << "error=" << editor->Error() << std::endl;
        return 3;
    }
    Report("created", TopLevelWindows(display, None));

    Window hostWindow = None;
    if (show)
    {
        hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1300, 300, 0, 0, 0);
        XMapWindow(display, hostWindow);
        XSync(display, False);
        std::cout << "shown=" << (editor->ShowIn(hostWindow) ? 1 : 0) << std::endl;
        std::cout << "children.shown=" << ChildWindowCount(display, hostWindow) << std::endl;
        Report("shown", TopLevelWindows(display, hostWindow));
        editor->Hide();
    }

    editor->Destroy();
    Report("destroyed", TopLevelWindows(display, hostWindow));

    editor.reset();
    if (hostWindow != None)
        XDestroyWindow(display, hostWindow);
    XCloseDisplay(display);
    std::cout << "finished=1" << std::endl;
    return 0;
}
