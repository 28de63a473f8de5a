// Our freeglut's menu calls on their error paths, under LeakSanitizer: an
// entry or a sub-menu added while no menu is current, or a sub-menu that
// does not exist added to a menu that is, is refused, and nothing it would
// have needed stays allocated.
#include "virtual_display.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// What Mesa's GLX keeps from GLUT's start and no longer points to (Mesa 25
// does, Mesa 22 does not) is the driver's, not freeglut's: left out, so that
// what is measured is freeglut's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libGLX_mesa.so\n"; }

namespace {

void onMenu(int /*entry*/) {}

struct RefusedCall {
    const char* name;
    const char* what;
    bool menuCurrent; // a menu of the test's own is current during the calls
    void (*call)(int menu);
};

void PrintTo(const RefusedCall& refused, std::ostream* out) { *out << refused.what; }

class RefusedMenuCalls : public ::testing::TestWithParam<RefusedCall> {
protected:
    // GLUT needs a display to start, but no window; it starts once in a
    // process, whichever of the cases run in it.
    static void SetUpTestSuite()
    {
        if (display)
            return;
        display = std::make_unique<VirtualDisplay>(640, 480, std::vector<std::string>{}, false);
        ASSERT_EQ(setenv("DISPLAY", display->name().c_str(), 1), 0);
        char program[] = "menu_entry_test";
        char* argv[] = {program, nullptr};
        int argc = 1;
        glutInit(&argc, argv);
    }
    static void TearDownTestSuite() { display.reset(); }
    static std::unique_ptr<VirtualDisplay> display;
};

std::unique_ptr<VirtualDisplay> RefusedMenuCalls::display;

TEST_P(RefusedMenuCalls, LeaveNothingAllocated)
{
    const int menu = GetParam().menuCurrent ? glutCreateMenu(onMenu) : 0;
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the calls would blur what is measured";

    for (int call = 0; call < 100; ++call)
        GetParam().call(menu);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0)
        << "the refused entries stayed allocated: " << GetParam().what << ", a hundred times";
    EXPECT_EQ(glutGet(GLUT_MENU_NUM_ITEMS), 0);
    if (menu)
        glutDestroyMenu(menu);
}

INSTANTIATE_TEST_SUITE_P(
    OnTheirErrorPaths, RefusedMenuCalls,
    ::testing::Values(RefusedCall{"EntryWithNoMenuCurrent", "an entry added with no menu current", false,
                                  [](int /*menu*/) { glutAddMenuEntry("Ne/pronásledování konvičky zákeřné", 97); }},
                      RefusedCall{"SubMenuWithNoMenuCurrent", "a sub-menu added with no menu current", false,
                                  [](int /*menu*/) { glutAddSubMenu("a sub-menu", 1); }},
                      // The id after the current menu's is no menu's yet.
                      RefusedCall{"SubMenuThatDoesNotExist", "a sub-menu that does not exist added to the current menu",
                                  true, [](int menu) { glutAddSubMenu("a sub-menu", menu + 1); }}),
    [](const ::testing::TestParamInfo<RefusedCall>& tested) { return std::string(tested.param.name); });

} // namespace
