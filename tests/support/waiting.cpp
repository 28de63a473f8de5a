/*
 * Polls a condition against a steady-clock deadline, sleeping between checks.
 */
#include "waiting.h"

#include <chrono>
#include <thread>

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        // The deadline is tested after the condition, so zero seconds still asks once.
        if (std::chrono::steady_clock::now() > end)
            return false;
        sleepFor(0.02);
    }
    return true;
}
