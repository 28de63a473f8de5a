// What a frame costs on Mesa's software GL, measured fairly on a busy
// machine: the programs run side by side on one virtual display and take
// turns frame by frame (bench/frame_token.cpp), so that whatever else the
// machine does hits them alike; each frame counts from the token to the X
// server having it, with the CPU time of all the process's threads and the
// page faults it took. Compared, in one run, at 640 x 480 and 1280 x 960:
//
//   - mirabuz, as shipped;
//   - mirabuz without the heap setting (src/heap_glibc.cpp left out);
//   - a minimal build of the same GL calls (bench/plain_desktop.cpp), the
//     baseline every ratio is taken against;
//   - glxgears (mesa-utils), for scale.
//
// Then start-up (CPU time to the first frame, with and without the message
// module), memory after 5 seconds, and the time from the menu's release to
// the first message on the screen.
#include "picture.h"
#include "xsession.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int warmUpFrames = 60;
constexpr int rounds = 8;
constexpr int framesPerRound = 120;

struct Build {
    const char* name;
    std::vector<std::string> command; // the size and position follow
};

const Build builds[] = {
    {"mirabuz", {MIRABUZ_BINARY}},
    {"mirabuz without the heap setting", {MIRABUZ_UNTUNED_BINARY}},
    {"minimal build of the same calls", {MIRABUZ_PLAIN_BINARY}},
    {"glxgears", {"glxgears"}},
};
constexpr std::size_t baseline = 2;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The programs' shared environment, with the token's shim preloaded.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> variables;
    for (const char* kept : {"PATH", "HOME"})
        if (const char* value = std::getenv(kept))
            variables.push_back(std::string(kept) + "=" + value);
    variables.push_back(std::string("LD_PRELOAD=") + FRAME_TOKEN);
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

std::vector<std::string> geometry(const Build& build, int width, int height, int x)
{
    std::vector<std::string> argv = build.command;
    argv.insert(argv.end(),
                {"-geometry", std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+0"});
    return argv;
}

// One program taking turns: its process, and the two ends of its token.
class Contender {
public:
    Contender(const Build& build, const VirtualDisplay& display, const std::string& directory, int index, int width,
              int height)
        : path_(directory + "/token" + std::to_string(index))
    {
        mkfifo((path_ + ".go").c_str(), 0600);
        mkfifo((path_ + ".done").c_str(), 0600);
        const std::vector<std::string> environment = environmentWith({"MIRABUZ_TOKEN=" + path_});
        process_ = std::make_unique<Process>(geometry(build, width, height, index * (width + 20)), display.name(),
                                             "/dev/null", &environment);
        // The shim opens its ends at the first swap, "go" first: wait for
        // that a while (a program that fails to start must not hang this).
        int go = -1;
        waitUntil([&] { return (go = open((path_ + ".go").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 30);
        if (go < 0) {
            std::fprintf(stderr, "%s did not draw its first frame\n", build.name);
            std::exit(1);
        }
        fcntl(go, F_SETFL, 0);
        go_ = fdopen(go, "w");
        done_ = std::fopen((path_ + ".done").c_str(), "r");
    }
    ~Contender()
    {
        if (go_)
            std::fclose(go_); // the shim ends the program
        if (done_)
            std::fclose(done_);
        process_->waitForExit(5);
        std::remove((path_ + ".go").c_str());
        std::remove((path_ + ".done").c_str());
    }
    Contender(const Contender&) = delete;
    Contender& operator=(const Contender&) = delete;

    // Lets the program draw one frame; false if it could not.
    bool frame(double& wallMilliseconds, double& cpuMilliseconds, long& faults)
    {
        const Clock::time_point start = Clock::now();
        if (std::fputc('.', go_) == EOF || std::fflush(go_) != 0)
            return false;
        const bool read = std::fscanf(done_, "%lf %ld", &cpuMilliseconds, &faults) == 2;
        wallMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return read;
    }

private:
    std::string path_;
    std::unique_ptr<Process> process_;
    FILE* go_ = nullptr;
    FILE* done_ = nullptr;
};

struct Measured {
    // Per round: the median frame's wall time and CPU time, page faults.
    std::vector<double> wall, cpu, faults;
};

std::vector<Measured> interleave(int width, int height)
{
    VirtualDisplay display(4 * (width + 20), height + 40);
    char pattern[] = "/tmp/mirabuz-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    std::vector<std::unique_ptr<Contender>> contenders;
    for (std::size_t i = 0; i < std::size(builds); ++i)
        contenders.push_back(std::make_unique<Contender>(builds[i], display, directory, int(i), width, height));

    std::vector<Measured> measured(contenders.size());
    for (int round = -1; round < rounds; ++round) {
        std::vector<std::vector<double>> wall(contenders.size()), cpu(contenders.size()), faults(contenders.size());
        for (int f = 0; f < (round < 0 ? warmUpFrames : framesPerRound); ++f)
            for (std::size_t i = 0; i < contenders.size(); ++i) {
                double w = 0, c = 0;
                long p = 0;
                if (!contenders[i]->frame(w, c, p)) {
                    std::fprintf(stderr, "%s stopped drawing\n", builds[i].name);
                    std::exit(1);
                }
                wall[i].push_back(w);
                cpu[i].push_back(c);
                faults[i].push_back(double(p));
            }
        if (round < 0)
            continue; // the first frames fill the driver's caches
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            measured[i].wall.push_back(median(wall[i]));
            measured[i].cpu.push_back(median(cpu[i]));
            measured[i].faults.push_back(median(faults[i]));
        }
    }
    contenders.clear();
    rmdir(directory.c_str());
    return measured;
}

// "1.64 [1.51-1.79]": the median of the rounds' ratios and their range.
std::string ratios(const std::vector<double>& of, const std::vector<double>& to, bool inverse)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < of.size(); ++i)
        r.push_back(inverse ? to[i] / of[i] : of[i] / to[i]);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", median(r), *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()));
    return text;
}

void printFrameTable(int width, int height, const std::vector<Measured>& m)
{
    std::printf("\n%d x %d, %d rounds of %d frames each, interleaved\n\n", width, height, rounds, framesPerRound);
    std::printf("| %-34s | %8s | %19s | %10s | %19s | %8s |\n", "", "frames/s", "frames, x baseline", "CPU ms/fr",
                "CPU/frame, x basel.", "faults/f");
    std::printf("|------------------------------------|----------|---------------------|------------|------------"
                "---------|----------|\n");
    for (std::size_t i = 0; i < m.size(); ++i)
        std::printf("| %-34s | %8.0f | %19s | %10.2f | %19s | %8.0f |\n", builds[i].name, 1000.0 / median(m[i].wall),
                    ratios(m[i].wall, m[baseline].wall, true).c_str(), median(m[i].cpu),
                    ratios(m[i].cpu, m[baseline].cpu, false).c_str(), median(m[i].faults));
}

// The CPU time a build takes to its first frame on the screen, median of 5.
double startUpCpu(const Build& build)
{
    VirtualDisplay display;
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const std::string file = "/tmp/mirabuz-bench-first-frame";
        std::remove(file.c_str());
        const std::vector<std::string> environment = environmentWith({"MIRABUZ_FIRST_FRAME=" + file});
        Process program(geometry(build, 640, 480, 0), display.name(), "/dev/null", &environment);
        double cpu = -1;
        waitUntil(
            [&] {
                std::ifstream in(file);
                return static_cast<bool>(in >> cpu);
            },
            30);
        times.push_back(cpu);
    }
    return median(times);
}

// Resident and proportional memory of a running process, in MiB.
std::pair<double, double> memoryOf(pid_t pid)
{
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

std::pair<double, double> memoryAfterFiveSeconds(const Build& build)
{
    VirtualDisplay display;
    const std::vector<std::string> environment = environmentWith({});
    Process program(geometry(build, 640, 480, 0), display.name(), "/dev/null", &environment);
    sleepFor(5);
    return memoryOf(program.pid());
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
    const auto menu = [&] {
        for (Window window : topLevelWindows(x))
            if (textProperty(x, window, "WM_NAME") == "freeglut menu")
                return window;
        return Window(0);
    };
    movePointer(x, 200, 150);
    pressButton(x, 3);
    Window open = 0;
    if (!waitUntil([&] { return (open = menu()) != 0; }, 10))
        return -1;
    const Geometry entry = geometryOf(x, open);
    movePointer(x, entry.x + entry.width / 2, entry.y + entry.height / 2);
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

} // namespace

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

int main()
{
    printRenderer();
    std::printf("Each frame counts from the token to the X server having it; the ratios are the medians of the\n"
                "rounds' ratios to the minimal build, with their range. CPU time is every thread's.\n");
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 960}})
        printFrameTable(width, height, interleave(width, height));

    std::printf("\nStart-up and memory (640 x 480)\n\n");
    std::printf("| %-34s | %22s | %12s | %12s |\n", "", "CPU to 1st frame, ms", "RSS at 5 s", "PSS at 5 s");
    std::printf("|------------------------------------|------------------------|--------------|--------------|\n");
    for (const Build& build : builds) {
        const auto [rss, pss] = memoryAfterFiveSeconds(build);
        std::printf("| %-34s | %22.1f | %8.1f MiB | %8.1f MiB |\n", build.name, startUpCpu(build), rss, pss);
    }
    std::vector<double> messages;
    for (int run = 0; run < 3; ++run)
        messages.push_back(firstMessageMilliseconds());
    std::printf("\nFirst message on the screen after the release on the menu's entry: %.0f ms median "
                "(%.0f to %.0f ms over %zu fresh starts)\n",
                median(messages), *std::min_element(messages.begin(), messages.end()),
                *std::max_element(messages.begin(), messages.end()), messages.size());
    return 0;
}
