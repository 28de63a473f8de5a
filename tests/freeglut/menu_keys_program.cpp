// A GLUT program with a larger menu than Mirabuz's, for the test of our
// freeglut's menu keyboard (menu_keys_test.cpp): three entries and a
// sub-menu of two on the right button. It prints each value chosen
// ("chose 12") and each key its keyboard handler gets ("key 97"), a line
// each, as it happens.
#include <GL/freeglut.h>

#include <cstdio>

namespace {

void onDisplay()
{
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void onMenu(int value)
{
    std::printf("chose %d\n", value);
    std::fflush(stdout);
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    std::printf("key %d\n", key);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    glutInitWindowSize(400, 300);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutCreateWindow("menu keys");
    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    const int more = glutCreateMenu(onMenu);
    glutAddMenuEntry("Sub one", 11);
    glutAddMenuEntry("Sub two", 12);
    glutCreateMenu(onMenu);
    glutAddMenuEntry("One", 1);
    glutAddMenuEntry("Two", 2);
    glutAddMenuEntry("Three", 3);
    glutAddSubMenu("More", more);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
    glutMainLoop();
    return 0;
}
