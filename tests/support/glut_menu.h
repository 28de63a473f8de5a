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
// The open menu once it is there, or 0 if none opened within `seconds`.
Window waitForMenu(Display* display, double seconds);
// Whether the menu has closed (none is open) within `seconds`.
bool waitForMenuToClose(Display* display, double seconds);
// Presses the right button at (column, row) of the window and returns the
// menu that opens, or 0 if none opened within `patience` seconds. The button
// stays down.
Window openMenuAt(const RunningProgram& running, int column, int row, double patience);
// The open menu's picture once it is drawn in its plain colours, dark on
// light grey, as it opens with the pointer on its edge, off the entry;
// empty if it is not within 3 seconds.
Picture plainMenu(Display* display, Window menu);

// A letter of the menu's label as its picture shows it: the columns its ink
// spans, the highest and lowest rows it reaches, and the accent drawn above
// it: "acute", "caron", "circumflex", "grave", "dot" (an i's), "unknown", or
// empty.
struct Letter {
    int left, right, top, bottom;
    std::string accent;
};
// The letters of the menu's label, word by word: runs of columns with ink
// (whatever differs much from the menu's own background), split into words
// at wider gaps. The menu's bevelled edge, two pixels wide at 100 %, is left
// out. `scale` is the display's (1.5 at 150 %), which the menu is drawn at.
std::vector<std::vector<Letter>> labelLetters(const Picture& menu, double scale = 1);
// Whether the menu shows "Ne/pronásledování konvičky zákeřné" with every
// letter: the words' letters, each accent by its shape (a caron's lowest
// point in its middle, a circumflex's highest, an acute rising to the
// right), and as much room on the right of the label as on the left.
::testing::AssertionResult showsItsLabel(const Picture& menu, double scale = 1);
// Whether the menu's edge is bevelled as freeglut draws it, raised: its top
// and left edges lit (white), its bottom and right edges shaded (grey), two
// pixels wide at 100 % and as many times the scale, rounded up.
::testing::AssertionResult showsItsBevel(const Picture& menu, double scale = 1);
// How many rows the label's ink spans, from its highest accent to its
// lowest descender.
int labelHeight(const Picture& menu, double scale = 1);
// Whether each letter of the label in `menu`, drawn at `scale`, is as wide
// and as tall as in `unscaled`, drawn at 100 %, times the scale, to within
// a pixel: the composed Czech letters as much as the font's own.
::testing::AssertionResult lettersScaled(const Picture& menu, const Picture& unscaled, double scale);
// Expects `menu`, drawn at `scale`, to be `unscaled` (the same menu at
// 100 %) as many times as large in whole pixels (each length rounded up on
// its own: the label's line and width, each margin and bevel), its letters
// with it, its label as high up in it, and sharp: in the 100 % menu's
// colours alone (the letters, the paper, the bevel), none in between as a
// stretched picture would have.
void expectMenuScaledFrom(const Picture& menu, const Picture& unscaled, double scale);

// The colours of the menu's paper, plain and with its entry highlighted,
// which the one entry covers nearly all of: X11's, and Windows' (under
// Wine).
struct MenuPaper {
    Rgb plain, lit;
};
extern const MenuPaper x11MenuPaper;
extern const MenuPaper windowsMenuPaper;
// Whether the open menu shows its entry highlighted (`lit`) or not within
// 3 seconds.
bool showsItsEntry(Display* display, Window menu, const MenuPaper& paper, bool lit);

// Opens the menu with a right press at (column, row) of the window and
// chooses its entry by dragging onto it and releasing; false if no menu
// opened within `patience` seconds. Given a `screenshot` name, it also
// checks that the menu shows its label with every letter and that the entry
// lights up while the pointer is dragged onto it, and saves a screenshot.
bool chooseTheEntry(const RunningProgram& running, int column, int row, const std::string& screenshot = "",
                    double patience = 10);
// Chooses the entry so and returns the message this brings up (0 if none
// came), waiting as long again for the message as for the menu.
Window chooseChaseEntry(const RunningProgram& running, int column, int row, const std::string& screenshot = "",
                        double patience = 10);
