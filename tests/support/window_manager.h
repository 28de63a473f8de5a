// A real window manager on a test's display.
#pragma once

#include "process.h"
#include "virtual_display.h"

#include <memory>
#include <string>

// With its stock settings: frames, focus, stacking and placement as on a
// desktop. "openbox", or "metacity" (GNOME Flashback's, compositing).
class WindowManager {
public:
    explicit WindowManager(const VirtualDisplay& display, const std::string& name = "openbox");

private:
    std::unique_ptr<Process> process_;
};
