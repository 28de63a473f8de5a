// The tests' own X servers: a private virtual display for each test.
#pragma once

#include "process.h"
#include "x_types.h"

#include <memory>
#include <string>
#include <vector>

// Whether an X server has display `number`, in any of the ways servers claim
// one: a lock file, a socket in /tmp/.X11-unix, or a socket of that name
// anywhere in this network namespace (abstract, or a chroot's).
bool displayNumberTaken(int number);
// Whether process `server` serves display `number`: it listens on the
// number's abstract socket, the one clients try first, so that they reach it
// and no other server, and a client's connection to it is answered.
bool displayServedBy(int number, pid_t server);

// Display numbers below this are where desktops, VNC servers, xvfb-run (99)
// and other sessions' servers live.
constexpr int firstVirtualDisplayNumber = 500;

// Starts its own Xvfb, so tests can run side by side without sharing input,
// on a display number no other server has claimed, checked to be served by
// that very Xvfb.
class VirtualDisplay {
public:
    // Without `connect`, the test keeps no connection of its own, for a
    // server that may not outlive what runs on it. The number is the first
    // free one from `firstNumber` up.
    explicit VirtualDisplay(int width = 1280, int height = 1024, const std::vector<std::string>& options = {},
                            bool connect = true, int firstNumber = firstVirtualDisplayNumber);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    pid_t serverPid() const { return server_ ? server_->pid() : -1; }
    Display* display() const { return display_; }
    // Ends the server, as a crash would, after closing the test's own
    // connection to it.
    void stopServer();
    bool serverRunning();

private:
    std::unique_ptr<Process> server_;
    std::string name_;
    Display* display_ = nullptr;
};
