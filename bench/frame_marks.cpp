// Preloaded into each program the benchmark measures (mirabuz, its builds,
// glxgears, the floor), which are otherwise the ordinary binaries: only
// GLX's swap is wrapped, and between marks it adds nothing but a counter.
//
// With MIRABUZ_MARKS=<path>, the benchmark steers the program in stretches
// of frames. At a mark the swap waits until the X server has drawn the frame
// (XSync), writes to <path>.mark the time, the CPU time the whole process
// (every thread) has used and the page faults it has taken, then reads from
// <path>.go how many frames to draw until the next mark and at what pace
// ("<frames> <hz>", 0 Hz for as fast as it can); at the end of that file the
// program ends. Between marks the program draws freely, or, paced, each swap
// returns at the next tick of a 60 Hz clock, as a swap synced to a display's
// refresh does. With MIRABUZ_FIRST_FRAME=<file>, the first swap writes there
// the CPU time the process took to get to its first frame.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Marks {
    FILE* mark = nullptr;
    FILE* go = nullptr;
    long framesToMark = 0; // the first swap is a mark
    long periodNanoseconds = 0;
    timespec tick{};
};

// Opened on the first swap, in the order the benchmark opens its ends.
Marks* marks()
{
    static Marks* opened = [] {
        const char* path = std::getenv("MIRABUZ_MARKS");
        if (!path)
            return static_cast<Marks*>(nullptr);
        auto* m = new Marks;
        m->mark = std::fopen((std::string(path) + ".mark").c_str(), "w");
        m->go = std::fopen((std::string(path) + ".go").c_str(), "r");
        return m->mark && m->go ? m : nullptr;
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
        std::fprintf(out, "%.3f\n", milliseconds(CLOCK_PROCESS_CPUTIME_ID));
        std::fclose(out);
    }
}

void advance(timespec& t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    t.tv_sec += t.tv_nsec / 1000000000;
    t.tv_nsec %= 1000000000;
}

bool after(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Returns at the clock's next tick after now, as a synced swap returns at
// the next refresh: a frame that misses a tick waits for the one after.
void waitForTick(Marks& m)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    do
        advance(m.tick, m.periodNanoseconds);
    while (!after(m.tick, now));
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &m.tick, nullptr) == EINTR) {
    }
}

void markAndWait(Display* display, Marks& m)
{
    XSync(display, False);
    std::fprintf(m.mark, "%.4f %.4f %ld\n", milliseconds(CLOCK_MONOTONIC), milliseconds(CLOCK_PROCESS_CPUTIME_ID),
                 pageFaults());
    std::fflush(m.mark);
    double hz = 0;
    if (std::fscanf(m.go, "%ld %lf", &m.framesToMark, &hz) != 2)
        _exit(0); // the benchmark is over; no exit handlers, which would talk to the display again
    m.periodNanoseconds = hz > 0 ? long(1e9 / hz) : 0;
    clock_gettime(CLOCK_MONOTONIC, &m.tick);
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    realSwap(display, drawable);
    reportFirstFrame();
    Marks* m = marks();
    if (!m)
        return;
    if (m->framesToMark > 0 && m->periodNanoseconds > 0)
        waitForTick(*m);
    if (--m->framesToMark <= 0)
        markAndWait(display, *m);
}
