// What opening the editor costs a host, measured the first time in a process, where the pictures
// are not decoded yet. Each run is a child process that loads the VST3 plug-in as a Linux DAW does:
// component and controller, a window of the host's own, and a frame with a run loop, so the host's
// thread becomes the plug-in's message thread. It times every call that thread makes into the
// plug-in (createView, setFrame, attached, each run-loop callback) until the editor's picture is on
// the screen, and goes on for a while after, to catch work the editor leaves for later. Then it opens
// further instances with their editors beside the first and reads the resident memory.
//
// Counters, means over the runs unless named _max:
//   longest_wait_ms    the longest single call into the plug-in during the first open; the host's
//                      thread can do nothing else meanwhile (manual time of the benchmark)
//   longest_wait_cpu_ms  the most CPU time the host's thread spent in one such call: on a busy
//                      machine the wall time stretches, this does not
//   to_picture_ms      all the time spent in such calls from createView until the picture shows
//   create_view_ms, attached_ms
//   later_longest_wait_ms  the longest single call while the further instances open
//   first_open_MiB     resident memory the first editor adds to the loaded plug-in
//   per_instance_MiB   resident memory each further instance adds, with its editor open
//   first_open_heap_MiB, per_instance_heap_MiB  the same in bytes allocated and not freed: what the
//                      plug-in holds, where resident memory also shows what the allocator keeps
//                      or hands out again
//
//   unspiller_editor_open_bench [--plugin <VST3 shared object>] [benchmark options]
//   unspiller_editor_open_bench --once [--plugin <...>]    one run in this process, as key=value lines
//
// Needs an X display of at least 1300 x 300 pixels at 24 bits, for example
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/unspiller_editor_open_bench
// The child answers for the desktop's settings (the theme's name) as a desktop session's settings
// manager does. Without one, JUCE's first window in a process asks the gsettings program instead
// and waits for it, some 50 ms on a bare X server, which is no part of the editor's own work.

#include "RawVst3Plugin.h"

#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <poll.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::string pluginPath = UNSPILLER_EDITOR_BENCH_PLUGIN;
constexpr int furtherInstances = 3;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Allocated and not freed: in the heap's arenas and in blocks mapped of their own.
double HeapInUseMiB()
{
    const auto heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The CPU time this thread has used.
double ThreadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The host's thread's time inside the plug-in: the longest call and the sum of all, and the longest
// call's worth of CPU time, which other programs on a busy machine do not stretch.
struct Waits
{
    double longest = 0.0;
    double total = 0.0;
    double longestCpu = 0.0;

    template <typename Call>
    double Time(Call&& call)
    {
        const auto start = Clock::now();
        const double startCpu = ThreadCpuMilliseconds();
        call();
        const double ms = Milliseconds(Clock::now() - start);
        longestCpu = std::max(longestCpu, ThreadCpuMilliseconds() - startCpu);
        longest = std::max(longest, ms);
        total += ms;
        return ms;
    }
};

// The frame a host gives a view, with the run loop through which a Linux plug-in's file descriptors
// and timers are served on the host's thread. Lives on the stack; reference counts are not kept.
class HostFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*>(this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override
    {
        return view->onSize(size);
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        handlers.push_back({ handler, fd });
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        Forget(handlers, handler);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        const auto interval = std::chrono::milliseconds(ms);
        timers.push_back({ handler, interval, Clock::now() + interval });
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        Forget(timers, handler);
        return Steinberg::kResultOk;
    }

    // Serves descriptors and timers until `done` holds (asked every few milliseconds) or the time is
    // up, timing each callback. Returns whether `done` held.
    bool Run(Clock::duration limit, Waits& waits, const std::function<bool()>& done)
    {
        const auto end = Clock::now() + limit;
        auto nextCheck = Clock::now();
        while (Clock::now() < end)
        {
            if (done && Clock::now() >= nextCheck)
            {
                if (done())
                    return true;
                nextCheck = Clock::now() + std::chrono::milliseconds(10);
            }
            ServeOnce(waits);
        }
        return done && done();
    }

private:
    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };

    // Drops every entry of the handler.
    template <typename Entry, typename Callback>
    static void Forget(std::vector<Entry>& entries, const Callback* handler)
    {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Entry& entry) { return entry.handler == handler; }),
                      entries.end());
    }

    void ServeOnce(Waits& waits)
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back({ h.fd, POLLIN, 0 });
        poll(fds.data(), fds.size(), 2);

        // A callback may register and unregister handlers: each is served only if still there.
        const auto ready = handlers;
        for (size_t i = 0; i < ready.size(); ++i)
        {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            const auto still = std::find_if(handlers.begin(), handlers.end(), [&](const Handler& h) {
                return h.handler == ready[i].handler && h.fd == ready[i].fd;
            });
            if (still != handlers.end())
                waits.Time([&] { ready[i].handler->onFDIsSet(ready[i].fd); });
        }

        const auto now = Clock::now();
        for (const auto& timer : std::vector<Timer>(timers))
        {
            if (timer.due > now)
                continue;
            const auto still = std::find_if(timers.begin(), timers.end(),
                                            [&](const Timer& t) { return t.handler == timer.handler; });
            if (still == timers.end())
                continue;
            still->due = now + still->interval;
            waits.Time([&] { timer.handler->onTimer(); });
        }
    }

    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Owns the display's settings selection with a theme name, as the settings manager of a desktop
// session does (the XSETTINGS protocol: a little-endian header, then one string setting).
void ProvideDesktopSettings(Display* display)
{
    const auto append32 = [](std::string& out, uint32_t value) {
        for (int byte = 0; byte < 4; ++byte)
            out += static_cast<char>((value >> (8 * byte)) & 0xffu);
    };
    const auto padded = [](std::string text) {
        text.resize((text.size() + 3) & ~size_t { 3 }, '\0');
        return text;
    };
    const std::string name = "Net/ThemeName", theme = "Adwaita";

    std::string settings { LSBFirst, 0, 0, 0 };
    append32(settings, 0); // serial
    append32(settings, 1); // one setting
    settings += { 1, 0, static_cast<char>(name.size()), 0 }; // a string; the name's length
    settings += padded(name);
    append32(settings, 0); // changed at serial 0
    append32(settings, static_cast<uint32_t>(theme.size()));
    settings += padded(theme);

    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, owner, property, property, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(settings.data()), static_cast<int>(settings.size()));
    XSetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False), owner, CurrentTime);
    XSync(display, False);
}

// True once nearly all of three lines across the window show something other than its own black
// ground: the editor's opaque background has been painted into it. Three lines, not the whole
// window, so the X server is kept no busier than a host keeps it.
bool ShowsPicture(Display* display, Window window, int width, int height)
{
    long lit = 0;
    for (const int y : { height / 4, height / 2, 3 * height / 4 })
    {
        XImage* line = XGetImage(display, window, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
        if (line == nullptr)
            return false;
        for (int x = 0; x < width; ++x)
            lit += XGetPixel(line, x, 0) != 0 ? 1 : 0;
        XDestroyImage(line);
    }
    return lit >= 3L * width * 9 / 10;
}

// One plug-in instance with its editor open in a window of the host's.
class OpenEditor
{
public:
    OpenEditor(Display* d, HostFrame& f) : display(d), frame(f), plugin(pluginPath.c_str()) {}

    ~OpenEditor()
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (window != None)
            XDestroyWindow(display, window);
    }

    const std::string& Error() const { return error.empty() ? plugin.Error() : error; }

    // Opens the view as a host does and serves the run loop until it shows its picture.
    bool Open(Waits& waits, double& createViewMs, double& attachedMs)
    {
        using namespace Steinberg;
        if (! plugin.IsReady())
            return false;

        createViewMs = waits.Time([&] { view = plugin.Controller()->createView(Vst::ViewType::kEditor); });
        if (view == nullptr)
            return Fail("no view");

        ViewRect size {};
        view->getSize(&size);
        width = size.getWidth();
        height = size.getHeight();
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);

        waits.Time([&] { view->setFrame(&frame); });
        tresult attached = kResultFalse;
        attachedMs = waits.Time([&] {
            attached = view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID);
        });
        if (attached != kResultOk)
            return Fail("attached failed");

        if (! frame.Run(std::chrono::seconds(10), waits, [&] { return ShowsPicture(display, window, width, height); }))
            return Fail("the editor's picture did not show within 10 s");
        return true;
    }

private:
    bool Fail(const char* what)
    {
        error = what;
        return false;
    }

    Display* display;
    HostFrame& frame;
    RawVst3Plugin plugin;
    Steinberg::IPlugView* view = nullptr;
    Window window = None;
    int width = 0;
    int height = 0;
    std::string error;
};

// One measurement in this process, as key=value lines; "error=" when it could not be made.
std::string MeasureOnce()
{
    std::ostringstream out;
    XSetErrorHandler(IgnoreXError);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return "error=no X display\n";
    const Screen* screen = DefaultScreenOfDisplay(display);
    if (screen->width < 1300 || screen->height < 300 || DefaultDepthOfScreen(screen) < 24)
    {
        XCloseDisplay(display);
        return "error=the display is smaller than 1300 x 300 or has fewer than 24 bits\n";
    }

    ProvideDesktopSettings(display);
    HostFrame frame;
    {
        std::vector<std::unique_ptr<OpenEditor>> editors;
        editors.push_back(std::make_unique<OpenEditor>(display, frame));
        const double loaded = ResidentMiB();
        const double loadedHeap = HeapInUseMiB();

        Waits first;
        double createView = 0.0, attached = 0.0;
        if (! editors.back()->Open(first, createView, attached))
            out << "error=" << editors.back()->Error() << "\n";
        const double toPicture = first.total;
        // What the editor does in its first half second on screen counts as part of opening it.
        frame.Run(std::chrono::milliseconds(500), first, nullptr);
        const double afterFirst = ResidentMiB();
        const double afterFirstHeap = HeapInUseMiB();

        Waits later;
        for (int i = 0; i < furtherInstances; ++i)
        {
            editors.push_back(std::make_unique<OpenEditor>(display, frame));
            double unusedCreate = 0.0, unusedAttached = 0.0;
            if (! editors.back()->Open(later, unusedCreate, unusedAttached))
                out << "error=" << editors.back()->Error() << "\n";
        }
        frame.Run(std::chrono::milliseconds(500), later, nullptr);
        const double afterAll = ResidentMiB();
        const double afterAllHeap = HeapInUseMiB();

        out << "create_view_ms=" << createView << "\n"
            << "attached_ms=" << attached << "\n"
            << "to_picture_ms=" << toPicture << "\n"
            << "longest_wait_ms=" << first.longest << "\n"
            << "longest_wait_cpu_ms=" << first.longestCpu << "\n"
            << "later_longest_wait_ms=" << later.longest << "\n"
            << "first_open_MiB=" << afterFirst - loaded << "\n"
            << "per_instance_MiB=" << (afterAll - afterFirst) / furtherInstances << "\n"
            << "first_open_heap_MiB=" << afterFirstHeap - loadedHeap << "\n"
            << "per_instance_heap_MiB=" << (afterAllHeap - afterFirstHeap) / furtherInstances << "\n";
    }
    XCloseDisplay(display);
    return out.str();
}

// Runs MeasureOnce in a child process, so that every measurement is the first open in its process.
std::map<std::string, std::string> MeasureInChild()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return { { "error", "no pipe" } };
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        const std::string report = MeasureOnce();
        [[maybe_unused]] const auto written = write(pipeEnds[1], report.data(), report.size());
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::map<std::string, std::string> values;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    if (! WIFEXITED(status) || WEXITSTATUS(status) != 0)
        values["error"] = "the measuring process failed";
    return values;
}

void FirstOpen(benchmark::State& state)
{
    const char* const averaged[] = { "create_view_ms",        "attached_ms",         "to_picture_ms",
                                     "longest_wait_ms",       "longest_wait_cpu_ms", "later_longest_wait_ms",
                                     "first_open_MiB",        "per_instance_MiB",
                                     "first_open_heap_MiB",   "per_instance_heap_MiB" };
    std::map<std::string, double> sums;
    double longestMax = 0.0;
    for (auto _ : state)
    {
        auto values = MeasureInChild();
        if (values.count("error") != 0)
        {
            state.SkipWithError(values["error"].c_str());
            return;
        }
        for (const auto* key : averaged)
            sums[key] += std::stod(values[key]);
        const double longest = std::stod(values["longest_wait_ms"]);
        longestMax = std::max(longestMax, longest);
        state.SetIterationTime(longest / 1000.0);
    }
    const auto runs = static_cast<double>(state.iterations());
    for (const auto* key : averaged)
        state.counters[key] = sums[key] / runs;
    state.counters["longest_wait_max_ms"] = longestMax;
}

BENCHMARK(FirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
} // namespace

int main(int argc, char** argv)
{
    bool once = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
            pluginPath = argv[++i];
        else if (std::strcmp(argv[i], "--once") == 0)
            once = true;
        else
            rest.push_back(argv[i]);
    }
    if (once)
    {
        std::fputs(MeasureOnce().c_str(), stdout);
        return 0;
    }

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
