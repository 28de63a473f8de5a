// The desktop layer on X11: the window's title, identity and icon through the
// window manager's properties, its size for the desktop's scale, and swap
// sync through GLX. The message is in message_gtk.cpp. Nothing here waits
// but for the X server's answers, which come or, the display lost, end the
// program (onDisplayLost).
#include "desktop_x11.h"
#include "desktop.h"
#include "display_scale.h"

#include "icon.h"
#include "texts.h"

#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void setUtf8Property(Display* display, Window window, const char* name, const char* utf8)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), XInternAtom(display, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8), int(std::strlen(utf8)));
}

// Whole-word search of a GLX extension list.
bool hasExtension(const char* list, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* at = list; list && (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// The icon for the title bar and the task switcher: for each picture its
// width, its height and its pixels as ARGB, each number in a long, as Xlib
// takes 32-bit properties.
void setIcon(Display* display, Window window)
{
    constexpr int largest = 64;
    static unsigned long data[2 * (2 + largest * largest)];
    std::size_t n = 0;
    for (int i = 0; i < iconPictureCount; ++i) {
        const IconPicture& picture = iconPictures[i];
        const auto side = static_cast<std::size_t>(picture.size);
        const std::size_t pixels = side * side;
        if (picture.size > largest || n + 2 + pixels > sizeof data / sizeof data[0])
            break;
        data[n++] = side;
        data[n++] = side;
        for (std::size_t p = 0; p < pixels; ++p) {
            const unsigned char* rgba = picture.rgba + 4 * p;
            data[n++] = static_cast<unsigned long>(rgba[3]) << 24 | static_cast<unsigned long>(rgba[0]) << 16 |
                        static_cast<unsigned long>(rgba[1]) << 8 | rgba[2];
        }
    }
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), static_cast<int>(n));
}

// The scale the window was sized for at start, in dots per inch.
int windowDpi = desktop::unscaledDpi;

// What -geometry gave, as XParseGeometry tells it (XNegative: placed from
// the screen's right edge); 0 without it. GLUT takes the last one given.
int geometryMask = 0;

// The display GLUT opens: its -display option's (the last one, as GLUT
// takes it), or DISPLAY's where it has none.
const char* displayName = nullptr;

const char* displayOptionOf(int argc, char** argv)
{
    const char* name = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0)
            name = argv[i + 1];
    return name;
}

int geometryMaskOf(int argc, char** argv)
{
    int mask = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-geometry") == 0) {
            int x = 0;
            int y = 0;
            unsigned width = 0;
            unsigned height = 0;
            mask = XParseGeometry(argv[i + 1], &x, &y, &width, &height);
        }
    return mask;
}

// The window whose covered contents are kept while a pop-up is up.
Display* coveredDisplay = nullptr;
Window coveredWindow = 0;

// GLUT's menu status: "in use" comes before the menu is shown, "not in use"
// after it is gone, before the chosen entry's handler runs.
void onMenuStatus(int status, int /*x*/, int /*y*/) { desktop::keepContentsWhileCovered(status == GLUT_MENU_IN_USE); }

// Whether GLUT has a display to open: DISPLAY, or its -display option.
bool displayNamed(int argc, char** argv)
{
    const char* variable = std::getenv("DISPLAY");
    if (variable && *variable)
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0)
            return true;
    return false;
}

} // namespace

void desktop::fail(const char* text)
{
    static_cast<void>(std::fprintf(stderr, "mirabuz: %s", text));
    _exit(1);
}

// Xlib's own handler calls exit(), whose handlers (freeglut's clean-up, the
// GL driver's) use the lost display again: they can hang for ever, as when
// the display is lost while the driver holds its lock.
int desktop::onDisplayLost(Display* display)
{
    char text[512];
    static_cast<void>(std::snprintf(text, sizeof text, "lost the X display %s (the X server ended or crashed)\n",
                                    DisplayString(display)));
    fail(text);
}

void desktop::prepareDisplay(int argc, char** argv)
{
    XSetIOErrorHandler(onDisplayLost);
    // A server that ends between Xlib's look at the connection and its next
    // write fails that write; by default the signal it raises would end the
    // program silently, with no word and status 141, where the handler above
    // says what happened. (A write to a closed standard error then fails
    // quietly too, which is all it could do.)
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    geometryMask = geometryMaskOf(argc, argv);
    displayName = displayOptionOf(argc, argv);
    if (displayNamed(argc, argv))
        return;
    // Said once, plainly, instead of GLUT's "failed to open display ''".
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        fail("no X display (DISPLAY is not set). Mirabuz draws in an X11 window, and this Wayland session\n"
             "runs no Xwayland: install it (Debian: the xwayland package) and log in again, or start Mirabuz\n"
             "from an X11 session.\n");
    fail("no X display (DISPLAY is not set). Mirabuz draws in an X11 window: start it from an X11\n"
         "session or a Wayland session with Xwayland, or name a display with -display HOST:NUMBER.\n");
}

bool desktop::currentWindow(Display*& display, GLXDrawable& window)
{
    display = glXGetCurrentDisplay();
    window = glXGetCurrentDrawable();
    return display && window;
}

void desktop::showWindowTitle(const char* title)
{
    Display* display = nullptr;
    GLXDrawable window = 0;
    if (!currentWindow(display, window))
        return;
    char utf8[textCapacity];
    utf8FromCp1250(title, utf8, sizeof utf8);

    // Modern window managers read the UTF-8 properties.
    setUtf8Property(display, window, "_NET_WM_NAME", utf8);
    setUtf8Property(display, window, "_NET_WM_ICON_NAME", utf8);

    // Older ones read WM_NAME: Latin-1 where the text fits, otherwise
    // compound text, which carries the Czech letters exactly.
    char* list[] = {utf8};
    XTextProperty property;
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) == Success) {
        XSetWMName(display, window, &property);
        XSetWMIconName(display, window, &property);
        XFree(property.value);
    }
    XFlush(display);
}

void desktop::requireRenderer()
{
    const GLubyte* renderer = glGetString(GL_RENDERER);
    if (renderer && *renderer)
        return;
    fail("the window's OpenGL context has no renderer, so nothing drawn in it would show.\n"
         "With -indirect: this X server does not serve indirect rendering; leave the option out.\n");
}

void desktop::identifyWindow()
{
    Display* display = nullptr;
    GLXDrawable window = 0;
    if (!currentWindow(display, window))
        return;
    // The class lets the desktop match the window to its desktop entry
    // (StartupWMClass), for the icon and for grouping in the taskbar.
    char name[] = "mirabuz";
    char className[] = "Mirabuz";
    XClassHint classHint{name, className};
    XSetClassHint(display, window, &classHint);
    setIcon(display, window);

    // Who runs the window, so the desktop can offer to end a program that
    // stops answering; GLUT sets these only under some window managers.
    const auto pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* hosts[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(hosts, 1, &machine)) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
    }
    XFlush(display);
}

int desktop::dpiOfResources(const char* resources, const char* screenResources)
{
    XrmInitialize();
    XrmDatabase database = resources ? XrmGetStringDatabase(resources) : nullptr;
    // The screen's own resources, where a display has them, come on top.
    if (screenResources)
        XrmMergeDatabases(XrmGetStringDatabase(screenResources), &database);
    char* type = nullptr;
    XrmValue value{};
    double dpi = unscaledDpi;
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        const double read = std::strtod(value.addr, &end);
        if (end != value.addr)
            dpi = read;
    }
    if (database)
        XrmDestroyDatabase(database);
    return usableDpi(dpi);
}

// Desktops that scale (GNOME, KDE Plasma, Xfce) tell X11 programs their
// scale by Xft.dpi, which GTK's message follows as well; where the
// compositor scales X11 programs itself, Xft.dpi stays 96. The window is
// sized once, as GLUT creates it: 640 x 480 at 100 %, 1280 x 960 at 200 %.
// Sized later, it would be shown at 640 x 480 first, and under a window
// manager, which takes its time over the resize, its first frames drawn
// so. Its place stays as given, as X11 places windows in the display's own
// pixels: the same distance from the screen's left or top edge, or from
// its right or bottom edge where -geometry said so ("-0-0").
void desktop::sizeWindowForDisplay()
{
    // GLUT gives out its connection only with a window; the resources come
    // with a connection of our own to the same display.
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return; // GLUT, which opened it, will say what became of it
    char* screenResources = XScreenResourceString(DefaultScreenOfDisplay(display));
    windowDpi = dpiOfResources(XResourceManagerString(display), screenResources);
    if (screenResources)
        XFree(screenResources);
    XCloseDisplay(display);
    if (windowDpi == unscaledDpi)
        return;
    // The size asked for: 640 x 480, or the one -geometry gave.
    const int width = glutGet(GLUT_INIT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_INIT_WINDOW_HEIGHT);
    const int scaledWidth = inDisplayPixels(width, windowDpi);
    const int scaledHeight = inDisplayPixels(height, windowDpi);
    glutInitWindowSize(scaledWidth, scaledHeight);
    if ((geometryMask & (XNegative | YNegative)) == 0)
        return;
    // GLUT placed it by its right or bottom edge at the size asked for; a
    // window larger than the screen stands partly off it then, as X11 has it.
    const int x = glutGet(GLUT_INIT_WINDOW_X) - ((geometryMask & XNegative) ? scaledWidth - width : 0);
    const int y = glutGet(GLUT_INIT_WINDOW_Y) - ((geometryMask & YNegative) ? scaledHeight - height : 0);
    glutSetOption(GLUT_ALLOW_NEGATIVE_WINDOW_POSITION, 1);
    glutInitWindowPosition(x, y);
    glutSetOption(GLUT_ALLOW_NEGATIVE_WINDOW_POSITION, 0);
}

void desktop::scaleWindowToDisplay()
{
    // Nothing to do: sizeWindowForDisplay had GLUT create it at its size.
}

int desktop::logicalPixels(int pixels) { return inLogicalPixels(pixels, windowDpi); }

// The X server keeps covered contents as backing store: it then draws the
// window into a picture of its own and copies that to the screen, a third or
// more added to its work on every frame (Xvfb), so it is asked for only while
// a pop-up is up.
void desktop::keepCoveredContents()
{
    GLXDrawable window = 0;
    if (!currentWindow(coveredDisplay, window))
        return;
    coveredWindow = window;
    glutMenuStatusFunc(onMenuStatus);
}

void desktop::keepContentsWhileCovered(bool covered)
{
    if (!coveredDisplay)
        return;
    XSetWindowAttributes attributes;
    attributes.backing_store = covered ? WhenMapped : NotUseful;
    XChangeWindowAttributes(coveredDisplay, coveredWindow, CWBackingStore, &attributes);
    // The message is GTK's, on a connection of its own: the server must
    // have this before it shows the message.
    XSync(coveredDisplay, False);
}

void desktop::syncSwapsToRefresh()
{
    Display* display = nullptr;
    GLXDrawable window = 0;
    if (!currentWindow(display, window))
        return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const auto name = [](const char* function) {
        return glXGetProcAddress(reinterpret_cast<const GLubyte*>(function));
    };
    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        if (const auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(name("glXSwapIntervalEXT")))
            swapInterval(display, window, 1);
    } else if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        if (const auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(name("glXSwapIntervalMESA")))
            swapInterval(1);
    }
}
