// The programs the benchmarks measure, each on a virtual display of its own
// and steered in stretches of frames by the shim preloaded into it
// (bench/frame_marks.cpp); and what the system says of a process's time and
// memory.
#pragma once

#include "process.h"
#include "virtual_display.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The window every program draws in, at the screen's origin.
constexpr int windowWidth = 640;
constexpr int windowHeight = 480;

struct Program {
    const char* name;
    std::vector<std::string> command; // the size and position follow
    const char* setting;              // one more environment variable, or nullptr
};

// The programs' environment: the marks' shim preloaded, nothing of ours else.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);
std::vector<std::string> commandLine(const Program& program);

// CPU time a process has used, every thread's.
double cpuMillisecondsOf(pid_t pid);
// Resident and proportional memory of a running process, in MiB.
std::pair<double, double> memoryOf(pid_t pid);

// What a stretch of frames took.
struct Stretch {
    double frames, wallMilliseconds, cpuMilliseconds, serverCpuMilliseconds, faults;
};

// A program on a display of its own, drawing in stretches of frames when
// told to and waiting in between.
class Runner {
public:
    // `index` names its pipes in `directory`. With `connect`, the benchmark
    // keeps a connection to the display, for input.
    Runner(const Program& program, const std::string& directory, int index, bool connect = false);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Warms up, then draws `frames` frames at `hz` (0: as fast as it can),
    // doing `meanwhile` while it draws them.
    Stretch draw(long frames, double hz, long warmUp, const std::function<void()>& meanwhile = {});

    Display* connection() const { return display_.display(); }
    pid_t pid() const { return process_->pid(); }
    pid_t serverPid() const { return display_.serverPid(); }

private:
    struct Mark {
        double wall, cpu, serverCpu, faults;
    };

    // Thrown, so that every program and display goes on the way out.
    [[noreturn]] void fail(const char* what) const;
    void go(long frames, double hz);
    Mark readMark();

    const char* name_;
    std::string path_;
    VirtualDisplay display_;
    std::unique_ptr<Process> process_;
    FILE* mark_ = nullptr;
    FILE* go_ = nullptr;
    Mark last_{};
};

// Opens the menu with the right button at (200, 150) of the window and
// drags onto its entry, as a user chooses it, the button still down; false
// if no menu opened within 10 seconds.
bool dragOntoTheMenuEntry(Display* display);
