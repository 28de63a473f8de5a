#include "virtual_display.h"

#include "artefacts.h"
#include "temporary_files.h"
#include "waiting.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int lastDisplayNumber = 5000;

// Windows come and go while the tests look at them (a message closing, a
// menu going down); a request about a vanished window is simply answered
// with nothing instead of ending the test.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The process that listens on display `number`'s abstract socket; -1 if
// none does.
pid_t serverOf(int number)
{
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, name.size()); // abstract: after a zero byte
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{-1, 0, 0};
    socklen_t size = sizeof peer;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address),
                socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
        getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        peer.pid = -1;
    close(connection);
    return peer.pid;
}

// Starts Xvfb on display `number` and returns it once it serves that number
// and a client has opened it; null if another server had the number first
// (Xvfb then ends, finding its lock file or its socket taken).
std::unique_ptr<Process> startXvfb(int number, const std::vector<std::string>& arguments)
{
    const std::string name = ":" + std::to_string(number);
    std::vector<std::string> argv = {"Xvfb", name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string errors = temporaryFile("xvfb");
    auto server = std::make_unique<Process>(argv, "", errors);
    const bool answered = waitUntil([&] { return !server->running() || displayServedBy(number, server->pid()); }, 20);
    const std::string said = readFile(errors);
    std::remove(errors.c_str());
    if (!answered)
        throw std::runtime_error("Xvfb " + name +
                                 " runs, but no client could connect to it within 20 seconds: " + said);
    const int status = server->waitForExit(0);
    if (status == -1)
        return server;
    if (status == 127)
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    if (said.find("already active") == std::string::npos && said.find("already running") == std::string::npos)
        throw std::runtime_error("Xvfb " + name + " ended at start: " + said);
    return nullptr;
}

} // namespace

// The lock file is what a server started on a fixed number writes; of the
// sockets, /proc/net/unix lists the abstract one, which clients try first,
// and those of servers in a chroot with a /tmp of its own.
bool displayNumberTaken(int number)
{
    const std::string n = std::to_string(number);
    return access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0 ||
           readFile("/proc/net/unix").find("/tmp/.X11-unix/X" + n + "\n") != std::string::npos;
}

// Asked of the socket first, not in X's words: a process that is not ours
// might never answer a client.
bool displayServedBy(int number, pid_t server)
{
    if (serverOf(number) != server)
        return false;
    Display* client = XOpenDisplay((":" + std::to_string(number)).c_str());
    if (client)
        XCloseDisplay(client);
    return client != nullptr;
}

// Xvfb -displayfd would pick a number for itself, but writes no lock file,
// so sessions that choose a number by lock files take it too (their server
// fails, and their clients come to ours), and it takes the first number
// whose abstract socket is free, where a server in a chroot may just have
// been: clients of that session then reach ours. So each server here gets a
// number nobody has claimed in any of these ways, far above the usual ones,
// is started on it so that it writes its lock file, and counts as started
// only once a client's connection to that number is answered by that very
// process.
VirtualDisplay::VirtualDisplay(int width, int height, const std::vector<std::string>& options, bool connect,
                               int firstNumber)
{
    std::vector<std::string> arguments = {
        "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (int number = firstNumber; !server_; ++number) {
        if (number > lastDisplayNumber)
            throw std::runtime_error("no free X display number from " + std::to_string(firstNumber) + " to " +
                                     std::to_string(lastDisplayNumber));
        name_ = ":" + std::to_string(number);
        if (!displayNumberTaken(number))
            server_ = startXvfb(number, arguments);
    }
    if (!connect)
        return;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot connect to " + name_);
    XSetErrorHandler(ignoreError);
}

VirtualDisplay::~VirtualDisplay() { stopServer(); }

void VirtualDisplay::stopServer()
{
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (server_)
        server_->stop();
    server_.reset();
}

bool VirtualDisplay::serverRunning() { return server_ && server_->running(); }
