// What the X11 parts of the desktop layer share.
#pragma once

#include <GL/glx.h>

// The X display and window of GLUT's current window, if there is one.
bool currentWindow(Display*& display, GLXDrawable& window);

// Ends the program at once, with a plain word and status 1, when the
// connection to the display breaks; Xlib's handler for that.
int onDisplayLost(Display* display);
