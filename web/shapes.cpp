// freeglut's ready-made shapes on the web: its own geometry code (the same
// tessellation as on the desktop) hands its client-side arrays to these
// functions, which gather each shape into one interleaved array of
// position and normal and draw it with one call. Emscripten's GL emulation
// copies only the first `count` vertices of separate arrays, which loses
// the vertices of shapes drawn by index; one interleaved array does not,
// and one draw per shape instead of one per line strip is faster there.
#define MIRABUZ_SHAPES_IMPLEMENTATION
#include "freeglut/shapes.h"

#include <cstddef>
#include <vector>

namespace {

// Position and normal, as glInterleavedArrays' GL_N3F_V3F has them reversed.
constexpr int floatsPerVertex = 6;
constexpr GLsizei vertexBytes = floatsPerVertex * sizeof(GLfloat);

// What freeglut has set up for its next draw calls.
const GLfloat* positions = nullptr;
const GLfloat* normals = nullptr;
GLsizei positionStride = 0;
GLsizei normalStride = 0;

// The shape gathered so far: separate lines or separate triangles.
std::vector<GLfloat> gathered;
GLenum gatheredMode = GL_LINES;

void addVertex(GLuint index)
{
    const GLfloat* p = positions + index * static_cast<std::size_t>(positionStride);
    const GLfloat* n = normals ? normals + index * static_cast<std::size_t>(normalStride) : nullptr;
    gathered.insert(gathered.end(), p, p + 3);
    if (n)
        gathered.insert(gathered.end(), n, n + 3);
    else
        gathered.insert(gathered.end(), {0.0f, 0.0f, 1.0f});
}

void drawGathered()
{
    if (gathered.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, vertexBytes, gathered.data());
    glNormalPointer(GL_FLOAT, vertexBytes, gathered.data() + 3);
    glDrawArrays(gatheredMode, 0, static_cast<GLsizei>(gathered.size() / floatsPerVertex));
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    gathered.clear();
}

bool drawsLines(GLenum mode) { return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP; }

// Adds one primitive of `count` vertices, given by `vertexAt`, as the
// separate lines or triangles that it consists of.
template <typename VertexAt> void gather(GLenum mode, GLsizei count, VertexAt vertexAt)
{
    const GLenum separate = drawsLines(mode) ? GL_LINES : GL_TRIANGLES;
    if (separate != gatheredMode)
        drawGathered();
    gatheredMode = separate;
    switch (mode) {
    case GL_LINES:
    case GL_TRIANGLES:
        for (GLsizei i = 0; i < count; ++i)
            addVertex(vertexAt(i));
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (GLsizei i = 0; i + 1 < count; ++i) {
            addVertex(vertexAt(i));
            addVertex(vertexAt(i + 1));
        }
        if (mode == GL_LINE_LOOP && count > 1) {
            addVertex(vertexAt(count - 1));
            addVertex(vertexAt(0));
        }
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle reversed, so that all keep the strip's facing.
        for (GLsizei i = 0; i + 2 < count; ++i) {
            addVertex(vertexAt(i % 2 ? i + 1 : i));
            addVertex(vertexAt(i % 2 ? i : i + 1));
            addVertex(vertexAt(i + 2));
        }
        break;
    case GL_TRIANGLE_FAN:
        for (GLsizei i = 1; i + 1 < count; ++i) {
            addVertex(vertexAt(0));
            addVertex(vertexAt(i));
            addVertex(vertexAt(i + 1));
        }
        break;
    default:
        break;
    }
}

GLsizei floatsBetween(GLint size, GLsizei stride)
{
    return stride ? stride / static_cast<GLsizei>(sizeof(GLfloat)) : size;
}

} // namespace

extern "C" {

void shapeEnableClientState(GLenum /*array*/) {}

// freeglut ends every shape by turning its arrays off.
void shapeDisableClientState(GLenum array)
{
    if (array == GL_VERTEX_ARRAY)
        drawGathered();
}

void shapeVertexPointer(GLint size, GLenum /*type*/, GLsizei stride, const GLvoid* pointer)
{
    positions = static_cast<const GLfloat*>(pointer);
    positionStride = floatsBetween(size, stride);
}

void shapeNormalPointer(GLenum /*type*/, GLsizei stride, const GLvoid* pointer)
{
    normals = static_cast<const GLfloat*>(pointer);
    normalStride = floatsBetween(3, stride);
}

// Texture coordinates: freeglut gives none for the shapes this program draws.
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
