/*
 * Builds paths under ARTEFACT_DIR named after the running test, and reads files back whole; no
 * file is created here.
 */
#include "artefacts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// GoogleTest gives null while no test runs, so the path functions may be called only from within a
// test, not from SetUpTestSuite.
const ::testing::TestInfo& currentTest() { return *::testing::UnitTest::GetInstance()->current_test_info(); }

// Parameterised tests are named "Suite/Test/0": one file name of it.
std::string fileName(std::string name)
{
    // Done before the directory goes in front, whose own slashes must stay.
    for (char& c : name)
        if (c == '/')
            c = '-';
    return std::string(ARTEFACT_DIR) + "/" + name;
}

} // namespace

std::string artefact(const std::string& name, const std::string& extension)
{
    return fileName(std::string(currentTest().name()) + "-" + name + extension);
}

// The process id keeps processes running the same test apart; artefact() gives the same path every
// time.
std::string testFile(const std::string& extension)
{
    return fileName(std::string(currentTest().test_suite_name()) + "." + currentTest().name() + "-" +
                    std::to_string(getpid()) + extension);
}

std::string runLog(const std::string& name)
{
    // Made once per process, so its logs share one stamp.
    static const std::string run = [] {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        return std::string(stamp) + "-" + std::to_string(getpid());
    }();
    return artefact(name + "-" + run, ".log");
}

// A file that cannot be opened reads as empty, so callers can poll before it exists.
std::string readFile(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}
