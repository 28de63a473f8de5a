// Waiting for what a test means (a window, a frame, a process's end) rather
// than for a fixed time.
#pragma once

#include <functional>

// Whether `condition` comes true within `seconds`; it is asked every 20 ms.
bool waitUntil(const std::function<bool()>& condition, double seconds);
void sleepFor(double seconds);
