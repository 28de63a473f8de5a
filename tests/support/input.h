// Real input, as if from the keyboard and mouse, through the XTest extension.
#pragma once

#include "x_types.h"

void movePointer(Display* display, int x, int y);
void pressButton(Display* display, int button);
void releaseButton(Display* display, int button);
void clickButton(Display* display, int button);
void tapKey(Display* display, unsigned long keysym);
// Taps `keysym` while `modifier` (XK_Shift_L...) is held: Shift+F10.
void tapKeyWith(Display* display, unsigned long modifier, unsigned long keysym);
// Waits until no client holds the pointer, as a window manager does that
// takes a click on a window before passing it on to it; false if one still
// does after `seconds`.
bool waitUntilThePointerIsFree(Display* display, double seconds = 5);
