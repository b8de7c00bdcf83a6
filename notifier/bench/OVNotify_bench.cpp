// Start-up cost of OVNotify (both builds) beside a minimal Qt widgets window
// and the same window showing a list of twenty texts, measured in the same
// run on the X display given by DISPLAY (run it under xvfb-run). The window
// with the list is the fair floor: any window that shows text pays for
// fonts. Measured:
//
// - time from starting the process to its first paint: the moment the
//   window's light grey background (RGB 204, 204, 204) shows on the display,
//   polled every half millisecond with XGetImage on a pixel inside it;
// - resident memory (VmRSS) half a second after the first paint.
//
// The notifier runs in a temporary home on a copy of the sample database,
// with its window shown normally and no notification day enabled, so no
// notification (and no beep) falls into the measurement. The programs are
// started in turn, round after round; each benchmark reports its medians and
// their ratios to the minimal window's (_vs_minimal) and to the window with
// the list (_vs_list).
//
//   xvfb-run -a build/bench/notifier_startup_bench

// Before Xlib, whose macros clash with names in GoogleTest.
#include "ovtest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    std::string title;
};

struct Result {
    double firstPaintMs = 0;
    double rssKiB = 0;
};

// The temporary home the programs run in, with the sample database and a
// profile: window shown normally, no notification day.
std::string home;

void prepareHome(const ovtest::TempHome& temp) {
    home = temp.home();
    fs::copy_file(OVNOTIFY_SAMPLE, home + "/sample.ov");
    ovtest::writeFile(temp.config() + "/os2/OS2.INI", "[OVNotify]\noptions = 0\ndays = 0\n");
}

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The top-level window with this title, searched one level below the root
// (and one more, in case a window manager reparents).
Window findWindow(Display* d, Window parent, const std::string& title, int depth = 0) {
    Window root, up, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found && depth == 0) found = findWindow(d, children[i], title, 1);
    }
    if (children) XFree(children);
    return found;
}

bool showsGrey(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return false;
    XImage* image = XGetImage(d, w, 3, 3, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xffffff) == 0xcccccc;
}

// Starts the program, waits for its first paint and ends it again. With
// size, also gives the size of its window.
Result measureOnce(Display* d, const Program& p, std::pair<int, int>* size = nullptr) {
    Result r;
    auto started = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(home.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(p.path.c_str())};
        for (const std::string& a : p.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(p.path.c_str(), argv.data());
        _exit(127);
    }
    Window w = 0;
    auto deadline = started + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (!w) w = findWindow(d, DefaultRootWindow(d), p.title);
        if (w && showsGrey(d, w)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    auto painted = Clock::now();
    r.firstPaintMs = std::chrono::duration<double, std::milli>(painted - started).count();
    if (painted >= deadline) r.firstPaintMs = -1;
    XWindowAttributes a;
    if (size != nullptr && w && XGetWindowAttributes(d, w, &a)) *size = {a.width, a.height};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    r.rssKiB = static_cast<double>(rssKiB(pid));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// Every program's samples, taken in rounds that start each program once in
// turn, so that a change of the machine's load meets all of them alike.
std::vector<std::vector<Result>> samples;
std::string sampleError;

void takeSamples(Display* d, const std::vector<const Program*>& programs, int rounds) {
    samples.assign(programs.size(), {});
    for (const Program* p : programs)
        measureOnce(d, *p);  // warm-up: libraries and fonts in the page cache
    for (int round = 0; round < rounds && sampleError.empty(); ++round)
        for (size_t i = 0; i < programs.size(); ++i) {
            Result r = measureOnce(d, *programs[i]);
            if (r.firstPaintMs < 0) sampleError = std::string(programs[i]->name) + " was not painted within 10 s";
            samples[i].push_back(r);
        }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

Result medianOf(const std::vector<Result>& rs) {
    std::vector<double> paint, rss;
    for (const Result& r : rs) {
        paint.push_back(r.firstPaintMs);
        rss.push_back(r.rssKiB);
    }
    return Result{median(paint), median(rss)};
}

// Reports program i's samples: the iteration times are its start-to-paint
// times; the counters are medians, and ratios to the minimal window's and
// to the window with the list.
void report(benchmark::State& state, size_t i) {
    if (!sampleError.empty()) {
        state.SkipWithError(sampleError.c_str());
        return;
    }
    size_t k = 0;
    for (auto _ : state)
        state.SetIterationTime(samples[i][k++ % samples[i].size()].firstPaintMs / 1000.0);
    Result mine = medianOf(samples[i]), minimal = medianOf(samples[0]), list = medianOf(samples[1]);
    state.counters["paint_median_ms"] = mine.firstPaintMs;
    // The fastest start: what the program itself costs, with the least of
    // a busy machine's share in it.
    double fastest = samples[i].front().firstPaintMs;
    for (const Result& r : samples[i])
        fastest = std::min(fastest, r.firstPaintMs);
    state.counters["paint_min_ms"] = fastest;
    state.counters["rss_median_MiB"] = mine.rssKiB / 1024.0;
    if (i != 0) {
        state.counters["paint_vs_minimal"] = mine.firstPaintMs / minimal.firstPaintMs;
        state.counters["rss_vs_minimal"] = mine.rssKiB / minimal.rssKiB;
    }
    if (i > 1) {
        state.counters["paint_vs_list"] = mine.firstPaintMs / list.firstPaintMs;
        state.counters["rss_vs_list"] = mine.rssKiB / list.rssKiB;
    }
}

const char* const mainTitle = "Orvendel Birthday Notification";

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ovtest::TempHome temp("notifier_startup_bench");
    prepareHome(temp);
    const Program multimedia{"OVNotify", OVNOTIFY_PROGRAM, {"sample.ov"}, mainTitle};
    const Program beepOnly{"OVNotify_beep_only", OVNOTIFY_BEEP_PROGRAM, {"sample.ov"}, mainTitle};
    const int rounds = 20;
    Display* d = XOpenDisplay(nullptr);
    // The minimal window gets the size of the notifier's main window, taken
    // from a first start of the notifier; a second one also shows a list of
    // texts, as the notifier's window does.
    std::pair<int, int> size{0, 0};
    if (!d)
        sampleError = "needs an X display (run under xvfb-run)";
    else if (measureOnce(d, multimedia, &size).firstPaintMs < 0)
        sampleError = "OVNotify was not painted within 10 s";
    const std::string width = std::to_string(size.first), height = std::to_string(size.second);
    const Program minimal{"minimal_qt_window", MINIMAL_QT_WINDOW, {width, height}, "Minimal Qt window"};
    const Program minimalList{
        "minimal_qt_window_with_list", MINIMAL_QT_WINDOW, {width, height, "--list"}, "Minimal Qt window"};
    const std::vector<const Program*> programs{&minimal, &minimalList, &multimedia, &beepOnly};
    if (sampleError.empty()) {
        std::printf("windows of %dx%d pixels\n", size.first, size.second);
        takeSamples(d, programs, rounds);
    }
    if (d) XCloseDisplay(d);
    for (size_t i = 0; i < programs.size(); ++i)
        benchmark::RegisterBenchmark(("StartToFirstPaint/" + std::string(programs[i]->name)).c_str(),
                                     [i](benchmark::State& s) { report(s, i); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
