// The real mirabuz binary running on a private Xvfb, found and watched from
// the outside as a user's desktop would see it.
#pragma once

#include "xsession.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would clash with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

struct Launch {
    std::vector<std::string> options;       // the program's command line
    std::vector<std::string> serverOptions; // for Xvfb
    std::string binary = MIRABUZ_BINARY;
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

    static Launch with(std::vector<std::string> options, std::vector<std::string> serverOptions = {})
    {
        Launch launch;
        launch.options = std::move(options);
        launch.serverOptions = std::move(serverOptions);
        return launch;
    }
};

class RunningProgram {
public:
    explicit RunningProgram(const Launch& launch = {}) : display(1280, 1024, launch.serverOptions)
    {
        if (!launch.windowManager.empty())
            windowManager = std::make_unique<WindowManager>(display, launch.windowManager);
        std::vector<std::string> argv = {launch.binary};
        argv.insert(argv.end(), launch.options.begin(), launch.options.end());
        if (launch.displayOption)
            argv.insert(argv.end(), {"-display", display.name()});
        const std::string displayVariable = launch.displayOption ? "" : display.name();
        std::optional<std::vector<std::string>> environment = launch.environment;
        if (launch.probe) {
            if (!environment)
                environment = currentEnvironment();
            environment->push_back(std::string("LD_PRELOAD=") + PROGRAM_PROBE);
            environment->push_back("MIRABUZ_PROBE=" + probePath());
        }
        program = std::make_unique<Process>(argv, displayVariable, outputPath(), environment ? &*environment : nullptr);
    }

    // What the preloaded probe reads inside the program at its next frame.
    struct ProbeReport {
        long heap = -1;      // bytes of heap in use
        long eventData = -1; // X input events whose data was claimed and never freed
        std::string locale;  // LC_ALL, as setlocale names it
    };
    ProbeReport askProbe() const
    {
        const std::string report = probePath();
        std::remove(report.c_str());
        if (FILE* request = std::fopen((report + ".request").c_str(), "w"))
            std::fclose(request);
        ProbeReport answer;
        waitUntil([&] { return !readFile(report).empty(); }, 10);
        std::istringstream fields(readFile(report));
        std::string name;
        while (fields >> name)
            if (name == "heap")
                fields >> answer.heap;
            else if (name == "eventData")
                fields >> answer.eventData;
            else if (name == "locale")
                fields >> answer.locale;
        if (answer.heap < 0)
            throw std::runtime_error("the program's probe did not answer within 10 seconds");
        return answer;
    }

    // Waits for the main window and its first frame.
    bool waitForWindow(double seconds = 20)
    {
        return waitUntil([&] { return (window = drawnProgramWindow(display.display())) != 0; }, seconds);
    }

    Display* x() const { return display.display(); }
    Picture picture() const { return grab(display.display(), window); }
    Geometry geometry() const { return geometryOf(display.display(), window); }

    // Moves the pointer to a point of the window and gives the program a
    // moment to handle whatever input follows.
    void pointAt(int column, int row) const
    {
        const Geometry g = geometry();
        movePointer(display.display(), g.x + column, g.y + row);
    }

    // What the program printed.
    std::string output() const { return readFile(outputPath()); }

    static std::string readFile(const std::string& path)
    {
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }

    // Where the current test keeps a file it makes, such as a screenshot.
    static std::string artefact(const std::string& name, const std::string& extension = ".png")
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(ARTEFACT_DIR) + "/" + fileName(test->name()) + "-" + name + extension;
    }

    VirtualDisplay display;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<Process> program;
    Window window = 0;

private:
    // Parameterised tests are named "Suite/Test/0": one file name of it.
    static std::string fileName(std::string name)
    {
        for (char& c : name)
            if (c == '/')
                c = '-';
        return name;
    }
    static std::string testFile(const char* extension)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(ARTEFACT_DIR) + "/" + fileName(std::string(test->test_suite_name()) + "." + test->name()) +
               extension;
    }
    static std::string outputPath() { return testFile(".log"); }
    static std::string probePath() { return testFile(".probe"); }
    static std::vector<std::string> currentEnvironment()
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            variables.emplace_back(*variable);
        return variables;
    }
};

// For readable failures of geometry comparisons.
inline void PrintTo(const Geometry& g, std::ostream* out)
{
    *out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

inline Picture screen(Display* display) { return grab(display, DefaultRootWindow(display)); }

// GLUT's pop-up menu, while it is open: mapped and on the screen. (Wine 10
// leaves a closed menu's X window mapped; our freeglut moves it off the
// screen.)
inline Window openMenu(Display* display)
{
    for (Window window : topLevelWindows(display)) {
        if (textProperty(display, window, "WM_NAME") != "freeglut menu")
            continue;
        const Geometry g = geometryOf(display, window);
        if (g.x + g.width > 0 && g.y + g.height > 0 && g.x < DisplayWidth(display, DefaultScreen(display)) &&
            g.y < DisplayHeight(display, DefaultScreen(display)))
            return window;
    }
    return 0;
}

// The chase switch's message, while it is up.
inline Window messageWindow(Display* display)
{
    return findWindow(display, [](const std::string& name) { return name == "Mirabuz"; });
}

// Whether the window asks the X server to keep what covers it (backing
// store), which costs the server work on every frame.
inline bool keepsCoveredContents(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.backing_store != NotUseful;
}

// The window that `window` belongs to (WM_TRANSIENT_FOR), 0 if none.
inline Window transientFor(Display* display, Window window)
{
    Window owner = 0;
    return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

// Focuses the message and presses `key` (Return or Escape) to dismiss it;
// there is no window manager to give it focus.
inline bool dismissMessage(Display* display, Window message, unsigned long key = XK_Return)
{
    XSetInputFocus(display, message, RevertToPointerRoot, CurrentTime);
    tapKey(display, key);
    return waitUntil([&] { return messageWindow(display) == 0; }, 10);
}

// Presses the right button at (column, row) of the window and returns the
// menu that opens, or 0 if none opened within `patience` seconds. The button
// stays down.
inline Window openMenuAt(const RunningProgram& running, int column, int row, double patience)
{
    running.pointAt(column, row);
    pressButton(running.x(), 3);
    Window menu = 0;
    waitUntil([&] { return (menu = openMenu(running.x())) != 0; }, patience);
    return menu;
}

// The colour most of the picture has.
inline Rgb mostCommonColour(const Picture& picture)
{
    std::map<long, int> counts;
    for (const Rgb& p : picture.pixels)
        ++counts[(long(p.r) << 16) | (p.g << 8) | p.b];
    long most = 0;
    for (const auto& [colour, count] : counts)
        if (count > counts[most])
            most = colour;
    return {int(most >> 16), int((most >> 8) & 0xFF), int(most & 0xFF)};
}

// The letters of the menu's label as its picture shows them: runs of columns
// with ink (whatever differs much from the menu's own background), split
// into words at wider gaps; for each letter the highest row its ink reaches.
// The menu's bevelled edge, two pixels wide, is left out.
inline std::vector<std::vector<int>> labelLetterTops(const Picture& menu)
{
    constexpr int edge = 2;
    const Rgb paper = mostCommonColour(menu);
    const auto inkTop = [&](int column) {
        for (int row = edge; row < menu.height - edge; ++row)
            if (!similar(menu.at(column, row), paper, 100))
                return row;
        return -1;
    };
    std::vector<std::vector<int>> words;
    int gap = 99;
    for (int column = edge; column < menu.width - edge;) {
        if (inkTop(column) < 0) {
            ++gap;
            ++column;
            continue;
        }
        if (gap >= 4 || words.empty())
            words.emplace_back();
        int top = menu.height;
        for (; column < menu.width - edge && inkTop(column) >= 0; ++column)
            top = std::min(top, inkTop(column));
        words.back().push_back(top);
        gap = 0;
    }
    return words;
}

// Whether the menu shows "konvičky zákeřné" with its carons: the "č" reaches
// above the "o" before it, the "ř" above the "e", where a "c" and an "r"
// would not.
inline ::testing::AssertionResult showsTheCarons(const Picture& menu)
{
    const std::vector<std::vector<int>> words = labelLetterTops(menu);
    std::string letters;
    for (const std::vector<int>& word : words)
        letters += std::to_string(word.size()) + " ";
    if (words.size() != 3 || words[1].size() != 8 || words[2].size() != 7) {
        auto failure = ::testing::AssertionFailure();
        failure << "cannot read the label: letters per word " << letters << "(expected 17 8 7)";
        return failure;
    }
    if (words[1][5] >= words[1][1])
        return ::testing::AssertionFailure() << "the c of konvičky has no caron";
    if (words[2][4] >= words[2][3])
        return ::testing::AssertionFailure() << "the r of zákeřné has no caron";
    return ::testing::AssertionSuccess();
}

// Opens the menu with a right press at (column, row) of the window, chooses
// its entry by dragging onto it and releasing, and returns the message this
// brings up (0 if none came). It waits up to `patience` seconds for the menu
// and as long again for the message. Given an `artefact`, it also checks
// that the menu shows its label with every letter, that the entry lights
// up while the pointer is dragged onto it, and saves a screenshot.
inline Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& artefact = "",
                               double patience = 10)
{
    Display* x = running.x();
    const Window menu = openMenuAt(running, column, row, patience);
    if (!menu) {
        releaseButton(x, 3);
        return 0;
    }
    const Geometry entry = geometryOf(x, menu);
    Rgb paper{};
    if (!artefact.empty()) {
        // The menu opens with the pointer on its edge, off the entry: the
        // label in its plain colours, dark on light grey.
        Picture plain;
        const auto drawn = [&] {
            plain = grab(x, menu);
            paper = mostCommonColour(plain);
            return paper.r == paper.g && paper.g == paper.b && paper.r > 150;
        };
        EXPECT_TRUE(waitUntil(drawn, 3)) << "the menu shows its label";
        EXPECT_TRUE(showsTheCarons(plain));
    }
    movePointer(x, entry.x + entry.width / 2, entry.y + entry.height / 2);
    if (!artefact.empty()) {
        EXPECT_TRUE(waitUntil([&] { return !similar(mostCommonColour(grab(x, menu)), paper, 10); }, 3))
            << "the entry lights up while the pointer is dragged onto it";
        savePng(screen(x), RunningProgram::artefact(artefact));
    }
    releaseButton(x, 3);
    Window message = 0;
    waitUntil([&] { return (message = messageWindow(x)) != 0; }, patience);
    return message;
}

// Waits for the picture to satisfy the probes of `camera`, which it does once
// the program has handled the input that changed its view.
inline ::testing::AssertionResult showsScene(const RunningProgram& running, const Camera& camera)
{
    Probes probes;
    Picture picture;
    const bool matched = waitUntil(
        [&] {
            picture = running.picture();
            probes = probeStaticScene(picture, camera);
            return probes.failures.empty() && probes.checked >= 5;
        },
        5);
    if (matched)
        return ::testing::AssertionSuccess();
    savePng(picture, RunningProgram::artefact("mismatch"));
    auto failure = ::testing::AssertionFailure() << probes.checked << " probes, failing:";
    for (const std::string& f : probes.failures)
        failure << " " << f;
    return failure;
}

// In the chase view the camera follows the teapot one frame behind, so the
// teapot stays near the middle of the window.
inline ::testing::AssertionResult teapotStaysInTheMiddle(const RunningProgram& running)
{
    const auto inTheMiddle = [](const Picture& picture) {
        return findNear(picture, picture.width / 2.0, picture.height / 2.0, picture.width / 20, teapotColour, 40);
    };
    // The program may take a moment to resume after a message.
    waitUntil([&] { return inTheMiddle(running.picture()); }, 5);
    for (int i = 0; i < 5; ++i) {
        const Picture picture = running.picture();
        if (!inTheMiddle(picture)) {
            savePng(picture, RunningProgram::artefact("not-chasing"));
            return ::testing::AssertionFailure() << "no teapot in the middle of picture " << i;
        }
        sleepFor(0.1);
    }
    return ::testing::AssertionSuccess();
}

// Middle clicks at the window's top left and bottom right corners aim the
// camera at the points those window coordinates stand for.
inline void expectMiddleClicksAimAtTheCorners(const RunningProgram& running)
{
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{639, 479}}) {
        running.pointAt(column, row);
        clickButton(running.x(), 2);
        EXPECT_TRUE(showsScene(running, aimedCamera(column, row))) << "aimed at " << column << ", " << row;
    }
}
