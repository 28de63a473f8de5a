// Whatever a person or the window system throws at the real program: command
// lines, a long run of random input, and a memory check under the sanitizers.
#include "artefacts.h"
#include "camera.h"
#include "frame_counter.h"
#include "glut_menu.h"
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "running_program.h"
#include "virtual_display.h"
#include "waiting.h"
#include "window_tree.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>

namespace {

// A command line and what GLUT makes of it.
struct CommandLine {
    const char* name; // of the test: Robustness/CommandLine.GoesToGlutUnchanged/<name>
    std::vector<std::string> options;
    bool runs;           // still running with its window after a few seconds
    std::string message; // expected in what it prints; empty: it prints nothing
    std::optional<Geometry> geometry = std::nullopt;
};

void PrintTo(const CommandLine& line, std::ostream* out)
{
    *out << "mirabuz";
    for (const std::string& option : line.options)
        *out << " " << option;
}

class CommandLines : public ::testing::TestWithParam<CommandLine> {};

TEST_P(CommandLines, GoToGlutUnchanged)
{
    const CommandLine& line = GetParam();
    RunningProgram running(Launch::with(line.options));
    Window window = 0;
    waitUntil([&] { return (window = programWindow(running.connection())) != 0 || !running.program->running(); }, 10);
    sleepFor(2);
    if (line.runs) {
        EXPECT_NE(window, 0u);
        EXPECT_TRUE(running.program->running());
    } else {
        const int status = running.program->waitForExit(10);
        EXPECT_GT(status, 0);
        EXPECT_LT(status, 128) << "ended by a signal";
    }
    if (line.message.empty())
        EXPECT_EQ(running.output(), "");
    else
        EXPECT_NE(running.output().find(line.message), std::string::npos) << running.output();

    if (line.geometry) {
        EXPECT_EQ(geometryOf(running.connection(), window), *line.geometry);
    }
    if (line.options[0] == "-iconic") {
        XWMHints* hints = XGetWMHints(running.connection(), window);
        ASSERT_NE(hints, nullptr);
        EXPECT_EQ(hints->initial_state, IconicState);
        XFree(hints);
    }
}

// On the 1280 x 1024 screen, a window of 640 x 480 unless said otherwise.
// Each line is a test of its own, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(
    Robustness, CommandLines,
    ::testing::Values(
        CommandLine{"SizeAndPosition", {"-geometry", "320x240+50+60"}, true, "", Geometry{50, 60, 320, 240}},
        CommandLine{"PositionOnly", {"-geometry", "+50+60"}, true, "", Geometry{50, 60, 640, 480}},
        CommandLine{"BottomRightCorner", {"-geometry", "-0-0"}, true, "", Geometry{640, 544, 640, 480}},
        CommandLine{"SizeOnly", {"-geometry", "320x240"}, true, "", Geometry{0, 0, 320, 240}},
        CommandLine{"Iconic", {"-iconic"}, true, ""}, CommandLine{"Sync", {"-sync"}, true, ""},
        CommandLine{"Direct", {"-direct"}, true, ""},
        // Indirect GLX is off in current X servers unless asked for; with it
        // on, see the next test.
        CommandLine{"Indirect", {"-indirect"}, false, "Unable to create OpenGL"},
        // With -gldebug freeglut reports every GL error after each frame.
        CommandLine{"GlDebug", {"-gldebug"}, true, ""},
        CommandLine{"UnreachableDisplay", {"-display", "nowhere:0"}, false, "failed to open display 'nowhere:0'"},
        CommandLine{"GeometryWithoutItsValue",
                    {"-geometry"},
                    false,
                    "-geometry parameter must be followed by window geometry settings"},
        CommandLine{"UnknownArguments", {"--verbose", "extra", "-x", "--", "-"}, true, ""}),
    [](const ::testing::TestParamInfo<CommandLine>& line) { return std::string(line.param.name); });

// What an X server started with `options` makes of the least a client can
// do with indirect GLX: the reference client's exit status (0 served, 2
// refused, 3 no renderer behind the context), or -1 if the server died.
// Debian 12's Xvfb takes indirect contexts but has no renderer for them;
// Debian 13's (X.Org 21.1.16 with Mesa 25) crashes in the first indirect
// glXMakeCurrent of any client.
int indirectGlxOn(const std::vector<std::string>& options)
{
    VirtualDisplay server(1280, 1024, options, false);
    Process client({INDIRECT_GLX_CLIENT}, server.name(), "/dev/null");
    int status = client.waitForExit(10);
    sleepFor(0.5);
    const bool survived = server.serverRunning();
    // Now and then (measured: 2 of 400 fresh servers) Mesa's client takes a
    // context with no renderer behind it for one with a great many texture
    // units, and in glXMakeCurrent sets up their arrays while the server
    // waits idle, until the memory runs out (14.6 GB, 27 s): the
    // no-renderer server still, seen from the client, which is ended here
    // before it takes the machine's memory.
    const bool settingUp = status == -1 && survived;
    if (settingUp) {
        client.stop();
        status = 3;
    }
    std::cout << "the reference client of indirect GLX "
              << (settingUp ? "was still making its context current after 10 s"
                            : "ended with status " + std::to_string(status))
              << "; the X server " << (survived ? "still runs" : "is gone") << std::endl;
    return survived ? status : -1;
}

TEST(Robustness, IndirectRenderingDrawsWhereTheServerServesItAndEndsPlainlyWhereItCannot)
{
    const std::vector<std::string> indirectGlx = {"+iglx"};
    const int reference = indirectGlxOn(indirectGlx);
    if (reference == 0) {
        RunningProgram running(Launch::with({"-indirect"}, indirectGlx));
        ASSERT_TRUE(running.waitForWindow());
        EXPECT_TRUE(showsScene(running, standardCamera()));
        EXPECT_EQ(running.output(), "");
        return;
    }
    ASSERT_TRUE(reference == 3 || reference == -1) << "the server refused indirect GLX although asked to allow it";
    // The server keeps no connection of the test's, since it may go down
    // under the program as under the reference client; the program must
    // then neither hang nor crash with it, and say what happened.
    VirtualDisplay server(1280, 1024, indirectGlx, false);
    const std::string log = artefact("output", ".log");
    Process program({MIRABUZ_BINARY, "-indirect"}, server.name(), log);
    EXPECT_EQ(program.waitForExit(10), 1) << readFile(log);
    const std::string expected = reference == 3 ? "mirabuz: the window's OpenGL context has no renderer"
                                                : "mirabuz: lost the X display " + server.name();
    EXPECT_NE(readFile(log).find(expected), std::string::npos) << readFile(log);
    EXPECT_EQ(server.serverRunning(), reference == 3);
}

// Drives the program with random real input, dismissing whatever messages
// the menu brings up along the way.
class RandomInput {
public:
    RandomInput(const RunningProgram& running, unsigned seed) : running_(running), random_(seed) {}

    void run(int events)
    {
        while (sent < events) {
            const int pick = between(0, 99);
            if (pick < 35)
                movePointerSomewhere();
            else if (pick < 60)
                tapSomeKey();
            else if (pick < 90)
                pressOrReleaseSomeButton();
            else if (pick < 97)
                resizeWindow();
            else
                useMenu(between(0, 1) == 1);
            if (sent / 50 != (sent - 1) / 50)
                dismissMessages();
        }
    }

    // Leaves no button held, no menu open and no message up.
    void settle()
    {
        releaseHeldButtons();
        for (int i = 0; i < 3; ++i) {
            dismissMessages();
            if (const Window menu = openMenu(x())) {
                const Geometry g = geometryOf(x(), menu);
                movePointer(x(), g.x + g.width + 20, g.y + g.height + 20);
                clickButton(x(), 1);
                waitUntil([&] { return openMenu(x()) == 0; }, 2);
            }
            sleepFor(0.5);
        }
    }

    int sent = 0;
    int resizes = 0, menus = 0, messages = 0;

private:
    Display* x() const { return running_.connection(); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void movePointerSomewhere()
    {
        // Inside the window and around it, up to 100 pixels outside.
        const Geometry g = running_.geometry();
        const int column = std::clamp(g.x + between(-100, g.width + 100), 0, 1279);
        const int row = std::clamp(g.y + between(-100, g.height + 100), 0, 1023);
        movePointer(x(), column, row);
        ++sent;
    }

    void tapSomeKey()
    {
        static const unsigned long keys[] = {XK_a,         XK_q,      XK_z,     XK_0,         XK_9,       XK_space,
                                             XK_Return,    XK_Tab,    XK_F1,    XK_F12,       XK_Left,    XK_Up,
                                             XK_Page_Down, XK_Delete, XK_Home,  XK_Insert,    XK_Shift_L, XK_Control_L,
                                             XK_Alt_L,     XK_comma,  XK_minus, XK_BackSpace, XK_KP_Enter};
        tapKey(x(), keys[between(0, int(std::size(keys)) - 1)]);
        sent += 2;
    }

    void pressOrReleaseSomeButton()
    {
        const int button = between(1, 5);
        held_[button] = between(0, 1) == 1;
        if (held_[button])
            pressButton(x(), button);
        else
            releaseButton(x(), button);
        ++sent;
    }

    void resizeWindow()
    {
        XResizeWindow(x(), running_.window, unsigned(between(1, 2000)), unsigned(between(1, 1500)));
        XSync(x(), False);
        ++sent;
        ++resizes;
    }

    void useMenu(bool choose)
    {
        dismissMessages();
        if (openMenu(x()))
            return;
        // Like a person, let go of the other buttons first: a right press
        // while the right button is still down sends nothing, and waiting for
        // a menu that cannot come is what would make this run long.
        releaseHeldButtons();
        const Geometry g = running_.geometry();
        const int column = between(0, std::max(0, std::min(g.width, 1280 - g.x) - 1));
        const int row = between(0, std::max(0, std::min(g.height, 1024 - g.y) - 1));
        ++menus;
        if (choose) {
            // A message that comes later is dismissed with the others.
            const Window message = chooseChaseEntry(running_, column, row, "", menuPatience);
            sent += 3;
            if (message && dismissMessage(x(), message))
                ++messages;
            return;
        }
        openMenuAt(running_, column, row, menuPatience);
        movePointer(x(), 0, 0);
        releaseButton(x(), 3);
        sent += 3;
    }

    void releaseHeldButtons()
    {
        for (int button = 1; button <= 5; ++button)
            if (held_[button]) {
                releaseButton(x(), button);
                held_[button] = false;
                ++sent;
            }
    }

    void dismissMessages()
    {
        for (Window message; (message = messageWindow(x())) != 0;)
            if (dismissMessage(x(), message))
                ++messages;
    }

    // Seconds to wait for a menu or a message. The program answers within a
    // few frames; one that never comes costs no more than this.
    static constexpr double menuPatience = 1;

    const RunningProgram& running_;
    std::mt19937 random_;
    bool held_[6] = {}; // buttons 1 to 5 held down by the random input
};

TEST(Robustness, SurvivesTwentyThousandRandomInputEvents)
{
    const char* replay = std::getenv("MIRABUZ_FUZZ_SEED");
    const unsigned seed = replay ? unsigned(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
    std::cout << "random input seed " << seed << " (replay with MIRABUZ_FUZZ_SEED=" << seed << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    Launch launch;
    launch.probe = true;
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow());
    RandomInput input(running, seed);
    // What the program holds at the standard size, after the first half of
    // the input (once the caches of menus, messages and sizes are filled)
    // and after the second: input must cost nothing that stays. The heap in
    // use differs a little from frame to frame; the least of a few counts.
    const auto holdingsAtStandardSize = [&] {
        input.settle();
        XResizeWindow(running.connection(), running.window, 640, 480);
        XSync(running.connection(), False);
        EXPECT_TRUE(waitUntil([&] { return running.picture().width == 640; }, 10));
        FrameCounter(running.connection(), running.window).waitForFrames(10, 20);
        RunningProgram::ProbeReport least = running.askProbe();
        for (int i = 0; i < 4; ++i)
            least.heap = std::min(least.heap, running.askProbe().heap);
        return least;
    };
    input.run(10000);
    const RunningProgram::ProbeReport half = holdingsAtStandardSize();
    input.run(20000);
    const RunningProgram::ProbeReport end = holdingsAtStandardSize();
    std::cout << input.sent << " events, " << input.resizes << " resizes, " << input.menus << " menus opened, "
              << input.messages << " messages dismissed; heap in use " << half.heap << " bytes after 10000 events, "
              << end.heap << " after " << input.sent << std::endl;
    EXPECT_EQ(end.eventData, 0) << "input events whose data was never freed";
    // The GL driver's and GTK's caches still grow now and then by up to a
    // couple of megabytes, as new sizes and states come up, and stay bounded;
    // a leak of a few hundred bytes per event, or of a frame's buffer per
    // resize, would go past this.
    EXPECT_LT(end.heap - half.heap, 4 << 20) << "the heap grew with the input";

    ASSERT_TRUE(running.program->running());
    const Picture before = running.picture();
    if (!waitUntil([&] { return countDifferences(before, running.picture()) > 100; }, 10)) {
        savePng(screen(running.connection()), artefact("not-drawing"));
        ADD_FAILURE() << "the picture stopped changing; message up: " << (messageWindow(running.connection()) != 0)
                      << ", menu open: " << (openMenu(running.connection()) != 0);
    }
    running.pointAt(320, 240);
    tapKey(running.connection(), XK_Escape);
    if (running.program->waitForExit(20) == -1) {
        // Whether it took the Escape and is stuck on its way out, or never
        // took it.
        const std::string threads = running.program->threads();
        const Picture stuck = running.picture();
        const bool drawing = waitUntil([&] { return countDifferences(stuck, running.picture()) > 100; }, 5);
        ADD_FAILURE() << "not ended 20 s after Escape; it " << (drawing ? "still draws" : "no longer draws")
                      << ", message up: " << (messageWindow(running.connection()) != 0) << ", its threads: " << threads;
        return;
    }
    EXPECT_EQ(running.program->waitForExit(0), 0);
}

TEST(Robustness, SanitizersFindNothingWhileAimingAndChasing)
{
    // AddressSanitizer and UndefinedBehaviorSanitizer report to the program's
    // output and end it with a non-zero status. Leak checking is off here: the
    // program allocates nothing itself (the sanitized unit tests check its
    // code for leaks), and what the GL driver keeps until exit is reported
    // from a driver already unloaded, which no suppression can name.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
    Launch launch;
    launch.binary = MIRABUZ_SANITIZED_BINARY;
    RunningProgram running(launch);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        unsetenv(name);
    ASSERT_TRUE(running.waitForWindow(60));

    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Every picture that differs from the one before is at least one frame.
    int frames = 0;
    Picture last = running.picture();
    const auto countFramesUpTo = [&](int target) {
        EXPECT_TRUE(waitUntil(
            [&] {
                Picture next = running.picture();
                frames += countDifferences(last, next) > 0;
                last = std::move(next);
                return frames >= target;
            },
            120))
            << "stuck after " << frames << " frames";
        if (frames < target)
            savePng(screen(running.connection()), artefact("stuck"));
    };
    countFramesUpTo(100);
    // Aimed at the middle of the scene from lower down, where the teapot
    // stays in sight and keeps the picture changing.
    running.pointAt(350, 350);
    clickButton(running.connection(), 2);
    countFramesUpTo(200);
    for (int toggle = 0; toggle < 2; ++toggle) {
        const Window message = chooseChaseEntry(running, 300, 200);
        ASSERT_NE(message, 0u);
        ASSERT_TRUE(dismissMessage(running.connection(), message));
        countFramesUpTo(frames + 100);
    }
    std::cout << "at least " << frames << " frames checked in " << seconds() << " s" << std::endl;

    running.pointAt(320, 240);
    tapKey(running.connection(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(60), 0);
    const std::string output = running.output();
    for (const char* report : {"AddressSanitizer", "runtime error"})
        EXPECT_EQ(output.find(report), std::string::npos) << output;
}

} // namespace
