// A private virtual X display for each test, the program under test running
// on it, and real input through the XTest extension.
#pragma once

#include "picture.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's types, without its macros (None, Bool, Status...), which clash
// with GoogleTest's names.
typedef struct _XDisplay Display;
typedef unsigned long Window;

// Starts its own Xvfb, so tests can run side by side without sharing input.
class VirtualDisplay {
public:
    explicit VirtualDisplay(int width = 1280, int height = 1024, const std::vector<std::string>& options = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

private:
    pid_t server_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// A child process; killed on destruction if it is still running.
class Process {
public:
    // `display` empty: the child runs with no DISPLAY at all. Given an
    // `environment` ("NAME=value" each), the child gets exactly that, plus
    // DISPLAY; otherwise it inherits the test's.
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

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// A real window manager (openbox) on a display, with its stock settings:
// frames, focus, stacking and placement as on a desktop.
class WindowManager {
public:
    explicit WindowManager(const VirtualDisplay& display);

private:
    std::unique_ptr<Process> process_;
};

bool waitUntil(const std::function<bool()>& condition, double seconds);
void sleepFor(double seconds);

std::string utf8Property(Display* display, Window window, const char* name);
// The sizes of the pictures in a window's _NET_WM_ICON, such as "32x32 64x64".
std::string iconSizes(Display* display, Window window);
// The picture of `size` pixels in a window's _NET_WM_ICON; empty if none.
Picture iconPicture(Display* display, Window window, int size);
// Text properties such as WM_NAME, decoded whatever their encoding.
std::string textProperty(Display* display, Window window, const char* name);

// The mapped top-level windows, bottom to top: the clients' own windows,
// inside the frames of a window manager if one runs.
std::vector<Window> topLevelWindows(Display* display);
// The root window's child that holds `window`: its frame under a window
// manager, the window itself otherwise.
Window frameOf(Display* display, Window window);
// Whether `upper` is stacked above `lower` on the screen.
bool isAbove(Display* display, Window upper, Window lower);
// Whether the keyboard focus is in `window` (or a window inside it).
bool hasFocus(Display* display, Window window);
// A mapped top-level window whose _NET_WM_NAME satisfies `match`, or 0.
Window findWindow(Display* display, const std::function<bool(const std::string&)>& match);

// mirabuz's main window (its title begins "Q417"), mapped or not; 0 if none.
Window programWindow(Display* display);
// mirabuz's main window once it shows its first frame; 0 until then.
Window drawnProgramWindow(Display* display);

struct Geometry {
    int x, y, width, height;
    bool operator==(const Geometry& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
Geometry geometryOf(Display* display, Window window);
Picture grab(Display* display, Window window);

// Real input, as if from the keyboard and mouse.
void movePointer(Display* display, int x, int y);
void pressButton(Display* display, int button);
void releaseButton(Display* display, int button);
void clickButton(Display* display, int button);
void tapKey(Display* display, unsigned long keysym);
