// The page's own GL: the part of OpenGL 1.1 and GLU that the program and
// freeglut's shapes call, on WebGL (web/webgl.js). Matrices are computed as
// Mesa computes them (web/gl_matrix.cpp), so that the page draws with the
// desktop's to the bit; the vertex stage multiplies them as a fixed-function
// GL does. Immediate mode: each glBegin/glEnd is one draw, its vertices
// kept in one buffer for the frame, and handed to WebGL only where they
// differ from what that place in the buffer already holds, which in this
// program's frames they never do. Lighting is never enabled, so material
// and normals have no effect and are not kept.
#include "gl_matrix.h"
#include "gl_page.h"
#include "webgl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

struct Vertex {
    GLfloat position[3];
    GLfloat colour[3];
};

glmatrix::Matrix modelView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
glmatrix::Matrix projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
GLfloat* current = modelView;
// The matrices the shader pair has, so that each is handed over only when
// it has changed.
glmatrix::Matrix drawnModelView, drawnProjection;
bool drawnOnce = false;

GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The primitive between glBegin and glEnd, and the vertices given so far.
GLenum primitive = GL_POINTS;
bool inPrimitive = false;
std::vector<Vertex> vertices;

// The buffer for immediate-mode vertices: what it holds (a copy), and how
// much of it this frame's primitives have used.
int immediateBuffer = 0;
std::vector<Vertex> immediateHeld;
std::size_t immediateUsed = 0;

// A matrix to hand over: null if the shader pair has it already.
const GLfloat* changed(const glmatrix::Matrix matrix, glmatrix::Matrix drawn)
{
    if (drawnOnce && std::memcmp(matrix, drawn, sizeof(glmatrix::Matrix)) == 0)
        return nullptr;
    std::memcpy(drawn, matrix, sizeof(glmatrix::Matrix));
    return matrix;
}

void draw(int buffer, GLenum mode, int first, int count)
{
    const GLfloat* newModelView = changed(modelView, drawnModelView);
    const GLfloat* newProjection = changed(projection, drawnProjection);
    drawnOnce = true;
    webGlDraw(buffer, mode, first, count, colour[0], colour[1], colour[2], newModelView, newProjection);
}

// A polygon is convex, so a fan from its first vertex covers exactly it,
// with the triangles Mesa draws it with; a strip of quadrilaterals is the
// strip of triangles through the same vertices. WebGL has every other mode
// of the program's.
GLenum webGlMode(GLenum mode)
{
    if (mode == GL_POLYGON)
        return GL_TRIANGLE_FAN;
    if (mode == GL_QUAD_STRIP)
        return GL_TRIANGLE_STRIP;
    return mode;
}

// Puts the primitive's vertices next in the frame's immediate buffer,
// handing WebGL only what differs from what that place holds.
std::size_t placeImmediate()
{
    if (!immediateBuffer)
        immediateBuffer = webGlNewBuffer(1);
    const std::size_t first = immediateUsed;
    const std::size_t count = vertices.size();
    immediateUsed += count;
    if (immediateUsed > immediateHeld.size()) {
        // Room for more: the buffer made anew, twice as large, with all it held.
        immediateHeld.resize(2 * immediateUsed);
        std::copy(vertices.begin(), vertices.end(), immediateHeld.begin() + static_cast<std::ptrdiff_t>(first));
        webGlBufferData(immediateBuffer, immediateHeld.data(), static_cast<int>(immediateHeld.size() * sizeof(Vertex)));
        return first;
    }
    Vertex* held = &immediateHeld[first];
    if (std::memcmp(held, vertices.data(), count * sizeof(Vertex)) != 0) {
        std::copy(vertices.begin(), vertices.end(), held);
        webGlBufferSubData(immediateBuffer, static_cast<int>(first * sizeof(Vertex)), held,
                           static_cast<int>(count * sizeof(Vertex)));
    }
    return first;
}

} // namespace

namespace pagegl {

void drawBuffer(int buffer, GLenum mode, int first, int count) { draw(buffer, mode, first, count); }

} // namespace pagegl

extern "C" {

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { webGlViewport(x, y, width, height); }

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    webGlClearColor(red, green, blue, alpha);
}

// A clear of the colour buffer begins a frame: its primitives fill the
// immediate buffer from its start again.
void glClear(GLbitfield mask)
{
    if (mask & GL_COLOR_BUFFER_BIT)
        immediateUsed = 0;
    webGlClear(mask);
}

void glMatrixMode(GLenum mode) { current = mode == GL_PROJECTION ? projection : modelView; }

void glLoadIdentity() { glmatrix::loadIdentity(current); }

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { glmatrix::translate(current, x, y, z); }

void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    glmatrix::rotate(current, static_cast<GLfloat>(angle), static_cast<GLfloat>(x), static_cast<GLfloat>(y),
                     static_cast<GLfloat>(z));
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    glmatrix::perspective(current, fovy, aspect, zNear, zFar);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    glmatrix::lookAt(current, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
    colour[3] = alpha;
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { glColor4f(red, green, blue, 1.0f); }

void glColor4fv(const GLfloat* rgba) { glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]); }

// Lighting is never enabled: the material has no effect.
void glMateriali(GLenum /*face*/, GLenum /*pname*/, GLint /*param*/) {}

void glNormal3fv(const GLfloat* /*normal*/) {}

void glGetFloatv(GLenum pname, GLfloat* params)
{
    if (pname == GL_CURRENT_COLOR)
        std::memcpy(params, colour, sizeof colour);
    else if (pname == GL_MODELVIEW_MATRIX)
        std::memcpy(params, modelView, sizeof modelView);
    else if (pname == GL_PROJECTION_MATRIX)
        std::memcpy(params, projection, sizeof projection);
}

void glBegin(GLenum mode)
{
    primitive = mode;
    inPrimitive = true;
    vertices.clear();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (inPrimitive)
        vertices.push_back({{x, y, z}, {colour[0], colour[1], colour[2]}});
}

void glVertex3fv(const GLfloat* v) { glVertex3f(v[0], v[1], v[2]); }

void glEnd()
{
    inPrimitive = false;
    if (vertices.empty())
        return;
    const std::size_t first = placeImmediate();
    draw(immediateBuffer, webGlMode(primitive), static_cast<int>(first), static_cast<int>(vertices.size()));
}
}
