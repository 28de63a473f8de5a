/*
 * Sends synthetic mouse and keyboard input that the X server handles as if it came from its own
 * devices. Xlib only queues the XTest requests, so each sending function ends in an XSync, its own
 * or that of a function it calls: the server has processed the input on return, though the clients
 * may not have reacted yet.
 */
#include "input.h"

#include "waiting.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

void movePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void pressButton(Display* display, int button)
{
    XTestFakeButtonEvent(display, unsigned(button), True, CurrentTime);
    XSync(display, False);
}

void releaseButton(Display* display, int button)
{
    XTestFakeButtonEvent(display, unsigned(button), False, CurrentTime);
    XSync(display, False);
}

void clickButton(Display* display, int button)
{
    pressButton(display, button);
    releaseButton(display, button);
}

void tapKey(Display* display, unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void tapKeyWith(Display* display, unsigned long modifier, unsigned long keysym)
{
    const KeyCode held = XKeysymToKeycode(display, modifier);
    // The modifier must go down before tapKey and up after it, or the key would arrive without it.
    XTestFakeKeyEvent(display, held, True, CurrentTime);
    tapKey(display, keysym);
    XTestFakeKeyEvent(display, held, False, CurrentTime);
    XSync(display, False);
}

bool waitUntilThePointerIsFree(Display* display, double seconds)
{
    return waitUntil(
        [&] {
            // Another client's grab shows only in the refusal of this one, which is given up at
            // once when it succeeds.
            const int grabbed = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                             GrabModeAsync, None, None, CurrentTime);
            if (grabbed == GrabSuccess)
                XUngrabPointer(display, CurrentTime);
            XSync(display, False);
            return grabbed == GrabSuccess;
        },
        seconds);
}
