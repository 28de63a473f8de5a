// Preloaded into the real program by the end-to-end tests to read what only
// the process itself knows: how much heap it has in use, how many X input
// events it has claimed the data of (XGetEventData) and not given back
// (XFreeEventData), which locale it runs in, how many frames it has shown
// and page faults it has taken so far, the size its first frame was drawn
// at (its viewport, which the reshape handler sets to the window's size),
// and the size and place its window had when it was first shown (mapped),
// and how many key presses given to that window GLUT has handed on to the
// program's keyboard handler: those whose text it reads (XLookupString), and
// finds some (keys without text, Shift or F1, go to the special-key handler).
// The program is the ordinary binary; only those Xlib calls and GLX's
// swap, which GLUT calls every frame, are wrapped, with GTK's run of a
// dialog, and the call by which the program lets the X server stop keeping
// its window's covered contents, which it makes as a menu closes and as
// soon as a message is off the screen, before it takes up its input again:
// after a message, while the file MIRABUZ_PROBE.hold exists, the program
// waits there, having written MIRABUZ_PROBE.held, so that a test can give
// it input that late, as a busy machine would. While the file
// MIRABUZ_PROBE.unseen exists, GTK's gtk_dialog_run answers each message
// with OK at once, without ever showing it, as the quickest user or a
// dialog that GTK has not yet sent to the X server would. When the file
// MIRABUZ_PROBE.cut exists, the program's next write to its X connection
// after a swap finds the connection closed at that very moment, as when the
// X server ends between Xlib's look at the connection and its write (a race
// that a test stopping the server meets only now and then). When the file
// MIRABUZ_PROBE.request exists, the next swap writes the answer to
// MIRABUZ_PROBE and removes the request:
//
//     heap <bytes in use>
//     eventData <claimed and not freed>
//     locale <LC_ALL as setlocale names it>
//     frames <swaps so far>
//     pageFaults <minor page faults so far>
//     firstFrame <width>x<height>
//     mapped <width>x<height>+<x>+<y>
//     keys <key presses handed on to the keyboard handler>
//     messages <answered so far, seen or not>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::mutex claimedLock;
std::size_t frames = 0;  // swaps, counted on GLUT's one thread
std::set<void*> claimed; // the data of events claimed and not yet freed
GLint firstViewport[4] = {};
std::string mapped = "none"; // the first window mapped: GLUT's main window
Window mainWindow = 0;
std::size_t keys = 0;                 // key presses given to the main window that GLUT found text in
int messages = 0;                     // answered, on GLUT's one thread
bool messageAnswered = false;         // since the covered contents were last let go
std::atomic<int> connectionToCut{-1}; // the X connection whose next write finds it closed

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::size_t claimedCount()
{
    const std::lock_guard<std::mutex> hold(claimedLock);
    return claimed.size();
}

// The probe's file with that ending (".request"...; "" for the answer),
// which the tests name by MIRABUZ_PROBE; none without it.
std::string probeFile(const char* ending)
{
    const char* report = std::getenv("MIRABUZ_PROBE");
    return report ? std::string(report) + ending : "";
}

bool exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

void answerRequest()
{
    const std::string request = probeFile(".request");
    if (!exists(request))
        return;
    const std::string partial = probeFile(".partial");
    if (FILE* file = std::fopen(partial.c_str(), "w")) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(file,
                     "heap %zu\neventData %zu\nlocale %s\nframes %zu\npageFaults %ld\nfirstFrame %dx%d\nmapped %s\n"
                     "keys %zu\nmessages %d\n",
                     mallinfo2().uordblks, claimedCount(), std::setlocale(LC_ALL, nullptr), frames, usage.ru_minflt,
                     firstViewport[2], firstViewport[3], mapped.c_str(), keys, messages);
        std::fclose(file);
        // Whole or not at all, for the test that waits for it.
        std::rename(partial.c_str(), probeFile("").c_str());
    }
    unlink(request.c_str());
}

// Waits while the test holds the program (see above).
void holdWhileAsked()
{
    const std::string hold = probeFile(".hold");
    if (!exists(hold))
        return;
    const std::string held = probeFile(".held");
    if (FILE* file = std::fopen(held.c_str(), "w"))
        std::fclose(file);
    while (exists(hold))
        usleep(10000);
    unlink(held.c_str());
}

} // namespace

extern "C" {

int XMapWindow(Display* display, Window window)
{
    static const auto real = next<int (*)(Display*, Window)>("XMapWindow");
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (mapped == "none" && XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) {
        mapped =
            std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
        mainWindow = window;
    }
    return real(display, window);
}

// GLUT's event loop and the program's handlers run on one thread: no lock.
int XLookupString(XKeyEvent* event, char* text, int size, KeySym* keySym, XComposeStatus* status)
{
    static const auto real = next<int (*)(XKeyEvent*, char*, int, KeySym*, XComposeStatus*)>("XLookupString");
    const int length = real(event, text, size, keySym, status);
    if (event->type == KeyPress && event->window == mainWindow && length > 0)
        ++keys;
    return length;
}

int XChangeWindowAttributes(Display* display, Window window, unsigned long mask, XSetWindowAttributes* attributes)
{
    static const auto real =
        next<int (*)(Display*, Window, unsigned long, XSetWindowAttributes*)>("XChangeWindowAttributes");
    const int result = real(display, window, mask, attributes);
    if ((mask & CWBackingStore) != 0 && attributes->backing_store == NotUseful) {
        if (messageAnswered)
            holdWhileAsked();
        messageAnswered = false;
    }
    return result;
}

// GTK's, for a dialog of any kind: its response (GTK_RESPONSE_OK is -5).
int gtk_dialog_run(void* dialog)
{
    static const auto real = next<int (*)(void*)>("gtk_dialog_run");
    constexpr int answeredOk = -5;
    const int response = exists(probeFile(".unseen")) ? answeredOk : real(dialog);
    ++messages;
    messageAnswered = true;
    return response;
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static const auto realSwap = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    // The main window's: menus open only once it shows frames.
    if (frames == 0)
        next<void (*)(GLenum, GLint*)>("glGetIntegerv")(GL_VIEWPORT, firstViewport);
    answerRequest();
    if (exists(probeFile(".cut")))
        connectionToCut = ConnectionNumber(display);
    realSwap(display, drawable);
    ++frames;
}

Bool XGetEventData(Display* display, XGenericEventCookie* cookie)
{
    static const auto real = next<Bool (*)(Display*, XGenericEventCookie*)>("XGetEventData");
    const Bool got = real(display, cookie);
    if (got && cookie->data) {
        const std::lock_guard<std::mutex> hold(claimedLock);
        claimed.insert(cookie->data);
    }
    return got;
}

void XFreeEventData(Display* display, XGenericEventCookie* cookie)
{
    static const auto real = next<void (*)(Display*, XGenericEventCookie*)>("XFreeEventData");
    {
        const std::lock_guard<std::mutex> hold(claimedLock);
        claimed.erase(cookie->data);
    }
    real(display, cookie);
}

// Xlib's writes (through XCB) of its requests; shut for writing just before
// one, the connection fails that write itself, with EPIPE.
ssize_t writev(int file, const struct iovec* parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    int toCut = file;
    if (connectionToCut.compare_exchange_strong(toCut, -1))
        shutdown(file, SHUT_WR);
    return real(file, parts, count);
}

} // extern "C"
