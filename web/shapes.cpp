// freeglut's ready-made shapes on the web: its own geometry code (the same
// tessellation as on the desktop) hands its client-side arrays to these
// functions, which gather a shape's positions into separate lines and
// separate triangles. Each shape the program draws is made once for each
// size it is drawn at and kept in a WebGL buffer, from which every frame
// draws it: a teapot of size 2 is made once, not again every frame (its
// size changes only while it grows at the start). Lighting is never
// enabled, so the normals are left out.
#define MIRABUZ_SHAPES_IMPLEMENTATION
#include "freeglut/shapes.h"
#include "gl_page.h"
#include "webgl.h"

#include <GL/glut.h>

#include <array>
#include <cstddef>
#include <vector>

namespace {

constexpr int floatsPerVertex = 3;

// What freeglut has set up for its next draw calls.
const GLfloat* positions = nullptr;
GLsizei positionStride = 0;

// The shape being gathered: its lines, then its triangles.
std::vector<GLfloat> lines;
std::vector<GLfloat> triangles;

// A shape as made for the sizes it was last drawn at: its buffer holds its
// lines, then its triangles.
using Sizes = std::array<double, 3>;
struct Shape {
    Sizes sizes = {};
    int buffer = 0;
    int lineVertices = 0;
    int triangleVertices = 0;
};

// Shapes drawn without being made first (any the program does not use):
// gathered and drawn each time.
Shape unmade;
bool making = false;

void addVertex(std::vector<GLfloat>& to, GLuint index)
{
    const GLfloat* p = positions + index * static_cast<std::size_t>(positionStride);
    to.insert(to.end(), p, p + floatsPerVertex);
}

bool drawsLines(GLenum mode) { return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP; }

// Adds one primitive of `count` vertices, given by `vertexAt`, as the
// separate lines or triangles that it consists of.
template <typename VertexAt> void gather(GLenum mode, GLsizei count, VertexAt vertexAt)
{
    std::vector<GLfloat>& to = drawsLines(mode) ? lines : triangles;
    switch (mode) {
    case GL_LINES:
    case GL_TRIANGLES:
        for (GLsizei i = 0; i < count; ++i)
            addVertex(to, vertexAt(i));
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (GLsizei i = 0; i + 1 < count; ++i) {
            addVertex(to, vertexAt(i));
            addVertex(to, vertexAt(i + 1));
        }
        if (mode == GL_LINE_LOOP && count > 1) {
            addVertex(to, vertexAt(count - 1));
            addVertex(to, vertexAt(0));
        }
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle reversed, so that all keep the strip's facing.
        for (GLsizei i = 0; i + 2 < count; ++i) {
            addVertex(to, vertexAt(i % 2 ? i + 1 : i));
            addVertex(to, vertexAt(i % 2 ? i : i + 1));
            addVertex(to, vertexAt(i + 2));
        }
        break;
    case GL_TRIANGLE_FAN:
        for (GLsizei i = 1; i + 1 < count; ++i) {
            addVertex(to, vertexAt(0));
            addVertex(to, vertexAt(i));
            addVertex(to, vertexAt(i + 1));
        }
        break;
    default:
        break;
    }
}

// What has been gathered, into the shape's buffer.
void keep(Shape& shape)
{
    if (!shape.buffer)
        shape.buffer = webGlNewBuffer(0);
    shape.lineVertices = static_cast<int>(lines.size() / floatsPerVertex);
    shape.triangleVertices = static_cast<int>(triangles.size() / floatsPerVertex);
    lines.insert(lines.end(), triangles.begin(), triangles.end());
    webGlBufferData(shape.buffer, lines.data(), static_cast<int>(lines.size() * sizeof(GLfloat)));
    lines.clear();
    triangles.clear();
}

void drawKept(const Shape& shape)
{
    if (shape.lineVertices)
        pagegl::drawBuffer(shape.buffer, GL_LINES, 0, shape.lineVertices);
    if (shape.triangleVertices)
        pagegl::drawBuffer(shape.buffer, GL_TRIANGLES, shape.lineVertices, shape.triangleVertices);
}

// Draws the shape, made by freeglut's `make` first if it was last made at
// other sizes, or never.
template <typename Make> void drawShape(Shape& shape, const Sizes& sizes, Make make)
{
    if (!shape.buffer || shape.sizes != sizes) {
        making = true;
        make();
        making = false;
        keep(shape);
        shape.sizes = sizes;
    }
    drawKept(shape);
}

GLsizei floatsBetween(GLint size, GLsizei stride)
{
    return stride ? stride / static_cast<GLsizei>(sizeof(GLfloat)) : size;
}

Shape wireTeapot, wireSphere, solidCube;

} // namespace

extern "C" {

void glutWireTeapot(double size)
{
    drawShape(wireTeapot, {size, 0.0, 0.0}, [size] { freeglutWireTeapot(size); });
}

void glutWireSphere(double radius, GLint slices, GLint stacks)
{
    drawShape(wireSphere, {radius, double(slices), double(stacks)},
              [=] { freeglutWireSphere(radius, slices, stacks); });
}

void glutSolidCube(double size)
{
    drawShape(solidCube, {size, 0.0, 0.0}, [size] { freeglutSolidCube(size); });
}

void shapeEnableClientState(GLenum /*array*/) {}

// freeglut ends every shape by turning its arrays off: a shape it drew by
// itself is drawn there.
void shapeDisableClientState(GLenum array)
{
    if (array != GL_VERTEX_ARRAY || making || (lines.empty() && triangles.empty()))
        return;
    keep(unmade);
    drawKept(unmade);
}

void shapeVertexPointer(GLint size, GLenum /*type*/, GLsizei stride, const GLvoid* pointer)
{
    positions = static_cast<const GLfloat*>(pointer);
    positionStride = floatsBetween(size, stride);
}

// Normals and texture coordinates: nothing the page draws uses them.
void shapeNormalPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*pointer*/) {}

void shapeTexCoordPointer(GLint /*size*/, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* /*pointer*/) {}

void shapeDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    gather(mode, count, [first](GLsizei i) { return static_cast<GLuint>(first + i); });
}

void shapeDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    if (type == GL_UNSIGNED_SHORT) {
        const auto* index = static_cast<const GLushort*>(indices);
        gather(mode, count, [index](GLsizei i) { return GLuint(index[i]); });
    } else if (type == GL_UNSIGNED_BYTE) {
        const auto* index = static_cast<const GLubyte*>(indices);
        gather(mode, count, [index](GLsizei i) { return GLuint(index[i]); });
    }
}
}
