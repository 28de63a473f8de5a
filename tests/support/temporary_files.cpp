#include "temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Under /tmp rather than the build folder: a socket's path may be no longer
// than 107 bytes, which one in a checkout a few folders deep passes.
std::vector<char> patternFor(const std::string& purpose)
{
    const std::string pattern = "/tmp/mirabuz-" + purpose + "-XXXXXX";
    return {pattern.c_str(), pattern.c_str() + pattern.size() + 1}; // with its zero byte, filled in in place
}

[[noreturn]] void cannotMake(const char* what, const std::string& purpose, int error)
{
    throw std::runtime_error(std::string("cannot make a temporary ") + what + " /tmp/mirabuz-" + purpose +
                             "-XXXXXX: " + std::strerror(error));
}

} // namespace

std::string temporaryFolder(const std::string& purpose)
{
    std::vector<char> path = patternFor(purpose);
    if (!mkdtemp(path.data()))
        cannotMake("folder", purpose, errno);
    return path.data();
}

std::string temporaryFile(const std::string& purpose)
{
    std::vector<char> path = patternFor(purpose);
    const int file = mkstemp(path.data());
    if (file < 0)
        cannotMake("file", purpose, errno);
    close(file);
    return path.data();
}
