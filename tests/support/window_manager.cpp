#include "window_manager.h"

#include "waiting.h"
#include "window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

WindowManager::WindowManager(const VirtualDisplay& display, const std::string& name)
{
    // Stock settings, whatever the user running the tests has; metacity's
    // from memory rather than from dconf, and without the screen reader's
    // bus, so that it starts no session bus of its own.
    if (name == "openbox") {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{"openbox", "--config-file", "/etc/xdg/openbox/rc.xml", "--sm-disable"},
            display.name(), "/dev/null");
    } else if (name == "metacity") {
        std::vector<std::string> environment{"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
        for (const char* kept : {"PATH", "HOME"})
            if (const char* value = std::getenv(kept))
                environment.push_back(std::string(kept) + "=" + value);
        process_ = std::make_unique<Process>(std::vector<std::string>{"metacity", "--sm-disable"}, display.name(),
                                             "/dev/null", &environment);
    } else {
        throw std::runtime_error("no such window manager: " + name);
    }
    // A window manager announces itself on the root window once it runs.
    Display* x = display.display();
    const bool running = waitUntil(
        [&] { return listProperty(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).size() == 1; },
        20);
    if (!running)
        throw std::runtime_error(name + " did not start (is it installed?)");
}
