/*
 * Runs the real program on an X display of its own and checks what it shows. The constructor
 * prepares the root window, starts the window manager if one is wanted, then the program;
 * waitForWindow must succeed before anything uses the window it stores. Questions and orders to
 * the preloaded probe travel as files next to probePath(), so they need a launch with the probe.
 * The free functions find windows by title, and the scene checks poll pictures, since the program
 * draws in its own time.
 */
#include "running_program.h"

#include "artefacts.h"
#include "input.h"
#include "scene_probes.h"
#include "waiting.h"
#include "window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

// Process sends both output streams here, and output() reads them back, also for the words of a
// failed waitForWindow.
std::string outputPath() { return testFile(".log"); }
std::string probePath() { return testFile(".probe"); }

// Asks the probe for something by leaving the file MIRABUZ_PROBE<ending>.
void askProbeFor(const char* ending)
{
    // The file stays empty: the probe looks only at whether it exists.
    if (FILE* flag = std::fopen((probePath() + ending).c_str(), "w"))
        std::fclose(flag);
}

// What xrdb -merge leaves on the root window for "Xft.dpi: <dpi>", and
// what the desktops' settings daemons set there themselves.
void setDesktopDpi(Display* display, int dpi)
{
    // A resource line is a name, a colon, white space and a value, ended by a newline: 144 gives
    // "Xft.dpi:", a tab and "144".
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
    XSync(display, False);
}

// What xrdb -screen leaves on the screen's root window.
void setScreenResources(Display* display, const std::string& resources)
{
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "SCREEN_RESOURCES", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
    XSync(display, False);
}

} // namespace

Launch Launch::with(std::vector<std::string> options, std::vector<std::string> serverOptions)
{
    Launch launch;
    launch.options = std::move(options);
    launch.serverOptions = std::move(serverOptions);
    return launch;
}

RunningProgram::RunningProgram(const Launch& launch)
    : display(launch.screenWidth, launch.screenHeight, launch.serverOptions)
{
    // Must come before the window manager and the program start, as Xlib reads the root window's
    // resources when a client opens the display. At 96 nothing is set, so such a launch shows the
    // program a desktop without this resource.
    if (launch.desktopDpi != 96)
        setDesktopDpi(display.display(), launch.desktopDpi);
    if (!launch.screenResources.empty())
        setScreenResources(display.display(), launch.screenResources);
    if (!launch.windowManager.empty())
        windowManager = std::make_unique<WindowManager>(display, launch.windowManager);
    std::vector<std::string> argv = {launch.binary.empty() ? MIRABUZ_BINARY : launch.binary};
    argv.insert(argv.end(), launch.options.begin(), launch.options.end());
    if (launch.displayOption)
        argv.insert(argv.end(), {"-display", display.name()});
    const std::string displayVariable = launch.displayOption ? "" : display.name();
    std::optional<std::vector<std::string>> environment = launch.environment;
    if (launch.probe) {
        // A given environment replaces the inherited one, so the test's own is copied first;
        // otherwise the program would get little more than the two variables added below.
        if (!environment)
            environment = currentEnvironment();
        environment->push_back(std::string("LD_PRELOAD=") + PROGRAM_PROBE);
        environment->push_back("MIRABUZ_PROBE=" + probePath());
        // What an earlier program of the same test may have left asked.
        for (const char* ending : {".hold", ".held", ".unseen", ".cut", ".request"})
            std::remove((probePath() + ending).c_str());
    }
    program = std::make_unique<Process>(argv, displayVariable, outputPath(), environment ? &*environment : nullptr);
}

RunningProgram::ProbeReport RunningProgram::askProbe() const
{
    // The probe answers from within a buffer swap, so a program that has stopped drawing runs into
    // this limit too.
    const std::optional<ProbeReport> answer = probeReport(10);
    if (!answer || answer->heap < 0)
        throw std::runtime_error("the program's probe did not answer within 10 seconds");
    return *answer;
}

std::optional<RunningProgram::ProbeReport> RunningProgram::probeReport(double seconds) const
{
    const std::string report = probePath();
    // An earlier answer has to go before the question is asked, or the wait below would end at
    // once with old figures. The probe renames its finished answer into place, so a file that is
    // not empty is complete.
    std::remove(report.c_str());
    askProbeFor(".request");
    if (!waitUntil([&] { return !readFile(report).empty(); }, seconds)) {
        // Not left for a later frame to answer in another question's place.
        std::remove((report + ".request").c_str());
        return std::nullopt;
    }
    ProbeReport answer;
    std::istringstream fields(readFile(report));
    std::string name;
    // Names and values alternate, parted by white space, so the order of the lines does not
    // matter: from "frames 12" the name picks the field and the next read takes the 12.
    while (fields >> name)
        if (name == "heap")
            fields >> answer.heap;
        else if (name == "eventData")
            fields >> answer.eventData;
        else if (name == "locale")
            fields >> answer.locale;
        else if (name == "frames")
            fields >> answer.frames;
        else if (name == "pageFaults")
            fields >> answer.pageFaults;
        else if (name == "firstFrame")
            fields >> answer.firstFrame;
        else if (name == "mapped")
            fields >> answer.mapped;
        else if (name == "keys")
            fields >> answer.keys;
        else if (name == "messages")
            fields >> answer.messages;
    return answer;
}

// First of three steps: this is asked before the message is answered, heldAfterTheMessage() then
// confirms that the program has stopped, and goOn() releases it. Without the last step the program
// waits on.
void RunningProgram::holdAfterTheMessage() const { askProbeFor(".hold"); }

bool RunningProgram::heldAfterTheMessage() const
{
    // The probe writes this file just before it starts to wait, and removes it itself once
    // released.
    return waitUntil([&] { return access((probePath() + ".held").c_str(), F_OK) == 0; }, 10);
}

void RunningProgram::goOn() const { std::remove((probePath() + ".hold").c_str()); }

// Holds for every later message, not just the next, as the probe leaves the file in place.
void RunningProgram::answerMessagesUnseen() const { askProbeFor(".unseen"); }

// Takes effect in two steps: the next swap notes the connection, and the first write on it after
// that finds it shut.
void RunningProgram::cutTheConnectionAsItWrites() const { askProbeFor(".cut"); }

::testing::AssertionResult RunningProgram::waitForWindow(double seconds)
{
    // The assignment inside the condition keeps the window found for the other methods; it is 0
    // after a failure.
    if (waitUntil([&] { return (window = drawnProgramWindow(connection())) != 0; }, seconds))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "no window with a frame drawn within " << seconds << " s; ";
    // Zero seconds only asks for the status; -1 means the program has not ended.
    const int status = program->waitForExit(0);
    if (status == -1)
        failure << "the program runs";
    else
        failure << "the program ended with status " << status;
    failure << ", saying \"" << output() << "\"; windows on the screen:";
    for (const Window shown : clientWindows(connection())) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(connection(), shown, &attributes);
        const Geometry g = geometryOf(connection(), shown);
        failure << " \"" << utf8Property(connection(), shown, "_NET_WM_NAME") << "\" " << g.width << "x" << g.height
                << "+" << g.x << "+" << g.y << (attributes.map_state == IsViewable ? "" : " (not shown)");
    }
    // tryGrab rather than grab, which would throw here and lose the words gathered above.
    savePng(tryGrab(connection(), DefaultRootWindow(connection())), artefact("no-window"));
    return failure;
}

void RunningProgram::pointAt(int column, int row) const
{
    const Geometry g = geometry();
    // Turns a place in the window into one on the screen: with the window at 100, 50, the point
    // 20, 10 becomes 120, 60.
    movePointer(connection(), g.x + column, g.y + row);
}

std::string RunningProgram::output() const { return readFile(outputPath()); }

namespace {

// Searching backwards from position 0 can match only at the start, so this tests for a prefix.
bool isProgramTitle(const std::string& title) { return title.rfind("Q417", 0) == 0; }

} // namespace

Window programWindow(Display* display)
{
    // Takes the first match whether or not it has drawn anything, unlike drawnProgramWindow.
    for (Window window : clientWindows(display))
        if (isProgramTitle(utf8Property(display, window, "_NET_WM_NAME")))
            return window;
    return 0;
}

Window drawnProgramWindow(Display* display)
{
    const Window window = findWindow(display, isProgramTitle);
    if (!window)
        return 0;
    // One pixel that is not pure black counts as a drawn frame. A window that cannot be read gives
    // an empty picture and so counts as not drawn yet, which lets callers poll.
    for (const Rgb& p : tryGrab(display, window).pixels)
        if (p.r || p.g || p.b)
            return window;
    return 0;
}

Window messageWindow(Display* display)
{
    return findWindow(display, [](const std::string& name) { return name == "Mirabuz"; });
}

Window waitForMessage(Display* display, double seconds)
{
    Window message = 0;
    waitUntil([&] { return (message = messageWindow(display)) != 0; }, seconds);
    return message;
}

bool dismissMessage(Display* display, Window message, unsigned long key)
{
    // The server sends key events to the window with the focus, so the message gets it explicitly,
    // whatever the window manager does.
    XSetInputFocus(display, message, RevertToPointerRoot, CurrentTime);
    tapKey(display, key);
    // Waits until no message is left at all, so a second one that follows at once makes this
    // false.
    return waitUntil([&] { return messageWindow(display) == 0; }, 10);
}

::testing::AssertionResult showsScene(const RunningProgram& running, const Camera& camera)
{
    Probes probes;
    Picture picture;
    const bool matched = waitUntil(
        [&] {
            picture = running.picture();
            probes = probeStaticScene(picture, camera);
            // Points outside the picture are not counted, so a tiny or empty picture could have no
            // failures for want of probes; at least five must have been checked.
            return probes.failures.empty() && probes.checked >= 5;
        },
        5);
    if (matched)
        return ::testing::AssertionSuccess();
    savePng(picture, artefact("mismatch"));
    auto failure = ::testing::AssertionFailure() << probes.checked << " probes, failing:";
    for (const std::string& f : probes.failures)
        failure << " " << f;
    return failure;
}

::testing::AssertionResult teapotStaysInTheMiddle(const RunningProgram& running)
{
    const auto inTheMiddle = [](const Picture& picture) {
        // The radius grows with the window: 32 pixels at a width of 640.
        return findNear(picture, picture.width / 2.0, picture.height / 2.0, picture.width / 20, teapotColour, 40);
    };
    // The program may take a moment to resume after a message.
    waitUntil([&] { return inTheMiddle(running.picture()); }, 5);
    // A single match could be a teapot just passing through, so five pictures, a tenth of a second
    // apart, must all show it.
    for (int i = 0; i < 5; ++i) {
        const Picture picture = running.picture();
        if (!inTheMiddle(picture)) {
            savePng(picture, artefact("not-chasing"));
            return ::testing::AssertionFailure() << "no teapot in the middle of picture " << i;
        }
        sleepFor(0.1);
    }
    return ::testing::AssertionSuccess();
}

void expectMiddleClicksAimAtTheCorners(const RunningProgram& running)
{
    // The first and the last pixel of a 640 by 480 window.
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{639, 479}}) {
        running.pointAt(column, row);
        clickButton(running.connection(), 2);
        EXPECT_TRUE(showsScene(running, aimedCamera(column, row))) << "aimed at " << column << ", " << row;
    }
}

void expectMiddleClicksAimAsAt100Percent(const RunningProgram& running, int dpi)
{
    // The place at 100 % is the physical one times 96 / dpi, rounded down: 959 at 144 dpi is 639.3
    // and 1279 at 192 dpi is 639.5, both 639. Any dpi other than these two uses the unscaled list.
    struct Aim {
        int physicalColumn, physicalRow; // where the pointer is, at `dpi`
        int column, row;                 // the same place at 100 %
    };
    // A unit every 35 pixels at 100 %: 53 pixels at 150 % are 35.3 at 100 %,
    // 71 at 200 % are 35.5, a unit past 52 and 69.
    const std::vector<Aim> aims =
        dpi == 144   ? std::vector<Aim>{{0, 0, 0, 0}, {53, 52, 35, 34}, {480, 360, 320, 240}, {959, 719, 639, 479}}
        : dpi == 192 ? std::vector<Aim>{{0, 0, 0, 0}, {71, 69, 35, 34}, {640, 480, 320, 240}, {1279, 959, 639, 479}}
                     : std::vector<Aim>{{0, 0, 0, 0}, {35, 34, 35, 34}, {320, 240, 320, 240}, {639, 479, 639, 479}};
    for (const Aim& aim : aims) {
        running.pointAt(aim.physicalColumn, aim.physicalRow);
        clickButton(running.connection(), 2);
        EXPECT_TRUE(showsScene(running, aimedCamera(aim.column, aim.row)))
            << "clicked at " << aim.physicalColumn << ", " << aim.physicalRow << " of the window at " << dpi
            << " dpi, which is " << aim.column << ", " << aim.row << " at 100 %";
    }
}
