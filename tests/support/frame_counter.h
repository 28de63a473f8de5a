// Counting the frames a program puts into a window, so that tests wait for
// frames rather than for time.
#pragma once

#include "x_types.h"

// With the X server's DAMAGE extension.
class FrameCounter {
public:
    FrameCounter(Display* display, Window window);
    ~FrameCounter();
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    // Waits until `frames` more frames have been drawn since the last call
    // (or since the counter was made), each one after the one before; returns
    // how many came within `seconds`.
    int waitForFrames(int frames, double seconds);

private:
    Display* display_;
    unsigned long damage_ = 0;
    int eventBase_ = 0;
};
