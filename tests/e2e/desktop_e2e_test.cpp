// The chase switch as a user meets it on a desktop: a real window manager
// (openbox, and metacity, which composites) frames, places, stacks and
// focuses the windows, and the window is away from the screen's origin. Also the message in the environments a
// program is started from, and what is left after the program is killed.
#include "artefacts.h"
#include "camera.h"
#include "glut_menu.h"
#include "input.h"
#include "pictures.h"
#include "process.h"
#include "running_program.h"
#include "temporary_files.h"
#include "virtual_display.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xatom.h>
#include <X11/Xauth.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// An EWMH request about `window` to the window manager, as a pager or a task
// bar sends it for the user: its first two numbers.
void askWindowManager(Display* display, Window window, const char* request, long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, request, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// Where the request comes from: a pager or similar tool acting for the user.
constexpr long fromAPager = 2;

// What the window manager does when the user clicks a window's close box.
void askWindowManagerToClose(Display* display, Window window)
{
    askWindowManager(display, window, "_NET_CLOSE_WINDOW", CurrentTime, fromAPager);
}

// What a task bar does when the user clicks a window's entry there.
void askWindowManagerToActivate(Display* display, Window window)
{
    askWindowManager(display, window, "_NET_ACTIVE_WINDOW", fromAPager, CurrentTime);
}

// The window managers' names for what a window lets the user do.
std::vector<std::string> allowedActions(Display* display, Window window)
{
    std::vector<std::string> actions;
    for (const unsigned long atom : listProperty(display, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, 64)) {
        char* name = XGetAtomName(display, Atom(atom));
        actions.emplace_back(name + std::strlen("_NET_WM_ACTION_"));
        XFree(name);
    }
    return actions;
}

// The Motif hints a window asks its window manager for: flags, functions,
// decorations; empty if none.
std::vector<unsigned long> motifHints(Display* display, Window window)
{
    std::vector<unsigned long> hints =
        listProperty(display, window, "_MOTIF_WM_HINTS", XInternAtom(display, "_MOTIF_WM_HINTS", False), 5);
    hints.resize(hints.size() >= 3 ? 3 : 0);
    return hints;
}

bool has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Each test runs under each window manager.
class OnADesktop : public ::testing::TestWithParam<std::string> {
protected:
    static Launch desktop()
    {
        Launch launch;
        launch.windowManager = GetParam();
        launch.options = {"-geometry", "+150+120"};
        launch.probe = true;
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

TEST_P(OnADesktop, PressDragReleaseChoosesTheEntryAndTheMessageBelongsToTheWindow)
{
    const Window message = chooseChaseEntry(running, 200, 150, "menu");
    ASSERT_NE(message, 0u) << "press, drag onto the entry, release";
    sleepFor(0.5);
    savePng(screen(running.connection()), artefact("message"));

    EXPECT_EQ(transientFor(running.connection(), message), running.window) << "owned by the main window";
    // The message's frame in the middle of the window's frame, as the eye
    // sees them (title bars included).
    const Geometry window = frameGeometryOf(running.connection(), running.window);
    const Geometry box = frameGeometryOf(running.connection(), message);
    EXPECT_TRUE(contains(window, box)) << "over the window";
    EXPECT_NEAR(2 * box.x + box.width, 2 * window.x + window.width, 2 * 3) << "centred across, within 3 pixels";
    EXPECT_NEAR(2 * box.y + box.height, 2 * window.y + window.height, 2 * 3) << "centred down, within 3 pixels";

    // A message box: moved and closed, but not resized, maximised or
    // minimised on its own (which would leave the program frozen with
    // nothing to answer). Openbox keeps a minimise button on every window
    // whatever it is asked; it minimises the window with its message.
    const std::vector<unsigned long> hints = motifHints(running.connection(), message);
    ASSERT_EQ(hints.size(), 3u) << "the message asks for its functions and decorations";
    EXPECT_EQ(hints[1], 0x04u | 0x20u) << "functions: move, close";
    EXPECT_EQ(hints[2], 0x02u | 0x08u | 0x10u) << "decorations: border, title, window menu";
    const std::vector<std::string> actions = allowedActions(running.connection(), message);
    EXPECT_TRUE(has(actions, "MOVE") && has(actions, "CLOSE")) << ::testing::PrintToString(actions);
    for (const char* action : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
        EXPECT_FALSE(has(actions, action)) << action;
    if (GetParam() != "openbox") {
        EXPECT_FALSE(has(actions, "MINIMIZE"));
    }

    // A click on the frozen window does not bury the message under it.
    running.pointAt(20, 20);
    clickButton(running.connection(), 1);
    sleepFor(0.5);
    EXPECT_TRUE(isAbove(running.connection(), message, running.window)) << "the message stays on top";

    EXPECT_TRUE(answerFocusedMessage(running.connection(), message, XK_Return));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));

    const Window off = chooseChaseEntry(running, 400, 300);
    ASSERT_NE(off, 0u);
    EXPECT_TRUE(answerFocusedMessage(running.connection(), off, XK_Escape));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST_P(OnADesktop, TwoClicksChooseTheEntryAndTheCloseBoxAnswersTheMessage)
{
    running.pointAt(200, 150);
    clickButton(running.connection(), 3);
    Window menu = 0;
    ASSERT_TRUE(waitUntil([&] { return (menu = openMenu(running.connection())) != 0; }, 5));
    const Geometry entry = geometryOf(running.connection(), menu);
    movePointer(running.connection(), entry.x + entry.width / 2, entry.y + entry.height / 2);
    clickButton(running.connection(), 1);
    Window message = 0;
    ASSERT_TRUE(waitUntil([&] { return (message = messageWindow(running.connection())) != 0; }, 5));
    // Closed with its close box: the window manager asks it to close.
    askWindowManagerToClose(running.connection(), message);
    EXPECT_TRUE(waitUntil([&] { return messageWindow(running.connection()) == 0; }, 5));
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
}

TEST_P(OnADesktop, TheMiddleButtonAimsInTheWindowsOwnCoordinates) { expectMiddleClicksAimAtTheCorners(running); }

TEST_P(OnADesktop, AReleaseBelowTheMenuChoosesNothing)
{
    const Window menu = openMenuAt(running, 200, 150, 5);
    ASSERT_NE(menu, 0u);
    const Geometry entry = geometryOf(running.connection(), menu);
    // Where the window's offset used to move the entry to.
    movePointer(running.connection(), entry.x + entry.width / 2, entry.y + entry.height + 25);
    releaseButton(running.connection(), 3);
    sleepFor(1);
    EXPECT_EQ(messageWindow(running.connection()), 0u);
    clickButton(running.connection(), 1);
    EXPECT_TRUE(waitUntil([&] { return openMenu(running.connection()) == 0; }, 5));
    EXPECT_TRUE(showsScene(running, standardCamera()));
}

TEST_P(OnADesktop, InputGivenToTheFrozenWindowDoesNotActAfterOk)
{
    // The second message turns the chase view off, where a middle click aims.
    for (const bool chaseGoesOn : {true, false}) {
        SCOPED_TRACE(chaseGoesOn ? "the message of the chase view going on" : "of the chase view going off");
        const Window message = chooseChaseEntry(running, 200, 150);
        ASSERT_NE(message, 0u);
        // Escape, a right click and a middle click meant for the frozen window.
        XSetInputFocus(running.connection(), running.window, RevertToPointerRoot, CurrentTime);
        running.pointAt(20, 20);
        tapKey(running.connection(), XK_Escape);
        clickButton(running.connection(), 3);
        clickButton(running.connection(), 2);
        sleepFor(0.5);
        ASSERT_NE(messageWindow(running.connection()), 0u) << "the message waits for its answer";
        EXPECT_TRUE(dismissMessage(running.connection(), message));

        // A frame drawn after OK comes once the program has taken up all the
        // input it held.
        ASSERT_TRUE(running.probeReport(10)) << "the program draws after OK: the Escape given meanwhile did not end it";
        sleepFor(1);
        EXPECT_TRUE(running.program->running()) << "the Escape given meanwhile did not end it";
        EXPECT_EQ(openMenu(running.connection()), 0u) << "the right click given meanwhile opened no menu";
        if (chaseGoesOn)
            EXPECT_TRUE(teapotStaysInTheMiddle(running));
        else
            EXPECT_TRUE(showsScene(running, standardCamera())) << "the middle click given meanwhile did not aim";
    }
}

// Input given once the message is gone is meant, however late the program
// takes up its input again.
TEST_P(OnADesktop, InputGivenOnceTheMessageIsGoneActs)
{
    const Window message = chooseChaseEntry(running, 200, 150);
    ASSERT_NE(message, 0u);
    running.holdAfterTheMessage();
    EXPECT_TRUE(dismissMessage(running.connection(), message));
    ASSERT_TRUE(running.heldAfterTheMessage()) << "the program stops after the message";
    running.pointAt(20, 20);
    clickButton(running.connection(), 3);
    // Passed on to the window by the window manager, which takes clicks
    // on windows first.
    EXPECT_TRUE(waitUntilThePointerIsFree(running.connection()));
    running.goOn();
    EXPECT_TRUE(waitUntil([&] { return openMenu(running.connection()) != 0; }, 5))
        << "the right click given after OK opens the menu";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnADesktop, ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<std::string>& manager) { return manager.param; });

// Messages answered before they are ever shown, time after time, as by the
// quickest user or a GTK slow to send its dialog to the X server: the
// program goes on drawing after each and takes the input given after it:
// a right click given as soon as the message is answered (the program held
// there by the probe) opens the menu, and the middle button and Escape act
// at the end. On a bare X server and under a window manager.
class MessagesAnsweredUnseen : public ::testing::TestWithParam<std::string> {};

TEST_P(MessagesAnsweredUnseen, LeaveTheProgramDrawingAndTakingInput)
{
    Launch launch;
    launch.windowManager = GetParam() == "bare" ? "" : GetParam();
    launch.probe = true;
    RunningProgram running(launch);
    ASSERT_TRUE(running.waitForWindow());
    running.answerMessagesUnseen();
    for (int answered = 1; answered <= 4; ++answered) {
        SCOPED_TRACE("message " + std::to_string(answered));
        running.holdAfterTheMessage();
        ASSERT_TRUE(chooseTheEntry(running, 200, 150)) << "the menu opens after the message before";
        ASSERT_TRUE(running.heldAfterTheMessage()) << "the program stops after the message";
        running.pointAt(20, 20);
        clickButton(running.connection(), 3);
        EXPECT_TRUE(waitUntilThePointerIsFree(running.connection()));
        running.goOn();
        // Asked at the program's next frame, until one after the message.
        std::optional<RunningProgram::ProbeReport> report;
        waitUntil([&] { return !(report = running.probeReport(10)) || report->messages >= answered; }, 20);
        ASSERT_TRUE(report) << "the program drew no frame within 10 s: frozen by the message";
        ASSERT_EQ(report->messages, answered) << "the entry's message answered, and a frame drawn after it";
        EXPECT_EQ(messageWindow(running.connection()), 0u) << "the message is never shown";
        EXPECT_NE(waitForMenu(running.connection(), 5), 0u) << "the right click given after the message opens the menu";
        // Released on its corner, the menu stays until a click elsewhere.
        running.pointAt(600, 450);
        clickButton(running.connection(), 1);
        ASSERT_TRUE(waitForMenuToClose(running.connection(), 5)) << "the menu closes";
        if (answered % 2 == 1)
            EXPECT_TRUE(teapotStaysInTheMiddle(running)) << "the chase view, set up after the message";
        else
            EXPECT_TRUE(showsScene(running, standardCamera())) << "the standard view, set up after the message";
    }
    running.pointAt(35, 35);
    clickButton(running.connection(), 2);
    EXPECT_TRUE(showsScene(running, aimedCamera(35, 35))) << "the middle button aims after the messages";
    XSetInputFocus(running.connection(), running.window, RevertToPointerRoot, CurrentTime);
    tapKey(running.connection(), XK_Escape);
    EXPECT_EQ(running.program->waitForExit(10), 0) << "Escape ends it after the messages";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MessagesAnsweredUnseen, ::testing::Values("bare", "openbox"),
                         [](const ::testing::TestParamInfo<std::string>& desktop) { return desktop.param; });

// Started iconic, the window stays unmapped until the user opens it: the
// program goes on with its start all the same (its window gets the
// program's title for the task bar), and draws once it is opened.
class StartedIconic : public ::testing::TestWithParam<std::string> {};

TEST_P(StartedIconic, TheProgramStartsAndDrawsOnceTheWindowIsOpened)
{
    Launch launch = Launch::with({"-iconic"});
    launch.windowManager = GetParam();
    RunningProgram running(launch);
    Display* x = running.connection();
    Window window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = programWindow(x)) != 0; }, 20))
        << "the program's title set on its window while it is iconic; the program "
        << (running.program->running() ? "runs" : "ended, saying: " + running.output());
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    EXPECT_NE(attributes.map_state, IsViewable) << "the window manager keeps it iconic";
    askWindowManagerToActivate(x, window);
    ASSERT_TRUE(running.waitForWindow()) << "opened, it is drawn";
    EXPECT_TRUE(showsScene(running, standardCamera()));
    XSetInputFocus(x, running.window, RevertToPointerRoot, CurrentTime);
    tapKey(x, XK_Escape);
    EXPECT_EQ(running.program->waitForExit(10), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StartedIconic, ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<std::string>& manager) { return manager.param; });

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
    EXPECT_TRUE(waitUntil([&] { return topLevelWindows(running.connection()).empty(); }, 2)) << "no window remains";
    for (pid_t child : children)
        EXPECT_NE(kill(child, 0), 0) << "process " << child << " remains";
}

// The name a process gives itself (its comm), empty once it is gone.
std::string processName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// A session bus of its own, as a desktop session has. Its socket is in a
// folder of its own under /tmp: a socket's path may be no longer than 107
// bytes, which one in the build folder passes in a checkout a few folders
// deep, and the bus then never starts.
class SessionBus {
public:
    SessionBus()
    {
        folder_ = temporaryFolder("bus");
        daemon_ = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + address()}, "",
            "/dev/null");
    }
    ~SessionBus()
    {
        daemon_.reset();
        std::remove(socket().c_str());
        rmdir(folder_.c_str());
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    std::string address() const { return "unix:path=" + socket(); }
    pid_t pid() const { return daemon_->pid(); }
    // Whether it listens: its socket is there.
    bool ready() const
    {
        return waitUntil([&] { return access(socket().c_str(), F_OK) == 0 || !daemon_->running(); }, 10) &&
               daemon_->running();
    }

private:
    std::string socket() const { return folder_ + "/bus"; }

    std::string folder_;
    std::unique_ptr<Process> daemon_;
};

// What a message starts in the background: without a session bus, nothing
// that outlives the program; with one, GTK's accessibility as on any desktop
// (the screen reader's bus, started by the session bus, not by the program).
TEST(Message, StartsNoProcessesThatOutliveTheProgram)
{
    // Whatever the program's descendants leave behind comes to this process,
    // not to init, so it can be found.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // What a desktop has, and what GTK would start a bus with.
    for (const char* tool : {"/usr/bin/dbus-launch", "/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
        ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing (Debian packages dbus-x11, at-spi2-core)";
    const std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const std::string home = std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
    for (const bool sessionBus : {false, true}) {
        SCOPED_TRACE(sessionBus ? "with a session bus" : "without a session bus");
        std::vector<std::string> environment{path, home};
        std::unique_ptr<SessionBus> bus;
        if (sessionBus) {
            bus = std::make_unique<SessionBus>();
            ASSERT_TRUE(bus->ready()) << "dbus-daemon started no session bus";
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address());
        }
        Launch launch;
        launch.environment = environment;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow());
        const std::vector<pid_t> before = childrenOf(getpid());
        const Window message = chooseChaseEntry(running, 200, 150);
        ASSERT_NE(message, 0u);
        ASSERT_TRUE(dismissMessage(running.connection(), message));
        sleepFor(1); // what GTK starts, it starts while the message is up
        running.pointAt(320, 240);
        tapKey(running.connection(), XK_Escape);
        ASSERT_EQ(running.program->waitForExit(10), 0);
        // What the session bus starts for GTK comes here once the bus's
        // helper that started it has gone, which takes its time under load.
        const auto cameHere = [&](const std::string& name) {
            for (pid_t child : childrenOf(getpid()))
                if (std::find(before.begin(), before.end(), child) == before.end() && processName(child) == name)
                    return true;
            return false;
        };
        if (sessionBus)
            waitUntil([&] { return cameHere("at-spi-bus-laun"); }, 10);
        else
            sleepFor(0.5);
        // What came to this process once its parents had gone, ended with
        // whatever it started in turn (which then comes here too).
        std::vector<std::string> left;
        for (bool more = true; more;) {
            more = false;
            for (pid_t child : childrenOf(getpid()))
                if (std::find(before.begin(), before.end(), child) == before.end() && (!bus || child != bus->pid())) {
                    left.push_back(processName(child));
                    kill(child, SIGKILL);
                    waitpid(child, nullptr, 0);
                    more = true;
                }
        }
        if (sessionBus)
            EXPECT_NE(std::find(left.begin(), left.end(), "at-spi-bus-laun"), left.end())
                << "GTK's accessibility had the session bus start the screen reader's bus";
        else
            EXPECT_TRUE(left.empty()) << "outlived the program: " << ::testing::PrintToString(left);
    }
}

// The same message wherever the program gets its locale, display and
// session from; and showing it leaves the program in the C locale, which
// GLUT's number handling and ours rely on.
TEST(Message, IsTheSameInEveryLocaleAndSessionAndOnTheWindowsDisplay)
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
        // As some Wayland sessions export it; the window is on Xwayland.
        {"GDK_BACKEND=wayland exported", false, {"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0"}},
    };
    Picture first; // the first case's, which the others must match
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.displayOption = c.displayOption;
        launch.environment = c.environment;
        launch.probe = true;
        RunningProgram running(launch);
        ASSERT_TRUE(running.waitForWindow());
        const Window message = chooseChaseEntry(running, 200, 150);
        ASSERT_NE(message, 0u) << "the message is on the window's display";
        EXPECT_EQ(messageWindow(elsewhere.display()), 0u);
        sleepFor(0.3);
        const Picture picture = grab(running.connection(), message);
        if (&c == &cases[0]) {
            first = picture;
            savePng(picture, artefact("utf8"));
        } else {
            EXPECT_EQ(picture.width, first.width) << "the whole text, as in a UTF-8 locale";
            EXPECT_EQ(picture.height, first.height);
            EXPECT_EQ(countDifferences(picture, first), 0);
        }
        EXPECT_TRUE(dismissMessage(running.connection(), message));
        EXPECT_EQ(running.askProbe().locale, "C") << "GTK left the program's locale alone";
        EXPECT_EQ(running.output(), "");
    }
}

// An X authority file of one cookie that fits every display, for a server
// that lets in only those who know it.
class CookieFile {
public:
    CookieFile()
    {
        path_ = temporaryFile("xauth");
        write(0x5a);
    }
    ~CookieFile() { std::remove(path_.c_str()); }
    CookieFile(const CookieFile&) = delete;
    CookieFile& operator=(const CookieFile&) = delete;

    const std::string& path() const { return path_; }
    // Replaces the cookie with another.
    void renew() { write(0xa5); }

private:
    void write(unsigned char fill)
    {
        char cookie[16];
        std::memset(cookie, fill, sizeof cookie);
        char name[] = "MIT-MAGIC-COOKIE-1";
        char empty[] = "";
        Xauth entry{};
        entry.family = FamilyWild;
        entry.address = empty;
        entry.number = empty;
        entry.name = name;
        entry.name_length = sizeof name - 1;
        entry.data = cookie;
        entry.data_length = sizeof cookie;
        FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file || !XauWriteAuth(file, &entry))
            throw std::runtime_error("cannot write " + path_);
        std::fclose(file);
    }

    std::string path_;
};

TEST(Message, WhenNoneCanBeShownItGoesToStandardErrorAndTheViewStillSwitches)
{
    // A server that admits only its cookie, which the program's own copy of
    // it holds when the program starts. Then the program's copy changes (as
    // when another session takes over ~/.Xauthority), so that GTK's
    // connection, opened for the first message, is refused. The server
    // reloads its own file whenever that changes, so the two are apart.
    const CookieFile serverCookie;
    CookieFile programCookie;
    setenv("XAUTHORITY", serverCookie.path().c_str(), 1);
    Launch launch = Launch::with({}, {"-auth", serverCookie.path()});
    launch.environment = std::vector<std::string>{"XAUTHORITY=" + programCookie.path()};
    RunningProgram running(launch);
    unsetenv("XAUTHORITY");
    ASSERT_TRUE(running.waitForWindow());
    programCookie.renew();
    const Geometry window = running.geometry();
    EXPECT_EQ(chooseChaseEntry(running, 200, 150, "", 3), 0u);
    EXPECT_TRUE(waitUntil([&] { return running.output().find("Mirabuz:") != std::string::npos; }, 5));
    EXPECT_NE(running.output().find("Mirabuz: Sledování konvičky divoké, neposedné...\n"), std::string::npos)
        << running.output();
    EXPECT_TRUE(teapotStaysInTheMiddle(running));
    EXPECT_EQ(running.geometry(), window);
}

} // namespace
