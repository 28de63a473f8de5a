// Our freeglut's menu keyboard on a menu of several entries and a sub-menu
// (menu_keys_program.cpp), driven with real key events (XTest) on a bare X
// server: which entry each sequence of keys chooses, and which keys reach
// the program's keyboard handler (none while the menu is open).
#include "artefacts.h"
#include "input.h"
#include "process.h"
#include "virtual_display.h"
#include "waiting.h"
#include "window_properties.h"
#include "window_tree.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Press {
    unsigned long keysym;
    bool shift = false;
};

struct Sequence {
    const char* what;
    std::vector<Press> keys;
    const char* printed; // the program's line that follows
};

const Press menuKey{XK_Menu};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(MenuKeys, ChooseAndMoveInMenusAndSubMenusAndKeepTheKeysFromTheProgram)
{
    // The menu: One (1), Two (2), Three (3), More (Sub one 11, Sub two 12).
    const Sequence sequences[] = {
        {"the first entry highlighted", {menuKey, {XK_Return}}, "chose 1"},
        {"Down", {menuKey, {XK_Down}, {XK_Return}}, "chose 2"},
        {"Up from the first entry goes round to the last", {menuKey, {XK_Up}, {XK_Up}, {XK_Return}}, "chose 3"},
        {"Down from the last goes round to the first",
         {menuKey, {XK_Down}, {XK_Down}, {XK_Down}, {XK_Down}, {XK_Return}},
         "chose 1"},
        {"End, Home", {{XK_F10, true}, {XK_End}, {XK_Home}, {XK_KP_Down}, {XK_KP_Enter}}, "chose 2"},
        {"Return on a sub-menu's entry goes into it", {menuKey, {XK_End}, {XK_Return}, {XK_Return}}, "chose 11"},
        {"Right goes into the sub-menu", {menuKey, {XK_End}, {XK_Right}, {XK_Down}, {XK_space}}, "chose 12"},
        {"round in the sub-menu", {menuKey, {XK_End}, {XK_Right}, {XK_Up}, {XK_Up}, {XK_Return}}, "chose 11"},
        {"Left comes back out", {menuKey, {XK_End}, {XK_Right}, {XK_Left}, {XK_Up}, {XK_Return}}, "chose 3"},
        {"Escape chooses nothing, and the key after it is the program's", {menuKey, {XK_Escape}, {XK_a}}, "key 97"},
        {"in the sub-menu too", {menuKey, {XK_End}, {XK_Right}, {XK_Escape}, {XK_b}}, "key 98"},
        {"Tab chooses nothing", {menuKey, {XK_Tab}, {XK_c}}, "key 99"},
        {"keys in the open menu are not the program's", {menuKey, {XK_a}, {XK_q}, {XK_Escape}, {XK_d}}, "key 100"},
        {"F10 alone is the program's", {{XK_F10}, {XK_e}}, "key 101"},
        {"Escape with no menu is the program's", {{XK_Escape}}, "key 27"},
    };

    VirtualDisplay display;
    const std::string log = artefact("output", ".log");
    Process program({MENU_KEYS_PROGRAM}, display.name(), log);
    Display* x = display.display();
    const auto shown = [&] {
        for (const Window window : topLevelWindows(x))
            if (textProperty(x, window, "WM_NAME") == "menu keys")
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(shown, 20)) << "the program's window; it printed: " << readFile(log);
    // Off where the menu opens, in the middle: on a bare server the keys go
    // to the window under the pointer.
    movePointer(x, 50, 250);

    std::vector<std::string> expected;
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        for (const Press& press : sequence.keys)
            if (press.shift)
                tapKeyWith(x, XK_Shift_L, press.keysym);
            else
                tapKey(x, press.keysym);
        expected.emplace_back(sequence.printed);
        ASSERT_TRUE(waitUntil([&] { return linesOf(readFile(log)).size() >= expected.size(); }, 10))
            << "the program printed nothing more: " << readFile(log);
        EXPECT_EQ(linesOf(readFile(log)), expected);
    }
    EXPECT_EQ(program.waitForExit(0), -1) << "it runs";
}

} // namespace
