// Linked into a build of mirabuz whose scene draws only its first parts, for
// the benchmark's breakdown of a frame: MIRABUZ_SCENE_PARTS=0 draws nothing
// (the frame is the clear, the motion step and the swap), 1 the square and
// the path, 2 adds the sphere, 3 the cube, 4 the teapot (the whole scene).
// The linker sends the scene's calls here (--wrap, see CMakeLists.txt);
// what a part is not drawn with is passed on unchanged.
#include <GL/gl.h>
#include <GL/glut.h>

#include <cstdlib>

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void __real_glutWireSphere(double radius, GLint slices, GLint stacks);
void __real_glutSolidCube(double size);
void __real_glutWireTeapot(double size);
}

namespace {

enum Part { squareAndPath = 1, sphere, cube, teapot };

bool drawn(Part part)
{
    static const int parts = [] {
        const char* value = std::getenv("MIRABUZ_SCENE_PARTS");
        return value ? std::atoi(value) : int(teapot);
    }();
    return parts >= part;
}

// Inside a glBegin of the square or the path that is left out.
bool skipping = false;

} // namespace

extern "C" {

void __wrap_glBegin(GLenum mode)
{
    skipping = !drawn(squareAndPath);
    if (!skipping)
        __real_glBegin(mode);
}

void __wrap_glEnd()
{
    if (!skipping)
        __real_glEnd();
    skipping = false;
}

void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!skipping)
        __real_glVertex3f(x, y, z);
}

void __wrap_glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    if (!skipping)
        __real_glColor3f(red, green, blue);
}

void __wrap_glutWireSphere(double radius, GLint slices, GLint stacks)
{
    if (drawn(sphere))
        __real_glutWireSphere(radius, slices, stacks);
}

void __wrap_glutSolidCube(double size)
{
    if (drawn(cube))
        __real_glutSolidCube(size);
}

void __wrap_glutWireTeapot(double size)
{
    if (drawn(teapot))
        __real_glutWireTeapot(size);
}
}
