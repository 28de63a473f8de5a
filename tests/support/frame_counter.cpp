/*
 * Counts redraws of one window by polling the X connection for damage reports and clearing each
 * one, until enough have come or time runs out.
 */
#include "frame_counter.h"

#include "waiting.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <stdexcept>

FrameCounter::FrameCounter(Display* display, Window window) : display_(display)
{
    int error = 0;
    if (!XDamageQueryExtension(display, &eventBase_, &error))
        throw std::runtime_error("the X server has no DAMAGE extension to count frames with");
    // Reports when the window goes from undrawn to drawn; clearing the
    // damage after each report makes every report a later frame.
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
    // Has the server handle the creation before the constructor returns, so that drawing from then
    // on is counted.
    XSync(display, False);
}

FrameCounter::~FrameCounter()
{
    XDamageDestroy(display_, damage_);
    XSync(display_, False);
}

int FrameCounter::waitForFrames(int frames, double seconds)
{
    int seen = 0;
    waitUntil(
        [&] {
            XEvent event;
            // This check does not block and leaves other event types queued; testing the count
            // first keeps a surplus report for the next call.
            while (seen < frames && XCheckTypedEvent(display_, eventBase_ + XDamageNotify, &event)) {
                if (reinterpret_cast<XDamageNotifyEvent&>(event).damage != damage_)
                    continue;
                ++seen;
                XDamageSubtract(display_, damage_, None, None);
                XSync(display_, False);
            }
            return seen >= frames;
        },
        seconds);
    return seen;
}
