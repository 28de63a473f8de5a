// The real mirabuz binary running on a private Xvfb, found and watched from
// the outside as a user's desktop would see it.
#pragma once

#include "xsession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> argv = {MIRABUZ_BINARY};
        argv.insert(argv.end(), options.begin(), options.end());
        program = std::make_unique<Process>(argv, display.name(), outputPath());
    }

    // Waits for the main window and its first frame.
    bool waitForWindow()
    {
        return waitUntil(
            [&] {
                window =
                    findWindow(display.display(), [](const std::string& name) { return name.rfind("Q417", 0) == 0; });
                if (!window)
                    return false;
                const Picture picture = grab(display.display(), window);
                for (const Rgb& p : picture.pixels)
                    if (p.r || p.g || p.b)
                        return true;
                return false;
            },
            20);
    }

    Display* x() const { return display.display(); }
    Picture picture() const { return grab(display.display(), window); }
    Geometry geometry() const { return geometryOf(display.display(), window); }

    // Moves the pointer to a point of the window and gives the program a
    // moment to handle whatever input follows.
    void pointAt(int column, int row) const
    {
        const Geometry g = geometry();
        movePointer(display.display(), g.x + column, g.y + row);
    }

    std::string output() const
    {
        FILE* file = std::fopen(outputPath().c_str(), "r");
        std::string text;
        if (!file)
            return text;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    static std::string artefact(const std::string& name)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(ARTEFACT_DIR) + "/" + test->name() + "-" + name + ".png";
    }

    VirtualDisplay display;
    std::unique_ptr<Process> program;
    Window window = 0;

private:
    static std::string outputPath()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(ARTEFACT_DIR) + "/" + test->test_suite_name() + "." + test->name() + ".log";
    }
};

// Waits for the picture to satisfy the probes of `camera`, which it does once
// the program has handled the input that changed its view.
inline ::testing::AssertionResult showsScene(const RunningProgram& running, const Camera& camera)
{
    Probes probes;
    Picture picture;
    const bool matched = waitUntil(
        [&] {
            picture = running.picture();
            probes = probeStaticScene(picture, camera);
            return probes.failures.empty() && probes.checked >= 5;
        },
        5);
    if (matched)
        return ::testing::AssertionSuccess();
    savePng(picture, RunningProgram::artefact("mismatch"));
    auto failure = ::testing::AssertionFailure() << probes.checked << " probes, failing:";
    for (const std::string& f : probes.failures)
        failure << " " << f;
    return failure;
}
