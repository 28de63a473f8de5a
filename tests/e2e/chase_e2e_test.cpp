// The chase switch on the real program: the right-button menu, the modal
// messages and the chase view, driven with real input (XTest).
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

namespace {

class ChaseSwitch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(running.waitForWindow()); }

    Window chooseMenuEntry(const std::string& artefact) { return chooseChaseEntry(running, 200, 150, artefact); }
    void dismiss(Window message, unsigned long key) { EXPECT_TRUE(dismissMessage(running.connection(), message, key)); }

    RunningProgram running;
};

TEST_F(ChaseSwitch, MenuTurnsTheChaseViewOnAndOffWithAMessageEachTime)
{
    EXPECT_FALSE(keepsCoveredContents(running.connection(), running.window)) << "nothing covers the window yet";
    const Window on = chooseMenuEntry("menu");
    ASSERT_NE(on, 0u);
    EXPECT_TRUE(keepsCoveredContents(running.connection(), running.window)) << "while the message is up";
    sleepFor(0.3);
    const Picture onMessage = grab(running.connection(), on);
    savePng(screen(running.connection()), artefact("message-on"));
    EXPECT_EQ(openMenu(running.connection()), 0u) << "the menu is gone while the message is up";
    // ...and so is its picture on the screen: the window system gives back
    // what it covered. (The window is at the screen's origin.)
    const Picture window = screen(running.connection());
    for (int row = 150; row < 180; row += 2)
        for (int column = 200; column < 500; column += 4)
            ASSERT_FALSE(similar(window.at(column, row), {255, 255, 255}, 20))
                << "menu still drawn at " << column << ", " << row;
    // Modal: the program waits for the message, so its picture stands still.
    const Picture before = running.picture();
    sleepFor(0.3);
    EXPECT_EQ(countDifferences(before, running.picture()), 0);
    dismiss(on, XK_Return);
    EXPECT_TRUE(waitUntil([&] { return !keepsCoveredContents(running.connection(), running.window); }, 5))
        << "once the message is gone";

    EXPECT_TRUE(teapotStaysInTheMiddle(running));
    running.pointAt(0, 0);
    clickButton(running.connection(), 2);
    sleepFor(0.3);
    EXPECT_TRUE(teapotStaysInTheMiddle(running)) << "middle clicks are ignored in the chase view";
    XResizeWindow(running.connection(), running.window, 500, 400);
    XSync(running.connection(), False);
    ASSERT_TRUE(waitUntil([&] { return running.picture().width == 500; }, 5));
    EXPECT_TRUE(teapotStaysInTheMiddle(running)) << "a resize keeps the chase view";

    const Window off = chooseMenuEntry("");
    ASSERT_NE(off, 0u);
    sleepFor(0.3);
    savePng(screen(running.connection()), artefact("message-off"));
    EXPECT_GT(countDifferences(onMessage, grab(running.connection(), off)), 0)
        << "the second message says something else";
    dismiss(off, XK_Escape);
    EXPECT_TRUE(showsScene(running, standardCamera()));
    const Picture after = running.picture();
    EXPECT_TRUE(waitUntil([&] { return countDifferences(after, running.picture()) > 100; }, 5))
        << "the animation goes on once the message is dismissed";
}

TEST_F(ChaseSwitch, MenuShowsItsLabelAsSoonAsItOpens)
{
    // The first time it opens the menu is drawn once, when it appears, and
    // not again until the pointer moves over its entry: that one frame must
    // show it.
    const Window menu = openMenuAt(running, 200, 150, 5);
    ASSERT_NE(menu, 0u);
    EXPECT_TRUE(keepsCoveredContents(running.connection(), running.window)) << "while the menu is open";
    const Geometry entry = geometryOf(running.connection(), menu);
    const auto shown = [&] {
        const Picture picture = grab(running.connection(), menu);
        const double column = entry.width / 2.0, row = entry.height / 2.0;
        // Dark letters on a light background.
        return findNear(picture, column, row, entry.height / 2, {178, 178, 178}, 20) &&
               findNear(picture, column, row, entry.height / 2, {0, 0, 0}, 20);
    };
    EXPECT_TRUE(waitUntil(shown, 3)) << "the label is on the screen";
    EXPECT_TRUE(showsItsBevel(grab(running.connection(), menu))) << "and the whole menu with it";
    savePng(screen(running.connection()), artefact("menu"));
    // Released on the menu's corner, which is not the entry; the menu stays
    // until a click elsewhere.
    releaseButton(running.connection(), 3);
    running.pointAt(600, 450);
    clickButton(running.connection(), 1);
    EXPECT_TRUE(waitUntil([&] { return openMenu(running.connection()) == 0; }, 5));
    EXPECT_EQ(messageWindow(running.connection()), 0u);
}

TEST_F(ChaseSwitch, LeavingTheMenuWithoutChoosingChangesNothing)
{
    ASSERT_NE(openMenuAt(running, 200, 150, 5), 0u);
    // Released away from the entry, GLUT's menu stays open until the next
    // click elsewhere.
    running.pointAt(600, 450);
    releaseButton(running.connection(), 3);
    clickButton(running.connection(), 1);
    EXPECT_TRUE(waitUntil([&] { return openMenu(running.connection()) == 0; }, 5));
    sleepFor(0.5);
    EXPECT_EQ(findWindow(running.connection(), [](const std::string& n) { return n == "Mirabuz"; }), 0u);
    EXPECT_FALSE(keepsCoveredContents(running.connection(), running.window)) << "once the menu is gone";
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

} // namespace
