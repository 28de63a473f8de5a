// The standard, chase and aimed views, against the recorded GL calls.
#include "fresh_program.h"
#include "recorder.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using ViewTest = FreshProgram;

TEST_F(ViewTest, StandardViewLooksAtTheMiddleOfTheScene)
{
    // SetUp has cleared the recording, so comparing it whole also shows that setupView makes no
    // further call.
    setupView();
    EXPECT_EQ(describeAll(recordedCalls()), projection + "gluLookAt(0, 30, -10, 0, 0, 0, 0, 0, 1)\n");
}

TEST_F(ViewTest, ChaseViewLooksAtTheTeapotWithItsCoordinatesWidened)
{
    chaseMode = 1;
    teapotPos[0] = 4.9666667f;
    teapotPos[2] = -4.9333334f;
    setupView();
    const std::vector<Call> looks = callsNamed("gluLookAt");
    // Also guarantees that there is a last call, so that end() - 1 below is valid.
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(describeAll(std::vector<Call>(recordedCalls().begin(), recordedCalls().end() - 1)), projection);
    const Call& look = looks[0];
    EXPECT_EQ(look.arg(0), 0.0);
    EXPECT_EQ(look.arg(1), 30.0);
    EXPECT_EQ(look.arg(2), -10.0);
    // The float is widened as it stands: double(4.9666667f) differs from the double literal
    // 4.9666667.
    EXPECT_EQ(look.arg(3), double(4.9666667f));
    EXPECT_EQ(look.arg(4), 0.0);
    EXPECT_EQ(look.arg(5), double(-4.9333334f));
    EXPECT_EQ(look.arg(8), 1.0);
}

TEST_F(ViewTest, MiddleButtonAimsTheCameraAtAPointFromTheMousePosition)
{
    struct Case {
        int button, state, x, y;
        double cx, cy;
    };
    // The aim is 10 - x / 35 and 10 - y / 35, the quotient cut toward zero: 639 / 35 = 18 gives
    // -8, and 479 / 35 = 13 gives -3. The INT_MIN cases expect 10 + 61356675, which takes
    // arithmetic wider than int, as -INT_MIN does not fit in one.
    const Case cases[] = {
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0, 10, 10},
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, 34, 34, 10, 10}, // -34 / 35 truncates to 0
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, 35, 35, 9, 9},
        {GLUT_MIDDLE_BUTTON, GLUT_UP, 639, 479, -8, -3},
        {GLUT_MIDDLE_BUTTON, GLUT_UP, -70, 0, 12, 10}, // released outside the window
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, -34, -35, 10, 11},
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, INT_MIN, INT_MAX, 10.0 + 61356675, 10.0 - 61356675},
        {GLUT_MIDDLE_BUTTON, GLUT_UP, INT_MAX, INT_MIN, 10.0 - 61356675, 10.0 + 61356675},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        // Makes the count of four below hold for this one event: three calls for the projection
        // and one for the camera.
        clearCalls();
        onMouse(c.button, c.state, c.x, c.y);
        ASSERT_EQ(recordedCalls().size(), 4u);
        EXPECT_EQ(describeAll(std::vector<Call>(recordedCalls().begin(), recordedCalls().begin() + 3)), projection);
        const Call& look = recordedCalls()[3];
        ASSERT_STREQ(look.name, "gluLookAt");
        EXPECT_EQ(look.arg(0), 0.0);
        EXPECT_EQ(look.arg(1), 20.0) << "the aimed eye stands lower";
        EXPECT_EQ(look.arg(2), -10.0);
        // The point aimed at lies in the plane z = 0; the mouse's x sets its x and the mouse's y
        // its y.
        EXPECT_EQ(look.arg(3), c.cx);
        EXPECT_EQ(look.arg(4), c.cy);
        EXPECT_EQ(look.arg(5), 0.0);
        EXPECT_EQ(look.arg(8), 1.0);
    }
}

// GLUT gives the point in the display's pixels; the aim counts the
// window's logical ones, those it is sized in.
TEST_F(ViewTest, MiddleButtonAimsByTheWindowsLogicalPixels)
{
    struct Case {
        int dpi, x, y;
        double cx, cy;
    };
    // At 144 dpi, 52 is logical pixel 34, and 34 / 35 = 0 leaves the aim at 10; 53 is pixel 35 and
    // gives 9. Taken unscaled, 52 would give 9 too. At 192 dpi, -140 becomes -70 and gives 12.
    const Case cases[] = {
        {144, 52, 53, 10, 9},     {144, 959, 719, -8, -3}, {192, 69, 70, 10, 9},
        {192, 1279, 959, -8, -3}, {192, -1, -140, 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") at " + std::to_string(c.dpi) +
                     " dpi");
        desktopDpi() = c.dpi;
        clearCalls();
        onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, c.x, c.y);
        const std::vector<Call> looks = callsNamed("gluLookAt");
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_EQ(looks[0].arg(3), c.cx);
        EXPECT_EQ(looks[0].arg(4), c.cy);
    }
}

TEST_F(ViewTest, PressAndReleaseAimTwiceAndTheReleaseWins)
{
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0);
    // Nothing is cleared in between, so both aims are recorded. The release gives 10 - 350 / 35 =
    // 0 and 10 - 70 / 35 = 8.
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_UP, 350, 70);
    const std::vector<Call> looks = callsNamed("gluLookAt");
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[1].arg(3), 0.0);
    EXPECT_EQ(looks[1].arg(4), 8.0);
}

TEST_F(ViewTest, OtherButtonsAndTheChaseViewLeaveEverythingAsItWas)
{
    struct Case {
        unsigned char chase;
        int button, state;
    };
    // With the chase view on, the middle button is ignored as well, so an aim cannot pull the
    // camera off the teapot.
    const Case cases[] = {
        {0, GLUT_LEFT_BUTTON, GLUT_DOWN},
        {0, GLUT_LEFT_BUTTON, GLUT_UP},
        {0, GLUT_RIGHT_BUTTON, GLUT_DOWN},
        {0, 3, GLUT_DOWN},
        {0, 4, GLUT_UP},
        {0, -1, GLUT_DOWN},
        {1, GLUT_MIDDLE_BUTTON, GLUT_DOWN},
        {1, GLUT_MIDDLE_BUTTON, GLUT_UP},
        {1, GLUT_LEFT_BUTTON, GLUT_DOWN},
    };
    for (const Case& c : cases) {
        chaseMode = c.chase;
        clearCalls();
        for (const int x : {0, 35, 639, -70, INT_MIN, INT_MAX})
            onMouse(c.button, c.state, x, x);
        // Nothing is cleared between the six positions, so an empty recording covers them all, the
        // extremes of int included.
        EXPECT_TRUE(recordedCalls().empty()) << "button " << c.button << " chase " << int(c.chase) << "\n"
                                             << describeAll(recordedCalls());
    }
}

} // namespace
