// The scene drawn by the real GL (Mesa) into a real window on a private
// Xvfb, probed pixel by pixel against where each camera must put things.
#include "camera.h"
#include "gl_window.h"
#include "pictures.h"
#include "program_state.h"
#include "scene_probes.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>

// The chase switch itself is not linked here, only the flag it sets.
unsigned char chaseMode = 0;

namespace {

constexpr int windowWidth = 640, windowHeight = 480;

Picture readBackBuffer(int width, int height)
{
    glFinish();
    std::vector<unsigned char> rgb(std::size_t(width * height * 3));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int row = height - 1; row >= 0; --row) // GL counts rows from the bottom
        for (int column = 0; column < width; ++column) {
            const unsigned char* p = &rgb[std::size_t((row * width + column) * 3)];
            picture.pixels.push_back({p[0], p[1], p[2]});
        }
    return picture;
}

// Draws frames as the display handler does, and reads the last one.
Picture drawFrames(int count, int width = windowWidth, int height = windowHeight)
{
    for (int i = 0; i < count; ++i) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawScene();
    }
    return readBackBuffer(width, height);
}

void expectScene(const Picture& picture, const Camera& camera, const char* artefact)
{
    const Probes probes = probeStaticScene(picture, camera);
    EXPECT_GE(probes.checked, 5) << "too few probes fell inside the picture";
    for (const std::string& failure : probes.failures)
        ADD_FAILURE() << failure;
    if (!probes.failures.empty() || std::getenv("MIRABUZ_SAVE_PICTURES"))
        savePng(picture, std::string(ARTEFACT_DIR "/render-") + artefact + ".png");
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        glViewport(0, 0, windowWidth, windowHeight);
        setupView();
    }
};

TEST_F(RenderTest, StandardViewShowsEveryObjectWhereTheCameraPutsIt)
{
    const Picture first = drawFrames(1);
    expectScene(first, standardCamera(), "standard");
    // The first frame's teapot is small, at corner 0.
    EXPECT_TRUE(showsTeapotAt(first, standardCamera(), {5, 0, -5}, 4));
    EXPECT_FALSE(showsTeapotAt(first, standardCamera(), {0, 0, 5}, 10));

    // In frames 85 to 114 it turns at corner 1.
    const Picture turning = drawFrames(99);
    expectScene(turning, standardCamera(), "corner1");
    EXPECT_TRUE(showsTeapotAt(turning, standardCamera(), {0, 0, 5}, 6));
}

TEST_F(RenderTest, MirroredProjectionPutsTheRedCornerBottomLeft)
{
    const Picture picture = drawFrames(1);
    const WindowPoint red = project(standardCamera(), {-9.6, 0, -9.6}, windowWidth, windowHeight);
    EXPECT_LT(red.column, windowWidth / 2);
    EXPECT_GT(red.row, windowHeight / 2);
    EXPECT_TRUE(similar(picture.at(int(red.column), int(red.row)), {255, 0, 0}, 40));
}

TEST_F(RenderTest, PictureStretchesWithTheViewportWhateverItsShape)
{
    for (const auto& size : {std::pair{320, 240}, std::pair{600, 200}, std::pair{200, 460}}) {
        resetProgramState();
        glViewport(0, 0, size.first, size.second);
        setupView();
        expectScene(drawFrames(1, size.first, size.second), standardCamera(), "stretched");
    }
}

TEST_F(RenderTest, AimedViewLooksAtThePointFromTheMouse)
{
    for (const auto& at : {std::pair{0, 0}, std::pair{639, 479}, std::pair{350, 70}}) {
        resetProgramState();
        onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, at.first, at.second);
        const Picture picture = drawFrames(1);
        expectScene(picture, aimedCamera(at.first, at.second), "aimed");
        // The probes tell the views apart.
        EXPECT_FALSE(probeStaticScene(picture, standardCamera()).failures.empty());
    }
}

TEST_F(RenderTest, ChaseViewKeepsTheTeapotInTheMiddle)
{
    chaseMode = 1;
    setupView();
    // Frame 100 is drawn with the camera aimed at the teapot after frame 99,
    // when it is turning at corner 1.
    const Picture picture = drawFrames(100);
    expectScene(picture, chaseCamera({0, 0, 5}), "chase");
    EXPECT_TRUE(findNear(picture, windowWidth / 2.0, windowHeight / 2.0, 6, teapotColour, 40));
    EXPECT_FALSE(probeStaticScene(picture, standardCamera()).failures.empty());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // One window for all the tests, drawn into without ever being shown a
    // frame: each test reads the back buffer right after drawing.
    ::testing::AddGlobalTestEnvironment(
        new GlWindow(windowWidth, windowHeight, GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH, "render test"));
    return RUN_ALL_TESTS();
}
