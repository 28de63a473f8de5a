// The desktop layer: what the program needs from the platform beyond GLUT,
// one implementation per platform (desktop_x11.cpp with message_gtk.cpp,
// desktop_win.cpp, desktop_web.cpp). Texts arrive as Windows-1250 bytes,
// like every text of the program, and are converted here to whatever the
// platform shows.
#pragma once

namespace desktop {

// Before GLUT opens the display: says in plain words, and ends the program
// with status 1, when no display is named at all; and makes a lost display
// end the program at once with a plain word and status 1.
void prepareDisplay(int argc, char** argv);

// Gives the current GLUT window its title as the window system should show it.
void showWindowTitle(const char* title);

// Ends the program with a plain word and status 1 where the current GLUT
// window's GL context has no renderer behind it, so that nothing it draws
// would ever show (indirect rendering, -indirect, on a server that takes
// the context but does not really serve indirect GLX).
void requireRenderer();

// Tells the desktop which program the current GLUT window belongs to, so it
// can match the window to the program's desktop entry, and gives the window
// the program's icon.
void identifyWindow();

// Between glutInit and glutCreateWindow: asks GLUT for the window at the
// display's scale where the desktop gives the scale before any window
// exists (X11's Xft.dpi), so that the window is shown, and its first frame
// drawn, at that size already, under a window manager too: 640 x 480 at
// 100 %, 1280 x 960 at 200 %, a size from -geometry alike, its place left
// as given.
void sizeWindowForDisplay();

// Sizes the current GLUT window for the display's scale where that is known
// only once the window exists (Windows: the scale of the display it is on),
// as sizeWindowForDisplay does, before the window draws; and keeps it so
// where the window moves to a display of another scale (Windows).
void scaleWindowToDisplay();

// A coordinate of a point of the current GLUT window, as GLUT gives it in
// the display's pixels, in the window's logical pixels: those of a display
// at 100 %, in which the window is sized, so that the same place in the
// window gives the same number at any scale.
int logicalPixels(int pixels);

// Asks the window system to keep what pop-ups cover of the current window,
// while they cover it and only then, as keeping it costs the window system
// work on every frame: the menu, and the modal message, which blocks GLUT's
// loop, so that the window could not repaint the place where the menu was
// until the message is dismissed.
void keepCoveredContents();

// Asks for buffer swaps synced to the display's refresh, where the driver
// offers it, so the animation steps once per refresh; silently does nothing
// where it does not.
void syncSwapsToRefresh();

// A modal message with one OK button and no icon, owned by the current GLUT
// window; returns once dismissed. Key and button events given to the frozen
// window meanwhile are dropped. Where no message can be shown, caption and
// text go to standard error instead.
void showMessage(const char* caption, const char* text);

} // namespace desktop
