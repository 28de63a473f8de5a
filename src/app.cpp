// Mirabuz: a small 3D scene. Start-up, and the display, reshape and keyboard
// handlers; everything after start-up happens in GLUT's handlers.
#include "mirabuz.h"

#include "desktop.h"
#include "texts.h"

#include <GL/gl.h>
#include <GL/glut.h>

#include <cstdlib>

namespace {
constexpr int windowWidth = 640;
constexpr int windowHeight = 480;
constexpr unsigned char escapeKey = 27;

void onDisplay()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
    // Asking for the next frame from every frame is the only clock: the
    // teapot moves one step per frame drawn.
    glutPostRedisplay();
    glutSwapBuffers();
}

void onReshape(int width, int height)
{
    // The projection keeps its own aspect, so the picture stretches with the
    // window; an aimed camera goes back to the standard (or chase) view.
    glViewport(0, 0, width, height);
    setupView();
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == escapeKey)
        std::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    desktop::prepareDisplay(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitWindowPosition(0, 0);
    // After the size and position, so that -geometry on the command line wins.
    glutInit(&argc, argv);
    desktop::sizeWindowForDisplay();

    // The exact title follows right after, from the desktop layer, and
    // before the renderer is required, so that a program that cannot draw
    // says so under its own title (the page without WebGL).
    char title[textCapacity];
    glutTitleFromCp1250(windowTitle, title, sizeof title);
    glutCreateWindow(title);
    desktop::showWindowTitle(windowTitle);
    desktop::requireRenderer();
    desktop::identifyWindow();
    desktop::scaleWindowToDisplay();
    desktop::keepCoveredContents();
    desktop::syncSwapsToRefresh();

    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    glutMouseFunc(onMouse);
    createChaseMenu();
    setupView();
    glutMainLoop();
    return 0;
}
