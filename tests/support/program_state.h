// The program's global state, as the unit and render tests see and reset it.
#pragma once

#include "mirabuz.h"

// The teapot's motion state lives in the scene; only the tests look at it.
extern float teapotPhase;
extern float teapotAngle;

inline void resetProgramState()
{
    teapotPhase = -100.0f;
    teapotAngle = 0.0f;
    teapotPos[0] = teapotPos[1] = teapotPos[2] = 0.0f;
    chaseMode = 0;
}
