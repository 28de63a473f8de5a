/* freeglut's geometry code (fg_geometry.c, fg_teapot.c) on the web: its
 * client-side array calls are taken over by web/shapes.cpp, which gathers
 * each shape's positions into separate lines and triangles, and the shapes
 * the program draws are renamed here, so that web/shapes.cpp's own GLUT
 * calls of those names can make each once for each size and draw it from
 * its buffer from then on. */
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

/* freeglut's own, which draw the shapes through the calls above. */
void freeglutWireTeapot(double size);
void freeglutWireSphere(double radius, GLint slices, GLint stacks);
void freeglutSolidCube(double size);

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
#define glutWireTeapot freeglutWireTeapot
#define glutWireSphere freeglutWireSphere
#define glutSolidCube freeglutSolidCube
#endif

#endif
