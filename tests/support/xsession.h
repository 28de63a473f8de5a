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

// Whether an X server has display `number`, in any of the ways servers claim
// one: a lock file, a socket in /tmp/.X11-unix, or a socket of that name
// anywhere in this network namespace (abstract, or a chroot's).
bool displayNumberTaken(int number);

// Starts its own Xvfb, so tests can run side by side without sharing input,
// on a display number no other server has claimed, checked to be served by
// that very Xvfb.
class VirtualDisplay {
public:
    // Without `connect`, the test keeps no connection of its own, for a
    // server that may not outlive what runs on it.
    explicit VirtualDisplay(int width = 1280, int height = 1024, const std::vector<std::string>& options = {},
                            bool connect = true);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    pid_t server() const { return server_; }
    Display* display() const { return display_; }
    pid_t serverPid() const { return server_; }
    // Ends the server, as a crash would, after closing the test's own
    // connection to it.
    void stopServer();
    bool serverRunning();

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

// A real window manager on a display, with its stock settings: frames,
// focus, stacking and placement as on a desktop. "openbox", or "metacity"
// (GNOME Flashback's, compositing).
class WindowManager {
public:
    explicit WindowManager(const VirtualDisplay& display, const std::string& name = "openbox");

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
// A property of 32-bit items of the given type (an Atom: XA_CARDINAL,
// XA_WINDOW...), at most `limit` of them, as Xlib hands them over; empty if
// the window has none of that type.
std::vector<unsigned long> property32(Display* display, Window window, const char* name, unsigned long type,
                                      long limit);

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
// The window with the frame its window manager draws around it, as
// _NET_FRAME_EXTENTS tells (shadows and invisible borders left out).
Geometry frameGeometryOf(Display* display, Window window);
// What the window shows; throws if it cannot be read (the window is gone or
// unmapped), so that a failed grab never passes for a picture.
Picture grab(Display* display, Window window);
// The same, empty if it cannot be read: for polling a window that may not be
// there yet.
Picture tryGrab(Display* display, Window window);

// Counts the frames a program puts into a window, with the X server's DAMAGE
// extension, so that tests wait for frames rather than for time.
class FrameCounter {
public:
    FrameCounter(Display* display, Window window);
    ~FrameCounter();
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    // Waits until `frames` more frames have been drawn since the last call
    // (or since the counter was made), each one after the one before; returns
    // how many came within `seconds`.
    int waitForFrames(int frames, double seconds);

private:
    Display* display_;
    unsigned long damage_ = 0;
    int eventBase_ = 0;
};

// Real input, as if from the keyboard and mouse.
void movePointer(Display* display, int x, int y);
void pressButton(Display* display, int button);
void releaseButton(Display* display, int button);
void clickButton(Display* display, int button);
void tapKey(Display* display, unsigned long keysym);
