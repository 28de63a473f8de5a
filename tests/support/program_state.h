// The program's global state, as the unit and render tests see and reset it.
#pragma once

#include "mirabuz.h"

// The teapot's motion state lives in the scene; only the tests look at it.
extern float teapotPhase;
extern float teapotAngle;

// The whole state the motion leaves behind a frame.
struct MotionState {
    float phase, angle, x, y, z;
    bool operator==(const MotionState& o) const
    {
        return phase == o.phase && angle == o.angle && x == o.x && y == o.y && z == o.z;
    }
};

inline MotionState motionState() { return {teapotPhase, teapotAngle, teapotPos[0], teapotPos[1], teapotPos[2]}; }

// Puts the motion back as it was, to draw a frame again.
inline void restoreMotionState(const MotionState& motion)
{
    teapotPhase = motion.phase;
    teapotAngle = motion.angle;
    teapotPos[0] = motion.x;
    teapotPos[1] = motion.y;
    teapotPos[2] = motion.z;
}

inline void resetProgramState()
{
    teapotPhase = -100.0f;
    teapotAngle = 0.0f;
    teapotPos[0] = teapotPos[1] = teapotPos[2] = 0.0f;
    chaseMode = 0;
}
