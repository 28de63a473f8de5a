// What the X11 parts of the desktop layer share.
#pragma once

#include <GL/glx.h>

namespace desktop {

// The X display and window of GLUT's current window, if there is one.
bool currentWindow(Display*& display, GLXDrawable& window);

// Ends the program at once, with a plain word and status 1, when the
// connection to the display breaks; Xlib's handler for that.
int onDisplayLost(Display* display);

// Has the X server keep, or stop keeping, what covers the window that
// keepCoveredContents was asked for; nothing if it was not.
void keepContentsWhileCovered(bool covered);

// The desktop's scale in dots per inch, as X11 programs read it: the
// resource Xft.dpi of the display's resource database (the RESOURCE_MANAGER
// property, which xrdb and the desktops' settings daemons set) with the
// screen's own on top; 96, 100 %, where it is missing or no number.
int dpiOfResources(const char* resources, const char* screenResources);

// Every fatal word of the program: "mirabuz: " and the text on standard
// error, then status 1 at once. Not exit(): its handlers (freeglut's
// clean-up, the GL driver's) use the display, which may be gone and can then
// hang for ever; nothing is left to save.
[[noreturn]] void fail(const char* text);

} // namespace desktop
