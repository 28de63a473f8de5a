// What a window tells the desktop about itself, in its properties.
#pragma once

#include "pictures.h"
#include "x_types.h"

#include <string>
#include <vector>

// A property in UTF-8, such as _NET_WM_NAME.
std::string utf8Property(Display* display, Window window, const char* name);
// Text properties such as WM_NAME, decoded whatever their encoding.
std::string textProperty(Display* display, Window window, const char* name);
// A property that holds a list of 32-bit values of the given type (an Atom:
// XA_CARDINAL, XA_WINDOW, XA_ATOM...), at most `limit` of them, as Xlib
// hands them over; empty if the window has none of that type.
std::vector<unsigned long> listProperty(Display* display, Window window, const char* name, unsigned long type,
                                        long limit);
// The sizes of the pictures in a window's _NET_WM_ICON, such as "32x32 64x64".
std::string iconSizes(Display* display, Window window);
// The picture of `size` pixels in a window's _NET_WM_ICON; empty if none.
Picture iconPicture(Display* display, Window window, int size);
// The window that `window` belongs to (WM_TRANSIENT_FOR), 0 if none.
Window transientFor(Display* display, Window window);
// Whether the window asks the X server to keep what covers it (backing
// store), which costs the server work on every frame.
bool keepsCoveredContents(Display* display, Window window);
