// The real program on a private Xvfb, driven with real input (XTest).
#include "running_program.h"

#include <X11/keysym.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace {

const std::string title = "Q417 - Zápočet, 2000 jaro, " MIRABUZ_AUTHOR ", " MIRABUZ_EMAIL;

TEST(EndToEnd, WindowIs640By480AtTheOriginWithTheExactTitle)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    EXPECT_EQ(running.geometry(), (Geometry{0, 0, 640, 480}));
    EXPECT_EQ(utf8Property(running.x(), running.window, "_NET_WM_NAME"), title);
    EXPECT_EQ(utf8Property(running.x(), running.window, "_NET_WM_ICON_NAME"), title);
    // Window managers that read only WM_NAME decode it to the same text.
    EXPECT_EQ(textProperty(running.x(), running.window, "WM_NAME"), title);
    EXPECT_EQ(textProperty(running.x(), running.window, "WM_ICON_NAME"), title);
    EXPECT_TRUE(showsScene(running, standardCamera()));
    savePng(running.picture(), RunningProgram::artefact("standard"));
}

TEST(EndToEnd, WindowTellsTheDesktopWhoItIs)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    Display* x = running.x();
    // The class the desktop entry names in StartupWMClass.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x, running.window, &hint));
    EXPECT_STREQ(hint.res_name, "mirabuz");
    EXPECT_STREQ(hint.res_class, "Mirabuz");
    XFree(hint.res_name);
    XFree(hint.res_class);

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x, running.window, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                       &format, &count, &after, &data);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), static_cast<unsigned long>(running.program->pid()));
    XFree(data);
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
    Picture previous = running.picture();
    for (int i = 0; i < 4; ++i) {
        sleepFor(0.25);
        const Picture next = running.picture();
        EXPECT_GT(countDifferences(previous, next), 100) << "the teapot should have moved";
        previous = next;
    }
}

TEST(EndToEnd, MiddleClickAimsTheCameraAndResizingRestoresTheStandardView)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    ASSERT_TRUE(showsScene(running, standardCamera()));

    expectMiddleClicksAimAtTheCorners(running);

    XResizeWindow(running.x(), running.window, 400, 300);
    XSync(running.x(), False);
    ASSERT_TRUE(waitUntil([&] { return running.picture().width == 400; }, 5));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST(EndToEnd, OtherButtonsAndKeysChangeNothing)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    running.pointAt(35, 35);
    clickButton(running.x(), 2);
    ASSERT_TRUE(showsScene(running, aimedCamera(35, 35)));

    running.pointAt(300, 200);
    for (int button : {1, 4, 5})
        clickButton(running.x(), button);
    for (unsigned long key :
         {XK_a, XK_q, XK_space, XK_Return, XK_Tab, XK_BackSpace, XK_Delete, XK_F1, XK_Left, XK_Shift_L, XK_0})
        tapKey(running.x(), key);
    sleepFor(0.5);
    EXPECT_TRUE(running.program->running());
    EXPECT_TRUE(showsScene(running, aimedCamera(35, 35))) << "the aimed view stays";
}

TEST(EndToEnd, EscapeEndsTheProgramWithStatusZero)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    running.pointAt(320, 240);
    tapKey(running.x(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(10), 0);
}

TEST(EndToEnd, GeometryOptionOfGlutWins)
{
    RunningProgram running(Launch::with({"-geometry", "320x240+50+60"}));
    ASSERT_TRUE(running.waitForWindow());
    EXPECT_EQ(running.geometry(), (Geometry{50, 60, 320, 240}));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST(EndToEnd, WithoutADisplayItFailsWithAClearMessage)
{
    const std::string log = RunningProgram::artefact("output", ".log");
    Process program({MIRABUZ_BINARY}, "", log);
    const int status = program.waitForExit(10);
    EXPECT_NE(status, -1) << "it must not hang";
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 128) << "it must not crash";
    const std::string output = RunningProgram::readFile(log);
    EXPECT_NE(output.find("failed to open display"), std::string::npos) << output;
}

} // namespace
