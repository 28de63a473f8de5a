#include "glut_menu.h"

#include "artefacts.h"
#include "input.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xlib.h>

#include <algorithm>

Window openMenu(Display* display)
{
    for (Window window : topLevelWindows(display)) {
        if (textProperty(display, window, "WM_NAME") != "freeglut menu")
            continue;
        const Geometry g = geometryOf(display, window);
        if (g.x + g.width > 0 && g.y + g.height > 0 && g.x < DisplayWidth(display, DefaultScreen(display)) &&
            g.y < DisplayHeight(display, DefaultScreen(display)))
            return window;
    }
    return 0;
}

Window openMenuAt(const RunningProgram& running, int column, int row, double patience)
{
    running.pointAt(column, row);
    pressButton(running.connection(), 3);
    Window menu = 0;
    waitUntil([&] { return (menu = openMenu(running.connection())) != 0; }, patience);
    return menu;
}

std::vector<std::vector<int>> labelLetterTops(const Picture& menu)
{
    constexpr int edge = 2;
    const Rgb paper = mostCommonColour(menu);
    const auto inkTop = [&](int column) {
        for (int row = edge; row < menu.height - edge; ++row)
            if (!similar(menu.at(column, row), paper, 100))
                return row;
        return -1;
    };
    std::vector<std::vector<int>> words;
    int gap = 99;
    for (int column = edge; column < menu.width - edge;) {
        if (inkTop(column) < 0) {
            ++gap;
            ++column;
            continue;
        }
        if (gap >= 4 || words.empty())
            words.emplace_back();
        int top = menu.height;
        for (; column < menu.width - edge && inkTop(column) >= 0; ++column)
            top = std::min(top, inkTop(column));
        words.back().push_back(top);
        gap = 0;
    }
    return words;
}

::testing::AssertionResult showsTheCarons(const Picture& menu)
{
    const std::vector<std::vector<int>> words = labelLetterTops(menu);
    std::string letters;
    for (const std::vector<int>& word : words)
        letters += std::to_string(word.size()) + " ";
    if (words.size() != 3 || words[1].size() != 8 || words[2].size() != 7) {
        auto failure = ::testing::AssertionFailure();
        failure << "cannot read the label: letters per word " << letters << "(expected 17 8 7)";
        return failure;
    }
    if (words[1][5] >= words[1][1])
        return ::testing::AssertionFailure() << "the c of konvičky has no caron";
    if (words[2][4] >= words[2][3])
        return ::testing::AssertionFailure() << "the r of zákeřné has no caron";
    return ::testing::AssertionSuccess();
}

Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& screenshot,
                        double patience)
{
    Display* x = running.connection();
    const Window menu = openMenuAt(running, column, row, patience);
    if (!menu) {
        releaseButton(x, 3);
        return 0;
    }
    const Geometry entry = geometryOf(x, menu);
    Rgb paper{};
    if (!screenshot.empty()) {
        // The menu opens with the pointer on its edge, off the entry: the
        // label in its plain colours, dark on light grey.
        Picture plain;
        const auto drawn = [&] {
            plain = grab(x, menu);
            paper = mostCommonColour(plain);
            return paper.r == paper.g && paper.g == paper.b && paper.r > 150;
        };
        EXPECT_TRUE(waitUntil(drawn, 3)) << "the menu shows its label";
        EXPECT_TRUE(showsTheCarons(plain));
    }
    movePointer(x, entry.x + entry.width / 2, entry.y + entry.height / 2);
    if (!screenshot.empty()) {
        EXPECT_TRUE(waitUntil([&] { return !similar(mostCommonColour(grab(x, menu)), paper, 10); }, 3))
            << "the entry lights up while the pointer is dragged onto it";
        savePng(screen(x), artefact(screenshot));
    }
    releaseButton(x, 3);
    Window message = 0;
    waitUntil([&] { return (message = messageWindow(x)) != 0; }, patience);
    return message;
}
