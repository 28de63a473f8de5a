// The keyboard in the open menu, and the keys that open it, on the real
// program with real key events (XTest): on a bare X server, under openbox and
// under metacity, at 100 % and 200 % (and 150 % on the bare server). While
// the menu is up every key is the menu's: the probe counts the key presses
// GLUT hands on to the program's keyboard handler, which must not grow.
#include "artefacts.h"
#include "camera.h"
#include "frame_counter.h"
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
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Desktop {
    std::string windowManager; // none: a bare X server
    int dpi;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << (desktop.windowManager.empty() ? "a bare X server" : desktop.windowManager) << " at " << desktop.dpi
         << " dpi";
}

std::string nameOf(const ::testing::TestParamInfo<Desktop>& desktop)
{
    const std::string manager = desktop.param.windowManager.empty() ? "bare" : desktop.param.windowManager;
    return manager + "_" + std::to_string(desktop.param.dpi) + "dpi";
}

// A key, on its own or with Shift held.
struct Key {
    const char* name;
    unsigned long keysym;
    bool shift = false;
};

void tap(Display* display, const Key& key)
{
    if (key.shift)
        tapKeyWith(display, XK_Shift_L, key.keysym);
    else
        tapKey(display, key.keysym);
}

const Key menuKey{"Menu", XK_Menu};
const Key shiftF10{"Shift+F10", XK_F10, true};

class MenuKeys : public ::testing::TestWithParam<Desktop> {
protected:
    static Launch desktop()
    {
        Launch launch;
        launch.windowManager = GetParam().windowManager;
        launch.desktopDpi = GetParam().dpi;
        launch.screenWidth = 1280 * GetParam().dpi / 96;
        launch.screenHeight = 1024 * GetParam().dpi / 96;
        // Under a window manager away from the screen's origin, in its frame.
        if (!launch.windowManager.empty())
            launch.options = {"-geometry", "+150+120"};
        launch.probe = true;
        return launch;
    }

    void SetUp() override
    {
        ASSERT_TRUE(running.waitForWindow());
        ASSERT_TRUE(waitUntil([&] { return running.geometry().width == inDisplayPixels(640); }, 5))
            << ::testing::PrintToString(running.geometry());
        // The keys go where the window manager puts the focus, and on a
        // bare server to the window under the pointer.
        if (!GetParam().windowManager.empty()) {
            ASSERT_TRUE(waitUntil([&] { return hasFocus(x(), running.window); }, 5)) << "the window has the focus";
        }
        running.pointAt(inDisplayPixels(100), inDisplayPixels(400));
    }

    Display* x() const { return running.connection(); }
    int inDisplayPixels(int logical) const { return int(std::lround(logical * GetParam().dpi / 96.0)); }
    long keysHandedOn() const { return running.askProbe().keys; }

    // Chooses what the menu shows highlighted with `key`, which brings up
    // the message; answers it with Return.
    void chooseWith(const Key& key)
    {
        tap(x(), key);
        const Window message = waitForMessage(x(), 10);
        ASSERT_NE(message, 0u) << key.name << " chose";
        EXPECT_TRUE(dismissMessage(x(), message));
    }

    RunningProgram running{desktop()};
};

// Opened by a click, the menu stays after the release; by a press, it is up
// while the button is held. Either way Escape takes it down and the program
// draws on; and with no menu Escape still ends it, at once, with status 0.
TEST_P(MenuKeys, EscapeClosesTheMenuAndTheProgramGoesOn)
{
    const long keys = keysHandedOn();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "opened by a press, the button held" : "opened by a click");
        ASSERT_NE(openMenuAt(running, inDisplayPixels(200), inDisplayPixels(150), 10), 0u);
        if (!held)
            releaseButton(x(), 3);
        tapKey(x(), XK_Escape);
        EXPECT_TRUE(waitForMenuToClose(x(), 5)) << "Escape closes the menu";
        if (held)
            releaseButton(x(), 3);
        FrameCounter frames(x(), running.window);
        EXPECT_EQ(frames.waitForFrames(3, 30), 3) << "the program draws on";
        EXPECT_TRUE(running.program->running());
        EXPECT_EQ(messageWindow(x()), 0u) << "nothing was chosen";
    }
    EXPECT_EQ(keysHandedOn(), keys) << "no Escape reached the keyboard handler";
    EXPECT_TRUE(showsScene(running, standardCamera()));

    running.pointAt(inDisplayPixels(320), inDisplayPixels(240));
    tapKey(x(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(10), 0) << "with no menu open, Escape ends the program";
}

// The context-menu keys open the right button's menu with its top left
// corner in the middle of the window, its entry highlighted, as Windows
// opens a context menu from the keyboard; Return chooses the entry, Escape
// chooses nothing. While the message is up they do nothing.
TEST_P(MenuKeys, TheMenuKeyAndShiftF10OpenTheMenuInTheMiddleOfTheWindow)
{
    struct Case {
        Key opener, closer;
        bool chaseAfter;
    };
    const Case cases[] = {
        {menuKey, {"Return", XK_Return}, true},
        {shiftF10, {"Escape", XK_Escape}, true},
        {shiftF10, {"Return", XK_Return}, false},
        {menuKey, {"Escape", XK_Escape}, false},
    };
    const long keys = keysHandedOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener.name) + " then " + c.closer.name);
        tap(x(), c.opener);
        const Window menu = waitForMenu(x(), 10);
        ASSERT_NE(menu, 0u) << c.opener.name << " opens the menu";
        const Geometry window = running.geometry();
        const Geometry placed = geometryOf(x(), menu);
        EXPECT_EQ(placed.x, window.x + window.width / 2);
        EXPECT_EQ(placed.y, window.y + window.height / 2);
        EXPECT_TRUE(showsItsEntry(x(), menu, x11MenuPaper, true)) << "its entry highlighted";
        if (&c == &cases[0])
            savePng(screen(x()), artefact("menu"));

        tap(x(), c.closer);
        ASSERT_TRUE(waitForMenuToClose(x(), 5));
        if (c.closer.keysym == XK_Return) {
            const Window message = waitForMessage(x(), 10);
            ASSERT_NE(message, 0u) << "Return chose";
            // Given to the frozen window, the keys do nothing after OK.
            XSetInputFocus(x(), running.window, RevertToPointerRoot, CurrentTime);
            tap(x(), menuKey);
            tap(x(), shiftF10);
            EXPECT_TRUE(dismissMessage(x(), message));
            sleepFor(1);
            EXPECT_EQ(openMenu(x()), 0u) << "the keys given while the message was up opened no menu";
        } else {
            sleepFor(0.5);
            EXPECT_EQ(messageWindow(x()), 0u) << "Escape chose nothing";
        }
        if (c.chaseAfter)
            EXPECT_TRUE(teapotStaysInTheMiddle(running));
        else
            EXPECT_TRUE(showsScene(running, standardCamera()));
        // The window manager gives the focus back to the window.
        if (!GetParam().windowManager.empty()) {
            ASSERT_TRUE(waitUntil([&] { return hasFocus(x(), running.window); }, 5));
        }
    }
    EXPECT_EQ(keysHandedOn(), keys) << "none of the menus' keys reached the keyboard handler";
}

// In a menu opened by the mouse, away from its entry, the arrows, Home and
// End give the entry the highlight, which goes once the pointer moves; then
// the keypad's Enter and Space choose it (Return does in the test above).
TEST_P(MenuKeys, ArrowsHomeAndEndHighlightTheEntryAndEnterAndSpaceChooseIt)
{
    const long keys = keysHandedOn();
    const Key choosers[] = {{"KP_Enter", XK_KP_Enter}, {"space", XK_space}};
    const Key movers[] = {{"Down", XK_Down}, {"Up", XK_Up}, {"Home", XK_Home}, {"End", XK_End}};
    bool chasing = false;
    for (const Key& chooser : choosers) {
        SCOPED_TRACE(chooser.name);
        // Clicked: released on its corner, off the entry, the menu stays.
        const Window menu = openMenuAt(running, inDisplayPixels(200), inDisplayPixels(150), 10);
        ASSERT_NE(menu, 0u);
        releaseButton(x(), 3);
        EXPECT_TRUE(showsItsEntry(x(), menu, x11MenuPaper, false)) << "nothing highlighted yet";
        int away = 0;
        for (const Key& mover : movers) {
            tap(x(), mover);
            EXPECT_TRUE(showsItsEntry(x(), menu, x11MenuPaper, true)) << mover.name << " highlights the entry";
            running.pointAt(inDisplayPixels(100 + 20 * away++), inDisplayPixels(400));
            EXPECT_TRUE(showsItsEntry(x(), menu, x11MenuPaper, false)) << "the pointer moved off the menu";
        }
        tap(x(), {"Down", XK_Down});
        chooseWith(chooser);
        chasing = !chasing;
        if (chasing)
            EXPECT_TRUE(teapotStaysInTheMiddle(running));
        else
            EXPECT_TRUE(showsScene(running, standardCamera()));
        if (!GetParam().windowManager.empty()) {
            ASSERT_TRUE(waitUntil([&] { return hasFocus(x(), running.window); }, 5));
        }
    }
    EXPECT_EQ(keysHandedOn(), keys);
}

// Tab closes the menu, and so does a press anywhere outside it, outside the
// window too; every other key does nothing and reaches no handler. With no
// menu the keys reach the keyboard handler as before (which is what the
// count would show).
TEST_P(MenuKeys, TabAndAPressOutsideCloseTheMenuAndOtherKeysDoNothing)
{
    const long keys = keysHandedOn();
    tap(x(), menuKey);
    const Window menu = waitForMenu(x(), 10);
    ASSERT_NE(menu, 0u);
    for (const unsigned long key :
         {XK_a, XK_q, XK_1, XK_F1, XK_BackSpace, XK_Delete, XK_Prior, XK_Left, XK_Right, XK_Menu, XK_Shift_L})
        tapKey(x(), key);
    tapKeyWith(x(), XK_Shift_L, XK_F10);
    EXPECT_NE(openMenu(x()), 0u) << "the menu is still open";
    EXPECT_TRUE(showsItsEntry(x(), menu, x11MenuPaper, true)) << "its entry still highlighted";
    tapKey(x(), XK_Tab);
    EXPECT_TRUE(waitForMenuToClose(x(), 5)) << "Tab closes the menu";

    tap(x(), shiftF10);
    ASSERT_NE(waitForMenu(x(), 10), 0u);
    // Beyond the window's lower right corner, on the desktop.
    const Geometry window = frameGeometryOf(x(), running.window);
    movePointer(x(), window.x + window.width + inDisplayPixels(40), window.y + window.height + inDisplayPixels(40));
    clickButton(x(), 1);
    EXPECT_TRUE(waitForMenuToClose(x(), 5)) << "a press outside the window closes the menu";
    sleepFor(0.5);
    EXPECT_EQ(messageWindow(x()), 0u) << "nothing was chosen";
    EXPECT_TRUE(running.program->running());
    EXPECT_EQ(keysHandedOn(), keys) << "none of the keys given to the open menu reached the keyboard handler";

    running.pointAt(inDisplayPixels(100), inDisplayPixels(400));
    if (!GetParam().windowManager.empty()) {
        ASSERT_TRUE(waitUntil([&] { return hasFocus(x(), running.window); }, 5));
    }
    tapKey(x(), XK_a);
    EXPECT_TRUE(waitUntil([&] { return keysHandedOn() == keys + 1; }, 5)) << "with no menu, the key reached it";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuKeys,
                         ::testing::Values(Desktop{"", 96}, Desktop{"", 144}, Desktop{"", 192}, Desktop{"openbox", 96},
                                           Desktop{"openbox", 192}, Desktop{"metacity", 96}, Desktop{"metacity", 192}),
                         nameOf);

} // namespace
