// Frame costs on a virtual display with the real GL: a full frame of the
// program against an empty frame (clear and swap only) in the same run, the
// share of freeglut's shapes, our own code's cost per frame (from
// code_bench), and the time from starting mirabuz to its first frame.
#include "picture.h"
#include "xsession.h"

#include "mirabuz.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

void onDisplay(); // the program's display handler

namespace {

using Clock = std::chrono::steady_clock;
constexpr int framesPerKind = 3000;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Spread {
    double median, low, high; // the median and the 10th and 90th percentiles
};

Spread spreadOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[std::size_t(q * double(samples.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9)};
}

// A frame counts until the X server has put it on the screen.
void finishFrame()
{
    glFinish();
    XSync(glXGetCurrentDisplay(), False);
}

void emptyFrame()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

// Only freeglut's three ready-made shapes, placed as the scene places them.
void shapesFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 0, 1);
    glutWireSphere(1.5, 15, 15);
    glLoadIdentity();
    glTranslatef(-5, 0, 4);
    glutSolidCube(2.0);
    glLoadIdentity();
    glTranslatef(0, 0, 5);
    glutWireTeapot(2.0);
    glutSwapBuffers();
}

// Starts mirabuz and waits for the first frame to reach the screen.
double millisecondsToFirstFrame(const VirtualDisplay& display)
{
    const Clock::time_point start = Clock::now();
    Process program({MIRABUZ_BINARY}, display.name());
    double elapsed = -1;
    waitUntil(
        [&] {
            if (!drawnProgramWindow(display.display()))
                return false;
            elapsed = microsecondsSince(start) / 1000.0;
            return true;
        },
        30);
    return elapsed;
}

// Our code's cost per frame in nanoseconds, as code_bench measures it.
double nanosecondsOfOurCode(const char* codeBench)
{
    const std::string command = std::string(codeBench) + " --benchmark_format=csv 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[512];
    double scene = -1, recorder = -1;
    while (std::fgets(line, sizeof line, pipe)) {
        double realTime = 0;
        long iterations = 0;
        if (std::sscanf(line, "\"drawSceneWithRecorder\",%ld,%lf", &iterations, &realTime) == 2)
            scene = realTime;
        if (std::sscanf(line, "\"recorderAlone\",%ld,%lf", &iterations, &realTime) == 2)
            recorder = realTime;
    }
    pclose(pipe);
    return scene < 0 || recorder < 0 ? -1 : scene - recorder;
}

void printRow(const char* what, const Spread& s)
{
    std::printf("| %-40s | %9.1f | %9.1f | %9.1f |\n", what, s.median, s.low, s.high);
}

} // namespace

int main(int argc, char** argv)
{
    VirtualDisplay display;
    setenv("DISPLAY", display.name().c_str(), 1);

    std::vector<double> startUp;
    for (int run = 0; run < 5; ++run)
        startUp.push_back(millisecondsToFirstFrame(display));

    int glutArgc = 1;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    glutInit(&glutArgc, argv);
    glutCreateWindow("frame bench");
    glViewport(0, 0, 640, 480);
    setupView();

    // Interleaved, so that anything else the machine does hits all alike.
    const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
        {"empty frame (clear, swap)", emptyFrame},
        {"freeglut's shapes only", shapesFrame},
        {"full frame (onDisplay)", onDisplay},
    };
    std::vector<std::vector<double>> times(kinds.size());
    for (int i = 0; i < 100 + framesPerKind; ++i)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const Clock::time_point start = Clock::now();
            kinds[k].second();
            finishFrame();
            if (i >= 100) // the first frames warm up the driver's caches
                times[k].push_back(microsecondsSince(start));
        }

    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("GL version:  %s\n\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("| %-40s | %9s | %9s | %9s |\n", "per frame, 640 x 480, microseconds", "median", "p10", "p90");
    std::printf("|------------------------------------------|-----------|-----------|-----------|\n");
    std::vector<Spread> spreads;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        spreads.push_back(spreadOf(times[k]));
        printRow(kinds[k].first, spreads.back());
    }
    const double ours = argc > 1 ? nanosecondsOfOurCode(argv[1]) : -1;
    if (ours >= 0)
        std::printf("| %-40s | %9.3f |           |           |\n", "our code (motion step, draw calls)", ours / 1000.0);
    const Spread start = spreadOf(startUp);
    std::printf("\nfull / empty frame: %.2f\n", spreads[2].median / spreads[0].median);
    std::printf("freeglut's shapes / full frame: %.2f\n", spreads[1].median / spreads[2].median);
    if (ours >= 0)
        std::printf("our code / full frame: %.5f\n", ours / 1000.0 / spreads[2].median);
    std::printf("start to first frame on screen: %.0f ms median (%.0f to %.0f ms over %zu runs)\n", start.median,
                *std::min_element(startUp.begin(), startUp.end()), *std::max_element(startUp.begin(), startUp.end()),
                startUp.size());
    // Closes GLUT's connection before the virtual display goes.
    glutExit();
    return 0;
}
