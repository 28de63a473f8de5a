// A child process of the test: the program, a window manager, an X server,
// a tool.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Killed on destruction if it is still running.
class Process {
public:
    // `display` empty: the child runs with no DISPLAY at all. Given an
    // `environment` ("NAME=value" each), the child gets exactly that, plus
    // DISPLAY; otherwise it inherits the test's. What it prints goes to
    // `outputFile`, or where the test's own output goes.
    Process(const std::vector<std::string>& argv, const std::string& display, const std::string& outputFile = "",
            const std::vector<std::string>* environment = nullptr);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status, or -1 if it has not ended within `seconds`;
    // 128 + signal if a signal ended it.
    int waitForExit(double seconds);
    // Asks it to end (SIGTERM), as a session ending does, and waits for it.
    void stop();
    // What each of its threads is doing, as the kernel tells: its name, its
    // state and where in the kernel it waits ("gmain S do_sys_poll"), for a
    // failure's words when it does not end; empty once it has ended.
    std::string threads() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// The test's own environment, "NAME=value" each.
std::vector<std::string> currentEnvironment();
