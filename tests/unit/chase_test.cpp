// The chase switch: the menu, its messages and the views it sets.
#include "fresh_program.h"
#include "recorder.h"
#include "texts.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Switches the chase on and off through onMenu, as a choice from the menu would, and checks the
// outcome in chaseMode and in the recorder's calls. Teapot positions are set by hand or moved by
// drawScene, then compared with the centre given to gluLookAt. The message texts are spelled with
// byte escapes, so the comparison does not depend on this source's encoding.
const std::string onText = "Sledov\xe1n\xed konvi\xe8ky divok\xe9, neposedn\xe9...";
const std::string offText = "U\x9e se mi to\xe8\xed hlava. Dost pron\xe1sledov\xe1n\xed...";
using ChaseTest = FreshProgram;

TEST_F(ChaseTest, MenuHasOneEntryWithValue97OnTheRightButton)
{
    createChaseMenu();
    // In the form this build's GLUT draws (tested with the texts).
    char label[textCapacity];
    glutMenuLabelFromCp1250(chaseMenuLabel, label, sizeof label);
    EXPECT_EQ(describeAll(recordedCalls()), "glutCreateMenu()\nglutAddMenuEntry(97, \"" + std::string(label) +
                                                "\")\nglutAttachMenu(GLUT_RIGHT_BUTTON)\n");
    EXPECT_EQ(glutHandlers().menu, &onMenu);
}

TEST_F(ChaseTest, ChoosingTheEntryTwiceAnnouncesOnThenOffAndEndsInTheStandardView)
{
    teapotPos[0] = 0.0f;
    teapotPos[2] = 5.0f;
    onMenu(97);
    EXPECT_EQ(chaseMode, 1);
    onMenu(97);
    EXPECT_EQ(chaseMode, 0);

    const std::vector<Call>& calls = recordedCalls();
    // Five calls for each choice: the message, three for the projection, then gluLookAt. The
    // second choice therefore starts at index 5 and its view is at 9, back at the origin although
    // the teapot has not moved.
    ASSERT_EQ(calls.size(), 10u) << describeAll(calls);
    // Each message comes first; the view follows only once it is dismissed.
    for (int i : {0, 5}) {
        EXPECT_STREQ(calls[std::size_t(i)].name, "showMessage");
        EXPECT_EQ(calls[std::size_t(i)].text, "Mirabuz");
        EXPECT_EQ(describeAll(std::vector<Call>(calls.begin() + i + 1, calls.begin() + i + 4)), projection);
    }
    EXPECT_EQ(calls[0].detail, onText);
    EXPECT_EQ(describe(calls[4]), "gluLookAt(0, 30, -10, 0, 0, 5, 0, 0, 1)");
    EXPECT_EQ(calls[5].detail, offText);
    EXPECT_EQ(describe(calls[9]), "gluLookAt(0, 30, -10, 0, 0, 0, 0, 0, 1)");
}

TEST_F(ChaseTest, TurningTheChaseOnReplacesAnAimedViewAtOnce)
{
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0);
    teapotPos[0] = -5.0f;
    teapotPos[2] = -5.0f;
    clearCalls();
    onMenu(97);
    const std::vector<Call> looks = callsNamed("gluLookAt");
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(describe(looks[0]), "gluLookAt(0, 30, -10, -5, 0, -5, 0, 0, 1)");
}

TEST_F(ChaseTest, OtherMenuValuesChangeNothing)
{
    // 96 and 98 are the neighbours of 97, and 97 + 256 would pass for it if the value were cut to
    // a byte.
    for (int value : {0, 1, 96, 98, -97, 97 + 256, 2})
        onMenu(value);
    EXPECT_TRUE(recordedCalls().empty()) << describeAll(recordedCalls());
    EXPECT_EQ(chaseMode, 0);
}

TEST_F(ChaseTest, InTheChaseViewTheCameraFollowsTheTeapotAndMouseEventsAreIgnored)
{
    onMenu(97);
    for (int frame = 1; frame <= 300; ++frame) {
        onMouse(GLUT_MIDDLE_BUTTON, frame % 2 ? GLUT_DOWN : GLUT_UP, frame, frame);
        // Drops whatever the mouse event recorded, so the one gluLookAt counted below must come
        // from drawScene.
        clearCalls();
        drawScene();
        const std::vector<Call> looks = callsNamed("gluLookAt");
        ASSERT_EQ(looks.size(), 1u) << "frame " << frame;
        EXPECT_STREQ(recordedCalls().back().name, "gluLookAt") << "the view is set last";
        EXPECT_EQ(looks[0].arg(1), 30.0) << "never the aimed eye";
        // Arguments 3 and 5 are the centre's x and z. The position is read after drawScene, so the
        // camera must aim where this frame left the teapot, not where it was before.
        EXPECT_EQ(looks[0].arg(3), double(teapotPos[0]));
        EXPECT_EQ(looks[0].arg(5), double(teapotPos[2]));
    }
    clearCalls();
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0);
    EXPECT_TRUE(recordedCalls().empty());
}

} // namespace
