// What the X11 parts of the desktop layer share.
#pragma once

#include <GL/glx.h>

// The X display and window of GLUT's current window, if there is one.
bool currentWindow(Display*& display, GLXDrawable& window);
