// What the web's GLUT (web/glut.js) offers beyond GLUT's own calls.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// While held, GLUT draws no frame and gives the program no input; a frame
// posted meanwhile is drawn once released. For a modal wait on the page.
void webGlutHold(int held);

// Calls a menu's handler; exported, so that the handler may wait (ASYNCIFY
// can suspend only a call that entered through an export).
void webGlutCallMenu(void (*handler)(int), int value);

#ifdef __cplusplus
}
#endif
