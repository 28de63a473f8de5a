// Shared state of the scene and the functions that the modules call across.
#pragma once

// One byte, 0 for off and 1 for on: the camera follows the teapot and mouse
// aiming is ignored while it is on. Written only by the chase switch.
extern unsigned char chaseMode;

// Where the teapot was last put (x, y, z); written only by the scene.
extern float teapotPos[3];

// View: standard or chase camera, and the mouse handler that aims it.
void setupView();
void onMouse(int button, int state, int x, int y);

// Scene: draws one frame and advances the teapot by one step.
void drawScene();

// Chase switch: the right-button menu and its handler.
void createChaseMenu();
void onMenu(int value);
