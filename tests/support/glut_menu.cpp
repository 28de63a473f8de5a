/*
 * Works a pop-up menu through real pointer input and judges what it shows purely from grabbed
 * pixels. Opening presses the right button and finds the menu among the top-level windows; that
 * button stays down while the menu is read and the pointer dragged, and its release makes the
 * choice. Reading rests on one scan that cuts the label's ink into words and letters, from which
 * the text, height and scaling checks all draw. The bevel check instead compares fixed strips
 * along the edges. No state is kept between calls, so a menu window found earlier is only of use
 * while that menu stays open.
 */
#include "glut_menu.h"

#include "artefacts.h"
#include "input.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

Window openMenu(Display* display)
{
    for (Window window : topLevelWindows(display)) {
        if (textProperty(display, window, "WM_NAME") != "freeglut menu")
            continue;
        const Geometry g = geometryOf(display, window);
        // One pixel of overlap with the screen is enough. A menu 150 wide at x = -150 gives 0,
        // which is not above 0, so it counts as closed; at x = -149 its last column shows and it
        // counts as open.
        if (g.x + g.width > 0 && g.y + g.height > 0 && g.x < DisplayWidth(display, DefaultScreen(display)) &&
            g.y < DisplayHeight(display, DefaultScreen(display)))
            return window;
    }
    return 0;
}

Window waitForMenu(Display* display, double seconds)
{
    // The condition stores each look's result here, so the window returned is the very one that
    // ended the wait, and a timeout leaves 0.
    Window menu = 0;
    waitUntil([&] { return (menu = openMenu(display)) != 0; }, seconds);
    return menu;
}

bool waitForMenuToClose(Display* display, double seconds)
{
    return waitUntil([&] { return openMenu(display) == 0; }, seconds);
}

Window openMenuAt(const RunningProgram& running, int column, int row, double patience)
{
    // The pointer must be in place first, since a button press carries no position of its own. The
    // caller has to release button 3 even when this returns 0, as chooseTheEntry does.
    running.pointAt(column, row);
    pressButton(running.connection(), 3);
    return waitForMenu(running.connection(), patience);
}

Picture plainMenu(Display* display, Window menu)
{
    // The most common colour stands for the paper. Equal channels above 150 rule out a window
    // still black and the blue highlight of windowsMenuPaper, but the white highlight of
    // x11MenuPaper would pass, so call this before the pointer moves onto the entry.
    Picture picture;
    const auto drawn = [&] {
        picture = grab(display, menu);
        const Rgb paper = mostCommonColour(picture);
        return paper.r == paper.g && paper.g == paper.b && paper.r > 150;
    };
    if (!waitUntil(drawn, 3))
        return {};
    // This is the same grab that passed the test, not a newer one that might show another state.
    return picture;
}

namespace {

// A length of the menu at 100 % at the display's scale: in whole pixels,
// rounded up, as the menu is drawn.
int scaled(int pixels, double scale) { return int(std::ceil(pixels * scale - 1e-9)); }

// Which accent the ink of `accent` (pixels: column, row) draws, by where
// its highest and its lowest row reach: to the left end of its width, to
// the right end, both or neither.
std::string accentShape(const std::vector<std::pair<int, int>>& accent)
{
    // The starting values lie outside the box on every side, so that the first pixel replaces
    // them; this holds for columns and rows below 999. A 2 x 2 accent of four pixels then fills
    // its box and is a dot.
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
    // Takes the row first, while the pixels are stored column first.
    const auto reaches = [&](int row, int column) {
        return std::find(accent.begin(), accent.end(), std::pair{column, row}) != accent.end();
    };
    // The four corners of the accent's box decide. Pixels (5,2), (4,3), (3,4) span columns 3 to 5:
    // the top row reaches only the right end and the bottom row only the left, an acute. Pixels
    // (3,2), (5,2), (4,3) reach both ends at the top and neither below, a caron.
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
    // No expected accent has this name, so a shape that fits no case makes showsItsLabel fail and
    // print it.
    return "unknown";
}

} // namespace

std::vector<std::vector<Letter>> labelLetters(const Picture& menu, double scale)
{
    // The menu's bevelled edge around the label, and the least gap between
    // words.
    const int edge = scaled(2, scale), wordGap = scaled(4, scale);
    const Rgb paper = mostCommonColour(menu);
    // Only strong contrast counts as ink; paler differences from the paper are left out of every
    // measurement below.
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
    // Starts wide, as if a word had just ended. Blank columns add to it and each letter resets it:
    // at scale 1.5 wordGap is 6, so 5 blank columns stay within a word and 6 begin a new one.
    int gap = 99;
    for (int column = edge; column < menu.width - edge;) {
        if (!inkedColumn(column)) {
            ++gap;
            ++column;
            continue;
        }
        if (gap >= wordGap || words.empty())
            words.emplace_back();
        // Top and bottom are placeholders until the row scan below. Letters that touch share one
        // run of inked columns and come out as a single Letter.
        Letter letter{column, column, menu.height, 0, ""};
        for (; column < menu.width - edge && inkedColumn(column); ++column)
            letter.right = column;
        int row = edge;
        // Needs no bound: the run began at an inked column, so some row between the edges has ink.
        while (!inkedRow(letter, row))
            ++row;
        letter.top = row;
        // An accent is the ink above a blank row, over the letter's own.
        while (row < menu.height - edge && inkedRow(letter, row))
            ++row;
        // Finds where the ink resumes under the blank rows. With an accent in rows 3 and 4 and the
        // letter in rows 6 to 12, `row` is 5 and `below` is 6. If no ink follows, `below` stops at
        // the lower edge and the letter has no accent.
        int below = row;
        while (below < menu.height - edge && !inkedRow(letter, below))
            ++below;
        letter.bottom = row - 1;
        // Runs to the end instead of stopping at the next blank row, so the bottom is the lowest
        // ink even if the letter has further breaks.
        for (int lower = below; lower < menu.height - edge; ++lower)
            if (inkedRow(letter, lower))
                letter.bottom = lower;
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

::testing::AssertionResult showsItsLabel(const Picture& menu, double scale)
{
    const std::vector<std::vector<Letter>> words = labelLetters(menu, scale);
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
    // The count check above keeps `w` within `expected`. Letters without an accent are skipped, so
    // a lost or an extra accent changes the list and is reported.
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
    if (std::abs(left - right) > scaled(2, scale) || right > scaled(8, scale))
        return ::testing::AssertionFailure()
               << "the label has " << left << " pixels of margin on the left and " << right << " on the right";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsItsBevel(const Picture& menu, double scale)
{
    // Beyond this size each of the four strips below has at least one pixel, so none passes for
    // being empty.
    const int bevel = scaled(2, scale);
    if (menu.width <= 2 * bevel || menu.height <= 2 * bevel)
        return ::testing::AssertionFailure() << "the menu is only " << menu.width << " x " << menu.height;
    constexpr Rgb lit{255, 255, 255};
    constexpr Rgb shaded{128, 128, 128};
    // Each edge without the corners, where two edges meet on a diagonal.
    const struct {
        const char* name;
        int left, top, right, bottom; // right and bottom not included
        Rgb colour;
    } edges[] = {{"top", bevel, 0, menu.width - bevel, bevel, lit},
                 {"left", 0, bevel, bevel, menu.height - bevel, lit},
                 {"bottom", bevel, menu.height - bevel, menu.width - bevel, menu.height, shaded},
                 {"right", menu.width - bevel, bevel, menu.width, menu.height - bevel, shaded}};
    for (const auto& edge : edges) {
        // Every wrong pixel is counted, but only the first one's place is kept for the message.
        int wrong = 0, firstColumn = 0, firstRow = 0;
        for (int row = edge.top; row < edge.bottom; ++row)
            for (int column = edge.left; column < edge.right; ++column)
                if (!similar(menu.at(column, row), edge.colour, 8) && wrong++ == 0) {
                    firstColumn = column;
                    firstRow = row;
                }
        if (wrong > 0) {
            const Rgb first = menu.at(firstColumn, firstRow);
            return ::testing::AssertionFailure()
                   << "the bevel's " << edge.name << " edge has " << wrong << " of "
                   << (edge.right - edge.left) * (edge.bottom - edge.top) << " pixels that are not (" << edge.colour.r
                   << ", " << edge.colour.g << ", " << edge.colour.b << "), the first at (" << firstColumn << ", "
                   << firstRow << "): (" << first.r << ", " << first.g << ", " << first.b << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The highest and the lowest row of the label's ink.
std::pair<int, int> labelRows(const Picture& menu, double scale)
{
    // Without any letters these values stay, and labelHeight comes out negative: -20 for a menu 20
    // rows tall.
    int top = menu.height, bottom = -1;
    for (const std::vector<Letter>& word : labelLetters(menu, scale))
        for (const Letter& letter : word) {
            top = std::min(top, letter.top);
            bottom = std::max(bottom, letter.bottom);
        }
    return {top, bottom};
}

int labelHeight(const Picture& menu, double scale)
{
    const auto [top, bottom] = labelRows(menu, scale);
    return bottom - top + 1;
}

void expectMenuScaledFrom(const Picture& menu, const Picture& unscaled, double scale)
{
    // freeglut's menu of one entry is its label's line (the font's height)
    // and width, with a margin or a bevel of 2 pixels three times down it
    // and four times across it at 100 %.
    constexpr int edge = 2;
    // Each part is rounded up on its own, then added. At scale 1.25 a menu 24 tall has a line of
    // 18, which becomes 23, and three edges of 3, so 32 in all; scaling the 24 at once would give
    // 30.
    EXPECT_EQ(menu.height, scaled(unscaled.height - 3 * edge, scale) + 3 * scaled(edge, scale))
        << "the menu at 100 % is " << unscaled.height << " pixels tall";
    EXPECT_EQ(menu.width, scaled(unscaled.width - 4 * edge, scale) + 4 * scaled(edge, scale))
        << "the menu at 100 % is " << unscaled.width << " pixels wide";
    EXPECT_NEAR(labelHeight(menu, scale), labelHeight(unscaled) * scale, 1);
    // Where the label's ink begins and ends down the entry, as at 100 %.
    const auto [top, bottom] = labelRows(menu, scale);
    const auto [unscaledTop, unscaledBottom] = labelRows(unscaled, 1);
    EXPECT_NEAR(top, unscaledTop * scale, 1) << "the label's highest row (" << unscaledTop << " at 100 %)";
    // Compares the boundary under the ink, not the row's index: a lowest row of 15 at 100 % ends
    // at 16, and at scale 3 the ink ends at 48, in row 47, not 45.
    EXPECT_NEAR(bottom + 1, (unscaledBottom + 1) * scale, 1)
        << "the row below the label's lowest (" << unscaledBottom + 1 << " at 100 %)";
    EXPECT_TRUE(lettersScaled(menu, unscaled, scale));
    EXPECT_EQ(pixelsOfOtherColours(menu, unscaled), 0) << "pixels of colours the menu at 100 % does not have";
}

::testing::AssertionResult lettersScaled(const Picture& menu, const Picture& unscaled, double scale)
{
    // Joins the words into one list, so letters are paired by their order alone and a different
    // split into words goes unnoticed here.
    const auto letters = [](const std::vector<std::vector<Letter>>& words) {
        std::vector<Letter> all;
        for (const std::vector<Letter>& word : words)
            all.insert(all.end(), word.begin(), word.end());
        return all;
    };
    const std::vector<Letter> drawn = letters(labelLetters(menu, scale));
    const std::vector<Letter> expected = letters(labelLetters(unscaled));
    if (drawn.size() != expected.size())
        return ::testing::AssertionFailure()
               << drawn.size() << " letters at this scale, " << expected.size() << " at 100 %";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Letter& a = drawn[i];
        const Letter& b = expected[i];
        const double width = a.right - a.left + 1, height = a.bottom - a.top + 1;
        const double expectedWidth = (b.right - b.left + 1) * scale, expectedHeight = (b.bottom - b.top + 1) * scale;
        // A letter 7 wide should be 10.5 at scale 1.5, so whole widths from 9 to 12 pass.
        if (std::abs(width - expectedWidth) > 1.5 || std::abs(height - expectedHeight) > 1.5)
            return ::testing::AssertionFailure() << "letter " << i + 1 << " is " << width << " x " << height
                                                 << " pixels, expected " << expectedWidth << " x " << expectedHeight;
    }
    return ::testing::AssertionSuccess();
}

// The header's extern declarations give these constants external linkage, so it must stay included
// here.
const MenuPaper x11MenuPaper{{178, 178, 178}, {255, 255, 255}};
const MenuPaper windowsMenuPaper{{217, 217, 217}, {38, 38, 115}};

bool showsItsEntry(Display* display, Window menu, const MenuPaper& paper, bool lit)
{
    return waitUntil(
        [&] {
            const Picture picture = tryGrab(display, menu);
            // An empty picture means that this grab gave nothing, so it counts as not yet and the
            // wait goes on.
            return !picture.pixels.empty() && similar(mostCommonColour(picture), lit ? paper.lit : paper.plain, 8);
        },
        3);
}

bool chooseTheEntry(const RunningProgram& running, int column, int row, const std::string& screenshot, double patience)
{
    Display* x = running.connection();
    const Window menu = openMenuAt(running, column, row, patience);
    if (!menu) {
        // openMenuAt leaves the button down even when no menu came; held on, it would disturb the
        // next input.
        releaseButton(x, 3);
        return false;
    }
    const Geometry entry = geometryOf(x, menu);
    // Stays black if no plain picture was had; the wait for the highlight then ends at the first
    // paper that is not nearly black.
    Rgb paper{};
    if (!screenshot.empty()) {
        const Picture plain = plainMenu(x, menu);
        // These expectations record a failure without returning, so the button is still released
        // at the end.
        EXPECT_FALSE(plain.pixels.empty()) << "the menu shows its label";
        EXPECT_TRUE(showsItsLabel(plain));
        if (!plain.pixels.empty())
            paper = mostCommonColour(plain);
    }
    movePointer(x, entry.x + entry.width / 2, entry.y + entry.height / 2);
    if (!screenshot.empty()) {
        EXPECT_TRUE(waitUntil([&] { return !similar(mostCommonColour(grab(x, menu)), paper, 10); }, 3))
            << "the entry lights up while the pointer is dragged onto it";
        // Taken before the release, while the menu is still open with its entry lit.
        savePng(screen(x), artefact(screenshot));
    }
    // The release is what chooses. True means that the menu opened and the button was let go over
    // it, not that the entry took effect or that the expectations held.
    releaseButton(x, 3);
    return true;
}

Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& screenshot,
                        double patience)
{
    // A 0 from here can mean that no menu opened or that no message followed; both waits together
    // may last twice `patience`.
    if (!chooseTheEntry(running, column, row, screenshot, patience))
        return 0;
    return waitForMessage(running.connection(), patience);
}
