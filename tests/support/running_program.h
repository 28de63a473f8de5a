// The real mirabuz binary running on a private Xvfb, found and watched from
// the outside as a user's desktop would see it.
#pragma once

#include "camera.h"
#include "pictures.h"
#include "process.h"
#include "virtual_display.h"
#include "window_manager.h"
#include "window_tree.h"
#include "x_types.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Launch {
    std::vector<std::string> options;       // the program's command line
    std::vector<std::string> serverOptions; // for Xvfb
    // What runs: empty for the program built here, or another (Wine...).
    std::string binary;
    // The window manager ("openbox", "metacity") that manages the display, as
    // on a desktop; none if empty.
    std::string windowManager;
    // Name the display with GLUT's -display instead of DISPLAY.
    bool displayOption = false;
    // The program's exact environment ("NAME=value" each; DISPLAY is added
    // unless displayOption); without it, the test's own is inherited.
    std::optional<std::vector<std::string>> environment;
    // Preload the probe (tests/support/program_probe.cpp), so the test can
    // ask the program for its heap and locale.
    bool probe = false;
    // The screen's size.
    int screenWidth = 1280, screenHeight = 1024;
    // The desktop's scale, in dots per inch (96 is 100 %), as desktops give
    // it to X11 programs: Xft.dpi in the display's resources, as
    // `xrdb -merge` leaves it.
    int desktopDpi = 96;
    // The screen's own resources, as `xrdb -screen` leaves them
    // (SCREEN_RESOURCES), which come on top of the display's; none if empty.
    std::string screenResources;

    static Launch with(std::vector<std::string> options, std::vector<std::string> serverOptions = {});
};

class RunningProgram {
public:
    explicit RunningProgram(const Launch& launch = {});

    // What the preloaded probe reads inside the program at its next frame.
    struct ProbeReport {
        long heap = -1;         // bytes of heap in use
        long eventData = -1;    // X input events whose data was claimed and never freed
        std::string locale;     // LC_ALL, as setlocale names it
        long frames = -1;       // shown so far
        long pageFaults = -1;   // minor ones, taken so far
        std::string firstFrame; // the size the first frame was drawn at, "640x480"
        std::string mapped;     // the window's when it was first shown, "640x480+0+0"
        long keys = -1;         // key presses GLUT handed on to the program's keyboard handler
        long messages = -1;     // answered so far, shown or not
    };
    ProbeReport askProbe() const;
    // The same, or none if the program draws no frame within `seconds`.
    std::optional<ProbeReport> probeReport(double seconds) const;
    // With the probe: the program stops once it has taken its next message
    // off the screen, before it takes up its input again, until goOn(), as
    // a program kept waiting by a busy machine would.
    void holdAfterTheMessage() const;
    // Whether it has stopped there, within 10 seconds.
    bool heldAfterTheMessage() const;
    void goOn() const;
    // With the probe: from now on each message is answered with OK at once,
    // never shown.
    void answerMessagesUnseen() const;
    // With the probe: the program's next frame finds its X connection cut,
    // as if the X server ended just as the program wrote to it.
    void cutTheConnectionAsItWrites() const;

    // Waits for the main window and its first frame. If none comes, says
    // what there is instead (whether the program runs, what it printed, the
    // windows on the screen) and saves a screenshot.
    ::testing::AssertionResult waitForWindow(double seconds = 20);

    // The test's own connection to the program's display.
    Display* connection() const { return display.display(); }
    Picture picture() const { return grab(connection(), window); }
    Geometry geometry() const { return geometryOf(connection(), window); }
    // Moves the pointer to a point of the window.
    void pointAt(int column, int row) const;
    // What the program printed.
    std::string output() const;

    VirtualDisplay display;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<Process> program;
    Window window = 0;
};

// mirabuz's main window (its title begins "Q417"), mapped or not; 0 if none.
Window programWindow(Display* display);
// mirabuz's main window once it shows its first frame; 0 until then.
Window drawnProgramWindow(Display* display);

// The chase switch's message, while it is up.
Window messageWindow(Display* display);
// The message once it is up, or 0 if none came within `seconds`.
Window waitForMessage(Display* display, double seconds);
// Focuses the message and presses `key` (Return or Escape) to dismiss it;
// there is no window manager to give it focus.
bool dismissMessage(Display* display, Window message, unsigned long key = XK_Return);

// Waits for the picture to satisfy the probes of `camera`, which it does once
// the program has handled the input that changed its view.
::testing::AssertionResult showsScene(const RunningProgram& running, const Camera& camera);
// In the chase view the camera follows the teapot one frame behind, so the
// teapot stays near the middle of the window.
::testing::AssertionResult teapotStaysInTheMiddle(const RunningProgram& running);
// Middle clicks at the window's top left and bottom right corners aim the
// camera at the points those window coordinates stand for.
void expectMiddleClicksAimAtTheCorners(const RunningProgram& running);
// Middle clicks on a display at `dpi` (96, 144 or 192) at the window's
// corners, its middle and either side of a band's edge aim the camera as
// clicks at the same places of the window at 100 %.
void expectMiddleClicksAimAsAt100Percent(const RunningProgram& running, int dpi);
