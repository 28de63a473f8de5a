// GLUT's pop-up menu on the real program: opened, read from its picture and
// chosen with real input.
#pragma once

#include "pictures.h"
#include "running_program.h"
#include "x_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The menu while it is open: mapped and on the screen. (Wine 10 leaves a
// closed menu's X window mapped; our freeglut moves it off the screen.)
Window openMenu(Display* display);
// Presses the right button at (column, row) of the window and returns the
// menu that opens, or 0 if none opened within `patience` seconds. The button
// stays down.
Window openMenuAt(const RunningProgram& running, int column, int row, double patience);

// A letter of the menu's label as its picture shows it: the columns its ink
// spans, the highest row it reaches, and the accent drawn above it: "acute",
// "caron", "circumflex", "grave", "dot" (an i's), "unknown", or empty.
struct Letter {
    int left, right, top;
    std::string accent;
};
// The letters of the menu's label, word by word: runs of columns with ink
// (whatever differs much from the menu's own background), split into words
// at wider gaps. The menu's bevelled edge, two pixels wide, is left out.
std::vector<std::vector<Letter>> labelLetters(const Picture& menu);
// Whether the menu shows "Ne/pronásledování konvičky zákeřné" with every
// letter: the words' letters, each accent by its shape (a caron's lowest
// point in its middle, a circumflex's highest, an acute rising to the
// right), and as much room on the right of the label as on the left.
::testing::AssertionResult showsItsLabel(const Picture& menu);

// Opens the menu with a right press at (column, row) of the window, chooses
// its entry by dragging onto it and releasing, and returns the message this
// brings up (0 if none came). It waits up to `patience` seconds for the menu
// and as long again for the message. Given a `screenshot` name, it also
// checks that the menu shows its label with every letter and that the entry
// lights up while the pointer is dragged onto it, and saves a screenshot.
Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& screenshot = "",
                        double patience = 10);
