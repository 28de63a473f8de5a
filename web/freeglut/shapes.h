/* The client-side array calls that freeglut's geometry code makes, taken
 * over by web/shapes.c: emscripten's GL emulation copies only the first
 * `count` vertices of separate vertex and normal arrays, so a shape drawn
 * from an index array loses its vertices; gathered into one interleaved
 * array it is drawn whole, and in one draw call. */
#ifndef MIRABUZ_WEB_SHAPES_H
#define MIRABUZ_WEB_SHAPES_H

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

void shapeEnableClientState(GLenum array);
void shapeDisableClientState(GLenum array);
void shapeVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void shapeNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer);
void shapeTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void shapeDrawArrays(GLenum mode, GLint first, GLsizei count);
void shapeDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);

#ifdef __cplusplus
}
#endif

#ifndef MIRABUZ_SHAPES_IMPLEMENTATION
#define glEnableClientState shapeEnableClientState
#define glDisableClientState shapeDisableClientState
#define glVertexPointer shapeVertexPointer
#define glNormalPointer shapeNormalPointer
#define glTexCoordPointer shapeTexCoordPointer
#define glDrawArrays shapeDrawArrays
#define glDrawElements shapeDrawElements
#endif

#endif
