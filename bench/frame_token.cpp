// Preloaded into each program the benchmark compares (mirabuz, its builds,
// glxgears), so that they take turns frame by frame: a program draws a frame
// only while it holds the token, and a busy machine hits all of them alike.
// Only GLX's swap is wrapped; the programs are the ordinary binaries.
//
// With MIRABUZ_TOKEN=<path>, the swap ends the frame: it waits until the
// X server has the frame (XSync), writes to <path>.done how much CPU time
// the whole process (every thread) used and how many page faults it took
// since it got the token, then waits on <path>.go for the next token before
// the program draws again. With MIRABUZ_FIRST_FRAME=<file>, the first swap
// writes there the CPU time the process took to get to its first frame.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>

namespace {

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Token {
    FILE* go = nullptr;
    FILE* done = nullptr;
    double cpuAtToken = 0;
    long faultsAtToken = 0;
};

// Opened on the first swap, in the order the benchmark opens its ends.
Token* token()
{
    static Token* opened = [] {
        const char* path = std::getenv("MIRABUZ_TOKEN");
        if (!path)
            return static_cast<Token*>(nullptr);
        auto* t = new Token;
        t->go = std::fopen((std::string(path) + ".go").c_str(), "r");
        t->done = std::fopen((std::string(path) + ".done").c_str(), "w");
        return t->go && t->done ? t : nullptr;
    }();
    return opened;
}

void reportFirstFrame()
{
    static bool reported = false;
    const char* file = std::getenv("MIRABUZ_FIRST_FRAME");
    if (reported || !file)
        return;
    reported = true;
    if (FILE* out = std::fopen(file, "w")) {
        std::fprintf(out, "%.3f\n", processCpuMilliseconds());
        std::fclose(out);
    }
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    realSwap(display, drawable);
    XSync(display, False);
    reportFirstFrame();
    Token* t = token();
    if (!t)
        return;
    if (t->cpuAtToken > 0) {
        std::fprintf(t->done, "%.4f %ld\n", processCpuMilliseconds() - t->cpuAtToken, pageFaults() - t->faultsAtToken);
        std::fflush(t->done);
    }
    if (std::fgetc(t->go) == EOF)
        std::exit(0); // the benchmark is over
    t->cpuAtToken = processCpuMilliseconds();
    t->faultsAtToken = pageFaults();
}
