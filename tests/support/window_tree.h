// The windows on a display as the X server holds them: which are shown,
// their frames, stacking, focus and where they are.
#pragma once

#include "x_types.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The mapped top-level windows, bottom to top: the clients' own windows,
// inside the frames of a window manager if one runs.
std::vector<Window> topLevelWindows(Display* display);
// The root window's child that holds `window`: its frame under a window
// manager, the window itself otherwise.
Window frameOf(Display* display, Window window);
// Each top-level window, mapped or not: the client's own window inside a
// frame, or the root's child itself.
std::vector<Window> clientWindows(Display* display);
// Whether `upper` is stacked above `lower` on the screen.
bool isAbove(Display* display, Window upper, Window lower);
// Whether the keyboard focus is in `window` (or a window inside it).
bool hasFocus(Display* display, Window window);
// A mapped top-level window whose _NET_WM_NAME satisfies `match`, or 0.
Window findWindow(Display* display, const std::function<bool(const std::string&)>& match);

struct Geometry {
    int x, y, width, height;
    bool operator==(const Geometry& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
// For readable failures of geometry comparisons: "640x480+0+0".
void PrintTo(const Geometry& g, std::ostream* out);

// Where the window is on the screen and how large it is.
Geometry geometryOf(Display* display, Window window);
// The window with the frame its window manager draws around it, as
// _NET_FRAME_EXTENTS tells (shadows and invisible borders left out).
Geometry frameGeometryOf(Display* display, Window window);
