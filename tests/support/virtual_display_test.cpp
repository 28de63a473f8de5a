// The tests' own X servers: each on a number no other server has claimed,
// served by its own Xvfb, and holding the lock file that tells other
// sessions the number is taken.
#include "virtual_display.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would clash with.
#include <X11/Xlib.h>

#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

int numberOf(const VirtualDisplay& display) { return std::stoi(display.name().substr(1)); }

// The process that answers a client of display `name`; -1 if none does.
pid_t serverAnswering(const std::string& name)
{
    Display* client = XOpenDisplay(name.c_str());
    if (!client)
        return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    getsockopt(ConnectionNumber(client), SOL_SOCKET, SO_PEERCRED, &peer, &size);
    XCloseDisplay(client);
    return peer.pid;
}

// A display number held the way another session's server would hold it,
// for as long as this lives.
class Claim {
public:
    enum Way { lockFile, socketFile, abstractSocket };

    // Holds `number` in `way`; null if something else got there first.
    static std::unique_ptr<Claim> take(int number, Way way)
    {
        auto claim = std::unique_ptr<Claim>(new Claim(way));
        return claim->hold(std::to_string(number)) ? std::move(claim) : nullptr;
    }
    ~Claim()
    {
        if (socket_ >= 0)
            close(socket_);
        // Only what is still this claim's own.
        struct stat now = {};
        if (way_ != abstractSocket && stat(path_.c_str(), &now) == 0 && now.st_ino == inode_)
            unlink(path_.c_str());
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    explicit Claim(Way way) : way_(way) {}

    bool hold(const std::string& number)
    {
        if (way_ == lockFile) {
            path_ = "/tmp/.X" + number + "-lock";
            const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (file < 0)
                return false;
            // As X servers write it: their process id, right-aligned.
            const std::string pid = "      " + std::to_string(getpid()) + "\n";
            const bool written = write(file, pid.data(), pid.size()) == ssize_t(pid.size());
            close(file);
            return remember() && written;
        }
        // The abstract socket is the one a server in a chroot with a /tmp
        // of its own shares with this machine: its name after a zero byte.
        path_ = "/tmp/.X11-unix/X" + number;
        socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = way_ == abstractSocket ? 1 : 0;
        path_.copy(address.sun_path + offset, path_.size());
        const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path_.size());
        return bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(socket_, 1) == 0 &&
               (way_ == abstractSocket || remember());
    }

    bool remember()
    {
        struct stat made = {};
        inode_ = stat(path_.c_str(), &made) == 0 ? made.st_ino : 0;
        return inode_ != 0;
    }

    Way way_;
    std::string path_;
    int socket_ = -1;
    ino_t inode_ = 0;
};

TEST(VirtualDisplay, IsServedByItsOwnXvfbWhichHoldsTheLockFile)
{
    const VirtualDisplay display;
    EXPECT_GE(numberOf(display), 500) << "above the numbers desktops, VNC and xvfb-run use";
    EXPECT_EQ(serverAnswering(display.name()), display.serverPid());
    pid_t holder = 0;
    std::ifstream("/tmp/.X" + std::to_string(numberOf(display)) + "-lock") >> holder;
    EXPECT_EQ(holder, display.serverPid()) << "the lock file tells other sessions the number is taken";
    EXPECT_TRUE(displayNumberTaken(numberOf(display)));
}

TEST(VirtualDisplay, PassesOverNumbersOtherServersHoldInAnyWay)
{
    // The first free numbers, each held in one way; a display started then
    // takes none of them. (Tests beside this one may take numbers too, which
    // only moves it further up.)
    const VirtualDisplay first;
    std::vector<int> held;
    std::vector<std::unique_ptr<Claim>> claims;
    int number = numberOf(first);
    for (const Claim::Way way : {Claim::lockFile, Claim::socketFile, Claim::abstractSocket}) {
        std::unique_ptr<Claim> claim;
        while (!claim)
            if (!displayNumberTaken(++number))
                claim = Claim::take(number, way);
        EXPECT_TRUE(displayNumberTaken(number)) << "held in way " << way;
        held.push_back(number);
        claims.push_back(std::move(claim));
    }
    const VirtualDisplay display;
    for (const int claimed : held)
        EXPECT_NE(numberOf(display), claimed);
    EXPECT_EQ(serverAnswering(display.name()), display.serverPid());
}

} // namespace
