// What the desktop program draws, for the web tests to compare the page
// with: the program's scene and view on the real Mesa GL, GLU and freeglut,
// in a GLUT window on a private Xvfb, frame by frame as the display handler
// draws them. Writes into the folder given:
//   motion.txt       frames 1 to 1000: the teapot's model-view matrix
//   frame-N.rgb      the picture of frame N (40, 150, 260), RGB rows from the top
//   frame-N-WxH.rgb  the picture of frame N drawn at W x H pixels: the sizes
//                    the page draws at on phones, and four times the
//                    window's size, where each line of the wire shapes
//                    stands clear of the next
//   views.txt        the projection matrix of the standard view and of the
//                    aimed views after a middle click at a few positions
//   chase.txt        frames 1 to 1000 again, the chase view on: the
//                    projection matrix each frame leaves
// Matrices as 16 floats, column by column, each written exactly (%a).
#include "mirabuz.h"
#include "program_state.h"
#include "virtual_display.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The chase switch itself is not linked here, only the flag it sets.
unsigned char chaseMode = 0;

namespace {

constexpr int windowWidth = 640, windowHeight = 480;
constexpr int motionFrames = 1000;
constexpr int pictureFrames[] = {40, 150, 260};
// Middle-button positions for the aimed views, as the web test clicks them
// in the window, and one beyond its right and bottom edges, where a release
// may be.
constexpr int aimedAt[][2] = {{0, 0}, {35, 35}, {320, 240}, {639, 479}, {700, 550}};

// Frames drawn again at other sizes: frame, width, height. A phone 390 CSS
// pixels wide at 3 device pixels each (portrait), one 390 high (landscape),
// and four times the window.
struct Resized {
    int frame, width, height;
};
constexpr Resized resizedPictures[] = {{40, 1170, 877}, {40, 1560, 1170}, {150, 2560, 1920}};
constexpr int largestWidth = 2560, largestHeight = 1920;

void writeMatrix(std::FILE* out, GLenum which)
{
    GLfloat m[16];
    glGetFloatv(which, m);
    for (const GLfloat value : m)
        std::fprintf(out, " %a", double(value));
    std::fprintf(out, "\n");
}

void drawFrame()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
}

// The bottom left `width` x `height` pixels of the current window's picture.
void writePicture(const std::string& path, int width = windowWidth, int height = windowHeight)
{
    glFinish();
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // GL counts rows from the bottom.
    for (int row = height - 1; row >= 0; --row)
        std::fwrite(&rgb[std::size_t(row) * std::size_t(width) * 3], 1, std::size_t(width) * 3, out);
    std::fclose(out);
}

// Frame `frame` drawn again in `window` at each size asked for, from the
// motion as it was before the frame, as the program draws it in a window of
// that size (its viewport the whole window); the motion is then as after it.
void writeResized(int window, int frame, const MotionState& before, const std::string& folder)
{
    const MotionState after = motionState();
    const int drawnIn = glutGetWindow();
    glutSetWindow(window);
    for (const Resized& resized : resizedPictures) {
        if (resized.frame != frame)
            continue;
        restoreMotionState(before);
        glViewport(0, 0, resized.width, resized.height);
        drawFrame();
        writePicture(folder + "/frame-" + std::to_string(frame) + "-" + std::to_string(resized.width) + "x" +
                         std::to_string(resized.height) + ".rgb",
                     resized.width, resized.height);
    }
    restoreMotionState(after);
    glutSetWindow(drawnIn);
}

std::FILE* create(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    VirtualDisplay display(largestWidth, largestHeight);
    setenv("DISPLAY", display.name().c_str(), 1);
    int glutArgc = 1;
    char* glutArgv[] = {argv[0], nullptr};
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutInit(&glutArgc, glutArgv);
    // The window at the largest size first, its projection the standard
    // view's, as the program's own window has it.
    glutInitWindowSize(largestWidth, largestHeight);
    const int large = glutCreateWindow("mirabuz desktop reference, resized");
    setupView();
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("mirabuz desktop reference");
    glViewport(0, 0, windowWidth, windowHeight);

    std::FILE* views = create(folder + "/views.txt");
    setupView();
    std::fprintf(views, "standard");
    writeMatrix(views, GL_PROJECTION_MATRIX);

    std::FILE* motion = create(folder + "/motion.txt");
    for (int frame = 1; frame <= motionFrames; ++frame) {
        const MotionState before = motionState();
        drawFrame();
        writeMatrix(motion, GL_MODELVIEW_MATRIX);
        for (const int wanted : pictureFrames)
            if (frame == wanted) {
                writePicture(folder + "/frame-" + std::to_string(frame) + ".rgb");
                writeResized(large, frame, before, folder);
            }
    }
    std::fclose(motion);

    // The motion from its start again, the camera following the teapot.
    resetProgramState();
    chaseMode = 1;
    std::FILE* chase = create(folder + "/chase.txt");
    for (int frame = 1; frame <= motionFrames; ++frame) {
        drawFrame();
        writeMatrix(chase, GL_PROJECTION_MATRIX);
    }
    std::fclose(chase);
    chaseMode = 0;

    for (const auto& at : aimedAt) {
        onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, at[0], at[1]);
        std::fprintf(views, "aimed %d %d", at[0], at[1]);
        writeMatrix(views, GL_PROJECTION_MATRIX);
    }

    std::fclose(views);
    // Let go of the display before its server ends.
    glutExit();
    return 0;
}
