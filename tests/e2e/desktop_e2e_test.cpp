// The chase switch as a user meets it on a desktop: a real window manager
// (openbox) frames, places, stacks and focuses the windows, and the window
// is away from the screen's origin. Also the message in the environments a
// program is started from, and what is left after the program is killed.
#include "running_program.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

// Where the message is, as a rectangle on the screen.
Geometry messageGeometry(const RunningProgram& running, Window message) { return geometryOf(running.x(), message); }

bool contains(const Geometry& outer, const Geometry& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Waits for the window manager to give the message the keyboard, as it does
// to a new modal dialog, and answers it with `key`; nothing sets the focus.
bool answerFocusedMessage(Display* display, Window message, unsigned long key)
{
    if (!waitUntil([&] { return hasFocus(display, message); }, 5))
        return false;
    tapKey(display, key);
    return waitUntil([&] { return messageWindow(display) == 0; }, 10);
}

// What the window manager does when the user clicks a window's close box.
void askWindowManagerToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or similar tool acting for the user
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

class OnADesktop : public ::testing::Test {
protected:
    static Launch desktop()
    {
        Launch launch;
        launch.windowManager = true;
        launch.options = {"-geometry", "+150+120"};
        return launch;
    }

    void SetUp() override
    {
        ASSERT_TRUE(running.waitForWindow());
        const Geometry g = running.geometry();
        ASSERT_GE(g.x, 150) << "the window stands away from the screen's origin";
        ASSERT_GE(g.y, 120);
    }

    RunningProgram running{desktop()};
};

TEST_F(OnADesktop, PressDragReleaseChoosesTheEntryAndTheMessageBelongsToTheWindow)
{
    const Window message = chooseChaseEntry(running, 200, 150, "menu");
    ASSERT_NE(message, 0u) << "press, drag onto the entry, release";
    sleepFor(0.5);
    savePng(screen(running.x()), RunningProgram::artefact("message"));

    EXPECT_EQ(transientFor(running.x(), message), running.window) << "owned by the main window";
    const Geometry window = running.geometry(), box = messageGeometry(running, message);
    EXPECT_TRUE(contains(window, box)) << "over the window";
    EXPECT_NEAR(box.x + box.width / 2, window.x + window.width / 2, 30) << "centred over it";
    EXPECT_NEAR(box.y + box.height / 2, window.y + window.height / 2, 30);

    // A click on the frozen window does not bury the message under it.
    running.pointAt(20, 20);
    clickButton(running.x(), 1);
    sleepFor(0.5);
    EXPECT_TRUE(isAbove(running.x(), message, running.window)) << "the message stays on top";

    EXPECT_TRUE(answerFocusedMessage(running.x(), message, XK_Return));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));

    const Window off = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(off, 0u);
    EXPECT_TRUE(answerFocusedMessage(running.x(), off, XK_Escape));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST_F(OnADesktop, TwoClicksChooseTheEntryAndTheCloseBoxAnswersTheMessage)
{
    running.pointAt(200, 150);
    clickButton(running.x(), 3);
    Window menu = 0;
    ASSERT_TRUE(waitUntil([&] { return (menu = openMenu(running.x())) != 0; }, 5));
    const Geometry entry = geometryOf(running.x(), menu);
    movePointer(running.x(), entry.x + entry.width / 2, entry.y + entry.height / 2);
    clickButton(running.x(), 1);
    Window message = 0;
    ASSERT_TRUE(waitUntil([&] { return (message = messageWindow(running.x())) != 0; }, 5));
    // Closed with its close box: the window manager asks it to close.
    askWindowManagerToClose(running.x(), message);
    EXPECT_TRUE(waitUntil([&] { return messageWindow(running.x()) == 0; }, 5));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
}

TEST_F(OnADesktop, TheMiddleButtonAimsInTheWindowsOwnCoordinates) { expectMiddleClicksAimAtTheCorners(running); }

TEST_F(OnADesktop, AReleaseBelowTheMenuChoosesNothing)
{
    const Window menu = openMenuAt(running, 200, 150, 5);
    ASSERT_NE(menu, 0u);
    const Geometry entry = geometryOf(running.x(), menu);
    // Where the window's offset used to move the entry to.
    movePointer(running.x(), entry.x + entry.width / 2, entry.y + entry.height + 25);
    releaseButton(running.x(), 3);
    sleepFor(1);
    EXPECT_EQ(messageWindow(running.x()), 0u);
    clickButton(running.x(), 1);
    EXPECT_TRUE(waitUntil([&] { return openMenu(running.x()) == 0; }, 5));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST_F(OnADesktop, InputGivenToTheFrozenWindowDoesNotActAfterOk)
{
    const Window message = chooseChaseEntry(running, 200, 150);
    ASSERT_NE(message, 0u);
    // Escape and a right click meant for the frozen window.
    XSetInputFocus(running.x(), running.window, RevertToPointerRoot, CurrentTime);
    running.pointAt(20, 20);
    tapKey(running.x(), XK_Escape);
    clickButton(running.x(), 3);
    sleepFor(0.5);
    ASSERT_NE(messageWindow(running.x()), 0u) << "the message waits for its answer";
    EXPECT_TRUE(dismissMessage(running.x(), message));

    sleepFor(1);
    EXPECT_TRUE(running.program->running()) << "the Escape given meanwhile did not end it";
    EXPECT_EQ(openMenu(running.x()), 0u) << "the right click given meanwhile opened no menu";
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid)
            children.push_back(std::stoi(entry->d_name));
    }
    if (proc)
        closedir(proc);
    return children;
}

TEST(Message, KillingTheProgramWhileItIsUpLeavesNothingBehind)
{
    RunningProgram running;
    ASSERT_TRUE(running.waitForWindow());
    ASSERT_NE(chooseChaseEntry(running, 200, 150), 0u);
    const std::vector<pid_t> children = childrenOf(running.program->pid());
    EXPECT_TRUE(children.empty()) << "the message is shown without another process";

    kill(running.program->pid(), SIGTERM);
    EXPECT_EQ(running.program->waitForExit(2), 128 + SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return topLevelWindows(running.x()).empty(); }, 2)) << "no window remains";
    for (pid_t child : children)
        EXPECT_NE(kill(child, 0), 0) << "process " << child << " remains";
}

// The same message wherever the program gets its locale and display from.
TEST(Message, IsTheSameInEveryLocaleAndOnTheWindowsDisplay)
{
    VirtualDisplay elsewhere;
    struct Case {
        const char* name;
        bool displayOption;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"UTF-8 locale", false, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}},
        {"empty environment (C locale)", false, {}},
        {"-display, DISPLAY unset", true, {}},
        {"-display, DISPLAY elsewhere", true, {"DISPLAY=" + elsewhere.name()}},
    };
    Picture first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.displayOption = c.displayOption;
        launch.environment = c.environment;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow());
        const Window message = chooseChaseEntry(running, 200, 150);
        ASSERT_NE(message, 0u) << "the message is on the window's display";
        EXPECT_EQ(messageWindow(elsewhere.display()), 0u);
        sleepFor(0.3);
        const Picture picture = grab(running.x(), message);
        if (first.pixels.empty()) {
            first = picture;
            savePng(picture, RunningProgram::artefact("utf8"));
        } else {
            EXPECT_EQ(picture.width, first.width) << "the whole text, as in a UTF-8 locale";
            EXPECT_EQ(picture.height, first.height);
            EXPECT_EQ(countDifferences(picture, first), 0);
        }
        EXPECT_TRUE(dismissMessage(running.x(), message));
        EXPECT_EQ(running.output(), "");
    }
}

TEST(Message, WhenNoneCanBeShownItGoesToStandardErrorAndTheViewStillSwitches)
{
    Launch launch;
    // No windowing system GTK may use: the dialog cannot start.
    launch.environment = std::vector<std::string>{"GDK_BACKEND=wayland"};
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow());
    const Geometry window = running.geometry();
    EXPECT_EQ(chooseChaseEntry(running, 200, 150, "", 3), 0u);
    EXPECT_TRUE(waitUntil([&] { return running.output().find("Mirabuz:") != std::string::npos; }, 5));
    EXPECT_EQ(running.output(), "Mirabuz: Sledování konvičky divoké, neposedné...\n");
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
    EXPECT_EQ(running.geometry(), window);
}

} // namespace
