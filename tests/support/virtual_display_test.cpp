// The tests' own X servers: each on a number no other server has claimed,
// served by its own Xvfb, and holding the lock file that tells other
// sessions the number is taken.
#include "virtual_display.h"

#include "artefacts.h"
#include "temporary_files.h"
#include "waiting.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would clash with.
#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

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

// A display number held by another process (display_number_holder.cpp) in
// one of the ways servers hold one, for as long as this lives.
class HeldNumber {
public:
    // Holds the first number from `from` up that nothing holds yet.
    HeldNumber(const std::string& way, int from) : output_(temporaryFile("holder"))
    {
        for (number_ = from; !holder_; ++number_) {
            if (displayNumberTaken(number_))
                continue;
            holder_ = std::make_unique<Process>(
                std::vector<std::string>{DISPLAY_NUMBER_HOLDER, way, std::to_string(number_)}, "", output_);
            waitUntil([&] { return !readFile(output_).empty() || !holder_->running(); }, 10);
            const std::string said = readFile(output_);
            if (said.rfind("holding", 0) == 0)
                return;
            const int status = holder_->waitForExit(10);
            if (status != heldByAnother)
                throw std::runtime_error("display_number_holder " + way + " " + std::to_string(number_) +
                                         " ended with status " + std::to_string(status) + ": " + said);
            holder_.reset(); // something else was there first
        }
    }
    ~HeldNumber()
    {
        holder_->stop();
        std::remove(output_.c_str());
    }
    HeldNumber(const HeldNumber&) = delete;
    HeldNumber& operator=(const HeldNumber&) = delete;

    int number() const { return number_; }

private:
    static constexpr int heldByAnother = 2;
    std::string output_;
    std::unique_ptr<Process> holder_;
    int number_ = 0;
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

// What tells a server of ours from another session's: which process listens
// on the number's abstract socket, not that some X server answers there.
TEST(VirtualDisplay, CountsAsServedOnlyByTheProcessThatListensOnItsNumber)
{
    const VirtualDisplay display;
    const VirtualDisplay other;
    EXPECT_TRUE(displayServedBy(numberOf(display), display.serverPid()));
    EXPECT_FALSE(displayServedBy(numberOf(display), other.serverPid()))
        << display.name() << " counted as served by the Xvfb of " << other.name();
    EXPECT_FALSE(displayServedBy(numberOf(display), getpid())) << display.name() << " counted as served by the test";
}

struct Holding {
    const char* name; // the case's
    const char* way;  // display_number_holder's
    const char* what; // for the failure's words
    // Where the held number is looked for: a range of each case's own, far
    // above the numbers the other tests take from 500 up, so that nothing
    // beside it, whatever it frees or takes, can decide where the display
    // under test starts.
    int from;
};

// What CTest's list shows of each case.
void PrintTo(const Holding& holding, std::ostream* out) { *out << holding.what; }

class HeldNumbers : public ::testing::TestWithParam<Holding> {};

// Each way another session's server may hold a number: the display started
// from that number must pass over it. (A lock file naming a running server
// stops Xvfb by itself; the others it would replace, or, for the chroot's
// socket, never see.)
TEST_P(HeldNumbers, ArePassedOver)
{
    const HeldNumber held(GetParam().way, GetParam().from);
    EXPECT_TRUE(displayNumberTaken(held.number())) << ":" << held.number() << " held by " << GetParam().what;
    const VirtualDisplay display(1280, 1024, {}, true, held.number());
    EXPECT_GT(numberOf(display), held.number())
        << "the display was started on :" << held.number() << ", which " << GetParam().what << " holds";
    EXPECT_EQ(serverAnswering(display.name()), display.serverPid());
}

INSTANTIATE_TEST_SUITE_P(
    InEveryWay, HeldNumbers,
    ::testing::Values(Holding{"LockFile", "lock-file", "a lock file naming a running server", 4000},
                      Holding{"ForeignLockFile", "foreign-lock-file",
                              "a lock file naming a server in another process namespace", 4100},
                      Holding{"SocketFile", "socket-file", "a socket file of another process", 4200},
                      Holding{"ContainerSocket", "container-socket",
                              "a socket file of a process in a network namespace of its own", 4250},
                      Holding{"AbstractSocket", "abstract-socket", "an abstract socket of another process", 4300},
                      Holding{"ChrootSocket", "chroot-socket", "a socket file of a process in a chroot", 4400}),
    [](const ::testing::TestParamInfo<Holding>& tested) { return std::string(tested.param.name); });

} // namespace
