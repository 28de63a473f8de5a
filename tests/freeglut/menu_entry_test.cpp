// Our freeglut's menu calls on their error paths, under LeakSanitizer: an
// entry or a sub-menu added while no menu is current is refused, and nothing
// it would have needed stays allocated.
#include "virtual_display.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

// What Mesa's GLX keeps from GLUT's start and no longer points to (Mesa 25
// does, Mesa 22 does not) is the driver's, not freeglut's: left out, so that
// what is measured is freeglut's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libGLX_mesa.so\n"; }

namespace {

TEST(FreeglutMenus, AnEntryRefusedForWantOfACurrentMenuLeaksNothing)
{
    // GLUT needs a display to start, but no window.
    const VirtualDisplay display(640, 480, {}, false);
    ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
    char program[] = "menu_entry_test";
    char* argv[] = {program, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the calls would blur what is measured";

    for (int call = 0; call < 100; ++call) {
        glutAddMenuEntry("Ne/pronásledování konvičky zákeřné", 97);
        glutAddSubMenu("a sub-menu", 1);
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the refused entries stayed allocated";
    EXPECT_EQ(glutGet(GLUT_MENU_NUM_ITEMS), 0);
}

} // namespace
