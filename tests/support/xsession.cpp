#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::vector<char*> argumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Windows come and go while the tests look at them (a message closing, a
// menu going down); a request about a vanished window is simply answered
// with nothing instead of ending the test.
int ignoreError(Display*, XErrorEvent*) { return 0; }

} // namespace

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sleepFor(0.02);
    }
    return true;
}

namespace {

// Display numbers below this are where desktops, VNC servers, xvfb-run (99)
// and other sessions' servers live.
constexpr int firstDisplayNumber = 500;
constexpr int lastDisplayNumber = 5000;

std::string readFile(const char* path)
{
    std::string text;
    if (FILE* file = std::fopen(path, "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// The process that listens on display `number`'s abstract socket, the one
// clients try first; -1 if none does. Asked of the socket, not in X's
// words, which a server that is not ours might never answer.
pid_t serverOf(int number)
{
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, name.size()); // abstract: after a zero byte
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{-1, 0, 0};
    socklen_t size = sizeof peer;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address),
                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
        getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        peer.pid = -1;
    close(connection);
    return peer.pid;
}

std::string errorOutput(int file)
{
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = pread(file, buffer, sizeof buffer, off_t(text.size()))) > 0;)
        text.append(buffer, std::size_t(n));
    return text;
}

// Starts Xvfb on display `number` and returns its process once it serves
// that number and a client has opened it; -1 if another server had the
// number first (Xvfb then ends, finding its lock file or its socket taken).
pid_t startXvfb(int number, const std::vector<std::string>& arguments)
{
    const std::string name = ":" + std::to_string(number);
    std::vector<std::string> argv = {"Xvfb", name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // What Xvfb says goes to a file of no name, read if it ends.
    const int errors = memfd_create("xvfb-errors", MFD_CLOEXEC);
    const pid_t server = fork();
    if (server == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        std::vector<char*> args = argumentVector(argv);
        execvp("Xvfb", args.data());
        _exit(127);
    }
    bool ended = false;
    int status = 0;
    const bool answered = waitUntil(
        [&] {
            ended = waitpid(server, &status, WNOHANG) == server;
            if (ended)
                return true;
            if (serverOf(number) != server)
                return false;
            Display* client = XOpenDisplay(name.c_str());
            if (client)
                XCloseDisplay(client);
            return client != nullptr;
        },
        20);
    const std::string said = errorOutput(errors);
    close(errors);
    if (!answered) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        fail("Xvfb " + name + " runs, but no client could connect to it within 20 seconds: " + said);
    }
    if (!ended)
        return server;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        fail("Xvfb did not start (is it installed?)");
    if (said.find("already active") == std::string::npos && said.find("already running") == std::string::npos)
        fail("Xvfb " + name + " ended at start: " + said);
    return -1;
}

} // namespace

// The lock file is what a server started on a fixed number writes; of the
// sockets, /proc/net/unix lists the abstract one, which clients try first,
// and those of servers in a chroot with a /tmp of its own.
bool displayNumberTaken(int number)
{
    const std::string n = std::to_string(number);
    return access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0 ||
           readFile("/proc/net/unix").find("/tmp/.X11-unix/X" + n + "\n") != std::string::npos;
}

// Xvfb -displayfd would pick a number for itself, but writes no lock file,
// so sessions that choose a number by lock files take it too (their server
// fails, and their clients come to ours), and it takes the first number
// whose abstract socket is free, where a server in a chroot may just have
// been: clients of that session then reach ours. So each server here gets a
// number nobody has claimed in any of these ways, far above the usual ones,
// is started on it so that it writes its lock file, and counts as started
// only once a client's connection to that number is answered by that very
// process.
VirtualDisplay::VirtualDisplay(int width, int height, const std::vector<std::string>& options, bool connect)
{
    std::vector<std::string> arguments = {
        "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (int number = firstDisplayNumber; server_ < 0; ++number) {
        if (number > lastDisplayNumber)
            fail("no free X display number from " + std::to_string(firstDisplayNumber) + " to " +
                 std::to_string(lastDisplayNumber));
        name_ = ":" + std::to_string(number);
        if (!displayNumberTaken(number))
            server_ = startXvfb(number, arguments);
    }
    if (!connect)
        return;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        fail("cannot connect to " + name_);
    XSetErrorHandler(ignoreError);
}

VirtualDisplay::~VirtualDisplay() { stopServer(); }

void VirtualDisplay::stopServer()
{
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    server_ = -1;
}

bool VirtualDisplay::serverRunning()
{
    if (server_ > 0 && waitpid(server_, nullptr, WNOHANG) == server_)
        server_ = -1;
    return server_ > 0;
}

Process::Process(const std::vector<std::string>& argv, const std::string& display, const std::string& outputFile,
                 const std::vector<std::string>* environment)
{
    std::vector<std::string> variables;
    if (environment) {
        variables = *environment;
        if (!display.empty())
            variables.push_back("DISPLAY=" + display);
    }
    pid_ = fork();
    if (pid_ == 0) {
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        if (!outputFile.empty()) {
            const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        std::vector<char*> args = argumentVector(argv);
        if (environment) {
            std::vector<char*> envp = argumentVector(variables);
            execvpe(args[0], args.data(), envp.data());
        } else {
            execvp(args[0], args.data());
        }
        _exit(127);
    }
}

Process::~Process()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitForExit(10);
    }
}

bool Process::running() { return waitForExit(0) == -1; }

int Process::waitForExit(double seconds)
{
    waitUntil(
        [&] {
            if (status_ != -1)
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        seconds);
    return status_;
}

WindowManager::WindowManager(const VirtualDisplay& display, const std::string& name)
{
    // Stock settings, whatever the user running the tests has; metacity's
    // from memory rather than from dconf, and without the screen reader's
    // bus, so that it starts no session bus of its own.
    if (name == "openbox") {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"openbox", "--config-file", "/etc/xdg/openbox/rc.xml", "--sm-disable"},
            display.name(), "/dev/null");
    } else if (name == "metacity") {
        std::vector<std::string> environment{"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
        for (const char* kept : {"PATH", "HOME"})
            if (const char* value = std::getenv(kept))
                environment.push_back(std::string(kept) + "=" + value);
        process_ = std::make_unique<Process>(std::vector<std::string>{"metacity", "--sm-disable"}, display.name(),
                                             "/dev/null", &environment);
    } else {
        fail("no such window manager: " + name);
    }
    // A window manager announces itself on the root window once it runs.
    Display* x = display.display();
    const bool running = waitUntil(
        [&] { return property32(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1; }, 20);
    if (!running)
        fail(name + " did not start (is it installed?)");
}

std::string utf8Property(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 4096, False, XInternAtom(display, "UTF8_STRING", False), &type,
                           &format, &count, &after, &data) != Success)
        return "";
    std::string text = data && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
    if (data)
        XFree(data);
    return text;
}

std::vector<unsigned long> property32(Display* display, Window window, const char* name, unsigned long type, long limit)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, limit, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<const unsigned long*>(data),
                     reinterpret_cast<const unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return items;
}

namespace {

// A window's _NET_WM_ICON: for each picture its width, its height and its
// ARGB pixels.
std::vector<unsigned long> iconProperty(Display* display, Window window)
{
    return property32(display, window, "_NET_WM_ICON", XA_CARDINAL, 1 << 20);
}

} // namespace

std::string iconSizes(Display* display, Window window)
{
    const std::vector<unsigned long> items = iconProperty(display, window);
    std::string sizes;
    for (std::size_t i = 0; i + 2 <= items.size(); i += 2 + items[i] * items[i + 1])
        sizes += (sizes.empty() ? "" : " ") + std::to_string(items[i]) + "x" + std::to_string(items[i + 1]);
    return sizes;
}

Picture iconPicture(Display* display, Window window, int size)
{
    const std::vector<unsigned long> items = iconProperty(display, window);
    Picture picture;
    for (std::size_t i = 0; i + 2 <= items.size(); i += 2 + items[i] * items[i + 1]) {
        const auto pixels = std::size_t(size * size);
        if (items[i] != unsigned(size) || items[i + 1] != unsigned(size) || i + 2 + pixels > items.size())
            continue;
        picture.width = picture.height = size;
        for (std::size_t p = 0; p < pixels; ++p) {
            const unsigned long argb = items[i + 2 + p];
            picture.pixels.push_back({int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)});
        }
        break;
    }
    return picture;
}

std::string textProperty(Display* display, Window window, const char* name)
{
    XTextProperty property;
    if (!XGetTextProperty(display, window, &property, XInternAtom(display, name, False)))
        return "";
    char** list = nullptr;
    int count = 0;
    std::string text;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) == Success && count > 0)
        text = list[0];
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return text;
}

namespace {

std::vector<Window> childrenOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    const bool queried = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    // A window may vanish while the tests look (found with nothing inside),
    // but the root cannot: a lookup that cannot see it would find nothing
    // and "prove" that nothing is there.
    if (!queried && window == DefaultRootWindow(display))
        fail("cannot list the windows on the screen");
    if (children) {
        found.assign(children, children + count);
        XFree(children);
    }
    return found;
}

// The window's parent, or 0 for a child of the root window (or none).
Window parentOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent == root ? 0 : parent;
}

// The client window in a window manager's frame: the one with WM_STATE.
Window clientIn(Display* display, Window window, int depth = 0)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    if (type != None)
        return window;
    if (depth < 3)
        for (Window child : childrenOf(display, window))
            if (const Window client = clientIn(display, child, depth + 1))
                return client;
    return 0;
}

} // namespace

std::vector<Window> topLevelWindows(Display* display)
{
    std::vector<Window> found;
    for (Window child : childrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable) {
            const Window client = clientIn(display, child);
            found.push_back(client ? client : child);
        }
    }
    return found;
}

Window frameOf(Display* display, Window window)
{
    for (Window parent; (parent = parentOf(display, window)) != 0;)
        window = parent;
    return window;
}

bool isAbove(Display* display, Window upper, Window lower)
{
    const Window upperFrame = frameOf(display, upper), lowerFrame = frameOf(display, lower);
    int upperAt = -1, lowerAt = -1, i = 0;
    for (Window child : childrenOf(display, DefaultRootWindow(display))) {
        if (child == upperFrame)
            upperAt = i;
        if (child == lowerFrame)
            lowerAt = i;
        ++i;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

bool hasFocus(Display* display, Window window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot)
        return false;
    while (focus != 0 && focus != window)
        focus = parentOf(display, focus);
    return focus == window;
}

Window findWindow(Display* display, const std::function<bool(const std::string&)>& match)
{
    for (Window window : topLevelWindows(display))
        if (match(utf8Property(display, window, "_NET_WM_NAME")))
            return window;
    return 0;
}

Window programWindow(Display* display)
{
    // Mapped or not, inside a frame or not.
    for (Window child : childrenOf(display, DefaultRootWindow(display))) {
        const Window client = clientIn(display, child);
        const Window window = client ? client : child;
        if (utf8Property(display, window, "_NET_WM_NAME").rfind("Q417", 0) == 0)
            return window;
    }
    return 0;
}

Window drawnProgramWindow(Display* display)
{
    const Window window = findWindow(display, [](const std::string& name) { return name.rfind("Q417", 0) == 0; });
    if (!window)
        return 0;
    for (const Rgb& p : tryGrab(display, window).pixels)
        if (p.r || p.g || p.b)
            return window;
    return 0;
}

Geometry geometryOf(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Geometry frameGeometryOf(Display* display, Window window)
{
    const Geometry g = geometryOf(display, window);
    // left, right, top, bottom
    const std::vector<unsigned long> extents = property32(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (extents.size() != 4)
        return g;
    return {g.x - int(extents[0]), g.y - int(extents[2]), g.width + int(extents[0] + extents[1]),
            g.height + int(extents[2] + extents[3])};
}

Picture tryGrab(Display* display, Window window)
{
    const Geometry g = geometryOf(display, window);
    Picture picture;
    if (g.width <= 0 || g.height <= 0)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(g.width), unsigned(g.height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = g.width;
    picture.height = g.height;
    picture.pixels.reserve(std::size_t(g.width * g.height));
    for (int row = 0; row < g.height; ++row)
        for (int column = 0; column < g.width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            picture.pixels.push_back({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
        }
    XDestroyImage(image);
    return picture;
}

Picture grab(Display* display, Window window)
{
    Picture picture = tryGrab(display, window);
    if (picture.pixels.empty()) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        fail(std::string("cannot grab window ") + id + ": it is gone, unmapped or off the screen");
    }
    return picture;
}

FrameCounter::FrameCounter(Display* display, Window window) : display_(display)
{
    int error = 0;
    if (!XDamageQueryExtension(display, &eventBase_, &error))
        fail("the X server has no DAMAGE extension to count frames with");
    // Reports when the window goes from undrawn to drawn; clearing the
    // damage after each report makes every report a later frame.
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
}

FrameCounter::~FrameCounter()
{
    XDamageDestroy(display_, damage_);
    XSync(display_, False);
}

int FrameCounter::waitForFrames(int frames, double seconds)
{
    int seen = 0;
    waitUntil(
        [&] {
            XEvent event;
            while (seen < frames && XCheckTypedEvent(display_, eventBase_ + XDamageNotify, &event)) {
                if (reinterpret_cast<XDamageNotifyEvent&>(event).damage != damage_)
                    continue;
                ++seen;
                XDamageSubtract(display_, damage_, None, None);
                XSync(display_, False);
            }
            return seen >= frames;
        },
        seconds);
    return seen;
}

void movePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void pressButton(Display* display, int button)
{
    XTestFakeButtonEvent(display, unsigned(button), True, CurrentTime);
    XSync(display, False);
}

void releaseButton(Display* display, int button)
{
    XTestFakeButtonEvent(display, unsigned(button), False, CurrentTime);
    XSync(display, False);
}

void clickButton(Display* display, int button)
{
    pressButton(display, button);
    releaseButton(display, button);
}

void tapKey(Display* display, unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}
