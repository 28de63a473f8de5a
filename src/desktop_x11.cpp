// The desktop layer on X11: the window title through the window manager's
// properties, swap sync through GLX, and the modal message through SDL.
#include "desktop.h"

#include "texts.h"

#include <GL/glx.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

void setUtf8Property(Display* display, Window window, const char* name, const char* utf8)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), XInternAtom(display, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8), int(std::strlen(utf8)));
}

// The X display and window of GLUT's current window, if there is one.
bool currentWindow(Display*& display, GLXDrawable& window)
{
    display = glXGetCurrentDisplay();
    window = glXGetCurrentDrawable();
    return display && window;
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

} // namespace

void showWindowTitle(const char* title)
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

void keepCoveredContents()
{
    Display* display = nullptr;
    GLXDrawable window = 0;
    if (!currentWindow(display, window))
        return;
    XSetWindowAttributes attributes;
    attributes.backing_store = WhenMapped;
    XChangeWindowAttributes(display, window, CWBackingStore, &attributes);
}

void syncSwapsToRefresh()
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

void showMessage(const char* caption, const char* text)
{
    char utf8Caption[textCapacity];
    char utf8Text[textCapacity];
    utf8FromCp1250(caption, utf8Caption, sizeof utf8Caption);
    utf8FromCp1250(text, utf8Text, sizeof utf8Text);
    SDL_ShowSimpleMessageBox(0, utf8Caption, utf8Text, nullptr);
}
