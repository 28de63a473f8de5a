// The real program on a private Xvfb, driven with real input (XTest).
#include "artefacts.h"
#include "camera.h"
#include "frame_counter.h"
#include "glut_menu.h"
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "running_program.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/keysym.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>
#include <unistd.h>

namespace {

const std::string title = "Q417 - Zápočet, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL;

TEST(EndToEnd, WindowIs640By480AtTheOriginWithTheExactTitle)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    EXPECT_EQ(running.geometry(), (Geometry{0, 0, 640, 480}));
    EXPECT_EQ(utf8Property(running.connection(), running.window, "_NET_WM_NAME"), title);
    EXPECT_EQ(utf8Property(running.connection(), running.window, "_NET_WM_ICON_NAME"), title);
    // Window managers that read only WM_NAME decode it to the same text.
    EXPECT_EQ(textProperty(running.connection(), running.window, "WM_NAME"), title);
    EXPECT_EQ(textProperty(running.connection(), running.window, "WM_ICON_NAME"), title);
    EXPECT_TRUE(showsScene(running, standardCamera()));
    savePng(running.picture(), artefact("standard"));
}

TEST(EndToEnd, WindowTellsTheDesktopWhoItIs)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    Display* x = running.connection();
    // The class the desktop entry names in StartupWMClass.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x, running.window, &hint));
    EXPECT_STREQ(hint.res_name, "mirabuz");
    EXPECT_STREQ(hint.res_class, "Mirabuz");
    XFree(hint.res_name);
    XFree(hint.res_class);

    const std::vector<unsigned long> pid = listProperty(x, running.window, "_NET_WM_PID", XA_CARDINAL, 1);
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_EQ(pid[0], static_cast<unsigned long>(running.program->pid()));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(textProperty(x, running.window, "WM_CLIENT_MACHINE"), host);

    // The icon, drawn from packaging/mirabuz.svg: the square's red corner
    // bottom left, its blue corner top right.
    EXPECT_EQ(iconSizes(x, running.window), "32x32 64x64");
    const Picture icon = iconPicture(x, running.window, 32);
    ASSERT_EQ(icon.width, 32);
    EXPECT_TRUE(similar(icon.at(3, 28), {218, 36, 10}, 40));
    EXPECT_TRUE(similar(icon.at(27, 5), {13, 101, 166}, 40));
}

TEST(EndToEnd, PictureKeepsChangingWithoutInput)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    // Counted in frames, not in time: a loaded machine may draw none for a
    // while. Two pictures a few frames apart differ, unless they happen to
    // be a whole tour (286 frames) apart, so a coincidence only costs
    // another look; a picture that never changes fails.
    FrameCounter frames(running.connection(), running.window);
    Picture previous = running.picture();
    int changes = 0;
    int looks = 0;
    for (; changes < 4 && looks < 20; ++looks) {
        ASSERT_EQ(frames.waitForFrames(3, 30), 3) << "the window is redrawn without input";
        const Picture next = running.picture();
        changes += countDifferences(previous, next) > 100;
        previous = next;
    }
    EXPECT_EQ(changes, 4) << "the teapot moved between only " << changes << " of " << looks
                          << " pictures taken three frames or more apart";
}

// Mesa's software renderer allocates and frees blocks of 64 KiB every frame;
// given back to the system each time, they would be faulted in again in the
// next frame (a hundred page faults and more), until glibc raises its own
// limit after some 3,100 frames. The program keeps its heap between frames,
// so from its first frames on a frame takes next to none.
TEST(EndToEnd, DrawsFrameAfterFrameWithoutPageFaults)
{
    Launch launch;
    launch.probe = true;
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow());
    FrameCounter frames(running.connection(), running.window);
    ASSERT_EQ(frames.waitForFrames(5, 30), 5) << "settled in";
    const RunningProgram::ProbeReport before = running.askProbe();
    ASSERT_EQ(frames.waitForFrames(40, 60), 40);
    const RunningProgram::ProbeReport after = running.askProbe();
    ASSERT_GE(after.frames - before.frames, 40);
    ASSERT_LT(after.frames, 3000) << "measured in the frames where the heap setting counts";
    const double perFrame = double(after.pageFaults - before.pageFaults) / double(after.frames - before.frames);
    std::cout << "page faults per frame: " << perFrame << " over " << after.frames - before.frames << " frames"
              << std::endl;
    EXPECT_LT(perFrame, 10);
}

TEST(EndToEnd, MiddleClickAimsTheCameraAndResizingRestoresTheStandardView)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    ASSERT_TRUE(showsScene(running, standardCamera()));

    expectMiddleClicksAimAtTheCorners(running);

    XResizeWindow(running.connection(), running.window, 400, 300);
    XSync(running.connection(), False);
    ASSERT_TRUE(waitUntil([&] { return running.picture().width == 400; }, 5));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST(EndToEnd, OtherButtonsAndKeysChangeNothing)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    running.pointAt(35, 35);
    clickButton(running.connection(), 2);
    ASSERT_TRUE(showsScene(running, aimedCamera(35, 35)));

    running.pointAt(300, 200);
    for (int button : {1, 4, 5})
        clickButton(running.connection(), button);
    for (unsigned long key :
         {XK_a, XK_q, XK_space, XK_Return, XK_Tab, XK_BackSpace, XK_Delete, XK_F1, XK_Left, XK_Shift_L, XK_0})
        tapKey(running.connection(), key);
    sleepFor(0.5);
    EXPECT_TRUE(running.program->running());
    EXPECT_TRUE(showsScene(running, aimedCamera(35, 35))) << "the aimed view stays";
}

TEST(EndToEnd, EscapeEndsTheProgramWithStatusZero)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    running.pointAt(320, 240);
    tapKey(running.connection(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(10), 0);
}

TEST(EndToEnd, GeometryOptionOfGlutWins)
{
    RunningProgram running(Launch::with({"-geometry", "320x240+50+60"}));
    ASSERT_TRUE(running.waitForWindow());
    EXPECT_EQ(running.geometry(), (Geometry{50, 60, 320, 240}));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST(EndToEnd, WithoutADisplayItSaysWhatIsMissingAndEndsWithStatusOne)
{
    struct Case {
        std::vector<std::string> environment;
        const char* advice;
    };
    const Case cases[] = {
        {{}, "-display"},
        // Set, but to nothing: no display either, not one named "".
        {{"DISPLAY="}, "-display"},
        // A Wayland session without Xwayland.
        {{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}, "Xwayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.environment));
        const std::string log = artefact("output", ".log");
        Process program({MIRABUZ_BINARY}, "", log, &c.environment);
        EXPECT_EQ(program.waitForExit(10), 1);
        const std::string output = readFile(log);
        EXPECT_EQ(output.rfind("mirabuz: no X display (DISPLAY is not set). Mirabuz draws in an X11 window", 0), 0u)
            << output;
        EXPECT_NE(output.find(c.advice), std::string::npos) << output;
    }
}

TEST(EndToEnd, LosingTheDisplayEndsTheProgramAtOnceWithStatusOne)
{
    // The X server goes away, as when it crashes or a remote session drops:
    // before any message, and after one, once GTK has its own connection;
    // and just as the program writes to it, where the write itself fails.
    enum class Loss { beforeAnyMessage, afterAMessage, asItWrites };
    for (const Loss loss : {Loss::beforeAnyMessage, Loss::afterAMessage, Loss::asItWrites}) {
        SCOPED_TRACE(loss == Loss::beforeAnyMessage ? "before any message"
                     : loss == Loss::afterAMessage  ? "after a message"
                                                    : "as the program writes to the server");
        Launch launch;
        launch.probe = loss == Loss::asItWrites;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow());
        if (loss == Loss::afterAMessage) {
            const Window message = chooseChaseEntry(running, 200, 150);
            ASSERT_NE(message, 0u);
            ASSERT_TRUE(dismissMessage(running.connection(), message));
        }
        if (loss == Loss::asItWrites)
            running.cutTheConnectionAsItWrites();
        else
            running.display.stopServer();
        EXPECT_EQ(running.program->waitForExit(10), 1) << "ended at once, without hanging or crashing";
        EXPECT_NE(running.output().find("mirabuz: lost the X display " + running.display.name()), std::string::npos)
            << running.output();
    }
}

} // namespace
