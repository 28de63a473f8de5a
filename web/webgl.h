// The WebGL calls of the page's GL (web/gl.cpp, web/shapes.cpp), made by
// web/webgl.js on the canvas's context with its one shader pair. Buffers
// are numbered by the page's GL; a buffer holds either positions alone
// (three floats a vertex) or positions each followed by a colour (six).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// A new, empty buffer's number.
int webGlNewBuffer(int coloured);
// Gives the buffer `bytes` bytes from `data`, replacing what it held.
void webGlBufferData(int buffer, const void* data, int bytes);
// Replaces `bytes` of what the buffer holds, from `offset` on.
void webGlBufferSubData(int buffer, int offset, const void* data, int bytes);
// Draws `count` vertices of the buffer from `first` on as primitives of
// `mode`, with the colour (r, g, b) where the buffer holds none; a matrix
// given replaces the one the shader pair has (null: unchanged).
void webGlDraw(int buffer, unsigned mode, int first, int count, float r, float g, float b, const float* modelView,
               const float* projection);
void webGlViewport(int x, int y, int width, int height);
void webGlClearColor(float r, float g, float b, float a);
void webGlClear(unsigned mask);

#ifdef __cplusplus
}
#endif
