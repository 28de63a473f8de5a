// What the page's GL (web/gl.cpp) offers beyond OpenGL's own calls: a
// buffer of positions drawn with the current colour and matrices, as a
// shape made once is drawn every frame (web/shapes.cpp).
#pragma once

#include <GL/gl.h>

namespace pagegl {

void drawBuffer(int buffer, GLenum mode, int first, int count);

} // namespace pagegl
