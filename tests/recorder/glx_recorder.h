// What the GLX recorder lets a test set.
#pragma once

#include <GL/glx.h>

#include <string>

// The display the recorder's GLX reports while a window is current.
Display* fakeDisplay();
// Makes `window` (0: none) the current GLX window, on a display whose GLX
// offers `extensions`, with a context whose GL_RENDERER is `renderer`.
void setCurrentGlx(GLXDrawable window, const std::string& extensions, const std::string& renderer = "llvmpipe");
