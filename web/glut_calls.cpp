// The one call from the web's GLUT into the program that must enter
// through an export: a menu's handler, which may wait for the user.
#include "glut_web.h"

#include <emscripten/emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE void webGlutCallMenu(void (*handler)(int), int value) { handler(value); }
