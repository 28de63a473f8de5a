/*
 * Starts a child with fork and exec, and follows it to its end by polling waitpid. Both running()
 * and stop() rest on waitForExit, which reaps the child and keeps its status in status_; -1 there
 * means that no end has been seen yet.
 */
#include "process.h"

#include "artefacts.h"
#include "waiting.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char*> argumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    // exec needs the closing null. The pointers borrow from the given strings, which must outlive
    // the result.
    out.push_back(nullptr);
    return out;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::string& display, const std::string& outputFile,
                 const std::vector<std::string>* environment)
{
    std::vector<std::string> variables;
    if (environment) {
        variables = *environment;
        if (!display.empty())
            variables.push_back("DISPLAY=" + display);
    }
    pid_ = fork();
    if (pid_ == 0) {
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        if (!outputFile.empty()) {
            const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            // Both streams share one open file and its offset, so neither overwrites the other's
            // output.
            dup2(out, STDERR_FILENO);
        }
        std::vector<char*> args = argumentVector(argv);
        if (environment) {
            std::vector<char*> envp = argumentVector(variables);
            // The program is looked up in the test's own PATH, not in the one passed here.
            execvpe(args[0], args.data(), envp.data());
        } else {
            execvp(args[0], args.data());
        }
        // Reached only if exec failed. _exit skips the exit handlers and buffered output copied
        // from the test.
        _exit(127);
    }
}

Process::~Process()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitForExit(10);
    }
}

bool Process::running() { return waitForExit(0) == -1; }

int Process::waitForExit(double seconds)
{
    waitUntil(
        [&] {
            // A child can be reaped only once, so later calls must answer from the kept status.
            if (status_ != -1)
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            // A child ended by SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        seconds);
    return status_;
}

void Process::stop()
{
    if (running()) {
        kill(pid_, SIGTERM);
        waitForExit(30);
    }
}

std::string Process::threads() const
{
    std::string all;
    const std::string task = "/proc/" + std::to_string(pid_) + "/task";
    DIR* folder = opendir(task.c_str());
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string thread = task + "/" + entry->d_name;
        std::string name = readFile(thread + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        // The state follows the name, which is in parentheses.
        const std::string stat = readFile(thread + "/stat");
        // Searched from the end, as a thread's name may itself contain a parenthesis.
        const std::size_t end = stat.rfind(") ");
        const std::string state = end == std::string::npos ? "?" : stat.substr(end + 2, 1);
        all += (all.empty() ? "" : "; ") + name + " " + state + " " + readFile(thread + "/wchan");
    }
    if (folder)
        closedir(folder);
    return all;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    return variables;
}
