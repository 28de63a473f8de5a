// A user leaves a demo running for hours: mirabuz for 100,000 frames, as
// fast as it draws (minutes, where at 60 Hz it would take half an hour),
// alone on a virtual display of its own, its chase view switched on or off
// at the start of every stretch of 5,000 frames by real input (the menu
// chosen with the right button, the message answered with Return). For the
// run's first, middle and last stretch it prints frames per second, the
// program's and the X server's CPU time per frame, and both processes'
// resident memory at the stretch's end, with the ratios to the first
// stretch: a leak or a slowdown shows as a ratio that grows.
#include "input.h"
#include "report.h"
#include "runner.h"
#include "running_program.h"
#include "temporary_files.h"
#include "waiting.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr long runFrames = 100000;
constexpr long stretchFrames = 5000;

struct Measured {
    Stretch drawn;
    double rss, serverRss; // MiB, at the stretch's end
};

// Chooses the menu's entry and answers the message with Return, as a user
// switches the view; false if the menu or the message did not come or go.
bool switchChaseView(Display* display)
{
    const bool dragged = dragOntoTheMenuEntry(display);
    releaseButton(display, 3);
    Window message = 0;
    return dragged && waitUntil([&] { return (message = messageWindow(display)) != 0; }, 10) &&
           dismissMessage(display, message, XK_Return);
}

std::vector<Measured> run()
{
    const std::string directory = temporaryFolder("long-run");
    std::vector<Measured> stretches;
    {
        Runner runner({"mirabuz", {MIRABUZ_BINARY}, nullptr}, directory, 0, true);
        for (long drawn = 0; drawn < runFrames; drawn += stretchFrames) {
            bool switched = false;
            const Stretch stretch =
                runner.draw(stretchFrames, 0, 0, [&] { switched = switchChaseView(runner.connection()); });
            if (!switched)
                throw std::runtime_error("the chase switch after frame " + std::to_string(drawn + 1) +
                                         " did not come or go");
            stretches.push_back({stretch, memoryOf(runner.pid()).first, memoryOf(runner.serverPid()).first});
            std::fprintf(stderr, "%ld frames\n", drawn + stretchFrames);
        }
    }
    rmdir(directory.c_str());
    return stretches;
}

double framesPerSecond(const Stretch& s) { return s.frames / s.wallMilliseconds * 1e3; }
double cpuPerFrame(const Stretch& s) { return s.cpuMilliseconds / s.frames; }
double serverCpuPerFrame(const Stretch& s) { return s.serverCpuMilliseconds / s.frames; }

void printRun(const std::vector<Measured>& stretches)
{
    const Measured& first = stretches.front();
    const auto ratio = [](double value, double to) { return fixed(value / to, 2); };
    const std::pair<const char*, std::size_t> shown[] = {
        {"start", 0}, {"middle", stretches.size() / 2}, {"end", stretches.size() - 1}};
    std::vector<Row> rows;
    for (const auto& [when, index] : shown) {
        const Measured& m = stretches[index];
        const long from = 2 + long(index) * stretchFrames; // frame 1 is the first mark's
        rows.push_back({when, std::to_string(from) + "-" + std::to_string(from + stretchFrames - 1),
                        fixed(framesPerSecond(m.drawn), 0), fixed(cpuPerFrame(m.drawn), 2),
                        ratio(cpuPerFrame(m.drawn), cpuPerFrame(first.drawn)), fixed(serverCpuPerFrame(m.drawn), 2),
                        ratio(serverCpuPerFrame(m.drawn), serverCpuPerFrame(first.drawn)), fixed(m.rss, 1) + " MiB",
                        ratio(m.rss, first.rss), fixed(m.serverRss, 1) + " MiB", ratio(m.serverRss, first.serverRss)});
    }
    printTable({"", "frames", "frames/s", "CPU ms/frame", "x start", "X server ms/frame", "x start", "RSS", "x start",
                "X server RSS", "x start"},
               rows);
}

} // namespace

int main()
{
    std::printf("%s, %ld cores\n", processorName().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    const double loadBefore = loadAverage();
    std::vector<Measured> stretches;
    try {
        stretches = run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("Load average (1 min) at the start and at the end: %.2f, %.2f\n\n", loadBefore, loadAverage());
    std::printf("A long run: mirabuz for %ld frames as fast as it draws, %d x %d, alone on a display of its own\n"
                "(Xvfb), the chase view switched by real input at the start of every %ld frames (%zu switches,\n"
                "each message answered with Return); the run's first, middle and last stretch, memory at its end\n\n",
                runFrames, windowWidth, windowHeight, stretchFrames, stretches.size());
    printRun(stretches);
    return 0;
}
