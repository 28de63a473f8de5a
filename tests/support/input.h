// Real input, as if from the keyboard and mouse, through the XTest extension.
#pragma once

#include "x_types.h"

void movePointer(Display* display, int x, int y);
void pressButton(Display* display, int button);
void releaseButton(Display* display, int button);
void clickButton(Display* display, int button);
void tapKey(Display* display, unsigned long keysym);
