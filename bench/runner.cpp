/*
 * Starts a program with a preloaded shim on its own virtual display and measures stretches of its
 * frames over two named pipes. A line with a frame count and a rate goes down ".go", and the shim
 * answers on ".mark" with wall time, CPU time and faults once those frames are drawn. Each figure
 * is the difference between two successive marks, so every go() must be paired with one
 * readMark(). The display server's CPU time is added on this side.
 */
#include "runner.h"

#include "glut_menu.h"
#include "input.h"
#include "waiting.h"
#include "window_tree.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> variables;
    for (const char* kept : {"PATH", "HOME"})
        if (const char* value = std::getenv(kept))
            variables.push_back(std::string(kept) + "=" + value);
    variables.push_back(std::string("LD_PRELOAD=") + FRAME_MARKS);
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

std::vector<std::string> commandLine(const Program& program)
{
    std::vector<std::string> argv = program.command;
    argv.insert(argv.end(), {"-geometry", std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+0+0"});
    return argv;
}

double cpuMillisecondsOf(pid_t pid)
{
    clockid_t clock = 0;
    timespec used{};
    // A process whose clock cannot be read counts as 0 rather than as an error.
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    // 2 s and 500,000,000 ns give 2500.
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

std::pair<double, double> memoryOf(pid_t pid)
{
    // If the file cannot be opened, the loop never runs and both figures stay 0.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    double rss = 0, pss = 0;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string name;
        double kilobytes = 0;
        fields >> name >> kilobytes;
        if (name == "Rss:")
            rss = kilobytes / 1024;
        else if (name == "Pss:")
            pss = kilobytes / 1024;
    }
    return {rss, pss};
}

Runner::Runner(const Program& program, const std::string& directory, int index, bool connect)
    : name_(program.name), path_(directory + "/marks" + std::to_string(index)),
      display_(windowWidth + 16, windowHeight + 16, {}, connect)
{
    mkfifo((path_ + ".mark").c_str(), 0600);
    mkfifo((path_ + ".go").c_str(), 0600);
    std::vector<std::string> extra{"MIRABUZ_MARKS=" + path_};
    if (program.setting)
        extra.emplace_back(program.setting);
    const std::vector<std::string> environment = environmentWith(extra);
    // Opened before the program starts, and without blocking: a plain open of a pipe for reading
    // would wait here for a writer that does not exist yet.
    const int mark = open((path_ + ".mark").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    process_ = std::make_unique<Process>(commandLine(program), display_.name(), "/dev/null", &environment);
    // The shim opens its ends at the first swap, "mark" first: wait for
    // that a while (a program that fails to start must not hang this).
    int go = -1;
    // A non-blocking open for writing fails until the other end has a reader, hence the retries.
    waitUntil([&] { return (go = open((path_ + ".go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 30);
    if (mark < 0 || go < 0)
        fail("did not draw its first frame");
    // Blocking again from here on, so that reading a mark waits for it instead of failing on an
    // empty pipe.
    fcntl(mark, F_SETFL, 0);
    fcntl(go, F_SETFL, 0);
    mark_ = fdopen(mark, "r");
    go_ = fdopen(go, "w");
    readMark(); // the first frame's
}

Runner::~Runner()
{
    if (go_)
        std::fclose(go_); // the shim ends the program
    if (mark_)
        std::fclose(mark_);
    process_->waitForExit(5);
    std::remove((path_ + ".mark").c_str());
    std::remove((path_ + ".go").c_str());
}

Stretch Runner::draw(long frames, double hz, long warmUp, const std::function<void()>& meanwhile)
{
    // The warm-up's own mark becomes the starting point, which keeps its frames out of the
    // figures.
    if (warmUp > 0) {
        go(warmUp, hz);
        readMark();
    }
    const Mark start = last_;
    go(frames, hz);
    if (meanwhile)
        meanwhile();
    const Mark end = readMark();
    return {double(frames), end.wall - start.wall, end.cpu - start.cpu, end.serverCpu - start.serverCpu,
            end.faults - start.faults};
}

void Runner::fail(const char* what) const { throw std::runtime_error(std::string(name_) + " " + what); }

void Runner::go(long frames, double hz)
{
    // Without the flush the line would stay in the buffer, and readMark() would wait for frames
    // never asked for.
    if (std::fprintf(go_, "%ld %g\n", frames, hz) < 0 || std::fflush(go_) != 0)
        fail("stopped drawing");
}

// The program waits at a mark, its last frame drawn: the X server, which
// serves no one else, is idle too.
Runner::Mark Runner::readMark()
{
    Mark m{};
    if (std::fscanf(mark_, "%lf %lf %lf", &m.wall, &m.cpu, &m.faults) != 3)
        fail("stopped drawing");
    m.serverCpu = cpuMillisecondsOf(display_.serverPid());
    last_ = m;
    return m;
}

bool dragOntoTheMenuEntry(Display* display)
{
    movePointer(display, 200, 150);
    pressButton(display, 3);
    Window menu = 0;
    if (!waitUntil([&] { return (menu = openMenu(display)) != 0; }, 10))
        return false;
    const Geometry entry = geometryOf(display, menu);
    // The geometry is the whole menu's: at x 200 and 120 wide, the pointer goes to 260.
    movePointer(display, entry.x + entry.width / 2, entry.y + entry.height / 2);
    return true;
}
