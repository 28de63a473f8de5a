// Start-up and the display, reshape and keyboard handlers, with GLUT played
// by the recorder.
#include "fresh_program.h"
#include "recorder.h"
#include "texts.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>

// The program's main, renamed for this test.
int runMirabuz(int argc, char** argv);

namespace {

// Runs the program's start-up against the recorder, then calls the handlers it registered and
// compares the calls they make. Each test runs start() first, because the callbacks reach
// glutHandlers() only through runMirabuz. Most then call clearCalls() right before the step under
// test, which keeps earlier calls out of the expected list. State the handlers change is read from
// the program's globals, such as teapotPhase.
class AppTest : public FreshProgram {
protected:
    // Starts the program as GLUT would, with the recorder's event loop
    // returning at once.
    static void start()
    {
        static char program[] = "mirabuz";
        static char option[] = "-sync";
        // Ends with the null pointer that argv[argc] must be. The checks below compare addresses,
        // so a copied list would fail them.
        static char* argv[] = {program, option, nullptr};
        EXPECT_EQ(runMirabuz(2, argv), 0);
        EXPECT_EQ(glutHandlers().initArgv, argv) << "the command line goes to GLUT unchanged";
        EXPECT_EQ(glutHandlers().preparedArgc, 2) << "the desktop layer sees which display GLUT will open";
        EXPECT_EQ(glutHandlers().preparedArgv, argv);
    }
};

TEST_F(AppTest, StartUpConfiguresGlutThenRegistersHandlersAndSetsTheFirstView)
{
    start();
    std::string names;
    for (const Call& call : recordedCalls())
        names += std::string(call.name) + " ";
    // Size and position precede glutInit, so a -geometry option can still override them. The
    // callbacks and the menu need a current window, hence their place after glutCreateWindow.
    // Counting from 0 gives the indexes used below: glutCreateWindow is 6, gluLookAt 23.
    EXPECT_EQ(names, "prepareDisplay glutInitDisplayMode glutInitWindowSize glutInitWindowPosition glutInit "
                     "sizeWindowForDisplay glutCreateWindow showWindowTitle requireRenderer identifyWindow "
                     "scaleWindowToDisplay "
                     "keepCoveredContents syncSwapsToRefresh "
                     "glutReshapeFunc glutDisplayFunc glutKeyboardFunc glutMouseFunc "
                     "glutCreateMenu glutAddMenuEntry glutAttachMenu "
                     "glMatrixMode glLoadIdentity gluPerspective gluLookAt glutMainLoop ");
    const std::vector<Call>& calls = recordedCalls();
    EXPECT_EQ(describe(calls[1]), "glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH)");
    EXPECT_EQ(describe(calls[2]), "glutInitWindowSize(640, 480)");
    EXPECT_EQ(describe(calls[3]), "glutInitWindowPosition(0, 0)");
    EXPECT_EQ(calls[4].arg(0), 2.0);
    EXPECT_EQ(describe(calls[23]), "gluLookAt(0, 30, -10, 0, 0, 0, 0, 0, 1)");

    // GLUT gets the title in Latin-1; the desktop layer the exact text.
    char latin1[textCapacity];
    latin1FromCp1250(windowTitle, latin1, sizeof latin1);
    EXPECT_EQ(calls[6].text, latin1);
    EXPECT_EQ(calls[7].text, windowTitle);
    // The literal is split because a hex escape swallows every hex digit after it, and the e that
    // follows is one. rfind from position 0 tests for a prefix only.
    EXPECT_EQ(calls[7].text.rfind("Q417 - Z\xe1po\xe8"
                                  "et, 2000 jaro, ",
                                  0),
              0u);

    const GlutHandlers& handlers = glutHandlers();
    EXPECT_NE(handlers.display, nullptr);
    EXPECT_NE(handlers.reshape, nullptr);
    EXPECT_NE(handlers.keyboard, nullptr);
    EXPECT_EQ(handlers.mouse, &onMouse);
}

TEST_F(AppTest, DisplayClearsDrawsOneStepThenAsksForTheNextFrameAndSwaps)
{
    start();
    for (int frame = 1; frame <= 3; ++frame) {
        clearCalls();
        glutHandlers().display();
        const std::vector<Call>& calls = recordedCalls();
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(describe(calls[0]), "glClearColor(0, 0, 0, 0)");
        EXPECT_EQ(describe(calls[1]), "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)");
        EXPECT_EQ(describe(calls[2]), "glMatrixMode(GL_MODELVIEW)") << "then the scene";
        EXPECT_EQ(describe(calls[calls.size() - 2]), "glutPostRedisplay()");
        EXPECT_EQ(describe(calls.back()), "glutSwapBuffers()");
        EXPECT_EQ(callsNamed("glutWireTeapot").size(), 1u);
        // The phase is -100 after start-up; the first frame brings it to -89, and the next two add
        // 9 each.
        EXPECT_EQ(teapotPhase, frame == 1 ? -89.0f : frame == 2 ? -80.0f : -71.0f);
    }
}

TEST_F(AppTest, ReshapeFitsTheViewportAndRestoresTheStandardOrChaseView)
{
    start();
    struct Case {
        unsigned char chase;
        int width, height;
        std::string centre;
    };
    teapotPos[0] = 5.0f;
    teapotPos[2] = -5.0f;
    // The teapot stands off centre, so the two views differ: the standard one looks at the origin,
    // the chase view at 5, 0, -5. The projection stays the same even for a 1 by 1 window, whose
    // shape is not 4:3.
    const Case cases[] = {{0, 320, 240, "0, 0, 0"}, {0, 1, 1, "0, 0, 0"}, {1, 2000, 1500, "5, 0, -5"}};
    for (const Case& c : cases) {
        chaseMode = c.chase;
        onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100); // aimed; ignored in the chase view
        clearCalls();
        glutHandlers().reshape(c.width, c.height);
        EXPECT_EQ(describeAll(recordedCalls()), "glViewport(0, 0, " + std::to_string(c.width) + ", " +
                                                    std::to_string(c.height) + ")\n" + projection +
                                                    "gluLookAt(0, 30, -10, " + c.centre + ", 0, 0, 1)\n");
    }
}

TEST_F(AppTest, EscapeEndsTheProcessWithStatusZero)
{
    start();
    // The handler exits the process, so it runs in a child that the test can outlive.
    EXPECT_EXIT(glutHandlers().keyboard(27, 10, 10), ::testing::ExitedWithCode(0), "");
}

TEST_F(AppTest, OtherKeysChangeNothing)
{
    start();
    clearCalls();
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int key = 0; key < 256; ++key)
        if (key != 27)
            glutHandlers().keyboard(static_cast<unsigned char>(key), 0, 0);
    EXPECT_TRUE(recordedCalls().empty()) << describeAll(recordedCalls());
    EXPECT_EQ(chaseMode, 0);
    EXPECT_EQ(teapotPhase, -100.0f);
}

} // namespace
