// The program on a high-density screen, at the scale the desktop gives X11
// programs (Xft.dpi 144 for 150 %, 192 for 200 %): its window and its menu
// as large as the scale says, the menu's letters sharp and whole, and the
// middle button aiming at the same place of the window as at 100 %.
#include "artefacts.h"
#include "camera.h"
#include "glut_menu.h"
#include "input.h"
#include "pictures.h"
#include "running_program.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

Launch onADesktopAt(int dpi, std::vector<std::string> options = {}, const std::string& windowManager = "")
{
    Launch launch = Launch::with(std::move(options));
    launch.desktopDpi = dpi;
    // As many pixels again as a screen of 1280 x 1024 at 100 %.
    launch.screenWidth = 1280 * dpi / 96;
    launch.screenHeight = 1024 * dpi / 96;
    launch.windowManager = windowManager;
    return launch;
}

double scaleOf(int dpi) { return dpi / 96.0; }

// A geometry as the probe tells the window's when it was first shown.
std::string written(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
           std::to_string(g.y);
}

// Each case at 150 % and at 200 %.
class OnAScaledDesktop : public ::testing::TestWithParam<int> {
protected:
    int dpi() const { return GetParam(); }
    double scale() const { return scaleOf(dpi()); }
};

// Against the same program on a desktop at 100 %, started beside it.
TEST_P(OnAScaledDesktop, TheWindowAndTheMenuAreAsLargeAsTheScaleSays)
{
    RunningProgram unscaled(onADesktopAt(96));
    Launch launch = onADesktopAt(dpi());
    launch.probe = true;
    RunningProgram running(launch);
    ASSERT_TRUE(unscaled.waitForWindow());
    ASSERT_TRUE(running.waitForWindow());
    // At the screen's origin, as at 100 %.
    const Geometry scaled{0, 0, int(std::lround(640 * scale())), int(std::lround(480 * scale()))};
    EXPECT_TRUE(waitUntil([&] { return running.geometry() == scaled; }, 5))
        << "the window is " << ::testing::PrintToString(running.geometry());
    // Created at its size: shown at it, and no frame at 640 x 480 in the
    // corner of the larger window first.
    const RunningProgram::ProbeReport probe = running.askProbe();
    EXPECT_EQ(probe.mapped, written(scaled));
    EXPECT_EQ(probe.firstFrame, std::to_string(scaled.width) + "x" + std::to_string(scaled.height));
    EXPECT_EQ(unscaled.geometry(), (Geometry{0, 0, 640, 480}));
    EXPECT_TRUE(showsScene(running, standardCamera()));

    const Window unscaledMenu = openMenuAt(unscaled, 200, 150, 10);
    const Window menu = openMenuAt(running, int(200 * scale()), int(150 * scale()), 10);
    ASSERT_NE(unscaledMenu, 0u);
    ASSERT_NE(menu, 0u);
    const Picture plain = plainMenu(unscaled.connection(), unscaledMenu);
    const Picture picture = plainMenu(running.connection(), menu);
    ASSERT_FALSE(plain.pixels.empty() || picture.pixels.empty()) << "the menus are drawn";
    savePng(picture, artefact("menu"));
    savePng(screen(running.connection()), artefact("screen"));
    std::cout << "at " << dpi() << " dpi: window " << running.geometry().width << "x" << running.geometry().height
              << ", menu " << picture.width << "x" << picture.height << " (" << plain.width << "x" << plain.height
              << " at 96 dpi), label " << labelHeight(picture, scale()) << " pixels tall (" << labelHeight(plain) << ")"
              << std::endl;
    expectMenuScaledFrom(picture, plain, scale());
    // Every letter, each accent read by its shape at this size.
    EXPECT_TRUE(showsItsLabel(plain));
    EXPECT_TRUE(showsItsLabel(picture, scale()));
    EXPECT_TRUE(showsItsBevel(plain));
    EXPECT_TRUE(showsItsBevel(picture, scale()));
    releaseButton(running.connection(), 3);
    releaseButton(unscaled.connection(), 3);
}

TEST_P(OnAScaledDesktop, TheMiddleButtonAimsAtTheSamePlaceOfTheWindowAsAt100Percent)
{
    RunningProgram running(onADesktopAt(dpi()));
    ASSERT_TRUE(running.waitForWindow());
    ASSERT_TRUE(waitUntil([&] { return running.geometry().width == int(std::lround(640 * scale())); }, 5))
        << "the window is " << ::testing::PrintToString(running.geometry());
    expectMiddleClicksAimAsAt100Percent(running, dpi());
    XResizeWindow(running.connection(), running.window, 800, 600);
    XSync(running.connection(), False);
    ASSERT_TRUE(waitUntil([&] { return running.picture().width == 800; }, 5));
    EXPECT_TRUE(showsScene(running, standardCamera())) << "resizing brings the standard view back";
}

// The desktop's scale wherever it keeps it: in the screen's own resources,
// which come on top of the display's (xrdb -screen), or in the display's
// with screen resources that say nothing of it. The window and its menu
// are as large as where it is in the display's alone.
TEST_P(OnAScaledDesktop, TheScaleIsReadWhereverTheDesktopKeepsIt)
{
    const auto menuSize = [](const RunningProgram& running) {
        const Window menu = openMenuAt(running, 200, 150, 10);
        const Geometry size = menu ? geometryOf(running.connection(), menu) : Geometry{};
        releaseButton(running.connection(), 3);
        return std::pair{size.width, size.height};
    };
    RunningProgram reference(onADesktopAt(dpi()));
    ASSERT_TRUE(reference.waitForWindow());
    const std::pair referenceMenu = menuSize(reference);
    ASSERT_GT(referenceMenu.first, 0) << "the menu opens";
    const std::string scaleResource = "Xft.dpi:\t" + std::to_string(dpi()) + "\n";
    struct Case {
        const char* where;
        int displayDpi;
        std::string screenResources;
    };
    const Case cases[] = {
        {"the screen's own resources", 96, "Xft.antialias:\t1\n" + scaleResource},
        {"the display's, the screen's own saying nothing of it", dpi(), "Xft.antialias:\t1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Launch launch = onADesktopAt(c.displayDpi);
        launch.screenResources = c.screenResources;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow());
        EXPECT_EQ(running.geometry(),
                  (Geometry{0, 0, int(std::lround(640 * scale())), int(std::lround(480 * scale()))}));
        EXPECT_EQ(menuSize(running), referenceMenu) << "the menu's width and height";
    }
}

// Press, drag and release, and two clicks, choose the entry anywhere in
// it, up to its edges at this size.
TEST_P(OnAScaledDesktop, TheMenuChoosesItsEntryUpToItsEdges)
{
    RunningProgram running(onADesktopAt(dpi()));
    ASSERT_TRUE(running.waitForWindow());
    Display* x = running.connection();
    const int bevel = int(std::ceil(2 * scale()));

    Window menu = openMenuAt(running, 300, 200, 10);
    ASSERT_NE(menu, 0u);
    Geometry entry = geometryOf(x, menu);
    // The entry's last row and column, inside the bevel.
    const Picture before = plainMenu(x, menu);
    ASSERT_FALSE(before.pixels.empty()) << "the menu is drawn";
    movePointer(x, entry.x + entry.width - bevel - 1, entry.y + entry.height - bevel - 1);
    const auto lit = [&] {
        const Picture now = tryGrab(x, menu);
        return !now.pixels.empty() && countDifferences(before, now) > entry.width * entry.height / 2;
    };
    EXPECT_TRUE(waitUntil(lit, 3)) << "the entry lights up at its lower right corner; the program "
                                   << (running.program->running() ? "runs" : "ended, saying: " + running.output());
    releaseButton(x, 3);
    Window message = 0;
    ASSERT_TRUE(waitUntil([&] { return (message = messageWindow(x)) != 0; }, 10)) << "released there, it is chosen";
    EXPECT_TRUE(dismissMessage(x, message));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));

    running.pointAt(300, 200);
    clickButton(x, 3);
    ASSERT_TRUE(waitUntil([&] { return (menu = openMenu(x)) != 0; }, 10));
    entry = geometryOf(x, menu);
    movePointer(x, entry.x + bevel, entry.y + bevel);
    clickButton(x, 1);
    ASSERT_TRUE(waitUntil([&] { return (message = messageWindow(x)) != 0; }, 10))
        << "clicked at its upper left corner, it is chosen";
    EXPECT_TRUE(dismissMessage(x, message, XK_Escape));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

// A size from -geometry is one at 100 %, and scales as the window's own
// does; a place is where X11 puts windows, in the display's pixels, from
// the screen's left and top edges or its right and bottom ones, the last
// -geometry counting, as GLUT takes it; the scale is that of the display
// the window is on, named by -display too.
TEST_P(OnAScaledDesktop, AGeometrysSizeScalesAndItsPlaceStays)
{
    const auto scaled = [&](int length) { return int(std::lround(length * scale())); };
    struct Case {
        std::vector<std::string> options;
        Geometry geometry;
        bool onTheScreen = true; // wholly, so that its picture can be taken
        bool displayOption = false;
    };
    const Case cases[] = {
        {{"-geometry", "320x240+50+60"}, {50, 60, scaled(320), scaled(240)}},
        {{"-geometry", "+50+60"}, {50, 60, scaled(640), scaled(480)}},
        {{"-geometry", "320x240"}, {0, 0, scaled(320), scaled(240)}},
        // In the screen's bottom right corner, whose size scales too.
        {{"-geometry", "-0-0"}, {scaled(640), scaled(544), scaled(640), scaled(480)}},
        {{"-geometry", "320x240-10+20"}, {scaled(960) - 10, 20, scaled(320), scaled(240)}},
        {{"-geometry", "320x240+10-20"}, {10, scaled(784) - 20, scaled(320), scaled(240)}},
        {{"-geometry", "320x240+10+20", "-geometry", "320x240-10-20"},
         {scaled(960) - 10, scaled(784) - 20, scaled(320), scaled(240)}},
        // Larger than the screen, from its bottom right corner: partly off
        // it, above and left of its top left corner.
        {{"-geometry", "1400x1100-0-0"}, {scaled(-120), scaled(-76), scaled(1400), scaled(1100)}, false},
        // DISPLAY unset: the display is the one -display names.
        {{}, {0, 0, scaled(640), scaled(480)}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + (c.displayOption ? " -display" : ""));
        Launch launch = onADesktopAt(dpi(), c.options);
        launch.probe = true;
        launch.displayOption = c.displayOption;
        RunningProgram running(launch);
        // Found before it is drawn: a window partly off the screen has no
        // picture to wait for.
        ASSERT_TRUE(waitUntil([&] { return (running.window = programWindow(running.connection())) != 0; }, 20))
            << "no window; the program said: " << running.output();
        EXPECT_TRUE(waitUntil([&] { return running.geometry() == c.geometry; }, 5))
            << ::testing::PrintToString(running.geometry());
        EXPECT_EQ(running.askProbe().mapped, written(c.geometry)) << "shown there at that size";
        if (c.onTheScreen) {
            ASSERT_TRUE(running.waitForWindow());
            EXPECT_TRUE(showsScene(running, standardCamera()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, OnAScaledDesktop, ::testing::Values(144, 192),
                         [](const ::testing::TestParamInfo<int>& dpi) { return std::to_string(dpi.param) + "dpi"; });

// At 200 % under each window manager, the window away from the screen's
// origin in its frame: the size, the menu by press, drag and release, and
// the aim.
class OnAScaledDesktopWithAWindowManager : public ::testing::TestWithParam<std::string> {};

TEST_P(OnAScaledDesktopWithAWindowManager, TheWindowIsScaledAndItsMenuAndAimWork)
{
    Launch launch = onADesktopAt(192, {"-geometry", "+150+120"}, GetParam());
    launch.probe = true;
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow());
    EXPECT_TRUE(waitUntil([&] { return running.geometry().width == 1280 && running.geometry().height == 960; }, 5))
        << ::testing::PrintToString(running.geometry());
    // Given to the window manager at its size, so that it is never shown,
    // nor drawn, at 640 x 480 before the window manager gets to a resize.
    const RunningProgram::ProbeReport probe = running.askProbe();
    EXPECT_EQ(probe.mapped, "1280x960+150+120");
    EXPECT_EQ(probe.firstFrame, "1280x960");
    const Geometry window = running.geometry();
    EXPECT_GE(window.x, 150);
    EXPECT_GE(window.y, 120);
    EXPECT_TRUE(showsScene(running, standardCamera()));

    const Window message = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(message, 0u) << "press, drag onto the entry, release";
    EXPECT_TRUE(dismissMessage(running.connection(), message));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
    const Window off = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(off, 0u);
    EXPECT_TRUE(dismissMessage(running.connection(), off, XK_Escape));

    expectMiddleClicksAimAsAt100Percent(running, 192);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnAScaledDesktopWithAWindowManager, ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<std::string>& manager) { return manager.param; });

} // namespace
