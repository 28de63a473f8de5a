// What a frame costs on Mesa's software GL, measured as a user runs the
// program: each program draws on a virtual display of its own, alone, the
// others waiting (blocked in their swap, bench/frame_marks.cpp) until their
// turn. Every round measures each program in turn, in an order that rotates
// from round to round, so that a busy machine's moments fall on all of them:
//
//   - alone: as fast as it can, as a program without swap sync draws:
//     frames per second, CPU time per frame (every thread of the process)
//     and the X server's CPU time per frame;
//   - paced to 60 Hz, as on a desktop whose swaps wait for the display's
//     refresh: CPU time per frame and the share of a core, the program's
//     and the X server's.
//
// Compared, at 640 x 480, with a minimal build of the same GL, GLU and GLUT
// calls (bench/plain_desktop.cpp), the baseline every ratio is taken
// against in the same round: mirabuz as shipped, mirabuz without the heap
// setting (src/heap_glibc.cpp) and glxgears (mesa-utils), for scale. Then
// where a frame goes, alone: the floor (a bare GLX client that clears and
// swaps, bench/glx_floor.cpp) and mirabuz drawing its scene part by part
// (bench/scene_parts.cpp). Then start-up, memory and the first message.
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "report.h"
#include "runner.h"
#include "running_program.h"
#include "temporary_files.h"
#include "virtual_display.h"
#include "waiting.h"
#include "window_tree.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 7;
// The teapot's tour repeats every 286 frames: a stretch of whole tours
// shows every build of mirabuz the same pictures, round after round.
constexpr long tourFrames = 286;
constexpr long warmUpFrames = 100;
constexpr long aloneFrames = 3 * tourFrames;
constexpr long pacedFrames = tourFrames;
constexpr double refreshHz = 60;
// Before the rounds every program draws this many tours: in a program's
// first frames glibc's heap behaves differently (see printFirstFrames), so
// the rounds measure what follows, and the first frames are measured apart,
// from fresh starts.
constexpr int settlingTours = 12;

// The headline's programs, then the floor and the parts of the scene.
const Program programs[] = {
    {"mirabuz", {MIRABUZ_BINARY}, nullptr},
    {"mirabuz without the heap setting", {MIRABUZ_UNTUNED_BINARY}, nullptr},
    {"minimal build of the same calls", {MIRABUZ_PLAIN_BINARY}, nullptr},
    {"glxgears", {"glxgears"}, nullptr},
    {"floor: GLX clear, swap and XSync", {GLX_FLOOR_BINARY}, nullptr},
    {"mirabuz, empty frame", {MIRABUZ_PARTS_BINARY}, "MIRABUZ_SCENE_PARTS=0"},
    {"+ square and path", {MIRABUZ_PARTS_BINARY}, "MIRABUZ_SCENE_PARTS=1"},
    {"+ sphere", {MIRABUZ_PARTS_BINARY}, "MIRABUZ_SCENE_PARTS=2"},
    {"+ cube", {MIRABUZ_PARTS_BINARY}, "MIRABUZ_SCENE_PARTS=3"},
    {"+ teapot: the whole scene", {MIRABUZ_PARTS_BINARY}, "MIRABUZ_SCENE_PARTS=4"},
};
constexpr std::size_t headline = 4; // the first four
constexpr std::size_t baseline = 2;
constexpr std::size_t heapBuilds = 3; // the first three: mirabuz's builds
constexpr std::size_t floorProgram = 4;

// "2.43 [2.21-2.85]": the median over the rounds and their range.
std::string spread(const std::vector<double>& values, int decimals)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, median(values), decimals,
                  *std::min_element(values.begin(), values.end()), decimals,
                  *std::max_element(values.begin(), values.end()));
    return text;
}

std::vector<double> ratios(const std::vector<double>& of, const std::vector<double>& to)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < of.size(); ++i)
        r.push_back(of[i] / to[i]);
    return r;
}

// Per program, one stretch per round.
using Measured = std::vector<std::vector<Stretch>>;

std::vector<double> each(const std::vector<Stretch>& stretches, double (*figure)(const Stretch&))
{
    std::vector<double> values;
    for (const Stretch& s : stretches)
        values.push_back(figure(s));
    return values;
}

double framesPerSecond(const Stretch& s) { return s.frames / s.wallMilliseconds * 1e3; }
double cpuPerFrame(const Stretch& s) { return s.cpuMilliseconds / s.frames; }
double serverCpuPerFrame(const Stretch& s) { return s.serverCpuMilliseconds / s.frames; }
double faultsPerFrame(const Stretch& s) { return s.faults / s.frames; }
double shareOfACore(const Stretch& s) { return 100 * s.cpuMilliseconds / s.wallMilliseconds; }
double serverShareOfACore(const Stretch& s) { return 100 * s.serverCpuMilliseconds / s.wallMilliseconds; }

struct Results {
    Measured alone, paced;              // after settling: every program, the headline's
    Measured firstAlone, firstPaced;    // the first frames: mirabuz's builds
    std::vector<double> settlingFaults; // per frame in each settling tour, without the heap setting
    std::vector<double> loads;
};

void measure(Results& r)
{
    const std::string directory = temporaryFolder("bench");
    std::vector<std::unique_ptr<Runner>> runners;
    for (std::size_t i = 0; i < std::size(programs); ++i)
        runners.push_back(std::make_unique<Runner>(programs[i], directory, int(i)));
    for (std::size_t i = 0; i < runners.size(); ++i)
        for (int tour = 0; tour < settlingTours; ++tour) {
            const Stretch settling = runners[i]->draw(tourFrames, 0, 0);
            if (i == 1)
                r.settlingFaults.push_back(faultsPerFrame(settling));
        }
    r.alone.assign(runners.size(), {});
    r.paced.assign(headline, {});
    r.firstAlone.assign(heapBuilds, {});
    r.firstPaced.assign(heapBuilds, {});
    const auto inTurn = [](std::size_t count, int round, const std::function<void(std::size_t)>& measure) {
        for (std::size_t n = 0; n < count; ++n)
            measure((n + std::size_t(round)) % count);
    };
    for (int round = 0; round < rounds; ++round) {
        r.loads.push_back(loadAverage());
        inTurn(heapBuilds, round, [&](std::size_t i) {
            Runner fresh(programs[i], directory, int(std::size(programs) + i));
            r.firstAlone[i].push_back(fresh.draw(aloneFrames, 0, warmUpFrames));
            r.firstPaced[i].push_back(fresh.draw(pacedFrames, refreshHz, warmUpFrames));
        });
        inTurn(runners.size(), round,
               [&](std::size_t i) { r.alone[i].push_back(runners[i]->draw(aloneFrames, 0, warmUpFrames)); });
        inTurn(headline, round,
               [&](std::size_t i) { r.paced[i].push_back(runners[i]->draw(pacedFrames, refreshHz, warmUpFrames)); });
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    r.loads.push_back(loadAverage());
    runners.clear();
    rmdir(directory.c_str());
}

// The first `count` programs as fast as they can.
void printAlone(const Measured& m, std::size_t count)
{
    std::vector<Row> rows;
    const std::vector<double> baseFrames = each(m[baseline], framesPerSecond);
    const std::vector<double> baseCpu = each(m[baseline], cpuPerFrame);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<double> frames = each(m[i], framesPerSecond);
        const std::vector<double> cpu = each(m[i], cpuPerFrame);
        rows.push_back({programs[i].name, spread(frames, 0), spread(ratios(frames, baseFrames), 2), spread(cpu, 2),
                        spread(ratios(cpu, baseCpu), 2), spread(each(m[i], serverCpuPerFrame), 2),
                        fixed(median(each(m[i], faultsPerFrame)), 0)});
    }
    printTable({"", "frames/s", "x minimal", "CPU ms/frame", "x minimal", "X server ms/frame", "faults/frame"}, rows);
}

// The first `count` programs paced.
void printPaced(const Measured& m, std::size_t count)
{
    std::vector<Row> rows;
    const std::vector<double> baseCpu = each(m[baseline], cpuPerFrame);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<double> cpu = each(m[i], cpuPerFrame);
        rows.push_back({programs[i].name, spread(cpu, 2), spread(ratios(cpu, baseCpu), 2),
                        spread(each(m[i], shareOfACore), 1), spread(each(m[i], serverCpuPerFrame), 2),
                        spread(each(m[i], serverShareOfACore), 1), fixed(median(each(m[i], faultsPerFrame)), 0)});
    }
    printTable(
        {"", "CPU ms/frame", "x minimal", "% of a core", "X server ms/frame", "X server, % of a core", "faults/frame"},
        rows);
}

void printSettled(const Results& r)
{
    std::printf("\nAlone, as fast as it can: %ld frames (%ld tours of the teapot) after %ld, in each of %d rounds\n\n",
                aloneFrames, aloneFrames / tourFrames, warmUpFrames, rounds);
    printAlone(r.alone, headline);
    std::printf("\nPaced to %.0f Hz, as with swap sync: %ld frames (a tour) after %ld, in each of %d rounds\n\n",
                refreshHz, pacedFrames, warmUpFrames, rounds);
    printPaced(r.paced, headline);
}

// Mesa's software renderer allocates and frees about a megabyte per frame.
// glibc gives the top of its heap back to the system whenever 128 KiB of it
// are free, until the program first frees a block it had to map on its own
// (here when Mesa first replaces its buffer of immediate-mode vertices): from
// then on glibc keeps that much more, and the faults stop. The heap setting
// keeps the heap from the start.
void printFirstFrames(const Results& r)
{
    std::printf("\nThe first frames after a fresh start, mirabuz's builds, %d fresh starts each\n", rounds);
    std::printf("\nAs fast as they can, frames %ld-%ld\n\n", warmUpFrames + 2, warmUpFrames + aloneFrames + 1);
    printAlone(r.firstAlone, heapBuilds);
    std::printf("\nThen paced to %.0f Hz, frames %ld-%ld\n\n", refreshHz, 2 * warmUpFrames + aloneFrames + 2,
                2 * warmUpFrames + aloneFrames + pacedFrames + 1);
    printPaced(r.firstPaced, heapBuilds);
    std::size_t tour = 0;
    while (tour < r.settlingFaults.size() && r.settlingFaults[tour] >= 1)
        ++tour;
    std::printf("\nWithout the heap setting, page faults per frame in each tour of the first %d: ", settlingTours);
    for (double faults : r.settlingFaults)
        std::printf("%.0f ", faults);
    if (tour < r.settlingFaults.size())
        std::printf("\n(below one from frame %ld on)\n", long(tour) * tourFrames + 2);
    else
        std::printf("\n");
}

void printBreakdown(const Measured& m)
{
    std::printf("\nWhere a frame goes, alone (as above): the floor, then mirabuz drawing its scene part by part\n\n");
    std::vector<Row> rows;
    const double whole = median(each(m.back(), cpuPerFrame));
    double before = 0;
    for (std::size_t i = floorProgram; i < m.size(); ++i) {
        const std::vector<double> cpu = each(m[i], cpuPerFrame);
        rows.push_back({programs[i].name, spread(each(m[i], framesPerSecond), 0), spread(cpu, 2),
                        i == floorProgram ? "" : fixed(median(cpu) - before, 2),
                        fixed(100 * median(cpu) / whole, 0) + " %", spread(each(m[i], serverCpuPerFrame), 2)});
        before = median(cpu);
    }
    printTable({"", "frames/s", "CPU ms/frame", "step adds, ms", "of the whole", "X server ms/frame"}, rows);
}

// The CPU time a program takes to its first frame on the screen, median of 5.
double startUpCpu(const Program& program)
{
    VirtualDisplay display;
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const std::string file = "/tmp/mirabuz-bench-first-frame";
        std::remove(file.c_str());
        const std::vector<std::string> environment = environmentWith({"MIRABUZ_FIRST_FRAME=" + file});
        Process started(commandLine(program), display.name(), "/dev/null", &environment);
        double cpu = -1;
        waitUntil(
            [&] {
                std::ifstream in(file);
                return static_cast<bool>(in >> cpu);
            },
            30);
        times.push_back(cpu);
        std::remove(file.c_str());
    }
    return median(times);
}

std::pair<double, double> memoryAfterFiveSeconds(const Program& program)
{
    VirtualDisplay display;
    const std::vector<std::string> environment = environmentWith({});
    Process started(commandLine(program), display.name(), "/dev/null", &environment);
    sleepFor(5);
    return memoryOf(started.pid());
}

// Milliseconds from the release on the menu's entry to the first message on
// the screen, in a program just started (GTK starts with that message).
double firstMessageMilliseconds()
{
    VirtualDisplay display;
    Display* x = display.display();
    Process program({MIRABUZ_BINARY}, display.name(), "/dev/null");
    if (!waitUntil([&] { return drawnProgramWindow(x) != 0; }, 30))
        return -1;
    if (!dragOntoTheMenuEntry(x))
        return -1;
    sleepFor(0.2);
    const Clock::time_point release = Clock::now();
    releaseButton(x, 3);
    const bool shown = waitUntil(
        [&] {
            const Window message = findWindow(x, [](const std::string& name) { return name == "Mirabuz"; });
            if (!message)
                return false;
            for (const Rgb& p : tryGrab(x, message).pixels)
                if (p.r || p.g || p.b)
                    return true;
            return false;
        },
        10);
    return shown ? std::chrono::duration<double, std::milli>(Clock::now() - release).count() : -1;
}

void printStartUp()
{
    std::printf("\nStart-up and memory\n\n");
    std::vector<Row> rows;
    for (std::size_t i = 0; i < headline; ++i) {
        const auto [rss, pss] = memoryAfterFiveSeconds(programs[i]);
        rows.push_back(
            {programs[i].name, fixed(startUpCpu(programs[i]), 1), fixed(rss, 1) + " MiB", fixed(pss, 1) + " MiB"});
    }
    printTable({"", "CPU to 1st frame, ms", "RSS at 5 s", "PSS at 5 s"}, rows);
    std::vector<double> messages;
    for (int run = 0; run < 3; ++run)
        messages.push_back(firstMessageMilliseconds());
    std::printf("\nFirst message on the screen after the release on the menu's entry: %.0f ms median "
                "(%.0f to %.0f ms over %zu fresh starts)\n",
                median(messages), *std::min_element(messages.begin(), messages.end()),
                *std::max_element(messages.begin(), messages.end()), messages.size());
}

// The GL the programs draw with, as glxinfo names it.
void printRenderer()
{
    VirtualDisplay display;
    const std::string command = "DISPLAY=" + display.name() + " glxinfo -B 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe))
        if (std::strstr(line, "OpenGL renderer string") || std::strstr(line, "OpenGL version string"))
            std::fputs(line, stdout);
    if (pipe)
        pclose(pipe);
}

} // namespace

int main()
{
    std::printf("%s, %ld cores\n", processorName().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    printRenderer();
    Results results;
    try {
        measure(results);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("Load average (1 min) at the start of each round and at the end: %s\n",
                spread(results.loads, 2).c_str());
    std::printf("\n%d x %d, each program alone on a display of its own (Xvfb); medians over the rounds with their\n"
                "range; ratios to the minimal build in the same round; CPU time is every thread's.\n",
                windowWidth, windowHeight);
    printSettled(results);
    printFirstFrames(results);
    printBreakdown(results.alone);
    printStartUp();
    return 0;
}
