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

// The letters of the menu's label as its picture shows them: runs of columns
// with ink (whatever differs much from the menu's own background), split
// into words at wider gaps; for each letter the highest row its ink reaches.
// The menu's bevelled edge, two pixels wide, is left out.
std::vector<std::vector<int>> labelLetterTops(const Picture& menu);
// Whether the menu shows "konvičky zákeřné" with its carons: the "č" reaches
// above the "o" before it, the "ř" above the "e", where a "c" and an "r"
// would not.
::testing::AssertionResult showsTheCarons(const Picture& menu);

// Opens the menu with a right press at (column, row) of the window, chooses
// its entry by dragging onto it and releasing, and returns the message this
// brings up (0 if none came). It waits up to `patience` seconds for the menu
// and as long again for the message. Given a `screenshot` name, it also
// checks that the menu shows its label with every letter and that the entry
// lights up while the pointer is dragged onto it, and saves a screenshot.
Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& screenshot = "",
                        double patience = 10);
