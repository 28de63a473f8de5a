#include "glut_menu.h"

#include "artefacts.h"
#include "input.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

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

namespace {

// The menu's bevelled edge, two pixels wide, around the label.
constexpr int edge = 2;

// Which accent the ink of `accent` (pixels: column, row) draws, by where
// its highest and its lowest row reach: to the left end of its width, to
// the right end, both or neither.
std::string accentShape(const std::vector<std::pair<int, int>>& accent)
{
    int left = 999, right = -1, top = 999, bottom = -1;
    for (const auto& [column, row] : accent) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    // A dot fills its box; a stroke, however short, runs across it.
    if (accent.size() == std::size_t((right - left + 1) * (bottom - top + 1)))
        return "dot";
    const auto reaches = [&](int row, int column) {
        return std::find(accent.begin(), accent.end(), std::pair{column, row}) != accent.end();
    };
    const bool highLeft = reaches(top, left), highRight = reaches(top, right);
    const bool lowLeft = reaches(bottom, left), lowRight = reaches(bottom, right);
    if (highLeft && highRight && !lowLeft && !lowRight)
        return "caron"; // lowest in its middle
    if (lowLeft && lowRight && !highLeft && !highRight)
        return "circumflex"; // highest in its middle
    if (highRight && !highLeft && lowLeft && !lowRight)
        return "acute"; // rising to the right
    if (highLeft && !highRight && lowRight && !lowLeft)
        return "grave";
    return "unknown";
}

} // namespace

std::vector<std::vector<Letter>> labelLetters(const Picture& menu)
{
    const Rgb paper = mostCommonColour(menu);
    const auto ink = [&](int column, int row) { return !similar(menu.at(column, row), paper, 100); };
    const auto inkedColumn = [&](int column) {
        for (int row = edge; row < menu.height - edge; ++row)
            if (ink(column, row))
                return true;
        return false;
    };
    const auto inkedRow = [&](const Letter& letter, int row) {
        for (int column = letter.left; column <= letter.right; ++column)
            if (ink(column, row))
                return true;
        return false;
    };
    std::vector<std::vector<Letter>> words;
    int gap = 99;
    for (int column = edge; column < menu.width - edge;) {
        if (!inkedColumn(column)) {
            ++gap;
            ++column;
            continue;
        }
        if (gap >= 4 || words.empty())
            words.emplace_back();
        Letter letter{column, column, menu.height, ""};
        for (; column < menu.width - edge && inkedColumn(column); ++column)
            letter.right = column;
        int row = edge;
        while (!inkedRow(letter, row))
            ++row;
        letter.top = row;
        // An accent is the ink above a blank row, over the letter's own.
        while (row < menu.height - edge && inkedRow(letter, row))
            ++row;
        int below = row;
        while (below < menu.height - edge && !inkedRow(letter, below))
            ++below;
        if (below < menu.height - edge) {
            std::vector<std::pair<int, int>> accent;
            for (int accentRow = letter.top; accentRow < row; ++accentRow)
                for (int x = letter.left; x <= letter.right; ++x)
                    if (ink(x, accentRow))
                        accent.emplace_back(x, accentRow);
            letter.accent = accentShape(accent);
        }
        words.back().push_back(letter);
        gap = 0;
    }
    return words;
}

::testing::AssertionResult showsItsLabel(const Picture& menu)
{
    const std::vector<std::vector<Letter>> words = labelLetters(menu);
    std::string letters;
    for (const std::vector<Letter>& word : words)
        letters += std::to_string(word.size()) + " ";
    // The first word's letters touch one another ("e/p"); only the others
    // are counted.
    if (words.size() != 3 || words[1].size() != 8 || words[2].size() != 7)
        return ::testing::AssertionFailure()
               << "cannot read the label: letters per word " << letters << "(expected 17 8 7)";
    // "Ne/pronásledování konvičky zákeřné": each word's accents in order
    // (the i of konvičky has its dot).
    const std::vector<std::vector<std::string>> expected = {
        {"acute", "acute", "acute"}, {"dot", "caron"}, {"acute", "caron", "acute"}};
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::vector<std::string> accents;
        for (const Letter& letter : words[w])
            if (!letter.accent.empty())
                accents.push_back(letter.accent);
        if (accents != expected[w])
            return ::testing::AssertionFailure()
                   << "the accents of word " << w + 1 << " are " << ::testing::PrintToString(accents) << ", expected "
                   << ::testing::PrintToString(expected[w]);
    }
    // The menu is as wide as the label's ink and freeglut's margin on
    // either side, the same on both.
    const int left = words.front().front().left, right = menu.width - 1 - words.back().back().right;
    if (std::abs(left - right) > 2 || right > 8)
        return ::testing::AssertionFailure()
               << "the label has " << left << " pixels of margin on the left and " << right << " on the right";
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
        EXPECT_TRUE(showsItsLabel(plain));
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
