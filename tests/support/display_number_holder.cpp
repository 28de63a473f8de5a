// Holds an X display number the way another session's server would, for the
// tests of how our virtual displays choose theirs (in C++ and in the
// scripts):
//
//   display_number_holder WAY NUMBER
//
// WAY is one of
//   lock-file          /tmp/.X<N>-lock naming this process, as a running
//                      server's does;
//   foreign-lock-file  the lock file naming a process this machine's process
//                      table cannot have, as a server's in a container that
//                      shares /tmp does (its ids are its own namespace's):
//                      Xvfb takes such a file for a dead server's and
//                      replaces it;
//   socket-file        /tmp/.X11-unix/X<N>, bound and listening: Xvfb
//                      replaces that too;
//   container-socket   the socket file of a process in a network namespace
//                      of its own, as a server's in a container that shares
//                      /tmp/.X11-unix is: neither its abstract socket nor
//                      this one shows in /proc/net/unix here, and Xvfb would
//                      replace the file, to which that container's clients
//                      then come;
//   abstract-socket    the abstract socket of that name, which clients try
//                      first;
//   chroot-socket      the socket file in a chroot of its own, as a server
//                      in a chroot has it: only /proc/net/unix shows it
//                      here, and that chroot's clients, trying the abstract
//                      socket first, would reach a server started here on
//                      the same number.
//
// It prints "holding :<N>" once it holds the number, and holds it until it
// is asked to end (SIGTERM, SIGINT, SIGHUP, or its parent ending), then lets
// go of what is still its own. It ends with status 2 if something else held
// the number first, 1 on any other failure.
#include "temporary_files.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int heldByAnother = 2;

// Said with the system's reason, `error` (errno, taken before anything
// could change it).
[[noreturn]] void fail(const std::string& what, int error)
{
    std::fprintf(stderr, "display_number_holder: %s: %s\n", what.c_str(), std::strerror(error));
    _exit(error == EEXIST || error == EADDRINUSE ? heldByAnother : 1);
}

// Ids are below the kernel's pid_max, so pid_max itself is no process here.
long idOfNoProcessHere()
{
    long limit = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> limit;
    if (limit <= 0)
        fail("cannot read /proc/sys/kernel/pid_max", EIO);
    return limit;
}

// As X servers write it: the id right-aligned in ten columns.
ino_t writeLockFile(const std::string& path, long pid)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (file < 0) {
        const int error = errno;
        fail("cannot create " + path, error);
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", pid);
    struct stat made = {};
    if (write(file, text, std::size_t(length)) != length || fstat(file, &made) != 0) {
        const int error = errno;
        fail("cannot write " + path, error);
    }
    close(file);
    return made.st_ino;
}

// The socket stays open, listening, for as long as this process lives.
void listenOn(const std::string& path, bool abstract)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // abstract: the name after a zero byte
    path.copy(address.sun_path + offset, path.size());
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0) {
        const int error = errno;
        fail("cannot listen on " + std::string(abstract ? "@" : "") + path, error);
    }
}

ino_t inodeOf(const std::string& path)
{
    struct stat now = {};
    return stat(path.c_str(), &now) == 0 ? now.st_ino : 0;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Root may make namespaces and chroot; anyone else does it in a user
// namespace of its own, where the kernel allows that.
void enterAUserNamespace()
{
    const uid_t user = getuid();
    const gid_t group = getgid();
    if (unshare(CLONE_NEWUSER) != 0) {
        const int error = errno;
        fail("cannot make a user namespace (for what root may do)", error);
    }
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1");
    writeFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
}

void enterANetworkNamespace()
{
    if (unshare(CLONE_NEWNET) == 0)
        return;
    enterAUserNamespace();
    if (unshare(CLONE_NEWNET) != 0) {
        const int error = errno;
        fail("cannot make a network namespace", error);
    }
}

// A chroot of this holder's own: a new folder under /tmp with a
// tmp/.X11-unix of its own, entered; cleared away at the end from inside,
// through the folders opened before.
class Chroot {
public:
    explicit Chroot(const std::string& socketFile)
        : folder_(temporaryFolder("chroot")), socketInside_(socketFile.substr(1))
    {
        const std::string inside = folder_ + "/tmp";
        if (mkdir(inside.c_str(), 01777) != 0 || mkdir((inside + "/.X11-unix").c_str(), 01777) != 0) {
            const int error = errno;
            fail("cannot make the chroot's /tmp", error);
        }
        outside_ = open("/tmp", O_DIRECTORY | O_CLOEXEC);
        root_ = open(folder_.c_str(), O_DIRECTORY | O_CLOEXEC);
        if (chroot(folder_.c_str()) != 0) {
            enterAUserNamespace();
            if (chroot(folder_.c_str()) != 0) {
                const int error = errno;
                fail("cannot chroot to " + folder_, error);
            }
        }
        if (chdir("/") != 0) {
            const int error = errno;
            fail("cannot enter the chroot", error);
        }
    }
    ~Chroot()
    {
        unlinkat(root_, socketInside_.c_str(), 0);
        unlinkat(root_, "tmp/.X11-unix", AT_REMOVEDIR);
        unlinkat(root_, "tmp", AT_REMOVEDIR);
        unlinkat(outside_, folder_.substr(std::strlen("/tmp/")).c_str(), AT_REMOVEDIR);
    }
    Chroot(const Chroot&) = delete;
    Chroot& operator=(const Chroot&) = delete;

private:
    std::string folder_;
    std::string socketInside_; // relative to the chroot's root
    int outside_ = -1;
    int root_ = -1;
};

// Where no server has run yet, made as X servers make it.
void makeSocketFolder()
{
    if (mkdir("/tmp/.X11-unix", 01777) == 0)
        chmod("/tmp/.X11-unix", 01777);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: display_number_holder lock-file|foreign-lock-file|socket-file|container-socket|"
                             "abstract-socket|chroot-socket NUMBER\n");
        return 1;
    }
    const std::string way = argv[1];
    const std::string number = argv[2];
    // Asked to end, or orphaned: a test that dies leaves no number held.
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&endings, signal);
    sigprocmask(SIG_BLOCK, &endings, nullptr);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 1;

    const std::string lockFile = "/tmp/.X" + number + "-lock";
    const std::string socketFile = "/tmp/.X11-unix/X" + number;
    std::string ownFile;
    ino_t ownInode = 0;
    std::unique_ptr<Chroot> ownRoot;
    if (way == "lock-file" || way == "foreign-lock-file") {
        ownFile = lockFile;
        ownInode = writeLockFile(lockFile, way == "lock-file" ? long(getpid()) : idOfNoProcessHere());
    } else if (way == "socket-file" || way == "container-socket") {
        if (way == "container-socket")
            enterANetworkNamespace();
        makeSocketFolder();
        listenOn(socketFile, false);
        ownFile = socketFile;
        ownInode = inodeOf(socketFile);
    } else if (way == "abstract-socket") {
        listenOn(socketFile, true);
    } else if (way == "chroot-socket") {
        ownRoot = std::make_unique<Chroot>(socketFile);
        listenOn(socketFile, false);
    } else {
        std::fprintf(stderr, "display_number_holder: no way \"%s\" to hold a number\n", way.c_str());
        return 1;
    }
    std::printf("holding :%s\n", number.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&endings, &signal);
    // Only what is still this holder's: a server may have replaced it.
    if (!ownFile.empty() && inodeOf(ownFile) == ownInode)
        unlink(ownFile.c_str());
    return 0;
}
