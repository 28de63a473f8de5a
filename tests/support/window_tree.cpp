#include "window_tree.h"

#include "window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>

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
        throw std::runtime_error("cannot list the windows on the screen");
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

// For each child of the root (mapped ones only, or all), the client's own
// window inside it if it is a window manager's frame, or the child itself.
std::vector<Window> clientsOf(Display* display, bool mappedOnly)
{
    std::vector<Window> found;
    for (Window child : childrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (mappedOnly && !(XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable))
            continue;
        const Window client = clientIn(display, child);
        found.push_back(client ? client : child);
    }
    return found;
}

} // namespace

std::vector<Window> topLevelWindows(Display* display) { return clientsOf(display, true); }

std::vector<Window> clientWindows(Display* display) { return clientsOf(display, false); }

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

void PrintTo(const Geometry& g, std::ostream* out) { *out << g.width << "x" << g.height << "+" << g.x << "+" << g.y; }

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
    const std::vector<unsigned long> extents = listProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (extents.size() != 4)
        return g;
    return {g.x - int(extents[0]), g.y - int(extents[2]), g.width + int(extents[0] + extents[1]),
            g.height + int(extents[2] + extents[3])};
}
